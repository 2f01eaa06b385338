// The control-flow handlers: branches, calls of builtins, scripts, extension
// functions and function values, returns, the `with` environment and the
// break instruction with its array and static sub-operations.
//
// A `with` frame is 40 bytes on the value stack (8-byte words from the top):
//   kind (0 single, 1 pair, -1 list), the pair's second instance or the
//   list's cursor, the list base, the saved other, the saved self.
// The list is a memory-manager array: element 0 is null, elements 1 to n-1
// hold the instances found before the last; the cursor starts past the end
// and the walk goes back to the null element.
#include <cstring>
#include <vector>

#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/builtin_instance_vars.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_builtins.h"
#include "engine/script/object/script_ref.h"
#include "engine/script/script_services.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/script/vm/vm_debug.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_local.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

namespace {

CInstance* AsInstance(OvObjectBase* p) {
    return reinterpret_cast<CInstance*>(p);
}

void JumpTo(VMExec* exec, int32_t target) {
    exec->offs = target;
    exec->nextIndex = exec->pOffsetMap[target / 4];
}

// Relative to the branching word.
int32_t BranchTarget(const VMExec* exec, uint32_t word) {
    return exec->curOffs + 4 * VM_Displacement(word);
}

// Releases argc arguments at args (each left undefined).
void ReleaseArguments(unsigned char* args, int argc) {
    for (int k = 0; k < argc; ++k) {
        RValue v = VM_Peek<RValue>(args + (size_t)k * 16);
        FREE_RValue(&v);
        InitUndefined(v);
        VM_Poke<RValue>(args + (size_t)k * 16, v);
    }
}

// Releases argc arguments at args and puts result in the last argument slot
// (a new slot without arguments); returns the new sp.
unsigned char* ReplaceArguments(unsigned char* args, int argc, const RValue& result) {
    ReleaseArguments(args, argc);
    unsigned char* slot = args + (size_t)argc * 16 - 16;
    VM_Poke<RValue>(slot, result);
    if (g_fVMDebug) {
        dbg_csol.Output("result == ");
        OutputValue(&dbg_csol, &result);
        dbg_csol.Output("\n");
    }
    return slot;
}

// Calls a native routine with the arguments at args (through an aligned copy
// when they are not 8-aligned). The call's state is restored also when a
// script error passes through.
void CallNative(OvBuiltinFn routine, RValue& result, OvObjectBase* self, OvObjectBase* other, int argc,
                unsigned char* args, VMExec* exec) {
    struct Restore {
        VMExec* exec;
        ~Restore() { g_pCurrentExec = exec; }
    } restore{exec};
    if (VM_Aligned(args)) {
        routine(result, AsInstance(self), AsInstance(other), argc, reinterpret_cast<RValue*>(args));
        return;
    }
    std::vector<RValue> copy((size_t)argc);
    if (argc > 0) memcpy(static_cast<void*>(copy.data()), args, (size_t)argc * sizeof(RValue));
    struct CopyBack {
        std::vector<RValue>& copy;
        unsigned char* args;
        ~CopyBack() {
            if (!copy.empty()) memcpy(args, static_cast<void*>(copy.data()), copy.size() * sizeof(RValue));
        }
    } back{copy, args};
    routine(result, AsInstance(self), AsInstance(other), argc, copy.data());
}

// Builtin row id with argc arguments at sp.
unsigned char* CallBuiltin(int id, int argc, unsigned char* sp, VMExec* exec, bool contextStack) {
    RFunction* row = &the_functions[id];
    if (g_bProfile) g_ScriptServices.profilerPush(0, id);
    RFunction* savedFunction = g_pFunction;
    g_pFunction = row;
    bool pushed = contextStack && g_fGarbageCollection;
    if (pushed) PushContextStack(nullptr);
    RValue result;
    InitUndefined(result);
    {
        struct Restore {
            RFunction* function;
            bool pushed;
            ~Restore() {
                g_pFunction = function;
                if (pushed) PopContextStack(1);
                if (g_bProfile) g_ScriptServices.profilerPop();
            }
        } restore{savedFunction, pushed};
        SOvStackTrace trace(row->f_name, -1);
        try {
            CallNative(row->f_routine, result, exec->pSelf, exec->pOther, argc, sp, exec);
        } catch (...) {
            // A throw leaves the call: its arguments go with it.
            FREE_RValue(&result);
            ReleaseArguments(sp, argc);
            throw;
        }
    }
    if (g_fDoExceptionUnwind) {
        FREE_RValue(&result);
        ReleaseArguments(sp, argc);
        return sp;
    }
    return ReplaceArguments(sp, argc, result);
}

// Script id (100000 + n, or 499999 with the id in the top value).
unsigned char* CallScriptId(int id, int argc, unsigned char* sp, VMExec* exec) {
    if (id == 499999) {
        RValue value = VM_Pop<RValue>(sp);
        id = OvGetInt32(&value, 0);
        FREE_RValue(&value);
        --argc;
    }
    return DoCallScript(Script_Data(id - 100000), argc, sp, exec, nullptr);
}

// The self a function value is called with: the method's bound self, else
// the self value on the stack (null when it names nothing).
OvObjectBase* CallSelf(VMExec* exec, CScriptRef* method, const RValue& selfValue) {
    if (method != nullptr && KindOf(method->m_boundSelf) == VALUE_OBJECT &&
        method->m_boundSelf.pObj != nullptr)
        return method->m_boundSelf.pObj;
    uint32_t kind = KindOf(selfValue);
    if (kind == VALUE_OBJECT || kind == VALUE_PTR) return selfValue.pObj;
    return OvFRL_GetObject(AsInstance(exec->pSelf), AsInstance(exec->pOther), INT32_RValue(&selfValue));
}

// Inserts the method's bound arguments in front of the arguments; returns the
// new argument address (argc grows).
unsigned char* InsertBoundArguments(CScriptRef* method, unsigned char* args, int* argc, VMExec* exec) {
    RValue* bound = method->FindValue("[[BoundArgs]]");
    if (bound == nullptr || KindOf(*bound) != VALUE_OBJECT || bound->pObj == nullptr) return args;
    OvObjectBase* holder = bound->pObj;
    RValue* cell = holder->m_pSlotValues != nullptr && holder->m_numSlotValues > 1
                       ? &holder->m_pSlotValues[1]
                       : holder->InternalReadOvVar(1);
    if (cell == nullptr || KindOf(*cell) != VALUE_ARRAY || cell->pRefArray == nullptr) return args;
    int n = Array_GetLength(cell->pRefArray);
    if (n <= 0) return args;
    size_t bytes = (size_t)n * sizeof(RValue);
    if ((size_t)(args - exec->pStack) < bytes + 2 * VM_STACK_MARGIN)
        args = VM_GrowStack(exec, args, (int)bytes + VM_STACK_MARGIN);
    args -= bytes;
    for (int k = 0; k < n; ++k) {
        RValue copy;
        COPY_RValue(&copy, Array_GetEntry(cell->pRefArray, k));
        VM_Poke<RValue>(args + (size_t)k * 16, copy);
    }
    *argc += n;
    return args;
}

// DoCall with a function value: the value, the self value, then the arguments.
unsigned char* CallValue(int argc, unsigned char* sp, VMExec* exec) {
    RValue callee = VM_Pop<RValue>(sp);
    RValue selfValue = VM_Pop<RValue>(sp);
    struct Release {
        RValue* a;
        RValue* b;
        ~Release() {
            FREE_RValue(a);
            FREE_RValue(b);
        }
    } release{&callee, &selfValue};
    uint32_t kind = KindOf(callee);
    if (RValueIsNumericKind(kind)) {
        int id = INT32_RValue(&callee);
        if (id >= 0 && id < the_numb) {
            OvObjectBase* self = CallSelf(exec, nullptr, selfValue);
            if (self == nullptr) {
                OvError("Unable to get object for index %d\n", INT32_RValue(&selfValue));
                self = exec->pSelf;
            }
            OvObjectBase* saved = exec->pSelf;
            exec->pSelf = self;
            unsigned char* out = CallBuiltin(id, argc, sp, exec, true);
            exec->pSelf = saved;
            return out;
        }
        if (id > 99999 && id < FUNCTION_ID_EXTENSION_BASE && Script_Data(id - 100000) != nullptr) {
            OvObjectBase* self = CallSelf(exec, nullptr, selfValue);
            unsigned char* out = DoCallScript(Script_Data(id - 100000), argc, sp, exec, nullptr);
            if (self != nullptr) exec->pSelf = self;
            return out;
        }
        OvError("attempting to call invalid function with script index %d", id);
    } else if (kind == VALUE_OBJECT && callee.pObj != nullptr &&
               callee.pObj->m_kind == OBJECT_KIND_SCRIPTREF) {
        CScriptRef* method = static_cast<CScriptRef*>(callee.pObj);
        OvObjectBase* self = CallSelf(exec, method, selfValue);
        sp = InsertBoundArguments(method, sp, &argc, exec);
        CCode* code = method->m_pScript != nullptr ? method->m_pScript->GetCode() : nullptr;
        if (method->m_pScript != nullptr) {
            if (self == nullptr) self = exec->pSelf;
            uint32_t flags = code != nullptr ? code->m_flags : 0;
            OvObjectBase* locals = nullptr;
            if ((flags & 4u) == 0) {
                locals = OvAllocLocalStackNew(g_nLocalVariables);
                if (KindOf(method->m_scope) == VALUE_OBJECT) locals->m_pPrev = method->m_scope.pObj;
            }
            int depth = exec->retCount;
            unsigned char* out = DoCallScript(method->m_pScript, argc, sp, exec, locals);
            if (exec->retCount > depth) {
                if (locals != nullptr && (flags & 2u) == 0) exec->localsBorrowed = 0;
                exec->pSelf = self;
            } else if (locals != nullptr && (flags & 2u) == 0) {
                RemoveGCRoot(locals);
                OvObjectBase::Free(locals, false);
            }
            return out;
        }
        if (method->m_pBuiltin != nullptr) {
            if (self == nullptr) {
                OvError("Unable to get object for index %d\n", INT32_RValue(&selfValue));
                self = exec->pSelf;
            }
            bool pushed = g_fGarbageCollection;
            if (pushed) PushContextStack(nullptr);
            RValue result;
            InitUndefined(result);
            try {
                CallNative(method->m_pBuiltin, result, self, exec->pOther, argc, sp, exec);
            } catch (...) {
                if (pushed) PopContextStack(1);
                FREE_RValue(&result);
                throw;
            }
            if (pushed) PopContextStack(1);
            if (g_fDoExceptionUnwind) {
                FREE_RValue(&result);
                return sp;
            }
            return ReplaceArguments(sp, argc, result);
        }
        JSThrowTypeError("Invalid callv target #1");
    } else if (kind == VALUE_UNSET) {
        JSThrowReferenceError("Invalid callv target");
    } else if (!g_fJSIgnoreBadRefs) {
        JSThrowTypeError("Invalid callv target #2");
    }
    // Nothing was called (errors suppressed or ignored): the call gives undefined.
    RValue undefined;
    InitUndefined(undefined);
    return ReplaceArguments(sp, argc, undefined);
}

// --- with frames ---------------------------------------------------------------------------------

constexpr int kEnvBytes = 40;
enum : int64_t { kEnvSingle = 0, kEnvPair = 1, kEnvList = -1 };

struct EnvFrame {
    int64_t kind;
    OvObjectBase** cursor; // pair: the second instance (cast)
    OvObjectBase** base;
    OvObjectBase* savedOther;
    OvObjectBase* savedSelf;
};
static_assert(sizeof(EnvFrame) == kEnvBytes, "a with frame is 40 bytes");

unsigned char* PushFrame(unsigned char* sp, const EnvFrame& frame) {
    return VM_Push<EnvFrame>(sp, frame);
}

// Pushes a single frame and jumps to the matching environment pop: the body
// runs zero times.
unsigned char* SkipBody(unsigned char* sp, VMExec* exec, uint32_t word, OvObjectBase* self,
                        OvObjectBase* other) {
    exec->pSelf = self;
    exec->pOther = other;
    JumpTo(exec, BranchTarget(exec, word & ~VM_ENV_STRUCT_BIT));
    return PushFrame(sp, EnvFrame{kEnvSingle, nullptr, nullptr, other, self});
}

unsigned char* WithInstances(unsigned char* sp, VMExec* exec, uint32_t word, int32_t target) {
    OvObjectBase* savedSelf = exec->pSelf;
    OvObjectBase* savedOther = exec->pOther;
    RValue code;
    InitInt32(code, target);
    SWithIterator it;
    OvObjectBase* self = savedSelf;
    OvObjectBase* other = savedOther;
    int n = OvFRL_NewWithIterator(&it, &self, &other, &code);
    if (n <= 0) {
        if (it.ppBuffer != nullptr) MemoryManager::Free(it.ppBuffer);
        return SkipBody(sp, exec, word, savedSelf, savedOther);
    }
    exec->pOther = other;
    EnvFrame frame{kEnvSingle, nullptr, nullptr, savedOther, savedSelf};
    if (n == 2 && it.ppBuffer != nullptr) {
        // Two instances run in list order: the first now, the second next.
        frame.kind = kEnvPair;
        frame.cursor = reinterpret_cast<OvObjectBase**>(self);
        self = it.ppBuffer[1];
        MemoryManager::Free(it.ppBuffer);
    } else if (n >= 3 && it.ppBuffer != nullptr) {
        frame.kind = kEnvList;
        frame.cursor = it.ppCurrent;
        frame.base = it.ppBuffer;
    } else if (it.ppBuffer != nullptr) {
        MemoryManager::Free(it.ppBuffer);
    }
    exec->pSelf = self;
    return PushFrame(sp, frame);
}

} // namespace

// --- branches ------------------------------------------------------------------------------------

unsigned char* DoBranch(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    JumpTo(exec, BranchTarget(exec, word));
    return sp;
}

unsigned char* DoBranchTrue(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (VM_Pop<int32_t>(sp) != 0) JumpTo(exec, BranchTarget(exec, word));
    return sp;
}

unsigned char* DoBranchFalse(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (VM_Pop<int32_t>(sp) == 0) JumpTo(exec, BranchTarget(exec, word));
    return sp;
}

// --- calls ---------------------------------------------------------------------------------------

unsigned char* DoCallLibrary(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    return CallBuiltin(VM_Peek<int32_t>(operand), (int)(word & 0xFFFF), sp, exec, true);
}

unsigned char* DoCallFRL(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    return CallScriptId(VM_Peek<int32_t>(operand), (int)(word & 0xFFFF), sp, exec);
}

unsigned char* DoCall(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    int argc = (int)(word & 0xFFFF);
    uint32_t type = VM_Type1(word);
    if (type == eVMT_Variable) {
        OV_ASSERT_NAMED(sp <= exec->pBP, "pSP <= pVMExec->pBP", "Files/Code/VM_Exec", 0);
        return CallValue(argc, sp, exec);
    }
    if (type != eVMT_Int32) {
        VMError(exec, "DoCall :: Execution Engine type error");
        return sp;
    }
    int id = VM_Peek<int32_t>(operand);
    if (id < FUNCTION_ID_SCRIPT_BASE) return CallBuiltin(id, argc, sp, exec, false);
    if (id <= FUNCTION_ID_EXTENSION_BASE) return CallScriptId(id, argc, sp, exec);
    RValue result;
    InitUndefined(result);
    if (VM_Aligned(sp)) {
        g_ScriptServices.extensionCall(AsInstance(exec->pSelf), AsInstance(exec->pOther),
                                       id - FUNCTION_ID_EXTENSION_BASE, argc, reinterpret_cast<RValue*>(sp),
                                       &result);
    } else {
        std::vector<RValue> copy((size_t)argc);
        if (argc > 0) memcpy(static_cast<void*>(copy.data()), sp, (size_t)argc * sizeof(RValue));
        g_ScriptServices.extensionCall(AsInstance(exec->pSelf), AsInstance(exec->pOther),
                                       id - FUNCTION_ID_EXTENSION_BASE, argc, copy.data(), &result);
        if (argc > 0) memcpy(sp, static_cast<void*>(copy.data()), (size_t)argc * sizeof(RValue));
    }
    g_pCurrentExec = exec;
    return ReplaceArguments(sp, argc, result);
}

unsigned char* DoCallScript(CScript* script, int argc, unsigned char* args, VMExec* exec,
                            OvObjectBase* locals) {
    RValue undefined;
    InitUndefined(undefined);
    if (script == nullptr) {
        VMError(exec, "call to non-existent script\n");
        return ReplaceArguments(args, argc, undefined);
    }
    CCode* code = script->GetCode();
    if (code == nullptr || code->m_pVM == nullptr) return ReplaceArguments(args, argc, undefined);
    if (g_fVMTrace) dbg_csol.Output("script call = %s\n", script->m_pName != nullptr ? script->m_pName : "");
    // Room for missing arguments, the record and the margin below them; growth
    // moves the arguments (and Argument and pArgs) with the stack.
    int declared = (int)code->m_args;
    int missing = argc < declared ? declared - argc : 0;
    size_t need = (size_t)missing * sizeof(RValue) + sizeof(VMFrame) + 8 + VM_STACK_MARGIN;
    if ((size_t)(args - exec->pStack) < need) args = VM_GrowStack(exec, args, (int)need);
    if (missing > 0) {
        unsigned char* moved = args - (size_t)missing * sizeof(RValue);
        memmove(moved, args, (size_t)argc * sizeof(RValue));
        args = moved;
        for (int k = argc; k < declared; ++k)
            VM_Poke<RValue>(args + (size_t)k * sizeof(RValue), undefined);
        argc = declared;
    }
    if (g_fVMDebug && code->m_pSource != nullptr) dbg_csol.Output("%s\n", code->m_pSource);
    OV_ASSERT_NAMED(exec->pBP == nullptr || args - sizeof(VMFrame) <= exec->pBP, "pSP <= pVMExec->pBP",
                    "Files/Code/VM_Exec", 0);
    unsigned char* sp = VM_EnterCode(exec, code, reinterpret_cast<RValue*>(args), argc, locals);
    if (sp == nullptr) return ReplaceArguments(args, argc, undefined);
    return sp;
}

// --- returns -------------------------------------------------------------------------------------

unsigned char* DoRet(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    OV_ASSERT_NAMED(exec->retCount >= 0, "(pVMExec->retCount >= 0) && \"unbalanced return count\"",
                    "Files/Code/VM_Exec", 0);
    if (VM_TypePair(word) == 0x0F) {
        RValue undefined;
        InitUndefined(undefined);
        sp = VM_PushValue(sp, undefined);
    }
    if (exec->retCount <= 0) {
        ++g_retCount;
        JumpTo(exec, exec->bufferSize);
        return sp;
    }
    RValue result = VM_PeekValue(sp);
    // What the frame holds below the value returned.
    if (sp + sizeof(RValue) != exec->pBP) VM_ReleaseFrameEntries(exec, true, 1);
    unsigned char* end = PerformReturn(sp, exec);
    VM_Poke<RValue>(end - 16, result);
    return end - 16;
}

unsigned char* DoExit(uint32_t, unsigned char* sp, const unsigned char*, VMExec* exec) {
    if (exec->retCount > 0) {
        RValue undefined;
        InitUndefined(undefined);
        if (sp != exec->pBP) VM_ReleaseFrameEntries(exec, true, 0);
        sp = PerformReturn(sp, exec) - 16;
        VM_Poke<RValue>(sp, undefined);
        return sp;
    }
    exec->offs = exec->bufferSize;
    exec->nextIndex = exec->pOffsetMap != nullptr ? exec->pOffsetMap[exec->bufferSize / 4] : 0;
    return sp;
}

// --- with ----------------------------------------------------------------------------------------

unsigned char* DoPushEnv(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    OvObjectBase* self = exec->pSelf;
    OvObjectBase* other = exec->pOther;
    if ((word & VM_ENV_STRUCT_BIT) != 0) {
        RValue value = VM_Pop<RValue>(sp);
        OvObjectBase* obj = KindOf(value) == VALUE_OBJECT ? value.pObj : nullptr;
        FREE_RValue(&value);
        if (obj == nullptr) {
            VMError(exec, "FOo");
            return SkipBody(sp, exec, word, self, other);
        }
        exec->pSelf = obj;
        exec->pOther = self;
        return PushFrame(sp, EnvFrame{kEnvSingle, nullptr, nullptr, other, self});
    }
    int32_t target = VM_Pop<int32_t>(sp);
    if (target == -9) {
        int32_t index = exec->pOffsetMap[exec->curOffs / 4];
        if ((exec->pBuffer->m_pInfo[index] & VM_INFO_TARGET_KNOWN) == 0) {
            VMError(exec, "Malformed bytecode in %s: with target %d taken from the stack at offset %d",
                    exec->pName != nullptr ? exec->pName : "<unnamed>", target, exec->curOffs);
            return SkipBody(sp, exec, word, self, other);
        }
        RValue value = VM_Pop<RValue>(sp);
        uint32_t kind = KindOf(value);
        if (RValueIsNumericKind(kind) || kind == VALUE_STRING) {
            target = INT32_RValue(&value);
            FREE_RValue(&value);
        } else if (kind == VALUE_OBJECT && value.pObj != nullptr) {
            exec->pSelf = value.pObj;
            exec->pOther = self;
            return PushFrame(sp, EnvFrame{kEnvSingle, nullptr, nullptr, other, self});
        } else {
            FREE_RValue(&value);
            if (kind != VALUE_UNDEFINED) OvError("invalid with reference");
            return SkipBody(sp, exec, word, self, other);
        }
    }
    switch (target) {
    case -1:
    case -6:
        exec->pOther = self;
        return PushFrame(sp, EnvFrame{kEnvSingle, nullptr, nullptr, other, self});
    case -2:
        exec->pSelf = other;
        exec->pOther = self;
        return PushFrame(sp, EnvFrame{kEnvSingle, nullptr, nullptr, other, self});
    case -7:
        VMError(exec, "Cannot use local in with statement");
        return SkipBody(sp, exec, word, self, other);
    case -5:
        VMError(exec, "Cannot use global in with statement");
        return SkipBody(sp, exec, word, self, other);
    default:
        break;
    }
    if (target == -3 || target >= 0) return WithInstances(sp, exec, word, target);
    return SkipBody(sp, exec, word, self, other);
}

unsigned char* DoPopEnv(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    EnvFrame frame = VM_Peek<EnvFrame>(sp);
    bool leaving = VM_TypePair(word) == 0xF0;
    if (!leaving) {
        if (frame.kind == kEnvList) {
            --frame.cursor;
            OvObjectBase* next = frame.cursor >= frame.base ? *frame.cursor : nullptr;
            if (next != nullptr) {
                exec->pSelf = next;
                VM_Poke<EnvFrame>(sp, frame);
                JumpTo(exec, BranchTarget(exec, word));
                return sp;
            }
        } else if (frame.kind == kEnvPair) {
            exec->pSelf = reinterpret_cast<OvObjectBase*>(frame.cursor);
            frame.kind = kEnvSingle;
            frame.cursor = nullptr;
            VM_Poke<EnvFrame>(sp, frame);
            JumpTo(exec, BranchTarget(exec, word));
            return sp;
        }
    }
    if (frame.kind == kEnvList && frame.base != nullptr) MemoryManager::Free(frame.base);
    exec->pSelf = frame.savedSelf;
    exec->pOther = frame.savedOther;
    return sp + kEnvBytes;
}

void VM_ReleaseEnvFrame(unsigned char* entry) {
    EnvFrame frame = VM_Peek<EnvFrame>(entry);
    if (frame.kind == kEnvList && frame.base != nullptr) MemoryManager::Free(frame.base);
}

// --- break ---------------------------------------------------------------------------------------

namespace {

OvObjectBase* g_savedArraySetContainer = nullptr;

// The value an array sub-operation works on: the entry, or what a ptr entry points to.
RValue* ArrayOperand(unsigned char* entry) {
    RValue* value = reinterpret_cast<RValue*>(entry);
    if (KindOf(*value) == VALUE_PTR && value->ptr != nullptr) return static_cast<RValue*>(value->ptr);
    return value;
}

void ReportRange(VMExec* exec) {
    VMError(exec, "Variable Index [%d] out of range [%d]", g_nIndexOutOfRange1, g_nMaxIndexRange1);
}

// Executes the instruction under a breakpoint (or after a single-step stop).
unsigned char* Breakpoint(unsigned char* sp, VMExec* exec, bool fromPopNull) {
    if (g_bProfile) g_ScriptServices.profilerPop();
    if (fromPopNull) exec->offs = exec->curOffs;
    VM::ClearBreakpointsFromMemory();
    const unsigned char* at = exec->pCode + exec->offs;
    uint32_t word = VM_Peek<uint32_t>(at);
    if (VM_IsBreakWord(word)) {
        // Nothing to run under the stop: step over the word.
        exec->offs += 4;
        VM::WriteBreakpointsToMemory();
        return sp;
    }
    exec->curOffs = exec->offs;
    exec->offs += VM_InstructionLength(word);
    g_pCurrentExec = exec;
    unsigned char* out = g_instructions[VM_Opcode(word)](word, sp, at + 4, exec);
    g_pCurrentExec = exec;
    VM::WriteBreakpointsToMemory();
    return out;
}

} // namespace

unsigned char* DoBreak(uint32_t word, unsigned char, unsigned char* sp, const unsigned char*, VMExec* exec,
                       bool fromPopNull) {
    int sub = VM_Immediate(word);
    switch (sub) {
    case 0:
        return Breakpoint(sp, exec, fromPopNull);
    case -1: {
        int32_t index = VM_Peek<int32_t>(sp);
        if (index < 0)
            VMError(exec, "Array index must be positive");
        else if (index >= 32000)
            VMError(exec, "Array index must be < %d", 32000);
        return sp;
    }
    case -2: {
        int32_t index = VM_Pop<int32_t>(sp);
        RValue entry = VM_PeekValue(sp);
        RValue* source =
            KindOf(entry) == VALUE_PTR && entry.ptr != nullptr ? static_cast<RValue*>(entry.ptr) : &entry;
        RValue result;
        InitUnset(result);
        g_fIndexOutOfRange = false;
        bool ok = GET_RValue(&result, source, nullptr, index, false, false);
        FREE_RValue(&entry);
        if (!ok) {
            FREE_RValue(&result);
            InitUndefined(result);
            ReportRange(exec);
        }
        VM_Poke<RValue>(sp, result);
        return sp;
    }
    case -3: {
        int32_t index = VM_Pop<int32_t>(sp);
        RValue reference = VM_Pop<RValue>(sp);
        RValue value = VM_Pop<RValue>(sp);
        if (KindOf(reference) != VALUE_PTR || reference.ptr == nullptr) {
            FREE_RValue(&reference);
            FREE_RValue(&value);
            VMError(exec, "Array setup incorrect");
            return sp;
        }
        OvObjectBase* container = g_pArraySetContainer;
        g_fIndexOutOfRange = false;
        PushContextStack(container);
        SET_RValue(static_cast<RValue*>(reference.ptr), &value, container, index);
        PopContextStack(1);
        g_pArraySetContainer = nullptr;
        FREE_RValue(&value);
        if (g_fIndexOutOfRange) ReportRange(exec);
        return sp;
    }
    case -4: {
        int32_t index = VM_Pop<int32_t>(sp);
        RValue* target = ArrayOperand(sp);
        RValue entry = VM_PeekValue(sp);
        if (KindOf(*target) != VALUE_ARRAY || target->pRefArray == nullptr) {
            VMError(exec, "variable is not an array");
            return sp;
        }
        RefDynamicArrayOfRValue* array = target->pRefArray;
        if (index < 0) {
            VMError(exec, "Variable Index [%d] out of range [%d]", index, Array_GetLength(array));
            return sp;
        }
        if (Array_GetOwner(array) == 0) array->m_Owner = g_CurrentArrayOwner;
        if (index >= Array_GetLength(array) && !Array_SetLength(array, index + 1)) {
            VMError(exec, "Variable Index [%d] out of range [%d]", index, Array_GetLength(array));
            return sp;
        }
        RValue* element = Array_GetEntry(array, index);
        if (KindOf(*element) != VALUE_ARRAY) {
            RValue fresh;
            InitArray(fresh, ARRAY_RefAlloc());
            SET_RValue(element, &fresh, array, ARRAY_INDEX_NO_INDEX);
            FREE_RValue(&fresh);
        }
        g_pArraySetContainer = array;
        // The entry becomes a pointer to the element; an array value it held
        // gives up its reference (the array lives on in its holder).
        if (KindOf(entry) != VALUE_PTR) FREE_RValue(&entry);
        RValue pointer;
        InitPtr(pointer, element);
        VM_Poke<RValue>(sp, pointer);
        return sp;
    }
    case -5:
        g_CurrentArrayOwner = VM_Pop<int32_t>(sp);
        return sp;
    case -6:
    case -7: {
        OvObjectBase* statics = exec->pCCode != nullptr ? exec->pCCode->GetStatic() : nullptr;
        if (statics == nullptr || g_staticSlotIndex < 0) return sub == -6 ? VM_Push<int32_t>(sp, 0) : sp;
        if (sub == -6) {
            RValue* cell = statics->InternalReadOvVar(g_staticSlotIndex);
            return VM_Push<int32_t>(sp, cell != nullptr && KindOf(*cell) != VALUE_UNSET ? 1 : 0);
        }
        if (RValue* cell = statics->InternalGetOvVarRefL(g_staticSlotIndex)) {
            FREE_RValue(cell);
            InitReal(*cell, 1.0);
        }
        return sp;
    }
    case -8:
        g_savedArraySetContainer = g_pArraySetContainer;
        return sp;
    case -9:
        g_pArraySetContainer = g_savedArraySetContainer;
        g_savedArraySetContainer = nullptr;
        return sp;
    case -10: {
        RValue top = VM_PeekValue(sp);
        bool nullish = KindOf(top) == VALUE_UNDEFINED || (KindOf(top) == VALUE_PTR && top.ptr == nullptr);
        return VM_Push<int32_t>(sp, nullish ? 1 : 0);
    }
    default:
        VMError(exec, "Unhandled break instruction %08x", (unsigned)sub);
        return sp;
    }
}
