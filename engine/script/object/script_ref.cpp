// Method objects: construction, the children marking queues, and freeing.
#include "engine/script/object/script_ref.h"

#include "engine/builtins/type_builtins.h"
#include "engine/script/gc/gc_roots.h"

namespace {
// Queues the object of an array, struct or accessor value.
void QueueHeldObject(const RValue& v, OvObjectBase* container) {
    if (RValueIsCollectableKind(KindOf(v)) && v.pObj != nullptr) AddGCRefObj(v.pObj, false, container, false);
}
} // namespace

CScriptRef::CScriptRef(int numSlotValues, int initValueKind)
    : OvObjectBase(numSlotValues, initValueKind), m_pScript(nullptr), m_pBuiltin(nullptr),
      m_pCompiledFunction(nullptr), m_pStatic(nullptr), m_pHasInstance(nullptr), m_pConstruct(nullptr),
      m_pCode(nullptr) {
    InitUnset(m_scope);
    InitUnset(m_boundSelf);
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
