// JSON of a 50 MB save-like document (an array of record structs): json_parse
// into script values beside json-c's raw parse of the same text, and
// json_stringify of those values beside json-c's writer of the same tree (our
// writer alone on that tree too).
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <string>

#include "bench/script_world.h"
#include "engine/builtins/json_builtins.h"
#include "engine/host/engine_services.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/value/rvalue.h"

namespace {

constexpr size_t kDocumentBytes = 50u << 20;

// Records like the game's save files: names, numbers, flags, a list, a nested
// struct and a 64-bit id in its text form.
const std::string& SaveDocument() {
    static const std::string text = [] {
        std::string s = "[";
        for (int i = 0; s.size() < kDocumentBytes; ++i) {
            if (i > 0) s += ", ";
            s += "{ \"name\": \"hero" + std::to_string(i) + "\", \"hp\": " + std::to_string(i % 100) +
                 ", \"level\": 7.0, \"x\": 123.456, \"y\": -78.900000000000006, \"alive\": true, "
                 "\"items\": [ \"sword\", \"shield\", \"potion\" ], "
                 "\"stats\": { \"str\": 10, \"dex\": 12.5, \"int\": 8 }, \"id\": \"@i64@20000000000" +
                 std::to_string(100 + i % 900) + "$i64$\" }";
        }
        s += " ]";
        return s;
    }();
    return text;
}

void StartEngine() {
    Engine_ResetForTests();
    MakeScriptWorld();
}

void BM_JsonParseSave(benchmark::State& state) {
    StartEngine();
    const std::string& text = SaveDocument();
    for (auto _ : state) {
        RValue value;
        InitUndefined(value);
        benchmark::DoNotOptimize(JsonParse(&value, text.c_str()));
        state.PauseTiming();
        FREE_RValue(&value);
        DoFullGC();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    Engine_ResetForTests();
}
BENCHMARK(BM_JsonParseSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JsonTokenerParseSave(benchmark::State& state) {
    const std::string& text = SaveDocument();
    for (auto _ : state) {
        json_object* tree = json_tokener_parse(text.c_str());
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        json_object_put(tree);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonTokenerParseSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// json_stringify's work: the values to a tree, the tree to text.
void BM_JsonStringifySave(benchmark::State& state) {
    StartEngine();
    RValue value;
    InitUndefined(value);
    JsonParse(&value, SaveDocument().c_str());
    for (auto _ : state) {
        JsonTree tree{EncodeValue(&value)};
        std::string out;
        JsonWriteText(tree.p, out);
        benchmark::DoNotOptimize(out.data());
    }
    FREE_RValue(&value);
    Engine_ResetForTests();
}
BENCHMARK(BM_JsonStringifySave)->Unit(benchmark::kMillisecond)->Iterations(3);

// Our writer alone on json-c's tree of the document.
void BM_JsonWriteTextSave(benchmark::State& state) {
    JsonTree tree{json_tokener_parse(SaveDocument().c_str())};
    for (auto _ : state) {
        std::string out;
        JsonWriteText(tree.p, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_JsonWriteTextSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: json-c's own writer of the same tree.
void BM_JsonCWriterSave(benchmark::State& state) {
    JsonTree tree{json_tokener_parse(SaveDocument().c_str())};
    for (auto _ : state)
        benchmark::DoNotOptimize(json_object_to_json_string(tree.p));
}
BENCHMARK(BM_JsonCWriterSave)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
