// Debug lines, the script line cache and breakpoints of the bytecode machine:
// a code position to a source line and its text (error reports, single
// stepping, the debugger), and the breakpoint slots the debugger places in
// bytecode held in memory.
//
// Debug-line table of a code object: a VMBuffer whose data is pairs of s32
// (code offset, character position in the source text), in increasing code
// offset order; its size is the pairs' byte count. Character positions count
// UTF-8 characters.
//
// Main thread only; VM::DebugLine's buffer is shared by all callers.
#pragma once

#include <cstdint>

class VMBuffer;
struct OvInterpreterErrorContext;
struct VMExec;

struct VMDebugInfo {
    int32_t offset;   // code offset
    int32_t position; // character position in the source text
};

// The line index of one source text. entries: lines + 1 of them: {0, 1,
// null}, one per newline (its position, the line that follows, the file of
// the #line directive in force), and {character count, last line, null}.
struct SScriptCacheInfo {
    explicit SScriptCacheInfo(const char* text);
    ~SScriptCacheInfo();
    SScriptCacheInfo(const SScriptCacheInfo&) = delete;
    SScriptCacheInfo& operator=(const SScriptCacheInfo&) = delete;

    struct Line {
        int32_t start;
        int32_t line;
        char* file; // owned copy, or null
    };
    int32_t lines;
    int64_t length;
    Line* table;
};

// A breakpoint slot. A free slot's address is VM_BREAKPOINT_FREE.
struct VMBreakpoint {
    uint32_t savedWord;
    uint32_t* address;
    uint32_t conditionLength;
    unsigned char* condition; // the debugger's bytes (not owned)
};
#define VM_BREAKPOINT_FREE (reinterpret_cast<uint32_t*>((uintptr_t)0xFFFFFFFFu))

namespace VM {
extern VMBreakpoint m_breakpoints[256];

// The pair with the largest code offset not above offset; null for a null or
// empty table or an offset before the first pair.
VMDebugInfo* DebugInfo(VMBuffer* table, int offset);
// The source line holding the pair's position, in a static 255-byte buffer;
// "<unknown source line>" for a null pair or text. Stops at the text's end.
const char* DebugLine(VMDebugInfo* pair, const char* text);
// The line number of the pair's position, or -1. With file given and a
// #line directive in force, *file becomes a new copy of its file name
// (OvStrDup; the caller frees it).
int DebugLineNumber(VMDebugInfo* pair, const char* text, char** file);

// Records a breakpoint unless one is recorded at address. Only on an
// instruction word of a known code block (a code object's buffer or a decoded
// one); false otherwise, or when every slot is used.
bool SetBreakpoint(uint32_t* address, uint32_t length, unsigned char* condition);
void ClearBreakpoint(uint32_t* address);
VMBreakpoint* GetBreakpoint(uint32_t* address);
void ResetBreakpoints();
// Writes VM_BREAKPOINT_WORD over every used slot's instruction (not while the
// debugger restarts the game); puts the saved words back (last slot first).
void WriteBreakpointsToMemory();
void ClearBreakpointsFromMemory();
} // namespace VM

// Whether the debugging loop stops before exec's current instruction
// (single stepping); clears the step request when it does.
bool VM_DebugShouldStop(VMExec& exec);
// What the current run tells an error report; false when no run is current.
bool VM_ErrorContext(OvInterpreterErrorContext* out);
// Forgets the line cache (tests).
void VM_ResetLineCache();

// Defined by the runner's room commands: the debugger is restarting the game.
extern bool g_DebuggerRestartingGame;
