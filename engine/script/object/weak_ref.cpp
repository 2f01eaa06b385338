// CWeakRef: construction, pointing at a target, leaving its list, freeing.
#include "engine/script/object/weak_ref.h"

#include "engine/script/object/object_model.h"
#include "engine/support/ov_assert.h"

CWeakRef::CWeakRef() : OvObjectBase(0, (int)VALUE_UNSET), m_pTarget(nullptr) {
    m_kind = OBJECT_KIND_WEAKREF;
    TakeCollectorSlot();
    JS_GenericObjectSetup(this);
    m_pClassName = "WeakRef";
    SetProperty("ref", false, WeakRef_GetRef, nullptr, 0);
}

void WeakRef_GetRef(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // Property getters receive the bound owner, here the weak reference.
    auto* ref = reinterpret_cast<CWeakRef*>(self);
    result.flags = 0;
    if (ref != nullptr && ref->m_pTarget != nullptr) {
        result.pObj = ref->m_pTarget;
        result.kind = VALUE_OBJECT;
    } else {
        result.v64 = 0;
        result.kind = VALUE_UNDEFINED;
    }
}

void CWeakRef::SetReference(OvObjectBase* target) {
    if (m_pTarget != nullptr && m_pTarget != target) m_pTarget->DetachWeakReference(this);
    m_pTarget = target;
}

void CWeakRef::DetachReference(OvObjectBase* obj) {
    OV_ASSERT_NAMED(obj == m_pTarget, "_pRef == pWeakRef", "Files/Instance/Instance_Class", 5005);
    if (obj == m_pTarget) m_pTarget = nullptr;
}

void CWeakRef::PreFree() {
    if (m_pTarget != nullptr) {
        m_pTarget->DetachWeakReference(this);
        m_pTarget = nullptr;
    }
    OvObjectBase::PreFree();
}

void CWeakRef::Free(bool reuse) {
    PreFree();
    FreeVars(this, reuse, nullptr);
    delete this;
}

void CWeakRef::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}
