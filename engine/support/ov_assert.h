// Engine assertions: a failed check reports its condition, source file and line
// through one replaceable hook and the program goes on (callers keep a safe path).
#pragma once

// Called for every failed assertion. Any thread may call it.
using OvAssertHook = void (*)(const char* condition, const char* file, int line);

// The default report: "Assertion failed: <condition>, file <file>, line <line>"
// on the debug console.
void OvAssertDefault(const char* condition, const char* file, int line);
// The installed hook: always a function (OvAssertDefault until replaced; the
// floor's installer and reset put the default back).
extern OvAssertHook g_pAssertHook;

// Routes one failure to g_pAssertHook.
void OvAssertFailed(const char* condition, const char* file, int line);

// Checks a condition and reports it with this source position.
#define OV_ASSERT(cond) ((cond) ? (void)0 : OvAssertFailed(#cond, __FILE__, __LINE__))

// Checks a condition and reports it under a fixed name and position, for
// assertions whose reported text and place are part of the engine's output.
#define OV_ASSERT_NAMED(cond, text, file, line) ((cond) ? (void)0 : OvAssertFailed(text, file, line))
