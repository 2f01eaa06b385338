// The collector: incremental collection under stress with the collector
// thread, dispose methods, weak references, generations and promotion, the
// scheduler, and the hand-off to the thread.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/script/gc/gc_local.h"
#include "engine/script/script_services.h"
#include "engine/script/object/object_model.h"
#include "engine/support/run_globals.h"
#include "engine/support/threads/thread.h"
#include "engine/support/threads/timing.h"
#include "tests/script/gc_fixture.h"

namespace {

using gcfixture::CollectorTest;

// Counts dispose calls per struct id (the struct is the call's self).
std::map<int, int> g_disposeCalls;
void CountDispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
    ++g_disposeCalls[(int)reinterpret_cast<OvObjectBase*>(self)->FindValue("id")->val];
}

class GCCollectorTest : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_disposeCalls.clear();
    }
    // A method used as "@@Dispose@@" (counting its calls), kept alive by the
    // global object.
    OvObjectBase* Disposer() {
        if (disposer_ == nullptr) {
            disposer_ = JS_SetupFunction(CountDispose, 0, false);
            global_->Add("disposer", disposer_, 7);
        }
        return disposer_;
    }
    OvObjectBase* disposer_ = nullptr;
};

// Many frames of incremental collection (tiny budget) with the collector
// thread running, while the live set is rewired and garbage of every kind is
// made. Reachable structs must survive with their contents, unreachable ones
// must go, and weak references to the dead clear. The game is not running, so
// the dispose methods some garbage holds are not called.
TEST_F(GCCollectorTest, IncrementalCollectionUnderStressWithCollectorThread) {
    Run_Running = false;
    StartGCThread();
    g_GC_opt_targetframeexectime = 5;
    // The budget is time, so how many frames a collection takes depends on the
    // machine's load: run at least kFrames, and on past that until a few
    // collections have completed.
    constexpr int kLive = 1500, kFrames = 300, kMaxFrames = 6000, kGarbagePerFrame = 120;
    std::mt19937 rng(7);
    auto* live = ArrayIn(global_, "live", kLive);
    auto* weaks = ArrayIn(global_, "weaks", 0);
    std::vector<int> expectId(kLive), expectInner(kLive);
    // Per weak reference: the live index and id of its target, -1 for garbage.
    std::vector<std::pair<int, int>> weakTargets;
    int nextId = 1;
    auto makeLive = [&](int i) {
        OvObjectBase* s = Struct(nextId++);
        OvObjectBase* inner = Struct(nextId++);
        s->Add("inner", inner, 7);
        s->Add("text", ("live " + std::to_string(i)).c_str(), 7);
        SetElement(live, i, s);
        expectId[i] = Id(s);
        expectInner[i] = Id(inner);
    };
    auto addWeak = [&](OvObjectBase* target, int liveIndex) {
        auto* ref = new CWeakRef();
        ref->SetReference(target);
        target->AddWeakReference(ref);
        int n = weaks->length;
        Array_SetLength(weaks, n + 1);
        SetElement(weaks, n, ref);
        weakTargets.push_back({liveIndex, liveIndex >= 0 ? Id(target) : -1});
    };
    for (int i = 0; i < kLive; ++i)
        makeLive(i);
    std::vector<int> disposable;
    int collections = 0;
    int frame = 0;
    for (; frame < kFrames || (collections <= 3 && frame < kMaxFrames); ++frame) {
        for (int k = 0; k < kGarbagePerFrame; ++k) {
            OvObjectBase* g = Struct(nextId++);
            switch (k % 6) {
            case 0:
                g->Add("text", "garbage text", 7);
                break;
            case 1: {
                auto* a = ArrayIn(g, "items", 3);
                SetElementText(a, 0, "element text");
                SetElement(a, 1, Struct(nextId++));
                break;
            }
            case 2:
                g->Add("@@Dispose@@", Disposer(), 7);
                disposable.push_back(Id(g));
                break;
            case 3:
                if (frame % 10 == 0) addWeak(g, -1);
                break;
            case 4: {
                auto* m = new CScriptRef(0, (int)VALUE_UNSET);
                m->m_boundSelf.kind = VALUE_OBJECT;
                m->m_boundSelf.pObj = g;
                break;
            }
            default:
                break;
            }
        }
        // Rewire the live set while marking is under way: replace structs and
        // move inner structs between live structs (a store into an already
        // scanned container must not lose the moved child).
        for (int k = 0; k < 10; ++k)
            makeLive((int)(rng() % kLive));
        for (int k = 0; k < 5; ++k) {
            int a = (int)(rng() % kLive), b = (int)(rng() % kLive);
            if (a == b) continue;
            OvObjectBase* sa = live->m_Array[a].pObj;
            OvObjectBase* sb = live->m_Array[b].pObj;
            OvObjectBase* moved = Child(sb, "inner");
            sb->AddNull("inner", 7);
            sa->Add("inner", moved, 7);
            expectInner[a] = expectInner[b];
            expectInner[b] = -1;
        }
        if (frame % 50 == 0) addWeak(live->m_Array[frame % kLive].pObj, frame % kLive);
        DoGenerationalGC(-1);
        collections += g_fDidGC ? 1 : 0;
    }
    EXPECT_GT(collections, 3);
    EXPECT_LT(collections, frame) << "the tiny budget spreads collections over several frames";

    DoFullGC();
    DoFullGC();
    for (int i = 0; i < kLive; ++i) {
        OvObjectBase* s = live->m_Array[i].pObj;
        ASSERT_TRUE(Alive(s, s->m_slot)) << i;
        EXPECT_EQ(Id(s), expectId[i]) << i;
        EXPECT_STREQ(s->FindValue("text")->pRefString->m_thing, ("live " + std::to_string(i)).c_str());
        OvObjectBase* inner = Child(s, "inner");
        if (expectInner[i] < 0) {
            EXPECT_EQ(inner, nullptr);
        } else {
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(Id(inner), expectInner[i]) << i;
        }
    }
    for (int i = 0; i < weaks->length; ++i) {
        auto* ref = static_cast<CWeakRef*>(weaks->m_Array[i].pObj);
        auto [index, id] = weakTargets[i];
        // Alive exactly when the target is still in the live set.
        OvObjectBase* expected =
            index >= 0 && Id(live->m_Array[index].pObj) == id ? live->m_Array[index].pObj : nullptr;
        EXPECT_EQ(ref->m_pTarget, expected) << i;
    }
    for (int id : disposable)
        EXPECT_EQ(g_disposeCalls[id], 0) << "no dispose method runs while the game is not running";
    EXPECT_EQ((size_t)g_slotObjects.m_count, ReachableCount());
}

TEST_F(GCCollectorTest, DisposeRunsOnceThenTheObjectIsFreed) {
    std::vector<int> ids;
    std::vector<std::pair<OvObjectBase*, int>> objs;
    for (int i = 0; i < 20; ++i) {
        OvObjectBase* s = Struct(100 + i);
        s->Add("@@Dispose@@", Disposer(), 7);
        objs.push_back({s, s->m_slot});
    }
    OvObjectBase* kept = Struct(999);
    kept->Add("@@Dispose@@", Disposer(), 7);
    global_->Add("kept", kept, 7);

    DoGenerationalGC(0);
    EXPECT_EQ(g_disposeCalls.size(), 20u);
    for (auto& [obj, slot] : objs)
        EXPECT_TRUE(Alive(obj, slot)) << "nothing is swept when a dispose method ran";
    EXPECT_FALSE(g_fDidGC);

    DoGenerationalGC(0);
    for (auto& [obj, slot] : objs)
        EXPECT_EQ(g_slotObjects.m_pObjects[slot] == obj, false);
    EXPECT_EQ(g_GCGens[0].m_freed, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(g_disposeCalls[100 + i], 1);
    EXPECT_EQ(g_disposeCalls.count(999), 0u) << "a reachable object is not disposed";
}

TEST_F(GCCollectorTest, DisposedObjectReachedAgainIsDisposedAgainLater) {
    OvObjectBase* s = Struct(5);
    s->Add("@@Dispose@@", Disposer(), 7);
    DoGenerationalGC(0); // disposes
    global_->Add("back", s, 7);
    DoGenerationalGC(0); // reached: the disposed flag is cleared
    EXPECT_EQ(s->m_flags & OBJ_FLAG_DISPOSED, 0u);
    global_->AddNull("back", 7);
    DoGenerationalGC(4);
    EXPECT_EQ(g_disposeCalls[5], 2);
}

// Freeing in the sweep (no collector thread): a struct and the array it holds
// die together, the array in a lower slot, so the struct's release of its
// array comes after the array was swept; nested arrays and strings too.
TEST_F(GCCollectorTest, SingleThreadedSweepOfStructsHoldingDeadArrays) {
    g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
    RValue v{};
    v.kind = VALUE_ARRAY;
    v.pRefArray = ARRAY_RefAlloc(); // lower slot than the struct below
    Array_SetLength(v.pRefArray, 2);
    RValue nested{};
    nested.kind = VALUE_ARRAY;
    nested.pRefArray = ARRAY_RefAlloc();
    Array_SetLength(nested.pRefArray, 1);
    SetElementText(nested.pRefArray, 0, "deep");
    {
        OvContextStackScope scope(v.pRefArray);
        COPY_RValue(&v.pRefArray->m_Array[0], &nested);
    }
    FREE_RValue(&nested);
    SetElementText(v.pRefArray, 1, "text");
    OvObjectBase* s = Struct(1);
    s->Add("a", v, 7);
    FREE_RValue(&v);
    ASSERT_LT(s->FindValue("a")->pRefArray->m_slot, s->m_slot);

    int before = g_slotObjects.m_count;
    DoGenerationalGC(0);
    EXPECT_EQ(g_GCGens[0].m_freed, 3);
    EXPECT_EQ(g_slotObjects.m_count, before - 3);
    EXPECT_EQ(g_GCContext.m_arrayCount, 0);
    EXPECT_EQ(g_GCContext.m_releaseCount, 0);
}

TEST_F(GCCollectorTest, WeakReferencesClearAndLiveAsLongAsTheirTarget) {
    OvObjectBase* target = Struct(1);
    auto* heldRef = new CWeakRef();
    heldRef->SetReference(target);
    target->AddWeakReference(heldRef);
    global_->Add("ref", heldRef, 7);

    OvObjectBase* liveTarget = Struct(2);
    global_->Add("t", liveTarget, 7);
    auto* loneRef = new CWeakRef(); // held by nothing but its target's list
    loneRef->SetReference(liveTarget);
    liveTarget->AddWeakReference(loneRef);

    RValue out{};
    GET_RValue(&out, heldRef->FindValue("ref"), heldRef, ARRAY_INDEX_NO_INDEX, false, false);
    EXPECT_EQ(out.kind, VALUE_OBJECT);
    EXPECT_EQ(out.pObj, target);

    DoGenerationalGC(4);
    EXPECT_EQ(heldRef->m_pTarget, nullptr);
    GET_RValue(&out, heldRef->FindValue("ref"), heldRef, ARRAY_INDEX_NO_INDEX, false, false);
    EXPECT_EQ(out.kind, VALUE_UNDEFINED);
    // The target's list still names it, so it was not freed (freeing leaves the list).
    ASSERT_EQ(liveTarget->m_numWeakRefs, 1u);
    ASSERT_EQ(liveTarget->m_pWeakRefs[0], loneRef);
    EXPECT_TRUE(Alive(loneRef, loneRef->m_slot));
    EXPECT_EQ(loneRef->m_pTarget, liveTarget);

    global_->AddNull("t", 7);
    DoGenerationalGC(4);
    EXPECT_EQ(g_slotObjects.m_count, (int)ReachableCount());
}

// The "held by a container" case: a struct stored only in a global root and
// one stored only in an array that a global root holds survive every
// generation's collection; once removed they go at an older collection.
TEST_F(GCCollectorTest, GlobalRootsKeepObjectsUntilRemoved) {
    OvObjectBase* kept = Struct(1);
    AddGlobalObject(kept);
    OvObjectBase* holder = Struct(2);
    auto* items = ArrayIn(holder, "items", 1);
    OvObjectBase* inArray = Struct(3);
    SetElement(items, 0, inArray);
    AddGlobalObject(holder);
    for (int gen = 0; gen <= 4; ++gen) {
        DoGenerationalGC(gen);
        ASSERT_TRUE(Alive(kept, kept->m_slot)) << gen;
        ASSERT_TRUE(Alive(inArray, inArray->m_slot)) << gen;
        EXPECT_EQ(Id(inArray), 3);
    }
    RemoveGlobalObject(kept);
    RemoveGlobalObject(holder);
    EXPECT_FALSE(g_pGCObjectContainer->Contains(kept));
    DoGenerationalGC(4);
    EXPECT_EQ(g_slotObjects.m_count, 2) << "the global object and the container are left";
}

TEST_F(GCCollectorTest, YoungCollectionLeavesOlderObjectsAndPromotionMovesUp) {
    OvObjectBase* oldGarbage = Struct(1);
    oldGarbage->m_generation = 1;
    g_GCGens[1].UpdateRange(oldGarbage->m_slot);
    int oldSlot = oldGarbage->m_slot;
    DoGenerationalGC(0);
    EXPECT_TRUE(Alive(oldGarbage, oldSlot)) << "generation 1 is not swept by a collection of 0";

    OvObjectBase* survivor = Struct(2);
    global_->Add("s", survivor, 7);
    ASSERT_FALSE(g_GCGens[0].m_pRoots->m_numUsed == 0);
    DoGenerationalGC(1);
    EXPECT_EQ(survivor->m_generation, 0) << "collections of 0 and 1 promote nothing";
    DoGenerationalGC(2);
    EXPECT_EQ(survivor->m_generation, 1);
    EXPECT_EQ(g_GCGens[0].m_pRoots->m_numUsed, 0);
    EXPECT_TRUE(g_GCGens[1].IsRoot(survivor));

    // Generations 0 to 2 move up by one at a collection of 4; 3 and 4 stay.
    OvObjectBase* at[5];
    for (int g = 0; g < 4; ++g) {
        at[g] = Struct(10 + g);
        at[g]->m_generation = g;
        g_GCGens[g].UpdateRange(at[g]->m_slot);
        global_->Add(("g" + std::to_string(g)).c_str(), at[g], 7);
    }
    DoGenerationalGC(4);
    EXPECT_EQ(at[0]->m_generation, 1);
    EXPECT_EQ(at[1]->m_generation, 2);
    EXPECT_EQ(at[2]->m_generation, 3);
    EXPECT_EQ(at[3]->m_generation, 3);
    EXPECT_EQ(global_->m_generation, 4);
    // Compaction: the survivors sit densely at the low end of the table.
    for (int i = 0; i < g_slotObjects.m_count; ++i)
        EXPECT_NE(g_slotObjects.m_pObjects[i], nullptr) << i;
}

TEST_F(GCCollectorTest, SchedulerSwitchesBudgetAndForcedCollection) {
    g_fDoGC = false;
    DoGenerationalGC(-1);
    EXPECT_FALSE(g_fDidGC);
    EXPECT_EQ(g_GCstate, 0);
    g_fDoGC = true;

    int counterBefore = (int)OvObjectBase::ms_currentCounter;
    MarkAndSweepGen(5, 0, true);
    EXPECT_EQ(g_GCstate, 0);
    EXPECT_EQ((int)OvObjectBase::ms_currentCounter, counterBefore) << "no collection of generation 5";

    // A chain long enough that marking takes several frames at a zero budget.
    auto* list = ArrayIn(global_, "list", 4000);
    for (int i = 0; i < 4000; ++i)
        SetElement(list, i, Struct(i));
    for (int i = 0; i < 3000; ++i)
        Struct(-1);
    g_GC_opt_targetframeexectime = 0;
    g_GClastnumslotobjects = -1; // first step: clock read from the first chunk on
    int frame = g_GCframe;
    DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, 1) << "still marking";
    EXPECT_EQ(g_GCframe, frame);
    int steps = 1;
    while (g_GCstate == 1 && steps < 10000) {
        DoGenerationalGC(-1);
        ++steps;
        if (g_GCstate == 1) {
            EXPECT_EQ(g_GCframe, frame);
        }
    }
    EXPECT_TRUE(g_fDidGC);
    EXPECT_EQ(g_GCframe, frame + 1);
    EXPECT_EQ(g_GCGens[0].m_freed, 3000);
    EXPECT_GE(g_GCGens[0].m_touched, 4001) << "statistics of the whole collection";

    // gc_collect: generation 3 in one go, abandoning a collection under way.
    DoGenerationalGC(-1);
    ASSERT_EQ(g_GCstate, 1);
    g_fForceSingleGC = true;
    g_GenToCollect = 3;
    DoGenerationalGC(-1);
    EXPECT_TRUE(g_fDidGC);
    EXPECT_EQ(g_GCstate, 0);
    EXPECT_EQ(g_LastGenCollected, 3);
    EXPECT_NE(g_GenToCollect, 4) << "the scheduler never chooses generation 4";

    GCStats stats = GetGCStats();
    EXPECT_EQ(stats.generationCollected, 3);
    EXPECT_EQ(stats.numGenerations, 5);
    int64_t total = 0;
    for (int64_t n : stats.objectsInGeneration)
        total += n;
    EXPECT_EQ(total, g_slotObjects.m_count);
}

// The scheduler's choice after a completed collection, from the collected
// generation's record (thresholds at their defaults).
TEST_F(GCCollectorTest, NextGenerationFollowsGrowthEfficiencyAndTraversalTime) {
    struct Case {
        const char* what;
        int b;
        int baseTouched, baseFreed, touched, freed;
        float efficiency;
        int64_t time, youngerTime;
        int next;
        float efficiencyAfter;
    };
    const Case cases[] = {
        {"never collected", 0, 0, 0, 900, 0, 0.1f, 900, 0, 0, 0.1f},
        {"small collection", 0, 10, 0, 200, 0, 0.0f, 500, 0, 0, 0.0f},
        {"growth over 2", 0, 100, 0, 301, 100, -1.0f, 0, 0, 1, -1.0f},
        {"growth of exactly 2", 0, 100, 0, 300, 100, -1.0f, 0, 0, 0, -1.0f},
        {"big by traversal time alone", 1, 40, 0, 100, 0, -1.0f, 501, 0, 2, -1.0f},
        {"growth from 3 stays at 3", 3, 100, 0, 900, 0, 0.1f, 0, 0, 3, 0.1f},
        {"growth from 4 stays at 3", 4, 100, 0, 900, 0, 0.1f, 0, 0, 3, 0.1f},
        {"efficiency figure 0", 1, 300, 0, 300, 150, 0.0f, 0, 0, 2, 0.0f},
        {"freed share at half the figure", 1, 300, 0, 300, 150, 1.0f, 0, 0, 0, 1.1f},
        {"freed share under half the figure", 1, 300, 0, 300, 150, 2.0f, 0, 0, 2, 2.2f},
        {"freed share of 4 or more", 0, 300, 0, 300, 1200, 1000.0f, 0, 0, 0, 1100.0f},
        {"no efficiency test from 3", 3, 300, 0, 300, 150, 0.0f, 0, 0, 0, 0.0f},
        {"traversal time over twice the younger", 2, 300, 0, 300, 150, 0.1f, 301, 150, 3, 0.11f},
        {"traversal time of exactly twice", 2, 300, 0, 300, 150, 0.1f, 300, 150, 0, 0.11f},
        {"younger generation never timed", 1, 300, 0, 300, 150, 0.1f, 900, 0, 0, 0.11f},
    };
    // Statistics only: the root maps stay as the fixture made them.
    auto clearStatistics = [] {
        for (auto& gen : g_GCGens) {
            gen.m_baseTouched = gen.m_baseFreed = gen.m_touched = gen.m_freed = 0;
            gen.m_efficiency = 0.0f;
            gen.m_traversalTime = 0;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearStatistics();
        CGCGeneration& g = g_GCGens[c.b];
        g.m_baseTouched = c.baseTouched;
        g.m_baseFreed = c.baseFreed;
        g.m_touched = c.touched;
        g.m_freed = c.freed;
        g.m_efficiency = c.efficiency;
        g.m_traversalTime = c.time;
        if (c.b > 0) g_GCGens[c.b - 1].m_traversalTime = c.youngerTime;
        EXPECT_EQ(GCChooseNextGeneration(c.b), c.next);
        EXPECT_FLOAT_EQ(g.m_efficiency, c.efficiencyAfter);
    }
    // Reaching generation 3 by growth rebases its touched count.
    clearStatistics();
    g_GCGens[4].m_baseTouched = 100;
    g_GCGens[4].m_touched = 900;
    g_GCGens[3].m_touched = 77;
    EXPECT_EQ(GCChooseNextGeneration(4), 3);
    EXPECT_EQ(g_GCGens[3].m_baseTouched, 77);
}

// The scheduler takes its next generation from that choice: a young
// collection whose survivors grew past the threshold is followed by one of
// generation 1.
TEST_F(GCCollectorTest, SchedulerEscalatesAfterSurvivorGrowth) {
    for (int i = 0; i < 300; ++i)
        global_->Add(("s" + std::to_string(i)).c_str(), Struct(i), 7);
    g_GCGens[0].m_lastFrame = g_GCframe; // collected before: the base counts stay
    g_GCGens[0].m_baseTouched = 10;
    g_GCGens[0].m_baseFreed = 0;
    g_GCGens[0].m_efficiency = -1.0f; // no efficiency test: growth alone decides
    DoGenerationalGC(0);
    ASSERT_TRUE(g_fDidGC);
    EXPECT_EQ(g_LastGenCollected, 0);
    EXPECT_GE(g_GCGens[0].m_touched, 300);
    EXPECT_EQ(g_GenToCollect, 1);
}

// A full collection is skipped when the runner is headless.
TEST_F(GCCollectorTest, FullCollectionDoesNothingWhenHeadless) {
    OvObjectBase* garbage = Struct(1);
    int slot = garbage->m_slot;
    g_fHeadless = true;
    DoFullGC();
    EXPECT_TRUE(Alive(garbage, slot));
    EXPECT_EQ(g_GCframe, 0);
    g_fHeadless = false;
    DoFullGC();
    EXPECT_FALSE(Alive(garbage, slot));
}

TEST_F(GCCollectorTest, EngineRootsHookKeepsItsObjects) {
    static OvObjectBase* s_dummy;
    s_dummy = Struct(42);
    auto installed = g_ScriptServices.gcEngineRoots;
    g_ScriptServices.gcEngineRoots = [](CGCGeneration* gen) { gen->AddDynamicRoot(s_dummy, true); };
    DoGenerationalGC(4);
    EXPECT_TRUE(Alive(s_dummy, s_dummy->m_slot));
    g_ScriptServices.gcEngineRoots = installed;
    DoGenerationalGC(4);
    EXPECT_EQ(g_slotObjects.m_count, (int)ReachableCount());
}

// The hand-off without a running thread: a waiting batch is freed by whoever
// waits, and recycled structs reach Alloc only after ResetObjectGCList, with
// their class name cleared.
TEST_F(GCCollectorTest, BatchHandOffAndRecycling) {
    OvObjectBase* s = Struct(1);
    s->m_pClassName = "Old";
    s->Add("text", "held", 7);
    DoGenerationalGC(0);
    ASSERT_FALSE(IsGCThreadDone()) << "the batch waits for the thread";
    EXPECT_EQ(g_ObjectsToGCSizeSnapshot, 1);
    OvObjectBase* fresh = Struct(2);
    EXPECT_NE(fresh, s) << "not recycled before the thread's results come back";
    WaitForGCThread(); // no thread: frees the batch here
    EXPECT_TRUE(IsGCThreadDone());
    EXPECT_EQ(g_pObjectGCFreeList[OBJECT_KIND_STRUCT], s);
    ResetObjectGCList();
    EXPECT_EQ(g_GCContext.m_releaseCount, 0);
    OvObjectBase* again = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    EXPECT_EQ(again, s);
    EXPECT_EQ(again->m_pClassName, nullptr);
    EXPECT_EQ(again->m_flags, OBJ_FLAG_EXTENSIBLE);
}

TEST_F(GCCollectorTest, CollectorThreadStartsFreesAndStops) {
    StartGCThread();
    ASSERT_NE(g_pGCThread, nullptr);
    for (int i = 0; i < 100; ++i)
        Struct(i)->Add("text", "x", 7);
    DoGenerationalGC(0);
    WaitForGCThread();
    EXPECT_TRUE(IsGCThreadDone());
    EXPECT_EQ(g_GCGens[0].m_freed, 100);
    EndGCThread();
    EXPECT_EQ(g_pGCThread, nullptr);
}

// The thread's execution time is that of its last batch: idle passes that
// follow do not overwrite it. The clock reads 5000 later once the batch is done,
// and the sleeper counts the thread's passes without sleeping.
std::atomic<int> g_threadPasses{0};
TEST_F(GCCollectorTest, ThreadExecutionTimeKeepsTheLastBatch) {
    g_threadPasses = 0;
    Timing_SetClock([]() -> int64_t { return IsGCThreadDone() ? 5000 : 0; });
    Timing_SetSleeper([](int64_t) { ++g_threadPasses; });
    StartGCThread();
    while (g_threadPasses.load() < 1) // past its first passes, which set no deadline
        std::this_thread::yield();
    for (int i = 0; i < 10; ++i)
        Struct(i);
    DoGenerationalGC(0);
    WaitForGCThread();
    int seen = g_threadPasses.load();
    while (g_threadPasses.load() < seen + 5)
        std::this_thread::yield();
    EXPECT_EQ(g_GCThreadExecutionTime.load(), 5000);
    EndGCThread();
    Timing_SetClock(nullptr);
    Timing_SetSleeper(nullptr);
}

TEST_F(GCCollectorTest, SlotTraversalRecordFindsFirstDivergence) {
    ResetSlotTraversalMap();
    SetCurrSlotTraversalMap(0);
    for (int s : {1, 2, 3})
        AddToSlotTraversalMap(s);
    SetCurrSlotTraversalMap(1);
    for (int s : {1, 5, 3})
        AddToSlotTraversalMap(s);
    EXPECT_EQ(GetFirstSlotTraversalDivergence(0, 1), 1);
    EXPECT_EQ(GetFirstSlotTraversalDivergence(0, 0), -1);
    uint32_t bits[2] = {0, 1u << 3};
    EXPECT_TRUE(IsBitSet(bits, 35));
    EXPECT_FALSE(IsBitSet(bits, 34));
}

} // namespace
