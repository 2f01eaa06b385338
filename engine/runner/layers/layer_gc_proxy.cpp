// The layer's collector proxy.
#include "engine/runner/layers/layer_gc_proxy.h"

#include "engine/runner/layers/layer_manager.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : OvObjectBase(0, VALUE_UNSET), m_pLayer(layer) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = OBJECT_KIND_CONTAINER;
    AddGlobalObject(this);
}

void Layer_GCProxy::Detach() {
    m_pLayer = nullptr;
    RemoveGlobalObject(this);
}

bool Layer_GCProxy::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!OvObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (m_pLayer != nullptr) {
        AddGCRefRValue(&m_pLayer->m_beginScript, this);
        AddGCRefRValue(&m_pLayer->m_endScript, this);
        AddGCRefRValue(&m_pLayer->m_effect, this);
    }
    return true;
}

void Layer_GCProxy::Free(bool reuse) {
    FreeVars(this, reuse, nullptr);
    delete this;
}

void Layer_GCProxy::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}
