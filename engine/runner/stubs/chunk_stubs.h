// Stand-ins for the asset readers and services whose owners are not built yet.
// Each stand-in accepts its call, changes nothing else and reports the call
// to g_pStubCallListener, so the loader's walk is complete and observable.
// Main thread only.
#pragma once

// Receives (function name, detail text or null) for every stand-in call.
using StubCallListener = void (*)(const char* function, const char* detail);
extern StubCallListener g_pStubCallListener;

// Reports one stand-in call to the listener when one is installed.
void StubCall(const char* function, const char* detail = nullptr);
