// The layer's collector proxy on the real collector: what it keeps alive,
// when it is made, and that taking the layer apart lets its values go.
#include <gtest/gtest.h>

#include "engine/host/engine_services.h"
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/layers/layer_gc_proxy.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/script_ref.h"
#include "tests/builtins/call_by_name.h"
#include "tests/support/collector_world.h"

namespace {

class LayerProxyTest : public collectorworld::LayerTest {
protected:
    void SetUp() override {
        collectorworld::LayerTest::SetUp();
        CLayerManager::InitLayerFunctions();
    }
    static RValue Method(CScriptRef** out) {
        *out = new CScriptRef(0, (int)VALUE_UNSET);
        RValue v;
        InitObject(v, *out);
        return v;
    }
    static bool Alive(const OvObjectBase* obj) { return collectorworld::Alive(obj); }
};

TEST_F(LayerProxyTest, OneProxyForTheLayersObjectValuesAndNoneForNumbers) {
    RValue none;
    InitReal(none, -1.0);
    layer_->SetBeginScript(none);
    layer_->SetEndScript(none);
    EXPECT_EQ(layer_->m_pGCProxy, nullptr);

    CScriptRef* begin = nullptr;
    CScriptRef* end = nullptr;
    layer_->SetBeginScript(Method(&begin));
    Layer_GCProxy* proxy = layer_->m_pGCProxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->m_pLayer, layer_);
    EXPECT_TRUE(g_pGCObjectContainer->Contains(proxy));
    layer_->SetEndScript(Method(&end));
    RValue effect;
    InitObject(effect, OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false));
    layer_->SetEffect(effect);
    EXPECT_EQ(layer_->m_pGCProxy, proxy);

    // Marking the proxy queues the three values.
    ResetGCRefs();
    ++OvObjectBase::ms_currentCounter;
    ASSERT_TRUE(proxy->Mark4GC(nullptr, 0));
    auto isQueued = [](const void* p) {
        for (int i = 0; i < g_numGCRefs; ++i)
            if (g_pGCRefs[i].m_pPointer == p) return true;
        return false;
    };
    EXPECT_TRUE(isQueued(begin));
    EXPECT_TRUE(isQueued(end));
    EXPECT_TRUE(isQueued(effect.pObj));
    ResetGCRefs();
}

TEST_F(LayerProxyTest, AMethodHeldOnlyAsABeginScriptLivesUntilTheLayerGoes) {
    CScriptRef* method = nullptr;
    RValue args[2];
    InitReal(args[0], layer_->m_id);
    args[1] = Method(&method);
    OvRValue result;
    F_LayerScriptBegin(result, nullptr, nullptr, 2, args);
    Layer_GCProxy* proxy = layer_->m_pGCProxy;
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(CLayerManager::m_pScriptInstance, nullptr);

    for (int gen = 0; gen < GC_NUM_GENERATIONS; ++gen) {
        DoGenerationalGC(gen);
        DoFullGC();
        ASSERT_TRUE(Alive(method)) << "generation " << gen;
        ASSERT_TRUE(Alive(proxy)) << "generation " << gen;
    }

    CallBuiltinByName("layer_destroy", {NumArg(layer_->m_id)});
    EXPECT_FALSE(g_pGCObjectContainer->Contains(proxy));
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(method));
    EXPECT_FALSE(Alive(proxy));
}

// A copied room's layers get proxies of their own for the values they copy.
TEST_F(LayerProxyTest, DuplicatedLayersRootTheirOwnCopies) {
    CScriptRef* method = nullptr;
    layer_->SetEndScript(Method(&method));
    RValue effect;
    InitObject(effect, OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false));
    layer_->SetEffect(effect);
    auto* copy = new CRoom();
    CLayerManager::DuplicateRoomLayers(copy, room_);
    CLayer* twin = CLayerManager::GetLayerFromID(copy, layer_->m_id);
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(twin->m_pGCProxy, nullptr);
    EXPECT_NE(twin->m_pGCProxy, layer_->m_pGCProxy);
    EXPECT_EQ(twin->m_effect.pObj, effect.pObj);

    // The original goes; the copy keeps both values alive.
    CLayerManager::RemoveLayer(room_, layer_->m_id, false);
    DoFullGC();
    DoFullGC();
    EXPECT_TRUE(Alive(method));
    EXPECT_TRUE(Alive(effect.pObj));
    delete copy;
}

} // namespace
