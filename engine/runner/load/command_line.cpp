// The command line: tokeniser, argument vector and switch table.
#include "engine/runner/load/command_line.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/support/console.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/files/native_library.h"
#include "engine/support/threads/timing.h"

char* g_CmdBuffer = nullptr;
char** g_pArgV = nullptr;
int g_nArgC = 0;

bool g_IO_Record = false;
bool g_IO_Playback = false;
bool g_fVMUse = true;
bool g_fNoAudio = false;
bool g_fInAWindow = false;
uint32_t g_PerfDisplayFlags = 0;

char* g_pGameName = nullptr;
bool g_fPhysicsDebugDraw = false;
bool g_fVMTrace = false;
bool g_fVMDebug = false;
char* g_pExitGameName = nullptr;
char* g_pIO_RecordFileName = nullptr;
char* g_ProfileDumpFileName = nullptr;
int g_ProfileDumpInterval = 0;
bool g_SteamWorkshop = false;
bool g_bManualClear = false;
bool g_DebugNetworkOutput = false;
bool g_RunTest = false;
bool g_fStartupConsoleEnabled = false;

namespace {

int s_cmdCapacity = 0;        // bytes allocated for g_CmdBuffer
int s_argCapacity = 0;        // entries allocated for g_pArgV
char* s_outputFile = nullptr; // owned copies behind the console's file names
char* s_debugOutputFile = nullptr;

// Space, control characters and the end of the text. Bytes from 128 up are
// ordinary characters, so UTF-8 file names stay whole.
bool IsSeparator(unsigned char c) {
    return c < 33;
}

void EnsureCmdCapacity(int needed) {
    if (needed <= s_cmdCapacity) return;
    int capacity = s_cmdCapacity < 256 ? 256 : s_cmdCapacity;
    while (capacity < needed)
        capacity *= 2;
    g_CmdBuffer = static_cast<char*>(OV_REALLOC(g_CmdBuffer, (size_t)capacity));
    s_cmdCapacity = capacity;
}

void AppendArg(const char* token) {
    if (g_nArgC == s_argCapacity) {
        int capacity = s_argCapacity == 0 ? 16 : s_argCapacity * 2;
        g_pArgV = static_cast<char**>(OV_REALLOC(g_pArgV, sizeof(char*) * (size_t)capacity));
        s_argCapacity = capacity;
    }
    g_pArgV[g_nArgC++] = OvStrDup(token);
}

void ClearArgs() {
    for (int i = 0; i < g_nArgC; ++i)
        OvStrFree(g_pArgV[i]);
    g_nArgC = 0;
}

// Replaces an owned text with a copy of value.
void SetOwned(char*& slot, const char* value) {
    OvStrFree(slot);
    slot = OvStrDup(value);
}

// atoi's reading (leading blanks, sign, digits; 0 when none) without its
// undefined behaviour on overflow: out-of-range values saturate.
int ParseInt(const char* text) {
    long v = strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

// --- switches -----------------------------------------------------------------------
// Each handler gets the switch's arguments (already read; "" past the end).
using SwitchFn = void (*)(const char* const* args);

void SwGame(const char* const* a) {
    SetOwned(g_pGameName, a[0]);
}
void SwDebug(const char* const*) {
    // Only before any game name is known, so the host's second parse (which
    // always carries "-game") cannot turn the overlay back on.
    if (g_pGameName != nullptr) return;
    g_PerfDisplayFlags = 2;
    g_fPhysicsDebugDraw = true;
}
void SwTrace(const char* const*) {
    g_fVMTrace = true;
}
void SwVMTrace(const char* const*) {
    g_fVMDebug = true;
}
void SwExt(const char* const*) {
    ExtDisabled = true;
}
void SwNoErrors(const char* const*) {
    option_displayerrors = false;
}
void SwOldExec(const char* const*) {
    g_fVMUse = false;
}
void SwNoAudio(const char* const*) {
    g_fNoAudio = true;
}
void SwInAWindow(const char* const*) {
    g_fInAWindow = true;
}
void SwOutputDebugString(const char* const*) {
    g_OutputDebugOutput = true;
}
void SwExit(const char* const* a) {
    SetOwned(g_pExitGameName, a[0]);
}
void SwRecord(const char* const* a) {
    g_IO_Record = true;
    SetOwned(g_pIO_RecordFileName, a[0]);
}
void SwPlayback(const char* const* a) {
    g_IO_Playback = true;
    SetOwned(g_pIO_RecordFileName, a[0]);
}
void SwOutput(const char* const* a) {
    SetOwned(s_outputFile, a[0]);
    g_ConsoleOutputFileName = s_outputFile;
    g_ConsoleOutput = true;
}
void SwDebugOutput(const char* const* a) {
    SetOwned(s_debugOutputFile, a[0]);
    g_DebugConsoleOutputFileName = s_debugOutputFile;
    g_DebugConsoleOutput = true;
    g_fStartupConsoleEnabled = true;
}
void SwHeadless(const char* const*) {
    g_fHeadless = true;
    g_fNoErrorWindow = true;
    g_fDoGC = false;
}
void SwProfileDump(const char* const* a) {
    SetOwned(g_ProfileDumpFileName, a[0]);
    g_ProfileDumpInterval = ParseInt(a[1]);
}
void SwSleepMargin(const char* const* a) {
    g_SleepMargin = ParseInt(a[0]);
}
void SwSteam(const char* const*) {
    g_SteamWorkshop = true;
}
void SwIntel(const char* const*) {
    g_bManualClear = true;
}
void SwAudioDebug(const char* const*) {
    g_PerfDisplayFlags |= 0x10;
}
void SwNetworkDebug(const char* const*) {
    g_DebugNetworkOutput = true;
}
void SwRunTest(const char* const*) {
    g_RunTest = true;
}
void SwIgnored(const char* const*) {}

struct Switch {
    const char* name;
    int argCount;
    SwitchFn apply;
};

constexpr Switch kSwitches[] = {
    {"-game", 1, SwGame},
    {"-debug", 0, SwDebug},
    {"-trace", 0, SwTrace},
    {"-vmtrace", 0, SwVMTrace},
    {"-ext", 0, SwExt},
    {"-noerrors", 0, SwNoErrors},
    {"-oldexec", 0, SwOldExec},
    {"-noaudio", 0, SwNoAudio},
    {"-inawindow", 0, SwInAWindow},
    {"-outputdebugstring", 0, SwOutputDebugString},
    {"-exit", 1, SwExit},
    {"-record", 1, SwRecord},
    {"-playback", 1, SwPlayback},
    {"-output", 1, SwOutput},
    {"-debugoutput", 1, SwDebugOutput},
    {"-headless", 0, SwHeadless},
    {"-profiledump", 2, SwProfileDump},
    {"-sleepmargin", 1, SwSleepMargin},
    {"-steam", 0, SwSteam},
    {"-intel", 0, SwIntel},
    {"-audiodebug", 0, SwAudioDebug},
    {"-networkdebug", 0, SwNetworkDebug},
    {"-runTest", 0, SwRunTest},
    // Accepted for compatibility; they change nothing here.
    {"-minidump", 0, SwIgnored},
    {"-fullminidump", 0, SwIgnored},
    {"-software", 0, SwIgnored},
    {"-vanillaGFX", 0, SwIgnored},
    {"-multivb", 0, SwIgnored},
    {"-novb", 0, SwIgnored},
    {"-compresstextures", 0, SwIgnored},
    {"-manualvsync", 0, SwIgnored},
    {"-nodirectinput", 0, SwIgnored},
    {"-minidumpdir", 1, SwIgnored},
    {"-dir", 1, SwIgnored},
    {"-ovdebugpath", 1, SwIgnored},
};
constexpr int kMaxSwitchArgs = 2;

const Switch* FindSwitch(const char* token) {
    for (const Switch& s : kSwitches)
        if (strcmp(s.name, token) == 0) return &s;
    return nullptr;
}

} // namespace

int GetNextCmd(int position, const char* text) {
    EnsureCmdCapacity(1);
    g_CmdBuffer[0] = '\0';
    if (text == nullptr || position < 0) return position;
    int len = (int)strlen(text);
    if (position >= len) return position;

    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (position < len && IsSeparator(p[position]))
        ++position;
    if (position >= len) return position;

    int n = 0;
    bool quoted = false;
    while (position < len && (quoted || !IsSeparator(p[position]))) {
        char c = text[position++];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        EnsureCmdCapacity(n + 2);
        g_CmdBuffer[n++] = c;
    }
    g_CmdBuffer[n] = '\0';
    AppendArg(g_CmdBuffer);
    return position;
}

namespace {

void ResetPerParseGlobals() {
    ExtDisabled = false;
    g_IO_Record = false;
    g_IO_Playback = false;
    g_fVMUse = true;
    g_fNoAudio = false;
    g_fInAWindow = false;
    g_PerfDisplayFlags = 0;
}

// Applies every switch among the tokens that next() yields; next() appends
// each token it reads to the argument vector and returns it, or returns null
// when the tokens have run out.
template <typename Next> void ApplySwitches(Next&& next) {
    while (const char* token = next()) {
        if (token[0] == '\0') continue;
        const Switch* sw = FindSwitch(token);
        if (sw == nullptr) continue;
        // A token is only valid until the next one is read, so keep copies.
        char* args[kMaxSwitchArgs] = {};
        for (int i = 0; i < sw->argCount; ++i) {
            const char* arg = next();
            args[i] = OvStrDup(arg != nullptr ? arg : "");
        }
        const char* view[kMaxSwitchArgs] = {"", ""};
        for (int i = 0; i < sw->argCount; ++i)
            view[i] = args[i];
        sw->apply(view);
        for (int i = 0; i < sw->argCount; ++i)
            OvStrFree(args[i]);
    }
}

} // namespace

void ProcessCommandLine(const char* text) {
    ResetPerParseGlobals();
    if (text == nullptr) return;

    ClearArgs();
    if (text[0] == '\0') return;

    int len = (int)strlen(text);
    int position = 0;
    ApplySwitches([&]() -> const char* {
        if (position >= len) return nullptr;
        position = GetNextCmd(position, text);
        return g_CmdBuffer;
    });
}

void ProcessCommandArguments(int argc, char** argv) {
    ResetPerParseGlobals();
    ClearArgs();
    int next = 1;
    ApplySwitches([&]() -> const char* {
        if (argv == nullptr || next >= argc) return nullptr;
        AppendArg(argv[next]);
        return argv[next++];
    });
}

void CommandLine_Reset() {
    ClearArgs();
    OV_FREE(g_pArgV);
    g_pArgV = nullptr;
    s_argCapacity = 0;
    OV_FREE(g_CmdBuffer);
    g_CmdBuffer = nullptr;
    s_cmdCapacity = 0;

    for (char** owned : {&g_pGameName, &g_pExitGameName, &g_pIO_RecordFileName, &g_ProfileDumpFileName}) {
        OvStrFree(*owned);
        *owned = nullptr;
    }
    if (g_ConsoleOutputFileName == s_outputFile) {
        g_ConsoleOutputFileName = nullptr;
        g_ConsoleOutput = false;
    }
    if (g_DebugConsoleOutputFileName == s_debugOutputFile) {
        g_DebugConsoleOutputFileName = nullptr;
        g_DebugConsoleOutput = false;
    }
    OvStrFree(s_outputFile);
    OvStrFree(s_debugOutputFile);
    s_outputFile = s_debugOutputFile = nullptr;

    ExtDisabled = false;
    g_IO_Record = g_IO_Playback = false;
    g_fVMUse = true;
    g_fNoAudio = false;
    g_fInAWindow = false;
    g_PerfDisplayFlags = 0;
    g_fPhysicsDebugDraw = g_fVMTrace = g_fVMDebug = g_OutputDebugOutput = false;
    g_fHeadless = false;
    g_fDoGC = true;
    g_ProfileDumpInterval = 0;
    g_SteamWorkshop = g_bManualClear = g_DebugNetworkOutput = g_RunTest = false;
    g_fStartupConsoleEnabled = false;
}
