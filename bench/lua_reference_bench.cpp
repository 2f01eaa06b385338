// The scripting-language references of bench/vm_bench.cpp: the same two
// programs as Lua source (the loop at the same 10^7 count), run by Lua 5.4
// and by LuaJIT. Each library is loaded with dlopen on its own (both export
// the same C names, so neither is linked); a case whose library is not
// installed is skipped with a message (bench/lua_reference/run installs
// them). The chunk is compiled once; each iteration calls it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

constexpr double kSumResult = 10000000 * 1.5;
constexpr double kFibResult = 832040;

const char kSumSource[] = "local s, x = 0.0, 1.5\n"
                          "for i = 1, 10000000 do s = s + x end\n"
                          "return s\n";
const char kFibSource[] =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "return fib(30)\n";

// The few entry points used, resolved from one library. Lua 5.1's lua_pcall
// and lua_tonumber are macros over lua_pcallk and lua_tonumberx in 5.4.
class LuaLibrary {
public:
    LuaLibrary(std::initializer_list<const char*> names, bool v54) : v54_(v54) {
        for (const char* name : names) {
            if ((handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
            error_ += std::string(name) + " not found; ";
        }
        if (handle_ == nullptr) return;
        bool ok = Get(newstate_, "luaL_newstate") && Get(openlibs_, "luaL_openlibs") &&
                  Get(loadstring_, "luaL_loadstring") && Get(pushvalue_, "lua_pushvalue") &&
                  Get(settop_, "lua_settop") && Get(close_, "lua_close") &&
                  Get(tolstring_, "lua_tolstring") &&
                  (v54 ? Get(pcallk_, "lua_pcallk") && Get(tonumberx_, "lua_tonumberx")
                       : Get(pcall_, "lua_pcall") && Get(tonumber_, "lua_tonumber"));
        if (!ok) {
            dlclose(handle_);
            handle_ = nullptr;
        }
    }
    LuaLibrary(const LuaLibrary&) = delete;
    LuaLibrary& operator=(const LuaLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

    // Compiles source into a new state (the chunk at index 1); null and a
    // message in error on failure.
    void* Open(const char* source, std::string* error) const {
        void* L = newstate_();
        if (L == nullptr) {
            *error = "no Lua state";
            return nullptr;
        }
        openlibs_(L);
        if (loadstring_(L, source) != 0) {
            *error = ToString(L);
            close_(L);
            return nullptr;
        }
        return L;
    }
    // Calls the chunk; its number, or NaN with the message in error.
    double Call(void* L, std::string* error) const {
        pushvalue_(L, 1);
        int status = v54_ ? pcallk_(L, 0, 1, 0, 0, nullptr) : pcall_(L, 0, 1, 0);
        double value = __builtin_nan("");
        if (status != 0)
            *error = ToString(L);
        else
            value = v54_ ? tonumberx_(L, -1, nullptr) : tonumber_(L, -1);
        settop_(L, 1);
        return value;
    }
    void Close(void* L) const { close_(L); }

private:
    template <typename F> bool Get(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(handle_, name));
        if (fn == nullptr) error_ += std::string(name) + " missing; ";
        return fn != nullptr;
    }
    std::string ToString(void* L) const {
        const char* text = tolstring_(L, -1, nullptr);
        return text != nullptr ? text : "Lua error";
    }

    bool v54_;
    void* handle_ = nullptr;
    std::string error_;
    void* (*newstate_)() = nullptr;
    void (*openlibs_)(void*) = nullptr;
    int (*loadstring_)(void*, const char*) = nullptr;
    void (*pushvalue_)(void*, int) = nullptr;
    void (*settop_)(void*, int) = nullptr;
    void (*close_)(void*) = nullptr;
    const char* (*tolstring_)(void*, int, size_t*) = nullptr;
    int (*pcallk_)(void*, int, int, int, intptr_t, void*) = nullptr;
    double (*tonumberx_)(void*, int, int*) = nullptr;
    int (*pcall_)(void*, int, int, int) = nullptr;
    double (*tonumber_)(void*, int) = nullptr;
};

const LuaLibrary& Lua54() {
    static const LuaLibrary lib({"liblua5.4.so", "liblua5.4.so.0"}, true);
    return lib;
}
const LuaLibrary& LuaJit() {
    static const LuaLibrary lib({"libluajit-5.1.so", "libluajit-5.1.so.2"}, false);
    return lib;
}

void RunLua(benchmark::State& state, const LuaLibrary& lib, const char* source, double expected) {
    if (!lib.Loaded()) {
        state.SkipWithError(lib.Error().c_str());
        return;
    }
    std::string error;
    void* L = lib.Open(source, &error);
    if (L == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        double value = lib.Call(L, &error);
        if (value != expected) {
            state.SkipWithError(error.empty() ? "wrong result" : error.c_str());
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    lib.Close(L);
}

void BM_Lua54SumLoop(benchmark::State& state) {
    RunLua(state, Lua54(), kSumSource, kSumResult);
}
void BM_Lua54Fib30(benchmark::State& state) {
    RunLua(state, Lua54(), kFibSource, kFibResult);
}
void BM_LuaJitSumLoop(benchmark::State& state) {
    RunLua(state, LuaJit(), kSumSource, kSumResult);
}
void BM_LuaJitFib30(benchmark::State& state) {
    RunLua(state, LuaJit(), kFibSource, kFibResult);
}
BENCHMARK(BM_Lua54SumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua54Fib30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitSumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitFib30)->Unit(benchmark::kMillisecond);

} // namespace
