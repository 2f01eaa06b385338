// The data structures' stand-in objects in the collector's graph, and the
// collector's walk over every structure in the handle tables.
#include "engine/support/ds/ds_gc_proxy.h"

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/ds/ds_priority.h"
#include "engine/support/ds/ds_queue.h"
#include "engine/support/ds/ds_stack.h"

DS_GCProxy::DS_GCProxy(int dsKind, void* owner)
    : OvObjectBase(0, VALUE_UNSET), m_dsKind(dsKind), m_pOwner(owner) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = OBJECT_KIND_CONTAINER;
    AddGlobalObject(this);
}

void DS_GCProxy::Detach() {
    m_dsKind = DS_KIND_DETACHED;
    m_pOwner = nullptr;
    RemoveGlobalObject(this);
}

bool DS_GCProxy::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!OvObjectBase::Mark4GC(bitmap, bitCount)) return false;
    switch (m_dsKind) {
    case DS_KIND_MAP:
        static_cast<CDS_Map*>(m_pOwner)->Mark4GC(bitmap, bitCount);
        break;
    case DS_KIND_LIST:
        static_cast<CDS_List*>(m_pOwner)->Mark4GC(bitmap, bitCount);
        break;
    case DS_KIND_STACK:
        static_cast<CDS_Stack*>(m_pOwner)->Mark4GC(bitmap, bitCount);
        break;
    case DS_KIND_QUEUE:
        static_cast<CDS_Queue*>(m_pOwner)->Mark4GC(bitmap, bitCount);
        break;
    case DS_KIND_GRID:
        static_cast<CDS_Grid*>(m_pOwner)->Mark4GC(bitmap, bitCount);
        break;
    case DS_KIND_PRIORITY:
        static_cast<CDS_Priority*>(m_pOwner)->Mark4GC(bitmap, bitCount);
        break;
    default: // detached: the owner may be gone
        break;
    }
    return true;
}

void DS_GCProxy::Free(bool reuse) {
    FreeVars(this, reuse, nullptr);
    delete this;
}

void DS_GCProxy::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}

DS_GCProxy* DS_NeedProxy(DS_GCProxy*& proxy, int dsKind, void* owner, const RValue* value) {
    if (proxy == nullptr && value != nullptr && DS_IsCollectable(value))
        proxy = new DS_GCProxy(dsKind, owner);
    return proxy;
}

void DS_CopyValue(RValue* dst, const RValue* src, DS_GCProxy* proxy) {
    // Only a collectable value needs the proxy named for the write barrier.
    // Numbers and texts leave the main thread's context stack alone, so other
    // threads may fill maps through the C calls.
    if (!DS_IsCollectable(src)) {
        COPY_RValue(dst, src);
        return;
    }
    OvContextStackScope scope(proxy);
    COPY_RValue(dst, src);
}

void DS_DetachProxy(DS_GCProxy*& proxy) {
    if (proxy == nullptr) return;
    proxy->Detach();
    proxy = nullptr;
}

namespace {
template <typename T> void WalkTable(cARRAY_STRUCTURE<T*>& table, int count, uint32_t* bitmap, int bitCount) {
    for (int i = 0; i < count && i < table.Length; ++i)
        if (table.pArray[i] != nullptr) table.pArray[i]->MarkOnlyChildren4GC(bitmap, bitCount);
}
} // namespace

void DS_MarkOnlyChildren4GC_All(uint32_t* bitmap, int bitCount) {
    DS_AutoMutex lock;
    using namespace Function_Data_Structures;
    WalkTable(themaps, mapnumb, bitmap, bitCount);
    WalkTable(thelists, listnumb, bitmap, bitCount);
    WalkTable(thestacks, stacknumb, bitmap, bitCount);
    WalkTable(thequeues, queuenumb, bitmap, bitCount);
    WalkTable(thegrids, gridnumb, bitmap, bitCount);
    WalkTable(theprio, prionumb, bitmap, bitCount);
}
