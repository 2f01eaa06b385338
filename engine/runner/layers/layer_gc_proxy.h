// Layer_GCProxy: keeps alive the script values a layer holds outside any
// script object (its begin script, end script and effect).
//
// A layer gets one proxy, made by CLayer::SetBeginScript, SetEndScript or
// SetEffect the first time one of them is given an object value; later values
// reuse it. The proxy is a collected object of kind 7 and a global root from
// construction until Detach, which the layer's destructor calls; marking it
// greys the layer's three values. While a setter copies a value into the
// layer it pushes the proxy on the context stack, so the write barrier names
// the proxy as the value's holder. Scripts never see a proxy.
//
// Threads: made, detached and marked on the main thread; ThreadFree runs on
// the collector thread after the proxy is detached and never reads the layer.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"

class CLayer;
struct GCContext;

class Layer_GCProxy : public OvObjectBase {
public:
    // No variable slots, object kind 7, a collector slot (and, with collection
    // on, the new-object generation and its range), then a global root.
    explicit Layer_GCProxy(CLayer* layer);
    ~Layer_GCProxy() override = default;

    // Forgets the layer and leaves the global roots; the collector frees the
    // proxy in a later collection.
    void Detach();

    // The base marking; when that marked the proxy now and it still serves a
    // layer, queues the layer's begin script, end script and effect.
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    // FreeVars (without / with the collector context), then deletes the proxy.
    void Free(bool reuse) override;
    void ThreadFree(bool reuse, GCContext* ctx) override;

    CLayer* m_pLayer; // not owned; null once detached
};
