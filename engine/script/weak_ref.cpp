// CWeakRef: pointing at a target, leaving its list, and freeing.
#include "engine/script/weak_ref.h"

#include "engine/support/ov_assert.h"

CWeakRef::CWeakRef() : OvObjectBase(0, (int)VALUE_UNSET), m_pTarget(nullptr) {
    m_kind = OBJECT_KIND_WEAKREF;
    m_pClassName = "WeakRef";
    TakeCollectorSlot();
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
