// What the collector does per swept object: the dispose search only for
// objects that may have a dispose method, and the release of swept strings on
// the collector thread (counts back exactly once, also across a full
// collection or a reset while a batch is pending).
#include <gtest/gtest.h>

#include <string>

#include "engine/script/object/object_model.h"
#include "tests/script/gc_fixture.h"

namespace {

using gcfixture::CollectorTest;

int g_disposeCalls = 0;
void CountDispose(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_disposeCalls;
}

// A collected object that counts the collector's dispose searches.
class SearchCounter : public OvObjectBase {
public:
    SearchCounter() : OvObjectBase(0, (int)VALUE_UNDEFINED) {
        m_kind = OBJECT_KIND_CONTAINER;
        TakeCollectorSlot();
    }
    RValue* GetDispose() override {
        ++searches;
        return OvObjectBase::GetDispose();
    }
    void Free(bool reuse) override {
        FreeVars(this, reuse, nullptr);
        delete this;
    }
    void ThreadFree(bool reuse, GCContext* ctx) override {
        FreeVars(this, reuse, ctx);
        delete this;
    }
    static int searches;
};
int SearchCounter::searches = 0;

// One shared string record and its count.
struct SharedText {
    RValue value{};
    SharedText() { OvSetString(&value, "shared"); }
    ~SharedText() { FREE_RValue(&value); }
    int Count() const { return value.pRefString->m_refCount.load(); }
};

class GCReleaseTest : public CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_disposeCalls = 0;
        SearchCounter::searches = 0;
    }
    // A method stored as "@@Dispose@@", kept alive by the global object.
    OvObjectBase* Disposer() {
        if (disposer_ == nullptr) {
            disposer_ = JS_SetupFunction(CountDispose, 0, false);
            global_->Add("disposer", disposer_, 7);
        }
        return disposer_;
    }
    static RValue ObjectValue(OvObjectBase* obj) {
        RValue v{};
        v.kind = VALUE_OBJECT;
        v.pObj = obj;
        return v;
    }
    // n unreachable structs holding copies of one shared string and texts of
    // their own, in variable maps, slot arrays and array elements (which still
    // go back to the main thread). Answers the copies made; arrayCopies grows
    // by those in array elements.
    static int MakeGarbageHolding(const SharedText& text, int n, int* arrayCopies) {
        int copies = 0;
        for (int i = 0; i < n; ++i) {
            OvObjectBase* s = Struct(i);
            s->Add("copy", const_cast<RValue&>(text.value), 7);
            s->Add("own", ("text " + std::to_string(i)).c_str(), 7);
            ++copies;
            if (i % 4 == 0) {
                OvObjectBase* p = OvObjectBase::Alloc(2, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
                COPY_RValue(&p->m_pSlotValues[0], &text.value);
                OvSetString(&p->m_pSlotValues[1], "slot text");
                ++copies;
            }
            if (i % 8 == 0) {
                auto* a = ArrayIn(s, "items", 2);
                COPY_RValue(&a->m_Array[0], &text.value);
                ++copies;
                ++*arrayCopies;
            }
        }
        return copies;
    }

    OvObjectBase* disposer_ = nullptr;
};

// Every way a variable enters an object's map, and recycling, which empties it.
TEST_F(GCReleaseTest, MayHaveDisposeFollowsTheDisposeSlot) {
    int disposeSlot = Code_Variable_Find_Slot_From_Name(nullptr, "@@Dispose@@");
    ASSERT_GE(disposeSlot, 0);

    OvObjectBase* plain = Struct(1);
    plain->Add("text", "no dispose here", 7);
    EXPECT_FALSE(plain->MayHaveDispose());

    OvObjectBase* added = Struct(2); // gains the method after its other variables
    added->Add("@@Dispose@@", Disposer(), 7);
    EXPECT_TRUE(added->MayHaveDispose());

    OvObjectBase* written = Struct(3); // the write path of compiled code
    RValue method = ObjectValue(Disposer());
    COPY_RValue(written->GetOvVarRefL(disposeSlot), &method);
    EXPECT_TRUE(written->MayHaveDispose());

    OvObjectBase* read = Struct(4); // a read leaves an (undefined) cell to assign later
    read->GetOvVarRef(disposeSlot);
    EXPECT_TRUE(read->MayHaveDispose());

    OvObjectBase* copied = Struct(5);
    copied->AssignVars(added);
    EXPECT_TRUE(copied->MayHaveDispose());

    OvObjectBase* preallocated = OvObjectBase::Alloc(4, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    EXPECT_FALSE(preallocated->MayHaveDispose()) << "a slot array too short to hold the slot";

    OvObjectBase::Free(added, true);
    OvObjectBase* recycled = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    ASSERT_EQ(recycled, added);
    EXPECT_FALSE(recycled->MayHaveDispose()) << "recycling empties the map";
    recycled->Add("@@Dispose@@", Disposer(), 7);
    EXPECT_TRUE(recycled->MayHaveDispose());
}

// An object made before "@@Dispose@@" had a slot number gets the flag when it
// gains the variable; the collector then calls the method.
TEST_F(GCReleaseTest, DisposeNameMadeAfterTheObjectStillCounts) {
    OvObjectBase* method = Disposer(); // stored in the global object under the old names
    Variable_Names_Reset();
    Code_Variable_Init(8, 8, 0);
    ASSERT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "@@Dispose@@"), -1);
    auto* s = new SearchCounter();
    s->Add("id", 1, 7);
    EXPECT_FALSE(s->MayHaveDispose());
    s->Add("@@Dispose@@", method, 7);
    EXPECT_TRUE(s->MayHaveDispose());
    DoGenerationalGC(0);
    EXPECT_EQ(g_disposeCalls, 1);
    DoGenerationalGC(0);
    EXPECT_EQ(g_GCGens[0].m_freed, 1);
}

TEST_F(GCReleaseTest, DisposeSearchOnlyForObjectsThatMayHaveOne) {
    for (bool multithreaded : {true, false}) {
        SCOPED_TRACE(multithreaded ? "collector thread" : "single-threaded");
        g_UseMultithreadedGC = g_TargetMultithreadedGC = multithreaded;
        g_disposeCalls = 0;
        SearchCounter::searches = 0;

        auto* without = new SearchCounter();
        without->Add("text", "garbage", 7);
        DoGenerationalGC(0);
        EXPECT_EQ(g_GCGens[0].m_freed, 1) << "swept";
        EXPECT_EQ(SearchCounter::searches, 0) << "without a dispose search";

        auto* gains = new SearchCounter();
        gains->Add("id", 7, 7);
        gains->Add("@@Dispose@@", Disposer(), 7);
        auto* never = new SearchCounter();
        never->Add("id", 8, 7);
        DoGenerationalGC(0);
        EXPECT_EQ(g_disposeCalls, 1) << "the method added after creation runs";
        EXPECT_EQ(SearchCounter::searches, 1) << "only the object that may have one is searched";
        DoGenerationalGC(0);
        EXPECT_EQ(g_GCGens[0].m_freed, 2);
        EXPECT_EQ(g_disposeCalls, 1) << "not called twice";
        DoFullGC();
    }
}

TEST_F(GCReleaseTest, SweptStringsAreReleasedOnTheThreadExactlyOnce) {
    StartGCThread();
    SharedText text;
    OvObjectBase* holder = Struct(0);
    global_->Add("holder", holder, 7);
    holder->Add("text", text.value, 7);
    const int held = text.Count();
    for (int round = 0; round < 20; ++round) {
        int arrayCopies = 0;
        int copies = MakeGarbageHolding(text, 200, &arrayCopies);
        ASSERT_EQ(text.Count(), held + copies);
        DoGenerationalGC(0);
        // The main thread keeps copying and releasing the same record while
        // the thread drops the counts of the swept copies.
        while (!IsGCThreadDone()) {
            RValue copy{};
            COPY_RValue(&copy, &text.value);
            FREE_RValue(&copy);
        }
        EXPECT_EQ(text.Count(), held + arrayCopies) << "map and slot-array copies go with the batch";
        ResetObjectGCList();
        EXPECT_EQ(text.Count(), held) << "array elements on the main thread";
    }
    EXPECT_STREQ(holder->FindValue("text")->pRefString->get(), "shared");
}

// A batch still pending (with or without the thread) when a full collection
// or a reset comes: each swept copy is released once, never twice.
TEST_F(GCReleaseTest, PendingBatchReleasedOnceAcrossFullCollectionAndReset) {
    SharedText text;
    const int held = text.Count();
    for (bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "collector thread" : "no thread");
        if (thread) StartGCThread();
        int arrayCopies = 0;
        MakeGarbageHolding(text, 100, &arrayCopies);
        DoGenerationalGC(0);
        MakeGarbageHolding(text, 100, &arrayCopies);
        DoFullGC();
        EXPECT_EQ(text.Count(), held);

        MakeGarbageHolding(text, 100, &arrayCopies);
        DoGenerationalGC(0);
        ResetGC();
        // As a restart does: the loader's objects become old roots again.
        g_GCGens[4].AddRoot(global_);
        g_GCGens[4].UpdateRange(global_->m_slot);
        g_GCGens[4].UpdateRange(g_pGCObjectContainer->m_slot);
        EXPECT_EQ(text.Count(), held);
        EXPECT_EQ(g_GCContext.m_releaseCount, 0);
        EXPECT_STREQ(text.value.pRefString->get(), "shared");
    }
}

} // namespace
