// DS_GCProxy: the collected stand-in of a script data structure (map, list,
// stack, queue, grid, priority queue) in the collector's object graph.
//
// Data structures are plain engine objects reached through handles; they are
// never collected. Values they hold that belong to the collector (arrays,
// structs, methods, accessors) are kept alive through the structure's proxy:
// a kind-7 object registered as a global root that, when marked, walks its
// owner's values. While a structure copies a value in, it makes its proxy the
// current container on the context stack so the write barrier records the
// reference against the proxy.
//
// Creation rule for every structure (helpers below):
//   1. before storing, DS_NeedProxy(proxy, kind, this, value) creates the
//      proxy when there is none and the value is collectable;
//   2. the copy runs with the proxy pushed on the context stack
//      (DS_CopyValue, or an OvContextStackScope for a longer fill);
//   3. the proxy stays while the structure lives; Clear and the destructor
//      call DS_DetachProxy, and the next collectable value makes a new one.
// A detached proxy is no root and walks nothing; the collector frees it.
//
// Every structure class offers three walks over its live values, used by the
// proxy and by the collector:
//   void Mark4GC(uint32_t* bitmap, int bitCount);             AddGCRefRValue(v, proxy)
//   void Add4GC(CGCGeneration* gen);                          RVALUE_GC_ADDROOT(v, gen)
//   void MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount); RVALUE_GC_THISONLY(v, ...)
//
// Threads: proxies are created by the thread that stores the value (the main
// thread, or one holding "DsMutex" while it fills a map). The collector thread
// frees detached proxies through ThreadFree; a detached proxy never reads its
// former owner.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"

class CGCGeneration;
struct GCContext;

// Owner classes of a proxy (DS_GCProxy::m_dsKind).
enum : int {
    DS_KIND_DETACHED = -1,
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

class DS_GCProxy : public OvObjectBase {
public:
    // No variable slots, object kind 7, a collector slot (and, with collection
    // on, the new-object generation and its range), then a global root.
    DS_GCProxy(int dsKind, void* owner);
    ~DS_GCProxy() override = default;

    // Kind -1 and out of the global roots. The owner forgets its pointer.
    void Detach();

    // The base marking; when that marked the proxy now, the owner's Mark4GC
    // walk (chosen by m_dsKind; nothing once detached).
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    // FreeVars, then deletes the proxy.
    void Free(bool reuse) override;
    // FreeVars with the collector context, then deletes the proxy.
    void ThreadFree(bool reuse, GCContext* ctx) override;

    int32_t m_dsKind;
    void* m_pOwner; // not owned; never read once detached
};

// True for values the collector owns: kind array, struct/method or accessor.
inline bool DS_IsCollectable(const RValue* value) {
    return RValueIsCollectableKind(KindOf(*value));
}

// Creation rule, step 1: when proxy is null and value is collectable, creates
// DS_GCProxy(dsKind, owner) into proxy. Answers proxy (possibly null).
DS_GCProxy* DS_NeedProxy(DS_GCProxy*& proxy, int dsKind, void* owner, const RValue* value);

// Creation rule, step 2: copies src into dst (dst is not released first) with
// proxy (may be null) as the context-stack top during the copy of a collectable
// value; numbers and texts are copied without touching the context stack (any
// thread).
void DS_CopyValue(RValue* dst, const RValue* src, DS_GCProxy* proxy);

// Detaches proxy when there is one and nulls the pointer.
void DS_DetachProxy(DS_GCProxy*& proxy);

// The collector's incremental walk: MarkOnlyChildren4GC of every structure in
// the handle tables, holding "DsMutex", in the order maps, lists, stacks,
// queues, grids, priority queues, each table in index order. Main thread.
void DS_MarkOnlyChildren4GC_All(uint32_t* bitmap, int bitCount);
