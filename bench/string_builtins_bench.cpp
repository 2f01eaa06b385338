// string_replace_all, string_pos and string_upper on 1 MB of mixed UTF-8 text,
// each beside the plain C++ work on the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/builtins/string_builtins.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"

namespace {

// ASCII, accented Latin, Cyrillic, CJK and emoji, repeated to 1 MB, with a
// marker that occurs once, at the very end.
const std::string& MixedText() {
    static const std::string text = [] {
        const std::string line =
            "The caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9; \xD0\x9F\xD1\x80\xD0\xB8"
            "\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80 the end.\n";
        std::string t;
        while (t.size() < (1u << 20))
            t += line;
        return t + "#marker#";
    }();
    return text;
}

OvRValue Str(const std::string& text) {
    OvRValue v;
    OvSetString(&v, text.c_str());
    return v;
}

// Calls a builtin on the arguments and releases its result each time.
void RunBuiltin(benchmark::State& state, OvBuiltinFn fn, OvRValue* args, int argc) {
    for (auto _ : state) {
        OvRValue result;
        fn(result, nullptr, nullptr, argc, args);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(MixedText().size()));
}

void BM_StringReplaceAll(benchmark::State& state) {
    OvRValue args[3] = {Str(MixedText()), Str("\xC3\xA9"), Str("e")};
    RunBuiltin(state, F_StringReplaceAll, args, 3);
}
BENCHMARK(BM_StringReplaceAll)->Unit(benchmark::kMillisecond);

void BM_PlainReplaceAll(benchmark::State& state) {
    const std::string& text = MixedText();
    const std::string_view search = "\xC3\xA9";
    for (auto _ : state) {
        std::string out;
        out.reserve(text.size());
        size_t at = 0;
        for (size_t hit; (hit = text.find(search, at)) != std::string::npos; at = hit + search.size()) {
            out.append(text, at, hit - at);
            out += 'e';
        }
        out.append(text, at);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainReplaceAll)->Unit(benchmark::kMillisecond);

void BM_StringPos(benchmark::State& state) {
    OvRValue args[2] = {Str("#marker#"), Str(MixedText())};
    RunBuiltin(state, F_StringPos, args, 2);
}
BENCHMARK(BM_StringPos)->Unit(benchmark::kMillisecond);

// The byte offset by find, then the character count up to it (what a
// character position needs).
void BM_PlainPos(benchmark::State& state) {
    const std::string& text = MixedText();
    for (auto _ : state) {
        size_t hit = text.find("#marker#");
        size_t chars = std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(hit),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        benchmark::DoNotOptimize(chars);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainPos)->Unit(benchmark::kMillisecond);

void BM_StringUpper(benchmark::State& state) {
    OvRValue args[1] = {Str(MixedText())};
    RunBuiltin(state, F_StringUpper, args, 1);
}
BENCHMARK(BM_StringUpper)->Unit(benchmark::kMillisecond);

// Byte-wise ASCII upper-casing: the non-ASCII characters stay as they are.
void BM_PlainUpperAscii(benchmark::State& state) {
    const std::string& text = MixedText();
    for (auto _ : state) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainUpperAscii)->Unit(benchmark::kMillisecond);

} // namespace
