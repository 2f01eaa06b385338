// The bytecode machine: the state of one run (VMExec), the value stack and its
// pages, the call-frame record, the entry point VM::Exec and the two run
// loops, the hand-over of script exceptions to the unwinder, and the machine's
// start-up and shutdown.
//
// Callers: ExecuteIt (code objects without a compiled function), method and
// accessor calls of the object model, and the debugger's expression runner
// (VM::ExecDebug on a state of its own). Runs nest through pPrev when bytecode
// calls a builtin that starts another run. Main thread only; nothing here is
// locked.
//
// The value stack grows down: the stack pointer addresses the top entry; an
// entry of n bytes is pushed by subtracting n. A run's stack is the lowest
// 0x4000 bytes of a 32 KiB page (or a larger block from the memory manager
// for a run whose arguments need more); it grows by 0x4000 when the stack
// pointer comes within 0x400 bytes of its base, moving everything that
// points into it (stack pointer, frame pointer, Argument and pArgs).
//
// Call-frame record (120 bytes, directly below the arguments of the code it
// belongs to; pBP addresses it; the fields describe the caller):
//   0 u32 marker 0xAABBCCDD         4 s32 caller's offs
//   8 s32 caller's per-call value  12 s32 caller's g_ArgumentCount
//  16 s32 caller's pBP as a distance below pStack + stackSize (-1: none)
//  20 s32 caller's localsBorrowed  24 s32 caller's Argument as a distance
//  32 caller's self  40 other  48 code object  56 VMBuffer (null: outermost)
//  64 debug-line buffer  72 source text  80 name  88 try record of this frame
//  96 caller's locals  104 caller's direct slots as a distance (-1: none)
// 112 the caller's self's prototype
// Code whose locals are all named plainly keeps them in direct slots: the
// record then sits below its slots, which sit directly below the arguments.
// The outermost record (VM::Exec) holds the marker, the argument count, -1,
// the arguments' distance and zeros elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/vm/vm_buffer.h"

class CCode;
class CInstance;
class OvObjectBase;
struct OvFRLException;
struct RValue;
struct STryRecord;

struct VMExec {
    VMExec* pNext;          // the run started from this one while it is current
    VMExec* pPrev;          // the run current when this one started
    unsigned char* pStack;  // lowest address of the stack memory
    int32_t localsBorrowed; // 1: the locals object is not this frame's to release
    OvObjectBase* pLocals;  // class "Locals"; m_pPrev links the enclosing scope
    OvObjectBase* pSelf;
    OvObjectBase* pOther;
    CCode* pCCode;
    RValue* pArgs; // arguments of the running code (16-byte values on the stack)
    int32_t argCount;
    unsigned char* pCode; // instruction bytes of the running buffer
    unsigned char* pBP;   // the running code's frame record; empty stack when sp == pBP
    VMBuffer* pBuffer;
    int32_t perCall; // saved and cleared by calls, restored by returns
    const char* pName;
    VMBuffer* pDebugInfo;
    const char* pScript;
    int32_t stackSize; // bytes above pStack
    int32_t offs;      // program counter (byte offset, multiple of 4)
    int32_t nextIndex; // next handler index
    int32_t retCount;  // script calls active inside this run
    int32_t bufferSize;
    int32_t curOffs; // offset of the instruction being executed
    VMHandler* pHandlers;
    int32_t* pOffsetMap;
    int32_t* pInfo;    // the running buffer's per-instruction facts (VMBuffer::m_pInfo)
    int32_t* pOffsets; // the running buffer's instruction offsets (VMBuffer::m_pOffsets)
    // The running code's locals as direct slots (VMBuffer::m_slotCount values
    // between its frame record and its arguments), or null when its locals
    // live in pLocals.
    RValue* pSlots;
    // The run goes through the debugging loop: its calls keep their locals
    // in locals objects, where the debugger finds them by name.
    bool debugging;
};

// The frame record (layout above).
struct VMFrame {
    uint32_t marker;
    int32_t offs;
    int32_t perCall;
    int32_t argCount;
    int32_t bpDistance;
    int32_t localsBorrowed;
    int32_t argDistance;
    int32_t spare0;
    OvObjectBase* pSelf;
    OvObjectBase* pOther;
    CCode* pCCode;
    VMBuffer* pBuffer;
    VMBuffer* pDebugInfo;
    const char* pScript;
    const char* pName;
    STryRecord* pTry;
    OvObjectBase* pLocals;
    int32_t slotsDistance; // caller's direct slots as a distance below the stack top (-1: none)
    int32_t nextIndex;     // caller's next handler index, so a return needs no offset lookup
    OvObjectBase* pPrototype;
};
static_assert(sizeof(VMFrame) == 120, "the call-frame record is 120 bytes");
static_assert(offsetof(VMFrame, pSelf) == 32 && offsetof(VMFrame, pBuffer) == 56 &&
                  offsetof(VMFrame, pTry) == 88 && offsetof(VMFrame, pPrototype) == 112,
              "frame record offsets");
constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;

constexpr int32_t VM_STACK_SIZE = 0x4000;  // a run's stack inside its page
constexpr int32_t VM_STACK_MARGIN = 0x400; // growth when the stack pointer comes this close
constexpr int32_t VM_PAGE_SIZE = 0x8000;   // one stack page
constexpr int32_t VM_PAGES_PER_BLOCK = 31; // pages of one block
constexpr size_t VM_BLOCK_SIZE = 0x108010; // one block from the memory manager

// The stack pages: blocks allocated once and never returned; their pages
// circulate through the free list.
struct VMStackPages {
    unsigned char* blocks; // first block; each links the next through its first 8 bytes
    unsigned char* freePages;
    int32_t inUse;
    int32_t freeCount;
};
extern VMStackPages stackPages;

// --- machine globals ------------------------------------------------------------------------
extern VMExec* g_pCurrentExec;     // the current run (variable layer, errors, debugger)
extern int g_execCount;            // runs started
extern int g_retCount;             // returns executed
extern int64_t g_InstructionCount; // instructions run (both loops)
// A run stops (as VM_StopExec) once g_InstructionCount reaches this; tests
// and the fuzz target lower it. INT64_MAX by default.
extern int64_t g_VMInstructionLimit;
// Defined by the command line (runner/load): "-trace" prints script entries,
// "-vmtrace" results and variable reads, on the debug console.
extern bool g_fVMTrace;
extern bool g_fVMDebug;
// Single stepping of the remote debugger: step type (-1 none, 0 into, 1 over,
// 2 out), a pending stop, and where the step began.
extern int g_DebugStepType;
extern bool g_DoSingleStep;
extern const char* g_SingleStepCurrentScript;
extern int g_SingleStepCurrentLine;
extern int g_SingleStepRetCount;

namespace VM {
// Runs a code object's bytecode with self and other. result (may be null)
// receives the top of the stack when the run leaves one. locals null: the run
// makes and releases its own locals object. args (argc values) are in-out:
// after a normal end their final values are copied back. Malformed code is
// reported through VMError naming the code and offset and does not run. A
// script exception no bytecode handler catches leaves as OvFRLException after
// the run has given back its stack, locals and try records and restored
// g_pCurrentExec, g_ArgumentCount and Argument.
void Exec(CCode* code, OvObjectBase* self, OvObjectBase* other, RValue* result, OvObjectBase* locals,
          int argc, RValue* args, int unused, OvObjectBase* unusedArguments);
// The normal run loop.
void ExecRelease(VMExec& exec, RValue* result);
// The run loop while the debugger is connected: dispatches by opcode bits,
// single-steps; with releaseBorrowedLocals also releases a borrowed locals object.
void ExecDebug(VMExec& exec, RValue* result, bool releaseBorrowedLocals);
// Start-up: every breakpoint slot free, g_InstructionCount 0.
void Init();
// Shutdown: nothing to do (the pages live for the process).
void Quit();
} // namespace VM

// True when a script handler of a bytecode run would catch an exception thrown now.
bool HasFRLExceptionHandler();

// --- machine routines the handlers use (vm_handlers.h lists the contract) --------------------
// Grows exec's stack so that at least need bytes lie below sp above the
// margin; returns the moved sp. Moves pBP, Argument and pArgs with it.
unsigned char* VM_GrowStack(VMExec* exec, unsigned char* sp, int need);
// Leaves the running script call without a value: restores the caller from
// the frame record at pBP, releases the callee's owned locals, try records and
// arguments, and returns the address just past the callee's argument block
// (the caller's stack continues below it). Counts g_retCount.
unsigned char* PerformReturn(unsigned char* sp, VMExec* exec);
// Switches exec to code: writes a frame record directly below args (argc
// values, already padded to the code's declared count by the caller), takes
// the code's buffer (decoding it; false and a VMError when it is malformed)
// and the locals (locals given: borrowed; code flag bit 2: none; else a new
// owned object of the code's locals count). Returns the new stack pointer
// (the record), or null when the code could not be entered.
unsigned char* VM_EnterCode(VMExec* exec, CCode* code, RValue* args, int argc, OvObjectBase* locals);
// Releases what the running frame's stack holds by the layout the checker
// recorded for the running instruction (before it, or after its effect),
// leaving the top keep entries.
void VM_ReleaseFrameEntries(VMExec* exec, bool after, int keep);
// Stops a run: the program counter goes to the end of its code and active
// script calls are no longer returned to (VMError while errors are suppressed).
void VM_StopExec(VMExec* exec);
// The frame record at pBP, or null (with an assertion) when its marker is wrong.
VMFrame* VM_Frame(VMExec* exec);

// --- the interpreter's side of exceptions, errors and variables -------------------------------
// Walks the runs from the current one for a try record with a handler; when
// one exists, returns from the calls in between, points the catching run at
// its handler and sets g_fDoExceptionUnwind, g_pExceptionSP, g_caughtExec,
// g_caughtArg and g_caughtArgCount; true. Otherwise changes nothing,
// clears g_fDoExceptionUnwind and answers false.
bool VM_UnwindException();
// "@@try_hook@@": a try record on the current run's frame (args: the hook's
// arguments on the stack). Only from a try-hook call the code checker proved;
// anything else is reported as malformed code. "@@try_unhook@@" pops it.
void VM_TryHook(CInstance* self, CInstance* other, int catchOffset, int finallyOffset, RValue* args);
void VM_TryUnhook();
// The running code's static object and self; null while no run is current.
OvObjectBase* VM_CurrentStatic();
CInstance* VM_CurrentSelf();

// Tests: back to a machine with no run current and no breakpoints; the stack
// blocks stay allocated.
void VM_Reset();
