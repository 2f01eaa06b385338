// The stand-in call log: every stand-in of a function whose owner is not built
// yet (the <folder>/stubs/ files of each layer) accepts its call, changes
// nothing else and reports the call here, so that the loader's walk is
// complete and observable. The defaults of the services tables report their
// first call here too (StubDefault). StubCall runs on the main thread;
// StubDefault may run on any thread.
#pragma once

#include <cstdint>

// Receives (function name, detail text or null) for every stand-in call.
using StubCallListener = void (*)(const char* function, const char* detail);
extern StubCallListener g_pStubCallListener;

// Reports one stand-in call to the listener when one is installed.
void StubCall(const char* function, const char* detail = nullptr);

// Reports the first call of a services-table default (its owner is not built
// yet): "Not built yet, default used: <name>" on the debug console and
// StubCall(name, "default"); later calls of the same name (the same text
// object) are not reported. Takes no engine lock and allocates nothing from
// the memory manager, so the manager may call it with its own lock held.
void StubDefault(const char* name);
// Forgets which defaults have been reported (tests, a new start).
void StubLog_Reset();

// Stand-in definitions of the common shapes: a chunk reader that accepts its
// chunk, a step that does nothing, and a step that reports success.
#define OV_STUB_READER(name)                                                                                 \
    bool name(const unsigned char*, uint32_t, const unsigned char*, uint32_t) {                              \
        StubCall(#name);                                                                                     \
        return true;                                                                                         \
    }
#define OV_STUB_VOID(name)                                                                                   \
    void name() {                                                                                            \
        StubCall(#name);                                                                                     \
    }
#define OV_STUB_BOOL(name)                                                                                   \
    bool name() {                                                                                            \
        StubCall(#name);                                                                                     \
        return true;                                                                                         \
    }

// A services default that returns nothing: it only reports its first call
// (StubDefault). OV_DEFAULT_VOID(DefaultFoo, "Foo", int, float) defines
// void DefaultFoo(int, float).
#define OV_DEFAULT_VOID(fn, name, ...)                                                                       \
    void fn(__VA_ARGS__) {                                                                                   \
        StubDefault(name);                                                                                   \
    }
