// CWeakRef: a weak reference (object kind 6, class "WeakRef"). It refers to an
// object without keeping it alive; the target lists it in m_pWeakRefs and
// clears m_pTarget when the target is freed. Main thread only.
#pragma once

#include "engine/script/object_base.h"

class CWeakRef : public OvObjectBase {
public:
    // No slot values, unset initial kind, kind 6, class "WeakRef", a collector slot.
    CWeakRef();
    ~CWeakRef() override = default;

    // Points at target. A previous, different target loses this reference from
    // its list. The caller then calls target->AddWeakReference(this).
    void SetReference(OvObjectBase* target);
    // obj must be the target; the target becomes null.
    void DetachReference(OvObjectBase* obj);

    // Leaves the target's list, then clears references to this object itself.
    void PreFree() override;
    // PreFree, FreeVars, then deletes the object.
    void Free(bool reuse) override;
    // FreeVars with the context, then deletes the object.
    void ThreadFree(bool reuse, GCContext* ctx) override;

    OvObjectBase* m_pTarget;
};
