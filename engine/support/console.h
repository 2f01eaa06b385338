// The engine's two consoles: dbg_csol (diagnostics) and rel_csol (engine log).
// Every log line of the engine goes through one of them. Any thread may call
// Output: the text is formatted on the caller's stack and the output file is
// opened and closed per line, so nothing is locked.
#pragma once

// The console interface: one printf-style line per call, written as given
// (no level, time stamp or line end is added).
struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual void Create(const char* title, bool flag) = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// The console of this host. One Output call (a null format writes nothing):
//   1. the whole text to standard output unless g_fInhibitDefaultOutput, then
//      standard output is flushed;
//   2. the text cut to 4095 bytes to the remote debugger while
//      g_bSendDebuggerOutput (g_SupportServices.debugBufferOutput), to the
//      system log (syslog(3), the text never read as a format) while
//      g_OutputDebugOutput, and appended to the console's file: the
//      "-debugoutput" file for the debug console, the "-output" file for the
//      other, each while its switch is set.
struct TConsole : tagIConsole {
    explicit TConsole(bool debug) : m_debug(debug) {}
    void Create(const char*, bool) override {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool m_debug;
};

extern TConsole dbg_csol;
extern TConsole rel_csol;

// Settings read on every line (the command line sets them).
extern bool g_fInhibitDefaultOutput; // no standard output
extern bool g_ConsoleOutput;         // copy rel_csol lines to g_ConsoleOutputFileName ("-output")
extern const char* g_ConsoleOutputFileName;
extern bool g_DebugConsoleOutput; // copy dbg_csol lines to g_DebugConsoleOutputFileName ("-debugoutput")
extern const char* g_DebugConsoleOutputFileName;
extern bool g_OutputDebugOutput; // "-outputdebugstring": copy every line to the system log
// Set by the remote debugger while it wants the console's lines.
extern bool g_bSendDebuggerOutput;

// A test's copy of every line, null when nobody listens. Receives the line
// cut to 4095 bytes.
using ConsoleListener = void (*)(bool debug, const char* text);
extern ConsoleListener g_pConsoleListener;
