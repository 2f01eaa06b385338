// With-iteration: the visiting order and self/other of compiled
// with-statements for every target kind, and the lazy WithObjIterator walk.
#include <vector>

#include "engine/script/code/globals.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/with_iteration.h"
#include "tests/script/instance_fixture.h"
#include "tests/script/value_builders.h"

using instfixture::InstanceTest;

namespace {

class WithTest : public InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        savedThrow_ = g_fErrorsThrow;
        g_fErrorsThrow = true;
        Run_Room = &room_;
        self_ = Make(0, 0);
        other_ = Make(0, 0);
    }
    void TearDown() override {
        g_fErrorsThrow = savedThrow_;
        room_.Clear(); // the room lets go of its instances before the class is reset
        InstanceTest::TearDown();
    }

    struct Run {
        int answer;
        std::vector<OvObjectBase*> selves;
        std::vector<OvObjectBase*> others;
    };

    // Runs a with-statement the way compiled code does, recording self and
    // other for every run of the body; checks that both are restored after.
    Run With(RValue target) {
        Run run;
        OvObjectBase* self = self_;
        OvObjectBase* other = other_;
        SWithIterator it;
        run.answer = OvFRL_NewWithIterator(&it, &self, &other, &target);
        if (run.answer > 0) {
            do {
                run.selves.push_back(self);
                run.others.push_back(other);
            } while (OvFRL_WithIteratorNext(&it, &self));
        }
        OvFRL_DeleteWithIterator(&it, &self, &other);
        EXPECT_EQ(self, self_);
        EXPECT_EQ(other, other_);
        EXPECT_EQ(WithList_Count(), 0);
        return run;
    }

    CInstance* InRoom(int object = -1) {
        CInstance* in = Make(0, 0, object);
        Room_InsertActiveSorted(&room_, in);
        return in;
    }

    static std::vector<OvObjectBase*> Walk(int target, CInstance* self, CInstance* other, bool inactive) {
        std::vector<OvObjectBase*> seen;
        WithObjIterator it(target, self, other, inactive);
        for (OvObjectBase* p; (p = *it) != nullptr && seen.size() < 100; it.Next())
            seen.push_back(p);
        return seen;
    }

    CRoom room_;
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    bool savedThrow_ = false;
};

using List = std::vector<OvObjectBase*>;

} // namespace

TEST_F(WithTest, SelfAndOther) {
    Run self = With(testvalues::Num(-1));
    EXPECT_EQ(self.answer, 1);
    EXPECT_EQ(self.selves, List{self_});
    EXPECT_EQ(self.others, List{self_});

    Run other = With(testvalues::Num(-2));
    EXPECT_EQ(other.answer, 1);
    EXPECT_EQ(other.selves, List{other_});
    EXPECT_EQ(other.others, List{self_});
}

TEST_F(WithTest, AllVisitsLiveRoomInstancesBackwards) {
    CInstance* a = InRoom();
    CInstance* off = InRoom();
    off->m_Instflags |= INSTFLAG_DEACTIVATED;
    CInstance* b = InRoom();
    CInstance* dead = InRoom();
    dead->m_Instflags |= INSTFLAG_DESTROYED;
    CInstance* c = InRoom();
    Run all = With(testvalues::Num(-3));
    EXPECT_EQ(all.answer, 3);
    EXPECT_EQ(all.selves, (List{c, b, a}));
    EXPECT_EQ(all.others, (List{self_, self_, self_}));

    Run_Room = nullptr;
    EXPECT_EQ(With(testvalues::Num(-3)).answer, 0);
}

TEST_F(WithTest, TargetsThatRunNothing) {
    RValue undefined;
    undefined.v64 = 0;
    undefined.flags = 0;
    undefined.kind = VALUE_UNDEFINED;
    struct Case {
        RValue target;
        int answer;
    };
    const Case cases[] = {
        {testvalues::Num(-4), -1},  {testvalues::Num(-5), -1},
        {testvalues::Num(-7), -1},  {undefined, -1},
        {testvalues::Num(-8), 0},   {testvalues::Num(-9), 0},
        {testvalues::Num(5000), 0}, {testvalues::Num(999999), 0},
    };
    for (const Case& c : cases) {
        Run run = With(c.target);
        EXPECT_EQ(run.answer, c.answer) << c.target.val;
        EXPECT_TRUE(run.selves.empty());
    }
}

TEST_F(WithTest, InstanceIdAndStructTargets) {
    CInstance* target = InRoom();
    Run byId = With(testvalues::Num(target->i_id));
    EXPECT_EQ(byId.selves, List{target});
    EXPECT_EQ(byId.others, List{self_});

    target->m_Instflags |= INSTFLAG_DESTROYED;
    EXPECT_EQ(With(testvalues::Num(target->i_id)).answer, 0) << "a destroyed instance runs nothing";

    OvObjectBase* s = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    RValue structValue;
    structValue.flags = 0;
    structValue.kind = VALUE_OBJECT;
    structValue.pObj = s;
    Run byStruct = With(structValue);
    EXPECT_EQ(byStruct.selves, List{s});
    EXPECT_EQ(byStruct.others, List{self_});
    OvObjectBase::Free(s, false);
}

TEST_F(WithTest, InvalidReferenceIsAnError) {
    RValue ptr;
    ptr.flags = 0;
    ptr.kind = VALUE_PTR;
    ptr.ptr = nullptr;
    OvObjectBase* self = self_;
    OvObjectBase* other = other_;
    SWithIterator it;
    EXPECT_EQ(testvalues::ErrorOf([&] { OvFRL_NewWithIterator(&it, &self, &other, &ptr); }),
              "invalid with reference");
    OvFRL_DeleteWithIterator(&it, &self, &other);
    EXPECT_EQ(self, self_);
}

TEST_F(WithTest, ObjectIndexIncludesDescendantsAndChangedInstances) {
    int parent = Object();
    int child = Object();
    int stranger = Object();
    Object_Data(child)->m_ParentIndex = parent;
    ASSERT_TRUE(PatchParents());

    CInstance* p1 = Make(0, 0, parent);
    CInstance* c1 = Make(0, 0, child);
    CInstance* leaving = Make(0, 0, parent);
    CInstance* joining = Make(0, 0, stranger);
    CInstance* dead = Make(0, 0, child);
    dead->m_Instflags |= INSTFLAG_DESTROYED;
    // Changed during this step and not yet relinked: one leaves the parent
    // (still in its lists), one joins it from an unrelated object.
    leaving->ChangeObjectIndex(stranger);
    joining->ChangeObjectIndex(child);
    // An instance both in the list and in the object-change list: visited once.
    g_InstanceChangeArray.AddUnique(p1);

    Run run = With(testvalues::Num(parent));
    EXPECT_EQ(run.answer, 4);
    // With-list order: p1, c1, leaving (object lists), then joining (changes);
    // p1 moved to the end when appended again. Visited from the last back.
    EXPECT_EQ(run.selves, (List{p1, joining, leaving, c1}));

    // The lazy walk sees the same instances (p1 twice: it does not deduplicate).
    List lazy = Walk(parent, self_, other_, false);
    EXPECT_EQ(lazy, (List{p1, c1, leaving, dead, joining, p1}));
}

TEST_F(WithTest, LazyWalkSingleTargetsAndAll) {
    EXPECT_EQ(Walk(-1, self_, other_, false), List{self_});
    EXPECT_EQ(Walk(-2, self_, other_, false), List{other_});
    EXPECT_EQ(Walk(other_->i_id, self_, other_, false), List{other_});
    EXPECT_TRUE(Walk(123, self_, other_, false).empty()) << "object without definition";
    EXPECT_TRUE(Walk(-4, self_, other_, false).empty());

    OvObjectBase* savedGlobal = g_pGlobal;
    OvObjectBase* global = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    g_pGlobal = global;
    EXPECT_EQ(Walk(-5, self_, other_, false), List{global});
    g_pGlobal = savedGlobal;
    OvObjectBase::Free(global, false);

    CInstance* a = InRoom();
    CInstance* dead = InRoom();
    dead->m_Instflags |= INSTFLAG_DESTROYED;
    EXPECT_EQ(Walk(-3, self_, other_, false), (List{a, dead})) << "no flag is tested";
}

TEST_F(WithTest, LazyWalkActivationAndInactiveList) {
    int object = Object();
    CInstance* waking = Make(0, 0, object);
    CInstance* sleeping = Make(0, 0, object);
    // Both sit in the room's inactive list; one is being activated this step.
    Object_Data(object)->RemoveInstance(waking);
    Object_Data(object)->RemoveInstance(sleeping);
    waking->m_Instflags |= INSTFLAG_IN_INACTIVE_LIST;
    sleeping->m_Instflags |= INSTFLAG_IN_INACTIVE_LIST | INSTFLAG_DEACTIVATED;
    g_InstanceActivateDeactive.AddUnique(waking);
    room_.m_pFirstInactive = waking;
    waking->m_pNextInRoom = sleeping;
    sleeping->m_pNextInRoom = nullptr;

    EXPECT_EQ(Walk(object, self_, other_, false), List{waking});
    EXPECT_EQ(Walk(object, self_, other_, true), (List{waking, waking, sleeping}));
    room_.m_pFirstInactive = nullptr;
    waking->m_pNextInRoom = nullptr;
}
