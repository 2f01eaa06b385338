// Console output: standard output, the remote debugger, the system log, the
// output files and a test's listener.
#include "engine/support/console.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>

#include "engine/support/support_services.h"

TConsole dbg_csol(true);
TConsole rel_csol(false);

bool g_fInhibitDefaultOutput = false;
bool g_ConsoleOutput = false;
const char* g_ConsoleOutputFileName = nullptr;
bool g_DebugConsoleOutput = false;
const char* g_DebugConsoleOutputFileName = nullptr;
bool g_OutputDebugOutput = false;
bool g_bSendDebuggerOutput = false;
ConsoleListener g_pConsoleListener = nullptr;

void TConsole::Output(const char* format, ...) {
    if (format == nullptr) return;

    va_list args;
    if (!g_fInhibitDefaultOutput) {
        va_start(args, format);
        vfprintf(stdout, format, args);
        va_end(args);
    }

    // The buffer lives on the caller's stack: nothing here needs a lock.
    char text[4096];
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fflush(stdout);

    if (g_bSendDebuggerOutput) g_SupportServices.debugBufferOutput(text);
    // The text may hold '%' from a game's string: it is data, never a format.
    if (g_OutputDebugOutput) syslog(LOG_NOTICE, "%s", text);
    if (g_pConsoleListener) g_pConsoleListener(m_debug, text);

    bool toFile = m_debug ? g_DebugConsoleOutput : g_ConsoleOutput;
    const char* path = m_debug ? g_DebugConsoleOutputFileName : g_ConsoleOutputFileName;
    if (toFile && path) {
        if (FILE* f = fopen(path, "a+")) {
            fputs(text, f);
            fclose(f);
        }
    }
}
