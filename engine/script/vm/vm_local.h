// Private to engine/script/vm: the code checker that decoding runs, and the
// walk over the decoding cache that breakpoints use.
#pragma once

#include <cstdint>

// Per-instruction facts the checker leaves for the handlers and the unwinder
// (VMBuffer::m_pInfo, one int32 per instruction index).
constexpr int32_t VM_INFO_TARGET_KNOWN = 1;  // a target popped by this instruction was a constant
constexpr int32_t VM_INFO_ENTRY_ROOT = 2;    // a run or call may start here (empty stack)
constexpr int32_t VM_INFO_TRY_SITE = 4;      // a try-hook call with proved handler offsets
constexpr int32_t VM_INFO_HANDLER_ENTRY = 8; // a catch or finally block starts here
// Bits 8 and up of a local's read or store in code that keeps its locals in
// direct slots: the slot number + 1 (0: the instruction names no local).
constexpr int32_t VM_INFO_SLOT_SHIFT = 8;

// Classes of stack entries (what memory safety and releasing need): 4 plain
// bytes, 8 plain bytes, a value (16 bytes, may hold references), a string
// record pointer (8 bytes, owns a count), a with-frame (40 bytes).
enum VMEntryClass : uint8_t { VM_CLS_NONE = 0, VM_CLS_4, VM_CLS_8, VM_CLS_VALUE, VM_CLS_STRING, VM_CLS_ENV };

// The stack layouts the checker proved, for releasing what a run stopped
// part-way leaves on its stack. Per instruction index two layouts: before it
// runs (2 * index) and after its stack effect (2 * index + 1), each an offset
// into the pool or -1 (never reached). A pool entry: the entry count (u16,
// little-endian), then one VMEntryClass per entry from the bottom (the frame)
// up. Instructions with the same layout share the entry.
struct VMStackLayouts {
    int32_t* offsets; // 2 per instruction (memory manager)
    uint8_t* pool;    // (memory manager)
};

struct VMCheckResult {
    int32_t count;          // instructions
    int32_t maxDepth;       // deepest stack (bytes above the frame)
    int32_t* info;          // count entries (memory manager), owned by the caller on success
    VMStackLayouts layouts; // owned by the caller on success
    int32_t* offsets;       // count + 1 entries: each instruction's offset, then the code size
    const char* what;       // on failure: what is wrong (static text)
    int32_t offset;         // on failure: where
};

// Checks size bytes of code and fills map (size / 4 entries, preset to -1)
// with the instruction index of every instruction word. False with what and
// offset set when the code is malformed (nothing allocated then).
bool VM_CheckCode(const unsigned char* code, int32_t size, int32_t* map, VMCheckResult* out);

// Calls visit for each decoded code block until it answers true; true when one did.
bool VM_ForEachDecoding(bool (*visit)(unsigned char* code, int32_t size, const int32_t* offsetMap, void* ctx),
                        void* ctx);
