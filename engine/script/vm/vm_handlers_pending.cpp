// The instruction handlers until they are built: each reports that its
// instruction cannot run yet, naming the code and offset.
#include "engine/script/code/ov_error.h"
#include "engine/script/vm/vm_handlers.h"

namespace {

unsigned char* NotBuilt(const char* name, unsigned char* sp, VMExec* exec) {
    VMError(exec, "Bytecode instruction %s at offset %d in %s is not supported", name, exec->curOffs,
            exec->pName != nullptr ? exec->pName : "<unnamed>");
    VM_StopExec(exec);
    return sp;
}

} // namespace

#define VM_PENDING_HANDLER(name)                                                                             \
    unsigned char* name(uint32_t, unsigned char* sp, const unsigned char*, VMExec* exec) {                   \
        return NotBuilt(#name, sp, exec);                                                                    \
    }
VM_PENDING_HANDLER(DoConv)
VM_PENDING_HANDLER(DoMul)
VM_PENDING_HANDLER(DoDiv)
VM_PENDING_HANDLER(DoRem)
VM_PENDING_HANDLER(DoMod)
VM_PENDING_HANDLER(DoAdd)
VM_PENDING_HANDLER(DoSub)
VM_PENDING_HANDLER(DoAnd)
VM_PENDING_HANDLER(DoOr)
VM_PENDING_HANDLER(DoXor)
VM_PENDING_HANDLER(DoNeg)
VM_PENDING_HANDLER(DoNot)
VM_PENDING_HANDLER(DoShl)
VM_PENDING_HANDLER(DoShr)
VM_PENDING_HANDLER(DoConvIntToVariable)
