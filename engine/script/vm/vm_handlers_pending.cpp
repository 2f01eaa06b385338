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
VM_PENDING_HANDLER(DoPush)
VM_PENDING_HANDLER(DoPushLocal)
VM_PENDING_HANDLER(DoPushGlobal)
VM_PENDING_HANDLER(DoPushBuiltin)
VM_PENDING_HANDLER(DoPushImmediate)
VM_PENDING_HANDLER(DoPop)
VM_PENDING_HANDLER(DoDup)
VM_PENDING_HANDLER(DoSet)
VM_PENDING_HANDLER(DoBranch)
VM_PENDING_HANDLER(DoBranchTrue)
VM_PENDING_HANDLER(DoBranchFalse)
VM_PENDING_HANDLER(DoCall)
VM_PENDING_HANDLER(DoPushEnv)
VM_PENDING_HANDLER(DoPopEnv)
VM_PENDING_HANDLER(DoRet)
VM_PENDING_HANDLER(DoExit)
VM_PENDING_HANDLER(DoPopNull)
VM_PENDING_HANDLER(DoPopLocalVariable)
VM_PENDING_HANDLER(DoCallLibrary)
VM_PENDING_HANDLER(DoCallFRL)

unsigned char* DoCallScript(CScript*, int, unsigned char* args, VMExec* exec, OvObjectBase*) {
    return NotBuilt("DoCallScript", args, exec);
}

unsigned char* DoBreak(uint32_t, unsigned char, unsigned char* sp, const unsigned char*, VMExec* exec, bool) {
    return NotBuilt("DoBreak", sp, exec);
}
