// Collector roots: the write barrier's root maps and grey-list queuing, the
// grey list's refusals, the context stack and the generation records.
#include <gtest/gtest.h>

#include <vector>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_base.h"

namespace {

class GCRootsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetState();
        g_slotObjects.reset(128); // slots handed out in order from 0
    }
    void TearDown() override {
        ResetState(); // the grey list and root maps name the objects freed below
        for (OvObjectBase* obj : owned_)
            OvObjectBase::Free(obj, false);
        OvObjectBase::FreeAll();
    }
    static void ResetState() {
        g_fGarbageCollection = true;
        g_GCstate = 0;
        g_GCcollectinggen = 0;
        g_GCrangestart = g_GCrangeend = 0;
        g_MaxGen = 5;
        g_NewObjGCgen = 0;
        for (auto& gen : g_GCGens)
            gen.Reset();
        ResetGCRefs();
        PopContextStack(g_ContextStackTop);
    }
    OvObjectBase* Object(int generation) {
        OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
        obj->m_generation = generation;
        owned_.push_back(obj);
        return obj;
    }
    static std::vector<int> GenerationsHolding(OvObjectBase* obj) {
        std::vector<int> gens;
        for (int g = 0; g < GC_NUM_GENERATIONS; ++g)
            if (g_GCGens[g].IsRoot(obj)) gens.push_back(g);
        return gens;
    }
    static bool Queued(OvObjectBase* obj) {
        for (int i = 0; i < g_numGCRefs; ++i)
            if (g_pGCRefs[i].m_pPointer == obj) return true;
        return false;
    }
    // Starts a collection of generation gen sweeping [start, end).
    static void StartCollection(int gen, int start, int end) {
        ++OvObjectBase::ms_currentCounter;
        g_GCstate = 1;
        g_GCcollectinggen = gen;
        g_MaxGen = gen;
        g_GCrangestart = start;
        g_GCrangeend = end;
    }
    std::vector<OvObjectBase*> owned_;
};

TEST_F(GCRootsTest, BarrierRecordsOlderContainerAndYoungerChild) {
    struct Case {
        int containerGen, childGen;
        std::vector<int> childIn, containerIn;
    } cases[] = {
        {4, 0, {0}, {1, 2, 3}},
        {3, 2, {2}, {}},
        {2, 2, {}, {}},
        {0, 3, {}, {}},
    };
    for (const Case& c : cases) {
        for (auto& gen : g_GCGens)
            gen.Reset();
        OvObjectBase* container = Object(c.containerGen);
        OvObjectBase* child = Object(c.childGen);
        DeterminePotentialRoot(container, child);
        EXPECT_EQ(GenerationsHolding(child), c.childIn) << c.containerGen << "<-" << c.childGen;
        EXPECT_EQ(GenerationsHolding(container), c.containerIn) << c.containerGen << "<-" << c.childGen;
        EXPECT_EQ(g_numGCRefs, 0);
    }
}

TEST_F(GCRootsTest, BarrierDuringMarkingQueuesChildrenTheScanWouldMiss) {
    OvObjectBase* child = Object(0);
    OvObjectBase* markedInside = Object(0);
    OvObjectBase* unmarkedInside = Object(0);
    OvObjectBase* outside = Object(0);
    OvObjectBase* childOutside = Object(0);
    // The range covers the first three objects' slots only.
    ASSERT_EQ(child->m_slot, 0);
    StartCollection(0, 0, 3);
    ASSERT_EQ(unmarkedInside->m_slot, 2);
    ASSERT_GE(outside->m_slot, 3);
    markedInside->m_markStamp = OvObjectBase::ms_currentCounter;

    DeterminePotentialRoot(unmarkedInside, child);
    EXPECT_FALSE(Queued(child)) << "the container's own scan finds the child";

    DeterminePotentialRoot(markedInside, child);
    EXPECT_TRUE(Queued(child));
    EXPECT_EQ(g_numGCRefs, 1);
    DeterminePotentialRoot(outside, child); // already queued: not appended twice
    EXPECT_EQ(g_numGCRefs, 1);

    DeterminePotentialRoot(markedInside, childOutside);
    EXPECT_FALSE(Queued(childOutside)) << "a child outside the range is never queued";
}

TEST_F(GCRootsTest, BarrierDuringMarkingQueuesYoungChildOfOldUnmarkedContainer) {
    OvObjectBase* container = Object(1);
    OvObjectBase* child = Object(0);
    StartCollection(0, container->m_slot, child->m_slot + 1);
    DeterminePotentialRoot(container, child);
    EXPECT_EQ(GenerationsHolding(child), std::vector<int>{0});
    EXPECT_TRUE(Queued(child));
}

TEST_F(GCRootsTest, GreyListRefusesQueuedMarkedAndTooOldObjects) {
    OvObjectBase* young = Object(0);
    OvObjectBase* old = Object(3);
    OvObjectBase* marked = Object(0);
    StartCollection(1, 0, 1000);
    marked->m_markStamp = OvObjectBase::ms_currentCounter;

    AddGCRefObj(young, false, nullptr, false);
    AddGCRefObj(young, false, nullptr, false);
    AddGCRefObj(marked, false, nullptr, false);
    AddGCRefObj(old, false, nullptr, false);
    EXPECT_EQ(g_numGCRefs, 1);
    EXPECT_NE(young->m_flags & OBJ_FLAG_GC_QUEUED, 0u);

    AddGCRefObj(old, true, nullptr, false); // ignore-generation lets it in
    ASSERT_EQ(g_numGCRefs, 2);
    EXPECT_EQ(g_pGCRefs[1].m_ignoreGeneration, 1);

    RValue value{};
    value.kind = VALUE_OBJECT;
    value.pObj = Object(0);
    AddGCRefRValue(&value, nullptr);
    EXPECT_EQ(g_numGCRefs, 3);
    value.kind = VALUE_PTR; // not a collected kind
    value.pObj = Object(0);
    AddGCRefRValue(&value, nullptr);
    EXPECT_EQ(g_numGCRefs, 3);

    ResetGCRefs();
    EXPECT_EQ(g_numGCRefs, 0);
    EXPECT_EQ(young->m_flags & OBJ_FLAG_GC_QUEUED, 0u);
}

TEST_F(GCRootsTest, CollectionOffMakesBarrierAndContextStackInert) {
    OvObjectBase* container = Object(4);
    OvObjectBase* child = Object(0);
    g_fGarbageCollection = false;
    DeterminePotentialRoot(container, child);
    PushContextStack(container);
    g_fGarbageCollection = true;
    EXPECT_TRUE(GenerationsHolding(child).empty());
    EXPECT_EQ(g_ContextStackTop, 0);
    EXPECT_EQ(GetContextStackTop(), nullptr);
}

TEST_F(GCRootsTest, ContextStackPushPopTop) {
    OvObjectBase* a = Object(0);
    OvObjectBase* b = Object(0);
    EXPECT_EQ(GetContextStackTop(), nullptr);
    for (int i = 0; i < 5; ++i)
        PushContextStack(i % 2 ? b : a); // grows past its first capacity
    EXPECT_EQ(GetContextStackTop(), a);
    EXPECT_EQ(PopContextStack(1), 4);
    EXPECT_EQ(GetContextStackTop(), b);
    {
        OvContextStackScope scope(a);
        EXPECT_EQ(GetContextStackTop(), a);
    }
    EXPECT_EQ(g_ContextStackTop, 4);
    EXPECT_EQ(PopContextStack(10), 0);
    EXPECT_EQ(GetContextStackTop(), nullptr);
}

TEST_F(GCRootsTest, NewObjectsTakeNewObjectGenerationAndWidenItsRange) {
    g_NewObjGCgen = 4;
    OvObjectBase* early = Object(4);
    g_NewObjGCgen = 0;
    OvObjectBase* late = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    owned_.push_back(late);
    EXPECT_EQ(late->m_generation, 0);
    EXPECT_LE(g_GCGens[4].m_slotMin, early->m_slot);
    EXPECT_GE(g_GCGens[4].m_slotMax, early->m_slot);
    EXPECT_LE(g_GCGens[0].m_slotMin, late->m_slot);

    // RemoveGCRoot clears generations 0..own.
    g_GCGens[0].AddRoot(early);
    g_GCGens[3].AddRoot(early);
    RemoveGCRoot(early);
    EXPECT_TRUE(GenerationsHolding(early).empty());
}

} // namespace
