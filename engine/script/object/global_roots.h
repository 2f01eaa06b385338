// GCObjectContainer, the global-root container (object kind 7): a set of
// objects kept alive for as long as they stay in it. One instance,
// g_pGCObjectContainer, made by the loader while the data file loads (so it is
// a generation-4 object) and stored in the global-variables object under
// "ObjectContainer". Owners put objects in with AddGlobalObject and take them
// out with RemoveGlobalObject. Main thread only.
//
// Removal only takes an object out of the set: its entry in its own
// generation's root map stays, so collections of that generation still keep
// it; an older collection frees it when nothing else refers to it.
#pragma once

#include "engine/script/object/object_base.h"
#include "engine/support/containers/hash_map.h"

class GCObjectContainer : public OvObjectBase {
public:
    // No slot array, unset initial kind, kind 7, an empty 8-bucket set, a
    // collector slot and generation.
    GCObjectContainer();
    // Frees the set, then the base destruction.
    ~GCObjectContainer() override;

    // Inserts obj (no change when present) and runs the write barrier.
    void AddObject(OvObjectBase* obj);
    // Removes obj when present; then shrinks a set left with fewer than one
    // entry per 4 buckets.
    void RemoveObject(OvObjectBase* obj);
    // True when obj is in the set.
    bool Contains(OvObjectBase* obj) const;

    // The base marking; when that marked the container, queues every kept object.
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    // FreeVars, then deletes the container.
    void Free(bool reuse) override;
    void ThreadFree(bool reuse, GCContext* ctx) override;

    CHashMap<OvObjectBase*, OvObjectBase*, 3>* m_pSet;
};

// The container of the running game; null before loading and after shutdown.
extern GCObjectContainer* g_pGCObjectContainer;

// Keeps obj alive until removed; nothing when there is no container.
void AddGlobalObject(OvObjectBase* obj);
// An instance first loses its physics body (CInstance::DestroyPhysicsBody);
// then obj leaves the container's set when there is a container.
void RemoveGlobalObject(OvObjectBase* obj);
