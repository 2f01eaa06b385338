// The engine's two consoles: dbg_csol (diagnostics) and rel_csol (engine log).
// Every log line of the engine goes through one of them. Any thread may call Output.
#pragma once

// The console interface: one printf-style line per call, written as given
// (no level, time stamp or line end is added).
struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual void Create(const char* title, bool flag) = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// The console of this host: standard output, optional copy to a file per console.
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
extern bool g_ConsoleOutput;         // copy rel_csol lines to g_ConsoleOutputFileName
extern const char* g_ConsoleOutputFileName;
extern bool g_DebugConsoleOutput; // copy dbg_csol lines to g_DebugConsoleOutputFileName
extern const char* g_DebugConsoleOutputFileName;

// Where the remote debugger (or a test) takes a copy of every line; null when
// nobody listens. Receives the line cut to 4095 bytes.
using ConsoleListener = void (*)(bool debug, const char* text);
extern ConsoleListener g_pConsoleListener;
