// CWeakRef: a weak reference (object kind 6, class "WeakRef"). It refers to an
// object without keeping it alive; the target lists it in m_pWeakRefs and
// clears m_pTarget when the target is freed. Main thread only.
//
// A weak reference does not queue its target when marked, but the target's
// marking queues every weak reference in its list: a weak reference lives at
// least as long as its target. Script code reads the target through the
// native property "ref" (the target as a struct value, undefined once it is gone).
#pragma once

#include "engine/script/object/object_base.h"

class CWeakRef : public OvObjectBase {
public:
    // No slot values, unset initial kind, kind 6, a collector slot; made a
    // generic script object (JS_GenericObjectSetup), class "WeakRef",
    // and given the read-only native property "ref".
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

// The getter of "ref": result is the target as a struct value, or undefined.
void WeakRef_GetRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
