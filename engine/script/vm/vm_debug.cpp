// Debug lines, the line cache and breakpoints.
#include "engine/script/vm/vm_debug.h"

#include <cstring>

#include "engine/script/code/code.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/script_services.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_exec.h"
#include "engine/script/vm/vm_local.h"
#include "engine/support/containers/hash_map.h"
#include "engine/support/memory/memory_manager.h"

VMBreakpoint VM::m_breakpoints[256];

namespace {

CHashMap<void*, SScriptCacheInfo*, 7>* g_scriptSourceLookup = nullptr;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Byte index of the character after the one starting at i.
size_t NextChar(const char* text, size_t i) {
    ++i;
    while (text[i] != '\0' && IsContinuation((unsigned char)text[i]))
        ++i;
    return i;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

SScriptCacheInfo* LineIndex(const char* text) {
    if (g_scriptSourceLookup == nullptr) g_scriptSourceLookup = new CHashMap<void*, SScriptCacheInfo*, 7>();
    void* key = const_cast<char*>(text);
    if (SScriptCacheInfo** found = g_scriptSourceLookup->Find(key)) return *found;
    SScriptCacheInfo* info = new SScriptCacheInfo(text);
    g_scriptSourceLookup->Insert(key, info);
    return info;
}

} // namespace

// --- line index ----------------------------------------------------------------------------------

SScriptCacheInfo::SScriptCacheInfo(const char* text) {
    length = (int64_t)strlen(text);
    int32_t newlines = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == '\n') ++newlines;
    lines = newlines + 1;
    table = static_cast<Line*>(
        MemoryManager::Alloc(sizeof(Line) * (size_t)(newlines + 2), __FILE__, __LINE__, true));
    table[0] = {0, 1, nullptr};
    int32_t n = 1;
    int32_t line = 1;
    char* file = nullptr;
    int32_t position = 0;
    for (size_t i = 0; text[i] != '\0'; i = NextChar(text, i), ++position) {
        if (text[i] != '\n') continue;
        // A directive starts one character after the newline.
        size_t after = text[i + 1] != '\0' ? NextChar(text, i + 1) : i + 1;
        if (strncmp(text + after, "#line ", 6) == 0) {
            size_t start = after + 6, end = start;
            while (text[end] != '\0' && !IsSpace(text[end]))
                ++end;
            file = static_cast<char*>(MemoryManager::Alloc(end - start + 1, __FILE__, __LINE__, false));
            memcpy(file, text + start, end - start);
            file[end - start] = '\0';
            size_t digits = end;
            while (text[digits] == ' ' || text[digits] == '\t')
                ++digits;
            line = (int32_t)strtol(text + digits, nullptr, 10) - 1;
        }
        ++line;
        table[n++] = {position, line, file};
    }
    table[n] = {position, line, nullptr};
}

SScriptCacheInfo::~SScriptCacheInfo() {
    // Each directive's copy is shared by the entries after it; free each once.
    char* last = nullptr;
    for (int32_t i = 0; i <= lines; ++i) {
        if (table[i].file != nullptr && table[i].file != last) {
            last = table[i].file;
            MemoryManager::Free(last);
        }
    }
    MemoryManager::Free(table);
}

void VM_ResetLineCache() {
    if (g_scriptSourceLookup == nullptr) return;
    for (int i = 0; i < g_scriptSourceLookup->m_curSize; ++i) {
        auto& e = g_scriptSourceLookup->m_elements[i];
        if (e.hash != 0) delete e.v;
    }
    delete g_scriptSourceLookup;
    g_scriptSourceLookup = nullptr;
}

// --- lines ----------------------------------------------------------------------------------------

VMDebugInfo* VM::DebugInfo(VMBuffer* table, int offset) {
    if (table == nullptr || table->m_pBuffer == nullptr || table->m_size < (int)sizeof(VMDebugInfo))
        return nullptr;
    VMDebugInfo* pairs = reinterpret_cast<VMDebugInfo*>(table->m_pBuffer);
    int count = table->m_size / (int)sizeof(VMDebugInfo);
    if (offset < pairs[0].offset) return nullptr;
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (pairs[mid].offset <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return &pairs[lo];
}

const char* VM::DebugLine(VMDebugInfo* pair, const char* text) {
    static char line[255];
    if (pair == nullptr || text == nullptr) return "<unknown source line>";
    int64_t characters = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (!IsContinuation((unsigned char)*p)) ++characters;
    int64_t n = pair->position;
    if (n > characters) n = characters - 1;
    size_t start = 0, i = 0;
    for (int64_t c = 0; c < n && text[i] != '\0'; ++c) {
        bool newline = text[i] == '\n';
        i = NextChar(text, i);
        if (newline) start = i;
    }
    size_t w = 0;
    for (size_t k = start; text[k] != '\0' && text[k] != '\n' && w < sizeof line - 1; ++k)
        line[w++] = text[k];
    line[w] = '\0';
    return line;
}

int VM::DebugLineNumber(VMDebugInfo* pair, const char* text, char** file) {
    if (pair == nullptr || text == nullptr) return -1;
    SScriptCacheInfo* index = LineIndex(text);
    if (index->lines < 1) return -1;
    int lo = 0, hi = index->lines - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const SScriptCacheInfo::Line& e = index->table[mid];
        if (pair->position < e.start) {
            hi = mid - 1;
        } else if (pair->position >= index->table[mid + 1].start) {
            lo = mid + 1;
        } else {
            if (file != nullptr && e.file != nullptr) *file = OvStrDup(e.file);
            return e.line;
        }
    }
    return -1;
}

// --- breakpoints -------------------------------------------------------------------------------

namespace {

struct FindWord {
    const unsigned char* address;
};

bool IsInstructionOf(unsigned char* code, int32_t size, const int32_t* map, void* ctx) {
    const unsigned char* a = static_cast<FindWord*>(ctx)->address;
    if (code == nullptr || a < code || a >= code + size || ((a - code) & 3) != 0) return false;
    return map[(a - code) / 4] >= 0;
}

// An instruction word of a code object's buffer (decoded here when needed).
bool IsKnownInstruction(uint32_t* address) {
    FindWord find{reinterpret_cast<const unsigned char*>(address)};
    if (VM_ForEachDecoding(IsInstructionOf, &find)) return true;
    for (CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext) {
        VMBuffer* b = code->m_pVM;
        if (b == nullptr || b->m_pBuffer == nullptr) continue;
        const unsigned char* a = find.address;
        if (a < b->m_pBuffer || a >= b->m_pBuffer + b->m_size) continue;
        if (b->convertBuffer() && IsInstructionOf(b->m_pBuffer, b->m_size, b->m_pJumpBuffer, &find))
            return true;
    }
    return false;
}

} // namespace

bool VM::SetBreakpoint(uint32_t* address, uint32_t length, unsigned char* condition) {
    if (GetBreakpoint(address) != nullptr) return true;
    if (address == nullptr || !IsKnownInstruction(address)) return false;
    for (int i = 0; i < 255; ++i) {
        VMBreakpoint& b = m_breakpoints[i];
        if (b.address != VM_BREAKPOINT_FREE) continue;
        b.address = address;
        b.conditionLength = length;
        b.condition = condition;
        memcpy(&b.savedWord, address, 4);
        return true;
    }
    return false;
}

void VM::ClearBreakpoint(uint32_t* address) {
    if (VMBreakpoint* b = GetBreakpoint(address)) {
        b->address = VM_BREAKPOINT_FREE;
        b->savedWord = 0;
    }
}

VMBreakpoint* VM::GetBreakpoint(uint32_t* address) {
    for (int i = 0; i < 255; ++i)
        if (m_breakpoints[i].address == address) return &m_breakpoints[i];
    return nullptr;
}

void VM::ResetBreakpoints() {
    for (VMBreakpoint& b : m_breakpoints)
        b = {0, VM_BREAKPOINT_FREE, 0, nullptr};
}

void VM::WriteBreakpointsToMemory() {
    if (g_DebuggerRestartingGame) return;
    for (VMBreakpoint& b : m_breakpoints) {
        if (b.address == VM_BREAKPOINT_FREE) continue;
        uint32_t word = VM_BREAKPOINT_WORD;
        memcpy(b.address, &word, 4);
    }
}

void VM::ClearBreakpointsFromMemory() {
    for (int i = 255; i >= 0; --i) {
        VMBreakpoint& b = m_breakpoints[i];
        if (b.address != VM_BREAKPOINT_FREE) memcpy(b.address, &b.savedWord, 4);
    }
}

// --- the debugger's view of a run ---------------------------------------------------------------

bool VM_DebugShouldStop(VMExec& exec) {
    if (!g_ScriptServices.debuggerIsConnected()) return false;
    bool stop = g_DoSingleStep;
    if (!stop && g_DebugStepType >= 0 && exec.pScript != nullptr) {
        int line = VM::DebugLineNumber(VM::DebugInfo(exec.pDebugInfo, exec.curOffs), exec.pScript, nullptr);
        int depth = 0;
        for (VMExec* run = g_pCurrentExec; run != nullptr; run = run->pPrev)
            depth += run->retCount + 1;
        bool sameLine = exec.pScript == g_SingleStepCurrentScript && line == g_SingleStepCurrentLine;
        if (!sameLine) {
            if (g_DebugStepType == 0)
                stop = true;
            else if (g_DebugStepType == 2)
                stop = depth <= g_SingleStepRetCount && exec.pScript != g_SingleStepCurrentScript;
            else
                stop = depth <= g_SingleStepRetCount;
        }
    }
    if (stop) {
        g_DoSingleStep = false;
        g_DebugStepType = -1;
    }
    return stop;
}

bool VM_ErrorContext(OvInterpreterErrorContext* out) {
    static char* s_file = nullptr;
    VMExec* exec = g_pCurrentExec;
    if (exec == nullptr) return false;
    MemoryManager::Free(s_file);
    s_file = nullptr;
    VMDebugInfo* pair = VM::DebugInfo(exec->pDebugInfo, exec->curOffs);
    int line = VM::DebugLineNumber(pair, exec->pScript, &s_file);
    out->self = reinterpret_cast<CInstance*>(exec->pSelf);
    out->other = reinterpret_cast<CInstance*>(exec->pOther);
    out->hasBytecode = exec->pBuffer != nullptr;
    out->line = line < 0 ? 0 : line;
    out->scriptName = s_file;
    out->codeName = exec->pName;
    out->sourceLine = exec->pScript != nullptr ? VM::DebugLine(pair, exec->pScript) : nullptr;
    return true;
}
