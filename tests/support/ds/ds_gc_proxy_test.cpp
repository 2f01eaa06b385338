// Data-structure proxies: when they are made, what they keep alive, how they
// leave the roots, and the collector's walk over the handle tables.
#include <gtest/gtest.h>

#include "tests/script/value_builders.h"

#include <algorithm>
#include <vector>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_stack.h"
#include "engine/host/engine_services.h"

namespace {

using namespace testvalues;

// A collector set up as the loader leaves it: the root container made while
// loading (generation 4) and a root of generation 4; new objects in generation 0.
class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A clean engine: the tests follow objects by their slots, which a
        // compaction would move.
        Engine_ResetForTests();
        g_UseMultithreadedGC = false;
        g_NewObjGCgen = 4;
        g_pGCObjectContainer = new GCObjectContainer();
        g_GCGens[4].AddRoot(g_pGCObjectContainer);
        g_NewObjGCgen = 0;
    }
    void TearDown() override {
        g_GCGens[4].RemoveRoot(g_pGCObjectContainer); // the test's own root
        Engine_ResetForTests();
    }
    static RValue Struct() {
        RValue v = Make(VALUE_OBJECT);
        v.pObj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
        return v;
    }
    // True while obj still holds its collector slot.
    static bool Alive(OvObjectBase* obj, int slot) {
        return slot >= 0 && slot < g_slotObjects.m_capacity && g_slotObjects.m_pObjects[slot] == obj;
    }
};

TEST_F(ProxyTest, MadeByTheFirstCollectableValueOnly) {
    CDS_Grid g(3, 1);
    RValue n = Num(1), s = Make(VALUE_UNDEFINED);
    OvCreateString(&s, "text");
    g.Set(0, 0, &n);
    g.Set(1, 0, &s);
    g.Region_Operation(2, 0, 0, 2, 0, &n);
    EXPECT_EQ(g.GetProxy(), nullptr);

    RValue a = Struct(), b = Struct();
    g.Set(2, 0, &a);
    DS_GCProxy* proxy = g.GetProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->m_dsKind, DS_KIND_GRID);
    EXPECT_EQ(proxy->m_pOwner, &g);
    EXPECT_EQ(proxy->m_generation, 0);
    EXPECT_TRUE(Alive(proxy, proxy->m_slot));
    EXPECT_TRUE(g_pGCObjectContainer->Contains(proxy));
    // Held below the container's generation: the proxy is a root of its own.
    EXPECT_TRUE(g_GCGens[0].IsRoot(proxy));

    g.Set(0, 0, &b);
    g.Disk_Operation(1, 1, 0, 1, &a);
    CDS_Grid copy(1, 1);
    copy.Grid_Operation(1, &g, 2, 0, 2, 0, 0, 0);
    EXPECT_EQ(g.GetProxy(), proxy);
    ASSERT_NE(copy.GetProxy(), nullptr);
    EXPECT_NE(copy.GetProxy(), proxy);
    // A copy of a grid that has a proxy gets one even when no cell is collectable now.
    CDS_Grid plain(1, 1), assigned(1, 1);
    plain.Set(0, 0, &a);
    plain.Set(0, 0, &n);
    assigned.Assign(&plain);
    EXPECT_NE(assigned.GetProxy(), nullptr);
    FREE_RValue(&s);
}

TEST_F(ProxyTest, MarkingTheProxyQueuesItsOwnersValues) {
    auto* g = new CDS_Grid(2, 1);
    RValue a = Struct();
    RValue arr = Make(VALUE_ARRAY);
    arr.pRefArray = ARRAY_RefAlloc();
    g->Set(0, 0, &a);
    g->Set(1, 0, &arr);
    FREE_RValue(&arr);
    DS_GCProxy* proxy = g->GetProxy();

    ResetGCRefs();
    ++OvObjectBase::ms_currentCounter;
    ASSERT_TRUE(proxy->Mark4GC(nullptr, 0));
    std::vector<void*> queued;
    for (int i = 0; i < g_numGCRefs; ++i)
        queued.push_back(g_pGCRefs[i].m_pPointer);
    ResetGCRefs();
    auto has = [&](void* p) { return std::find(queued.begin(), queued.end(), p) != queued.end(); };
    EXPECT_TRUE(has(a.pObj));
    EXPECT_TRUE(has(g->GetCell(1, 0)->pRefArray));
    // Marked already in this collection: nothing more.
    EXPECT_FALSE(proxy->Mark4GC(nullptr, 0));

    // Destroying the structure detaches the proxy: no root, no walk.
    delete g;
    EXPECT_EQ(proxy->m_dsKind, DS_KIND_DETACHED);
    EXPECT_EQ(proxy->m_pOwner, nullptr);
    EXPECT_FALSE(g_pGCObjectContainer->Contains(proxy));
    ++OvObjectBase::ms_currentCounter;
    ASSERT_TRUE(proxy->Mark4GC(nullptr, 0));
    EXPECT_EQ(g_numGCRefs, 0);
}

TEST_F(ProxyTest, AStructHeldOnlyByAGridSurvivesEveryGeneration) {
    int index = OvFRL_ds_grid_create(1, 1);
    CDS_Grid* g = DsTableGet(Function_Data_Structures::thegrids, Function_Data_Structures::gridnumb, index);
    ASSERT_NE(g, nullptr);
    RValue a = Struct();
    OvObjectBase* obj = a.pObj;
    int slot = obj->m_slot;
    g->Set(0, 0, &a);
    DS_GCProxy* proxy = g->GetProxy();
    int proxySlot = proxy->m_slot;
    for (int gen = 0; gen < GC_NUM_GENERATIONS; ++gen) {
        DoGenerationalGC(gen);
        DoFullGC();
        ASSERT_TRUE(Alive(obj, slot)) << "generation " << gen;
        ASSERT_TRUE(Alive(proxy, proxySlot)) << "generation " << gen;
    }

    // Once the grid is gone, its proxy and the struct are collected.
    delete g;
    Function_Data_Structures::thegrids.pArray[index] = nullptr;
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(obj, slot));
    EXPECT_FALSE(Alive(proxy, proxySlot));
}

TEST_F(ProxyTest, TableWalkMarksTheChildrenOfEveryStructure) {
    int gi = OvFRL_ds_grid_create(2, 2);
    CDS_Grid* g = DsTableGet(Function_Data_Structures::thegrids, Function_Data_Structures::gridnumb, gi);
    RValue a = Struct(), b = Struct();
    g->Set(1, 1, &a);
    auto* stack = new CDS_Stack();
    int si = DsTableAdd(Function_Data_Structures::thestacks, Function_Data_Structures::stacknumb, stack);
    ASSERT_GE(si, 0);
    stack->Push(&b);

    ++OvObjectBase::ms_currentCounter;
    std::vector<uint32_t> bitmap((size_t)(g_slotObjects.m_capacity + 31) / 32, 0u);
    DS_MarkOnlyChildren4GC_All(bitmap.data(), g_slotObjects.m_capacity);
    for (OvObjectBase* obj : {a.pObj, b.pObj}) {
        EXPECT_EQ(obj->m_markStamp, OvObjectBase::ms_currentCounter);
        EXPECT_TRUE(IsBitSet(bitmap.data(), obj->m_slot));
    }
}

} // namespace
