// Method objects: construction, the children marking queues, and freeing.
#include "engine/script/object/script_ref.h"

#include "engine/builtins/type_builtins.h"
#include "engine/script/gc/gc_roots.h"

namespace {
void MakeUnset(RValue& v) {
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
}

// Queues the object of an array, struct or accessor value.
void QueueHeldObject(const RValue& v, OvObjectBase* container) {
    uint32_t kind = v.kind & MASK_KIND_RVALUE;
    if ((kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v.pObj != nullptr)
        AddGCRefObj(v.pObj, false, container, false);
}
} // namespace

CScriptRef::CScriptRef(int numSlotValues, int initValueKind)
    : OvObjectBase(numSlotValues, initValueKind), m_pScript(nullptr), m_pBuiltin(nullptr),
      m_pCompiledFunction(nullptr), m_pStatic(nullptr), m_pHasInstance(nullptr), m_pConstruct(nullptr),
      m_pCode(nullptr) {
    MakeUnset(m_scope);
    MakeUnset(m_boundSelf);
    m_kind = OBJECT_KIND_SCRIPTREF;
    m_pPrototype = GetMethodPrototype();
    TakeCollectorSlot();
}

void CScriptRef::Free(bool reuse) {
    PreFree();
    FreeVars(this, reuse, nullptr);
    delete this;
}

void CScriptRef::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}

void ScriptRef_MarkChildren(CScriptRef* method) {
    QueueHeldObject(method->m_scope, method);
    QueueHeldObject(method->m_boundSelf, method);
    if (method->m_pStatic != nullptr) AddGCRefObj(method->m_pStatic, false, method, false);
}
