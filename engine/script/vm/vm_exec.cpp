// The bytecode machine: stack pages, frames, VM::Exec and the run loops.
#include "engine/script/vm/vm_exec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/script/code/builtin_globals.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_base.h"
#include "engine/script/script_services.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/vm/vm_debug.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_local.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

VMStackPages stackPages = {nullptr, nullptr, 0, 0};
VMExec* g_pCurrentExec = nullptr;
int g_execCount = 0;
int g_retCount = 0;
int64_t g_InstructionCount = 0;
int64_t g_VMInstructionLimit = INT64_MAX;
int g_DebugStepType = -1;
bool g_DoSingleStep = false;
const char* g_SingleStepCurrentScript = nullptr;
int g_SingleStepCurrentLine = -1;
int g_SingleStepRetCount = 0;

namespace {

constexpr size_t kBlockLinkBytes = 8;
constexpr size_t kBlockFillBytes = 0x108000;
constexpr size_t kFirstPageOffset = 0x8010;

unsigned char* LoadLink(const unsigned char* p) {
    unsigned char* link;
    memcpy(&link, p, sizeof link);
    return link;
}
void StoreLink(unsigned char* p, unsigned char* link) {
    memcpy(p, &link, sizeof link);
}

// A new block: 31 pages onto the free list.
void AddBlock() {
    unsigned char* block =
        static_cast<unsigned char*>(MemoryManager::Alloc(VM_BLOCK_SIZE, __FILE__, __LINE__, false));
    StoreLink(block, stackPages.blocks);
    stackPages.blocks = block;
    memset(block + kBlockLinkBytes, 0x78, kBlockFillBytes);
    uintptr_t first =
        ((uintptr_t)block + kFirstPageOffset + VM_PAGE_SIZE - 1) & ~(uintptr_t)(VM_PAGE_SIZE - 1);
    for (int k = VM_PAGES_PER_BLOCK - 1; k >= 0; --k) {
        unsigned char* page = reinterpret_cast<unsigned char*>(first) + (size_t)k * VM_PAGE_SIZE;
        StoreLink(page, stackPages.freePages);
        stackPages.freePages = page;
    }
    stackPages.freeCount += VM_PAGES_PER_BLOCK;
}

unsigned char* TakePage() {
    if (stackPages.freePages == nullptr) AddBlock();
    unsigned char* page = stackPages.freePages;
    stackPages.freePages = LoadLink(page);
    --stackPages.freeCount;
    ++stackPages.inUse;
    return page;
}

// True when p is a page of one of the blocks. (The pages reach further into
// a block than its first megabyte, so membership is by the page range.)
bool IsPage(const unsigned char* p) {
    if (((uintptr_t)p & (VM_PAGE_SIZE - 1)) != 0) return false;
    for (unsigned char* b = stackPages.blocks; b != nullptr; b = LoadLink(b))
        if (p >= b + kBlockLinkBytes && p + VM_PAGE_SIZE <= b + VM_BLOCK_SIZE) return true;
    return false;
}

void ReleaseStack(unsigned char* stack) {
    if (stack == nullptr) return;
    if (IsPage(stack)) {
        StoreLink(stack, stackPages.freePages);
        stackPages.freePages = stack;
        ++stackPages.freeCount;
        --stackPages.inUse;
    } else {
        MemoryManager::Free(stack);
    }
}

unsigned char* StackTop(const VMExec* exec) {
    return exec->pStack + exec->stackSize;
}

VMFrame* FrameAt(unsigned char* p) {
    return reinterpret_cast<VMFrame*>(p);
}

void FreeTryRecords(STryRecord* record) {
    while (record != nullptr) {
        STryRecord* previous = record->previous;
        MemoryManager::Free(record);
        record = previous;
    }
}

void ReleaseLocals(OvObjectBase* locals) {
    if (locals == nullptr) return;
    RemoveGCRoot(locals);
    OvObjectBase::Free(locals, false);
}

// Whether instruction offset may start a run or call of this buffer.
bool IsEntry(const VMBuffer* buffer, int32_t offset) {
    if (offset < 0 || offset >= buffer->m_size || (offset & 3) != 0)
        return offset == 0 && buffer->m_size == 0;
    int32_t index = buffer->m_pJumpBuffer[offset / 4];
    return index >= 0 && (buffer->m_pInfo[index] & VM_INFO_ENTRY_ROOT) != 0;
}

// Decodes a code object's buffer and checks its entry offset; reports
// malformed code through VMError naming the code and the offset.
[[gnu::noinline]] bool PrepareCodeSlow(VMExec* exec, CCode* code) {
    VMBuffer* buffer = code->m_pVM;
    const char* name = code->m_pName != nullptr ? code->m_pName : "<unnamed>";
    if (!buffer->convertBuffer()) {
        VMError(exec, "Malformed bytecode in %s: %s", name, buffer->DecodeError());
        return false;
    }
    if (!IsEntry(buffer, (int32_t)code->m_offset)) {
        VMError(exec, "Malformed bytecode in %s: entry at offset %u is no function start", name,
                code->m_offset);
        return false;
    }
    buffer->m_checkedEntry = (int32_t)code->m_offset;
    return true;
}

inline bool PrepareCode(VMExec* exec, CCode* code) {
    VMBuffer* buffer = code->m_pVM;
    // The usual case: decoded before, entered at the start proved last time.
    if (__builtin_expect(
            buffer->m_pConvertedBuffer != nullptr && buffer->m_checkedEntry == (int32_t)code->m_offset, 1))
        return true;
    return PrepareCodeSlow(exec, code);
}

// Points the run at a decoded buffer: the words, their handlers and offsets.
void TakeBuffer(VMExec* exec, VMBuffer* buffer) {
    exec->pBuffer = buffer;
    exec->pCode = buffer->m_pBuffer;
    exec->bufferSize = buffer->m_size;
    exec->pHandlers = buffer->m_pConvertedBuffer;
    exec->pOffsetMap = buffer->m_pJumpBuffer;
    exec->pInfo = buffer->m_pInfo;
    exec->pOffsets = buffer->m_pOffsets;
}

// Whether a frame of this buffer keeps its locals in direct slots: the code
// names its locals only plainly, and the locals object it would otherwise get
// would have slots (count: its slot count).
bool UsesSlots(const VMBuffer* buffer, int count) {
    return buffer->m_slotCount > 0 && buffer->m_namesLocals && count > 0;
}

// Fresh direct slots (unset) at p for a buffer; returns them.
RValue* OpenSlots(unsigned char* p, const VMBuffer* buffer) {
    RValue* slots = reinterpret_cast<RValue*>(p);
    for (int32_t k = 0; k < buffer->m_slotCount; ++k)
        InitUnset(slots[k]);
    return slots;
}

// Releases the running frame's direct slots (no slots: nothing).
void CloseSlots(VMExec* exec) {
    if (exec->pSlots == nullptr) return;
    VM_ReleaseSlots(exec->pSlots, exec->pBuffer->m_slotCount);
    exec->pSlots = nullptr;
}

// Points the run at a (decoded) code object's entry.
void TakeCode(VMExec* exec, CCode* code) {
    TakeBuffer(exec, code->m_pVM);
    exec->offs = (int32_t)code->m_offset;
    exec->pCCode = code;
    exec->pName = code->m_pName;
    exec->pDebugInfo = code->m_pVMDebugInfo;
    exec->pScript = code->m_pSource;
}

// The machine's own stop flag per run: a run stopped by VM_StopExec (or its
// budget) unwinds its calls at the end instead of returning 0 to them.
struct StopMark {
    VMExec* exec;
};
StopMark g_stopped[64];
int g_stoppedCount = 0;

bool TakeStopped(VMExec* exec) {
    for (int i = 0; i < g_stoppedCount; ++i)
        if (g_stopped[i].exec == exec) {
            g_stopped[i] = g_stopped[--g_stoppedCount];
            return true;
        }
    return false;
}

bool IsStopped(const VMExec* exec) {
    for (int i = 0; i < g_stoppedCount; ++i)
        if (g_stopped[i].exec == exec) return true;
    return false;
}

// The stack layout the checker recorded for instruction index of the running
// buffer, before the instruction or after its effect; null when none.
const uint8_t* Layout(const VMExec* exec, int32_t index, bool after) {
    const VMBuffer* buffer = exec->pBuffer;
    if (buffer == nullptr || buffer->m_pLayoutOffsets == nullptr || index < 0 ||
        index >= exec->pOffsetMap[exec->bufferSize / 4])
        return nullptr;
    int32_t at = buffer->m_pLayoutOffsets[2 * index + (after ? 1 : 0)];
    return at < 0 ? nullptr : buffer->m_pLayoutPool + at;
}

// Releases what the stack above a frame record holds by a layout, leaving out
// the top skip entries, and any entry that starts at or above keepFrom (the
// entries a catch keeps).
void ReleaseEntries(unsigned char* bp, const uint8_t* layout, int skip,
                    const unsigned char* keepFrom = nullptr) {
    if (layout == nullptr) return;
    int count = layout[0] | (layout[1] << 8);
    const unsigned char* limit = keepFrom != nullptr ? keepFrom : bp;
    unsigned char* p = bp;
    for (int k = 0; k < count - skip; ++k) {
        switch (layout[2 + k]) {
        case VM_CLS_4:
            p -= 4;
            break;
        case VM_CLS_8:
            p -= 8;
            break;
        case VM_CLS_VALUE: {
            p -= sizeof(RValue);
            RValue value = VM_Peek<RValue>(p);
            if (p < limit) FREE_RValue(&value);
            break;
        }
        case VM_CLS_STRING: {
            p -= 8;
            RefString* record = VM_Peek<RefString*>(p);
            if (p < limit && record != nullptr) record->dec();
            break;
        }
        case VM_CLS_ENV:
            p -= 40;
            if (p < limit) VM_ReleaseEnvFrame(p);
            break;
        default:
            break;
        }
    }
}

// The layout of the stack at the instruction a throw left, when that
// instruction is a call of a builtin by id, and in *skip the call's
// arguments, which the call itself releases once the builtin has returned
// or thrown (the builtin may still be reading them while the throw unwinds).
// Null for anything else: other handlers release what they have popped.
const uint8_t* ThrowSiteLayout(const VMExec* exec, int* skip) {
    *skip = 0;
    int32_t at = exec->curOffs;
    if (exec->pCode == nullptr || at < 0 || at + 8 > exec->bufferSize || (at & 3) != 0) return nullptr;
    uint32_t word = VM_Peek<uint32_t>(exec->pCode + at);
    if (VM_Opcode(word) != eVMO_Call || VM_Type1(word) != eVMT_Int32 ||
        VM_Peek<int32_t>(exec->pCode + at + 4) >= FUNCTION_ID_SCRIPT_BASE)
        return nullptr;
    *skip = (int)(word & 0xFFFF);
    return Layout(exec, exec->pOffsetMap[at / 4], false);
}

// Ends the calls of a run stopped part-way: releases what each frame's stack
// holds (the innermost frame's by its layout; each caller's as the checker
// saw it after its call, less the result it was still waiting for, the
// callee having taken the arguments) and returns from every call.
void DiscardStopped(VMExec* exec, unsigned char* sp, const uint8_t* innermost, int skip = 0) {
    ReleaseEntries(exec->pBP, innermost, skip);
    while (exec->retCount > 0) {
        sp = PerformReturn(sp, exec);
        int32_t call = exec->pOffsetMap[exec->offs / 4] - 1; // the instruction before the return address
        ReleaseEntries(exec->pBP, Layout(exec, call, true), 1);
    }
}

// Resumes in the catching run: the thrown value sits on top of the stack as
// it was when the try was entered.
unsigned char* ResumeCatch(VMExec* exec) {
    unsigned char* sp = g_pExceptionSP - 16;
    RValue value;
    COPY_RValue(&value, &g_exceptionVar); // the stack entry owns its own count
    VM_Poke<RValue>(sp, value);
    g_fDoExceptionUnwind = false;
    g_ArgumentCount = g_caughtArgCount;
    Argument = g_caughtArg;
    (void)exec;
    return sp;
}

// The runs' frames from the innermost: the current frame, then up to
// retCount callers.
template <typename Fn> bool ForEachFrame(VMExec* run, Fn fn) {
    unsigned char* bp = run->pBP;
    for (int32_t n = 0; bp != nullptr && n <= run->retCount; ++n) {
        VMFrame* frame = FrameAt(bp);
        OV_ASSERT_NAMED(frame->marker == VM_FRAME_MARKER, "frame->marker == 0xAABBCCDD", "Files/Code/VM_Exec",
                        0);
        if (frame->marker != VM_FRAME_MARKER) return false;
        if (fn(frame)) return true;
        bp = frame->bpDistance < 0 ? nullptr : StackTop(run) - frame->bpDistance;
    }
    return false;
}

bool HasHandler(const STryRecord* t) {
    return t != nullptr && (t->catchOffset != -1 || t->finallyOffset != -1);
}

// Runs instructions until the code ends or an unwind leaves this run.
template <bool kDebug> unsigned char* RunInstructions(VMExec& exec, unsigned char* sp);

// The end step: returns from a script that fell off its end (the real 0 as
// its result) and goes on; false when the run itself has ended.
// ran: the last instruction run, whose effect left the stack as it is; what
// the ending code leaves is released (at the run's end all but the value on
// top, which is the run's result).
bool ContinueAfterEnd(VMExec& exec, unsigned char*& sp, int32_t ran) {
    if (exec.retCount <= 0) {
        ReleaseEntries(exec.pBP, Layout(&exec, ran, true), 1);
        return false;
    }
    ReleaseEntries(exec.pBP, Layout(&exec, ran, true), 0);
    sp = PerformReturn(sp, &exec) - 16;
    RValue zero;
    InitReal(zero, 0.0);
    VM_Poke<RValue>(sp, zero);
    return true;
}

template <bool kDebug> unsigned char* Dispatch(VMExec& exec, unsigned char* sp, VMHandler handler) {
    const unsigned char* at = exec.pCode + exec.offs;
    uint32_t word = VM_Peek<uint32_t>(at);
    exec.curOffs = exec.offs;
    exec.offs += VM_InstructionLength(word);
    if constexpr (kDebug) {
        g_pCurrentExec = &exec;
        if (VM_DebugShouldStop(exec)) {
            // The break handler steps back over the (operand-less) stop word,
            // runs the debugger, then the real instruction.
            exec.offs = exec.curOffs + 4;
            sp = g_instructions[31](VM_SINGLE_STEP_WORD, sp, at + 4, &exec);
        } else {
            sp = g_instructions[VM_Opcode(word)](word, sp, at + 4, &exec);
        }
        g_pCurrentExec = &exec;
        return sp;
    } else {
        return handler(word, sp, at + 4, &exec);
    }
}

// Instructions a release loop has run and not yet added to
// g_InstructionCount; added when the loop leaves, also by an exception.
struct PendingCount {
    int64_t n = 0;
    ~PendingCount() { g_InstructionCount += n; }
};

// The release loop keeps the program counter and the instruction index in
// locals; the run's fields get them before each handler (which may read
// them, or jump by rewriting them) and are compared afterwards.
unsigned char* RunRelease(VMExec& exec, unsigned char* sp) {
    PendingCount counted;
    for (;;) {
        int32_t offs = exec.offs, index = exec.nextIndex;
        // A stop: before the instruction the limit stopped, or after the one
        // whose handler stopped the run.
        const uint8_t* stopLayout = nullptr;
        int32_t ran = -1;
        unsigned char* frame = exec.pBP;
        while (offs < exec.bufferSize) {
            if (sp - exec.pStack < VM_STACK_MARGIN) sp = VM_GrowStack(&exec, sp, VM_STACK_MARGIN);
            if (g_InstructionCount + ++counted.n >= g_VMInstructionLimit) {
                stopLayout = Layout(&exec, index, false);
                ran = -1;
                VM_StopExec(&exec);
                break;
            }
            ran = index;
            const unsigned char* at = exec.pCode + offs;
            uint32_t word = VM_Peek<uint32_t>(at);
            // The next offset from the decoding, not from this word: the
            // chain from one instruction to the next waits on no code read.
            int32_t following = index + 1, after = exec.pOffsets[following];
            exec.curOffs = offs;
            exec.offs = after;
            exec.nextIndex = following;
            sp = exec.pHandlers[index](word, sp, at + 4, &exec);
            int32_t seenOffs = exec.offs, seenIndex = exec.nextIndex;
            if (__builtin_expect(seenOffs == after && seenIndex == following, 1)) {
                // No jump: go on with the loop's own copies, which (unlike the
                // fields just stored and read back) are ready at once. The
                // empty asm keeps the compiler from using the reads instead.
                asm("" : "+r"(after), "+r"(following));
                offs = after;
                index = following;
            } else {
                // A handler that stopped the run may also have jumped.
                if (__builtin_expect(g_stoppedCount != 0, 0) && IsStopped(&exec)) break;
                offs = seenOffs;
                index = seenIndex;
                if (exec.pBP != frame) {
                    // A call or return: the frame now running stands after
                    // the instruction before offs (its call, on a return).
                    frame = exec.pBP;
                    ran = index - 1;
                }
            }
            if (__builtin_expect(g_fDoExceptionUnwind, 0)) {
                // Another run catches: this one ends without a result.
                if (g_pCurrentExec != g_caughtExec) return exec.pBP;
                sp = ResumeCatch(&exec);
                offs = exec.offs;
                index = exec.nextIndex;
                frame = exec.pBP;
                ran = -1;
            }
        }
        if (TakeStopped(&exec)) {
            if (ran >= 0) stopLayout = Layout(&exec, ran, true);
            DiscardStopped(&exec, sp, stopLayout);
            return exec.pBP; // no result from a stopped run
        }
        if (!ContinueAfterEnd(exec, sp, ran)) return sp;
    }
}

// nextIndex on entry: the index of the instruction at offs. Handlers that
// jump (and calls and returns) set it to the index of their target.
template <bool kDebug> unsigned char* RunInstructions(VMExec& exec, unsigned char* sp) {
    if constexpr (!kDebug) return RunRelease(exec, sp);
    for (;;) {
        VMHandler handler = exec.pHandlers[exec.nextIndex++];
        const uint8_t* stopLayout = nullptr;
        int32_t ran = -1;
        unsigned char* frame = exec.pBP;
        while (exec.offs < exec.bufferSize) {
            if (sp - exec.pStack < VM_STACK_MARGIN) sp = VM_GrowStack(&exec, sp, VM_STACK_MARGIN);
            ran = exec.pOffsetMap[exec.offs / 4];
            if (++g_InstructionCount >= g_VMInstructionLimit) {
                stopLayout = Layout(&exec, ran, false);
                ran = -1;
                VM_StopExec(&exec);
                break;
            }
            sp = Dispatch<kDebug>(exec, sp, handler);
            if (g_stoppedCount != 0 && IsStopped(&exec)) break;
            if (exec.pBP != frame) {
                frame = exec.pBP;
                ran = exec.pOffsetMap[exec.offs / 4] - 1;
            }
            handler = exec.pHandlers[exec.nextIndex++];
            if (g_fDoExceptionUnwind) {
                // Another run catches: this one ends without a result.
                if (g_pCurrentExec != g_caughtExec) return exec.pBP;
                sp = ResumeCatch(&exec);
                frame = exec.pBP;
                ran = -1;
            }
        }
        if (TakeStopped(&exec)) {
            if (ran >= 0) stopLayout = Layout(&exec, ran, true);
            DiscardStopped(&exec, sp, stopLayout);
            return exec.pBP; // no result from a stopped run
        }
        if (!ContinueAfterEnd(exec, sp, ran)) return sp;
    }
}

// Runs the loop, handing script exceptions to a bytecode handler when one
// exists; an exception without one leaves.
template <bool kDebug> unsigned char* RunGuarded(VMExec& exec) {
    unsigned char* sp = exec.pBP;
    exec.nextIndex = exec.pOffsetMap[exec.offs / 4];
    for (;;) {
        try {
            return RunInstructions<kDebug>(exec, sp);
        } catch (OvFRLException& e) {
            if (!HasFRLExceptionHandler()) throw;
            OvThrow(*static_cast<OvRValue*>(&e.m_value));
            if (!g_fDoExceptionUnwind) continue;
            if (g_pCurrentExec != g_caughtExec) return exec.pBP;
            sp = ResumeCatch(&exec);
        }
    }
}

void EndOfRun(VMExec& exec, unsigned char* sp, RValue* result) {
    if (sp < exec.pBP) {
        // The value on top is the result; without a place for it, it goes.
        RValue top = VM_Peek<RValue>(sp);
        if (result != nullptr)
            *result = top;
        else
            FREE_RValue(&top);
    }
    FreeTryRecords(FrameAt(exec.pBP)->pTry);
    FrameAt(exec.pBP)->pTry = nullptr;
}

} // namespace

// --- stack ---------------------------------------------------------------------------------------

unsigned char* VM_GrowStack(VMExec* exec, unsigned char* sp, int need) {
    int32_t grow = VM_STACK_SIZE;
    while (grow < need + VM_STACK_MARGIN)
        grow += VM_STACK_SIZE;
    unsigned char* old = exec->pStack;
    unsigned char* fresh = static_cast<unsigned char*>(
        MemoryManager::Alloc((size_t)exec->stackSize + (size_t)grow, __FILE__, __LINE__, false));
    memcpy(fresh + grow, old, (size_t)exec->stackSize);
    ptrdiff_t delta = (fresh + grow) - old;
    auto inside = [&](const void* p) {
        return p != nullptr && (const unsigned char*)p >= old &&
               (const unsigned char*)p <= old + exec->stackSize;
    };
    if (inside(Argument))
        Argument = reinterpret_cast<RValue*>(reinterpret_cast<unsigned char*>(Argument) + delta);
    if (inside(exec->pArgs))
        exec->pArgs = reinterpret_cast<RValue*>(reinterpret_cast<unsigned char*>(exec->pArgs) + delta);
    if (inside(exec->pBP)) exec->pBP += delta;
    if (inside(exec->pSlots))
        exec->pSlots = reinterpret_cast<RValue*>(reinterpret_cast<unsigned char*>(exec->pSlots) + delta);
    sp += delta;
    exec->pStack = fresh;
    exec->stackSize += grow;
    ReleaseStack(old);
    return sp;
}

// --- frames --------------------------------------------------------------------------------------

VMFrame* VM_Frame(VMExec* exec) {
    if (exec == nullptr || exec->pBP == nullptr) return nullptr;
    VMFrame* frame = FrameAt(exec->pBP);
    OV_ASSERT_NAMED(frame->marker == VM_FRAME_MARKER, "frame->marker == 0xAABBCCDD", "Files/Code/VM_Exec", 0);
    return frame->marker == VM_FRAME_MARKER ? frame : nullptr;
}

unsigned char* VM_EnterCode(VMExec* exec, CCode* code, RValue* args, int argc, OvObjectBase* locals) {
    if (code == nullptr || code->m_pVM == nullptr || !PrepareCode(exec, code)) return nullptr;
    VMBuffer* buffer = code->m_pVM;
    unsigned char* block = reinterpret_cast<unsigned char*>(args);
    bool slots = !exec->debugging && (code->m_flags & 4u) == 0 && locals == nullptr &&
                 UsesSlots(buffer, buffer->m_numLocals);
    ptrdiff_t slotBytes = slots ? (ptrdiff_t)buffer->m_slotCount * (ptrdiff_t)sizeof(RValue) : 0;
    // Room for the slots, the record and the margin below them.
    ptrdiff_t room = slotBytes + (ptrdiff_t)sizeof(VMFrame) + 8 + VM_STACK_MARGIN;
    if (block - exec->pStack < room) block = VM_GrowStack(exec, block, (int)room);
    // Frames and the arguments of calls are kept 8-aligned; the gap is
    // remembered so the return lands where the caller's stack continues.
    int32_t gap = ((uintptr_t)block & 7) != 0 ? 4 : 0;
    if (gap != 0) {
        memmove(block - gap, block, (size_t)argc * sizeof(RValue));
        block -= gap;
    }
    // Every field but the spare ones is written.
    VMFrame* frame = FrameAt(block - slotBytes - sizeof(VMFrame));
    frame->marker = VM_FRAME_MARKER;
    frame->offs = exec->offs;
    frame->slotsDistance = exec->pSlots != nullptr
                               ? (int32_t)(StackTop(exec) - reinterpret_cast<unsigned char*>(exec->pSlots))
                               : -1;
    frame->perCall = exec->perCall;
    frame->argCount = exec->argCount;
    frame->bpDistance = exec->pBP != nullptr ? (int32_t)(StackTop(exec) - exec->pBP) : -1;
    frame->localsBorrowed = exec->localsBorrowed;
    frame->argDistance = (int32_t)(StackTop(exec) - reinterpret_cast<unsigned char*>(exec->pArgs));
    frame->spare0 = gap;
    // The index the caller goes on at (the loops keep it beside offs; a
    // caller that moved offs alone gets it from the offset map).
    frame->nextIndex =
        exec->pOffsets[exec->nextIndex] == exec->offs ? exec->nextIndex : exec->pOffsetMap[exec->offs / 4];
    frame->pSelf = exec->pSelf;
    frame->pOther = exec->pOther;
    frame->pCCode = exec->pCCode;
    frame->pBuffer = exec->pBuffer;
    frame->pDebugInfo = exec->pDebugInfo;
    frame->pScript = exec->pScript;
    frame->pName = exec->pName;
    frame->pLocals = exec->pLocals;
    frame->pTry = nullptr;
    frame->pPrototype = exec->pSelf != nullptr ? exec->pSelf->m_pPrototype : nullptr;

    TakeCode(exec, code);
    exec->pSlots = slots ? OpenSlots(block - slotBytes, buffer) : nullptr;
    exec->perCall = 0;
    exec->pBP = reinterpret_cast<unsigned char*>(frame);
    exec->pArgs = Argument = reinterpret_cast<RValue*>(block);
    exec->argCount = argc;
    if ((code->m_flags & 0x80000000u) != 0 && exec->pSelf != nullptr)
        exec->pSelf->m_pPrototype = code->GetStatic();
    exec->nextIndex = exec->pOffsetMap[exec->offs / 4];
    g_ArgumentCount = argc;
    g_CurrentArrayOwner = (int64_t)(intptr_t)exec->pSelf;
    if ((code->m_flags & 4u) != 0) {
        exec->pLocals = nullptr;
        exec->localsBorrowed = 1;
    } else if (locals != nullptr) {
        exec->pLocals = locals;
        exec->localsBorrowed = 1;
    } else if (!buffer->m_namesLocals || slots) {
        // Nothing in the code can read or write a local, or its locals are
        // the direct slots.
        exec->pLocals = nullptr;
        exec->localsBorrowed = 1;
    } else {
        exec->pLocals = OvAllocLocalStackNew((int)buffer->m_numLocals);
        exec->localsBorrowed = 0;
    }
    ++exec->retCount;
    if (g_bProfile) g_ScriptServices.profilerPush(1, (int)code->m_index);
    return exec->pBP;
}

unsigned char* PerformReturn(unsigned char* sp, VMExec* exec) {
    ++g_retCount;
    --exec->retCount;
    if (g_bProfile) g_ScriptServices.profilerPop();
    VMFrame* frame = VM_Frame(exec);
    if (frame == nullptr) {
        VMError(exec, "Bytecode call frame is damaged");
        return sp;
    }
    if (frame->pBuffer == nullptr) return exec->pBP + sizeof(VMFrame);

    if (exec->pCCode != nullptr && (exec->pCCode->m_flags & 0x80000000u) != 0 && exec->pSelf != nullptr)
        exec->pSelf->m_pPrototype = frame->pPrototype;
    // The callee's argument block ends where the caller's stack continues.
    unsigned char* end = reinterpret_cast<unsigned char*>(exec->pArgs) +
                         (size_t)exec->argCount * sizeof(RValue) + frame->spare0;
    for (int32_t k = 0; k < exec->argCount; ++k) {
        RValue value = VM_Peek<RValue>(reinterpret_cast<unsigned char*>(exec->pArgs) + k * sizeof(RValue));
        if (!RValueIsRefKind(value.kind)) continue; // nothing to release
        FREE_RValue(&value);
        InitUndefined(value);
        VM_Poke<RValue>(reinterpret_cast<unsigned char*>(exec->pArgs) + k * sizeof(RValue), value);
    }
    if (exec->localsBorrowed == 0) ReleaseLocals(exec->pLocals);
    CloseSlots(exec);
    // Written only when there is something to free: a store into the record
    // here would hold up the wider reads of its neighbours below.
    if (frame->pTry != nullptr) {
        FreeTryRecords(frame->pTry);
        frame->pTry = nullptr;
    }

    exec->pSelf = frame->pSelf;
    exec->pOther = frame->pOther;
    exec->pCCode = frame->pCCode;
    exec->offs = frame->offs;
    TakeBuffer(exec, frame->pBuffer);
    exec->pDebugInfo = frame->pDebugInfo;
    exec->pScript = frame->pScript;
    exec->pName = frame->pName;
    exec->perCall = frame->perCall;
    exec->pLocals = frame->pLocals;
    exec->localsBorrowed = frame->localsBorrowed;
    exec->pArgs = Argument = reinterpret_cast<RValue*>(StackTop(exec) - frame->argDistance);
    exec->argCount = g_ArgumentCount = frame->argCount;
    exec->pBP = frame->bpDistance < 0 ? nullptr : StackTop(exec) - frame->bpDistance;
    exec->pSlots =
        frame->slotsDistance < 0 ? nullptr : reinterpret_cast<RValue*>(StackTop(exec) - frame->slotsDistance);
    exec->nextIndex = frame->nextIndex;
    g_CurrentArrayOwner = (int64_t)(intptr_t)exec->pSelf;
    return end;
}

void VM_ReleaseFrameEntries(VMExec* exec, bool after, int keep) {
    ReleaseEntries(exec->pBP, Layout(exec, exec->pOffsetMap[exec->curOffs / 4], after), keep);
}

void VM_StopExec(VMExec* exec) {
    if (exec == nullptr) return;
    exec->offs = exec->bufferSize;
    if (exec->pOffsetMap != nullptr) exec->nextIndex = exec->pOffsetMap[exec->bufferSize / 4];
    for (int i = 0; i < g_stoppedCount; ++i)
        if (g_stopped[i].exec == exec) return;
    if (g_stoppedCount < (int)(sizeof g_stopped / sizeof g_stopped[0])) g_stopped[g_stoppedCount++] = {exec};
}

// --- exceptions ----------------------------------------------------------------------------------

bool HasFRLExceptionHandler() {
    for (VMExec* run = g_pCurrentExec; run != nullptr; run = run->pPrev)
        if (ForEachFrame(run, [](VMFrame* f) { return HasHandler(f->pTry); })) return true;
    return false;
}

bool VM_UnwindException() {
    // Nothing is popped unless a handler exists: a throw nothing catches
    // leaves every run as it was.
    if (g_pCurrentExec == nullptr || !HasFRLExceptionHandler()) {
        g_fDoExceptionUnwind = false;
        return false;
    }
    for (VMExec* run = g_pCurrentExec; run != nullptr; run = run->pPrev) {
        g_fDoExceptionUnwind = true;
        if (run->pBP == nullptr) {
            g_pExceptionSP = nullptr;
            continue;
        }
        unsigned char* sp = run->pBP;
        // What the frames the throw leaves hold is released: the innermost
        // one's stack as it was at the throwing call, each caller's as after
        // its call, less the result it was waiting for.
        int skip;
        const uint8_t* layout = ThrowSiteLayout(run, &skip);
        while (run->retCount > 0 && FrameAt(run->pBP)->pTry == nullptr) {
            ReleaseEntries(run->pBP, layout, skip);
            sp = PerformReturn(sp, run);
            layout = Layout(run, run->pOffsetMap[run->offs / 4] - 1, true);
            skip = 1;
        }
        g_pExceptionSP = sp;
        STryRecord* t = FrameAt(run->pBP)->pTry;
        if (!HasHandler(t)) {
            ReleaseEntries(run->pBP, layout, skip);
            continue;
        }
        // The catching frame keeps the entries it had when the try began.
        ReleaseEntries(run->pBP, layout, skip, run->pStack + t->stackOffset);
        int32_t offset = t->catchOffset != -1 ? t->catchOffset : t->finallyOffset;
        run->offs = offset;
        run->nextIndex = run->pOffsetMap[offset / 4];
        g_caughtExec = run;
        g_pExceptionSP = run->pStack + t->stackOffset;
        g_caughtArgCount = t->argCount;
        g_caughtArg = reinterpret_cast<RValue*>(run->pStack + t->argumentsOffset);
        return true;
    }
    g_fDoExceptionUnwind = false;
    return false;
}

void VM_TryHook(CInstance* self, CInstance* other, int catchOffset, int finallyOffset, RValue* args) {
    VMExec* exec = g_pCurrentExec;
    VMFrame* frame = VM_Frame(exec);
    if (frame == nullptr) return;
    // Only from a try-hook call the code checker proved, whose handlers it
    // walked with the stack as it is at this call.
    unsigned char* resume = reinterpret_cast<unsigned char*>(args) + 32;
    int32_t site =
        exec->curOffs >= 0 && exec->curOffs < exec->bufferSize ? exec->pOffsetMap[exec->curOffs / 4] : -1;
    bool proved = site >= 0 && (exec->pBuffer->m_pInfo[site] & VM_INFO_TRY_SITE) != 0;
    for (int32_t offset : {catchOffset, finallyOffset}) {
        if (offset == -1 || !proved) continue;
        int32_t index =
            offset >= 0 && offset < exec->bufferSize && (offset & 3) == 0 ? exec->pOffsetMap[offset / 4] : -1;
        proved = index >= 0 && (exec->pBuffer->m_pInfo[index] & VM_INFO_HANDLER_ENTRY) != 0;
    }
    if (!proved) {
        VMError(exec, "Malformed bytecode in %s: try hook at offset %d was not proved",
                exec->pName != nullptr ? exec->pName : "<unnamed>", exec->curOffs);
        return;
    }
    STryRecord* record =
        static_cast<STryRecord*>(MemoryManager::Alloc(sizeof(STryRecord), __FILE__, __LINE__, true));
    record->previous = frame->pTry;
    record->self = self;
    record->other = other;
    record->stackOffset = (int32_t)(resume - exec->pStack);
    record->catchOffset = catchOffset;
    record->finallyOffset = finallyOffset;
    record->argCount = exec->argCount;
    record->argumentsOffset = (int32_t)(reinterpret_cast<unsigned char*>(exec->pArgs) - exec->pStack);
    frame->pTry = record;
}

void VM_TryUnhook() {
    VMExec* exec = g_pCurrentExec;
    VMFrame* frame = VM_Frame(exec);
    if (frame == nullptr || frame->pTry == nullptr) return;
    STryRecord* record = frame->pTry;
    exec->pSelf = reinterpret_cast<OvObjectBase*>(record->self);
    exec->pOther = reinterpret_cast<OvObjectBase*>(record->other);
    frame->pTry = record->previous;
    MemoryManager::Free(record);
}

OvObjectBase* VM_CurrentStatic() {
    VMExec* exec = g_pCurrentExec;
    return exec != nullptr && exec->pCCode != nullptr ? exec->pCCode->GetStatic() : nullptr;
}

CInstance* VM_CurrentSelf() {
    VMExec* exec = g_pCurrentExec;
    return exec != nullptr ? reinterpret_cast<CInstance*>(exec->pSelf) : nullptr;
}

// --- runs ------------------------------------------------------------------------------------------

namespace {

// One run to its end; the run's own locals are released, borrowed ones too
// when asked.
template <bool kDebug> void ExecRun(VMExec& exec, RValue* result, bool releaseBorrowedLocals) {
    ++g_execCount;
    exec.debugging = kDebug;
    int32_t savedCount = g_ArgumentCount;
    g_pCurrentExec = &exec;
    unsigned char* sp = RunGuarded<kDebug>(exec);
    g_ArgumentCount = savedCount;
    EndOfRun(exec, sp, result);
    CloseSlots(&exec);
    if (exec.localsBorrowed == 0 || releaseBorrowedLocals) {
        ReleaseLocals(exec.pLocals);
        exec.pLocals = nullptr;
    }
}

} // namespace

void VM::ExecRelease(VMExec& exec, RValue* result) {
    ExecRun<false>(exec, result, false);
}

void VM::ExecDebug(VMExec& exec, RValue* result, bool releaseBorrowedLocals) {
    ExecRun<true>(exec, result, releaseBorrowedLocals);
}

void VM::Exec(CCode* code, OvObjectBase* self, OvObjectBase* other, RValue* result, OvObjectBase* locals,
              int argc, RValue* args, int, OvObjectBase*) {
    if (code == nullptr || code->m_pVM == nullptr) return;
    if (g_fVMTrace) dbg_csol.Output("script = %s\n", code->m_pName != nullptr ? code->m_pName : "");
    if (!PrepareCode(nullptr, code)) return;
    if (argc < 0) argc = 0;
    int n = argc > (int)code->m_args ? argc : (int)code->m_args;
    // A run that makes its own locals keeps them in direct slots when it can.
    bool debugging = g_ScriptServices.debuggerIsConnected();
    bool slots = !debugging && locals == nullptr && UsesSlots(code->m_pVM, g_nLocalVariables);
    size_t slotBytes = slots ? (size_t)code->m_pVM->m_slotCount * sizeof(RValue) : 0;

    VMExec exec;
    memset(&exec, 0, sizeof exec);
    // A page holds the usual run; many arguments get a block of their own.
    size_t need = (size_t)n * sizeof(RValue) + 16 + slotBytes + sizeof(VMFrame) + 2 * VM_STACK_MARGIN;
    if (need <= (size_t)VM_STACK_SIZE) {
        exec.pStack = TakePage();
        exec.stackSize = VM_STACK_SIZE;
    } else {
        size_t size = (need + VM_STACK_SIZE + VM_STACK_SIZE - 1) & ~(size_t)(VM_STACK_SIZE - 1);
        exec.pStack = static_cast<unsigned char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
        exec.stackSize = (int32_t)size;
    }
    unsigned char* argBlock = StackTop(&exec) - 16 - (size_t)n * sizeof(RValue);
    if (argc > 0 && args != nullptr) memcpy(argBlock, args, (size_t)argc * sizeof(RValue));
    for (int k = argc; k < n; ++k) {
        RValue undefined;
        InitUndefined(undefined);
        VM_Poke<RValue>(argBlock + (size_t)k * sizeof(RValue), undefined);
    }
    int32_t savedCount = g_ArgumentCount;
    RValue* savedArgument = Argument;
    g_ArgumentCount = n;
    g_CurrentArrayOwner = (int64_t)(intptr_t)self;
    exec.pArgs = Argument = reinterpret_cast<RValue*>(argBlock);
    exec.argCount = n;

    VMFrame* frame = FrameAt(argBlock - slotBytes - sizeof(VMFrame));
    memset(frame, 0, sizeof *frame);
    frame->marker = VM_FRAME_MARKER;
    frame->argCount = n;
    frame->bpDistance = -1;
    frame->slotsDistance = -1;
    frame->argDistance = (int32_t)(StackTop(&exec) - argBlock);
    exec.pBP = reinterpret_cast<unsigned char*>(frame);

    exec.pSelf = self;
    exec.pOther = other;
    TakeCode(&exec, code);
    if (slots) exec.pSlots = OpenSlots(argBlock - slotBytes, code->m_pVM);

    VMExec* previous = g_pCurrentExec;
    if (previous != nullptr) previous->pNext = &exec;
    exec.pPrev = previous;
    g_pCurrentExec = &exec;

    bool created = locals == nullptr;
    exec.pLocals = created ? (slots ? nullptr : OvAllocLocalStackNew(g_nLocalVariables)) : locals;
    exec.localsBorrowed = created && !slots ? 0 : 1;

    auto finish = [&]() {
        if (previous != nullptr) previous->pNext = nullptr;
        g_pCurrentExec = previous;
        // The caller's array takes the final values back (they were moved in
        // without references, so they must not stay behind on the stack).
        if (argc > 0 && args != nullptr && !g_fDoExceptionUnwind)
            memcpy(args, reinterpret_cast<unsigned char*>(exec.pArgs), (size_t)argc * sizeof(RValue));
        ReleaseStack(exec.pStack);
        g_ArgumentCount = savedCount;
        Argument = savedArgument;
        if (created && exec.pLocals != nullptr && exec.localsBorrowed == 0) ReleaseLocals(exec.pLocals);
    };
    try {
        if (debugging)
            VM::ExecDebug(exec, result, false);
        else
            VM::ExecRelease(exec, result);
    } catch (...) {
        // An exception no bytecode handler catches: the run gives back its
        // calls, try records, locals and stack before it leaves.
        TakeStopped(&exec);
        g_pCurrentExec = &exec;
        int skip;
        const uint8_t* layout = ThrowSiteLayout(&exec, &skip);
        DiscardStopped(&exec, exec.pBP, layout, skip);
        CloseSlots(&exec);
        if (VMFrame* f = VM_Frame(&exec)) {
            FreeTryRecords(f->pTry);
            f->pTry = nullptr;
        }
        finish();
        throw;
    }
    finish();
}

void VM::Init() {
    VM::ResetBreakpoints();
    g_InstructionCount = 0;
}

void VM::Quit() {}

void VM_Reset() {
    g_pCurrentExec = nullptr;
    g_execCount = g_retCount = 0;
    g_InstructionCount = 0;
    g_VMInstructionLimit = INT64_MAX;
    g_stoppedCount = 0;
    g_DebugStepType = -1;
    g_DoSingleStep = false;
    g_SingleStepCurrentScript = nullptr;
    g_SingleStepCurrentLine = -1;
    g_SingleStepRetCount = 0;
    VM::ResetBreakpoints();
}

const char* VM_StringConstant(int index) {
    return g_ScriptServices.stringConstant(index);
}

int VM_StringCount() {
    return g_ScriptServices.stringCount();
}

double* ConvertStackEntryStringToDouble(const unsigned char** entry, double* out, unsigned char* kindA,
                                        unsigned char* kindB, unsigned char newKind, VMExec* exec,
                                        const char* message) {
    _RefThing<const char*>* record = VM_PeekString(*entry);
    const char* text = record != nullptr && record->get() != nullptr ? record->get() : "";
    char* end = nullptr;
    double value = strtod(text, &end);
    if (end == text) {
        OvError("unable to convert string \"%s\" to float", text);
        VMError(exec, "%s", message);
        return nullptr;
    }
    *out = value;
    *entry = reinterpret_cast<const unsigned char*>(out);
    *kindA = *kindB = newKind;
    return out;
}
