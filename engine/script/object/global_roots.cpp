// The global-root container and the global-root entry points.
#include "engine/script/object/global_roots.h"

#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/instance.h"

GCObjectContainer* g_pGCObjectContainer = nullptr;

GCObjectContainer::GCObjectContainer()
    : OvObjectBase(0, (int)VALUE_UNSET), m_pSet(new CHashMap<OvObjectBase*, OvObjectBase*, 3>()) {
    m_kind = OBJECT_KIND_CONTAINER;
    TakeCollectorSlot();
}

GCObjectContainer::~GCObjectContainer() {
    delete m_pSet;
    m_pSet = nullptr;
}

void GCObjectContainer::AddObject(OvObjectBase* obj) {
    if (obj == nullptr) return;
    m_pSet->Insert(obj, obj);
    DeterminePotentialRoot(this, obj);
}

void GCObjectContainer::RemoveObject(OvObjectBase* obj) {
    if (obj != nullptr) m_pSet->Delete(obj);
    if (m_pSet->m_numUsed * 4 < m_pSet->m_curSize) m_pSet->Shrink();
}

bool GCObjectContainer::Contains(OvObjectBase* obj) const {
    return obj != nullptr && m_pSet->FindPosition(obj) >= 0;
}

bool GCObjectContainer::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!OvObjectBase::Mark4GC(bitmap, bitCount)) return false;
    for (int i = 0; i < m_pSet->m_curSize; ++i) {
        const auto& e = m_pSet->m_elements[i];
        if (e.hash != 0 && e.v != nullptr) AddGCRefObj(e.v, false, this, false);
    }
    return true;
}

void GCObjectContainer::Free(bool reuse) {
    FreeVars(this, reuse, nullptr);
    delete this;
}

void GCObjectContainer::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}

void AddGlobalObject(OvObjectBase* obj) {
    if (g_pGCObjectContainer != nullptr) g_pGCObjectContainer->AddObject(obj);
}

void RemoveGlobalObject(OvObjectBase* obj) {
    if (obj == nullptr) return;
    if (obj->m_kind == OBJECT_KIND_INSTANCE) static_cast<CInstance*>(obj)->DestroyPhysicsBody();
    if (g_pGCObjectContainer != nullptr) g_pGCObjectContainer->RemoveObject(obj);
}
