// Event phases: the dispatch pattern (instances created during a pass wait
// for the next; the walk through the node array), alarms, the outside-room and boundary events, view events
// and timelines.
#include "engine/runner/frame/event_phases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "tests/runner/lifecycle_fixture.h"

namespace {

using lifecycle_test::LifecycleTest;
using lifecycle_test::Rec;

class EventPhasesTest : public LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        room_ = new CRoom();
        room_->m_width = 100;
        room_->m_height = 100;
        Run_Room = room_;
    }
    void TearDown() override {
        Run_Room = nullptr;
        delete room_;
        LifecycleTest::TearDown();
    }
    CInstance* Add(int obj, float x = 50.0f, float y = 50.0f) { return room_->AddInstance(x, y, obj); }
    // A 10 x 10 sprite with its origin at the top-left corner.
    static int BoxSprite() {
        auto* s = new CSprite();
        s->i_bbox.left = 0;
        s->i_bbox.top = 0;
        s->i_bbox.right = 9;
        s->i_bbox.bottom = 9;
        s->i_numFrames = 1;
        s->i_width = s->i_height = 10;
        return Sprite_Add(s);
    }

    CRoom* room_ = nullptr;
};

TEST_F(EventPhasesTest, InstancesCreatedDuringAPassWaitForTheNext) {
    int obj = Object({{EVENT_STEP, 0}});
    CInstance* maker = Add(obj);
    CInstance* marked = Add(obj);
    marked->m_Instflags |= INSTFLAG_DESTROYED;
    CInstance* made = nullptr;
    Rec().bodies[{EVENT_STEP, 0}] = [&](CInstance* self) {
        if (self == maker && made == nullptr) made = Add(obj);
    };
    Create_Object_Lists();

    HandleStep(0);
    EXPECT_EQ(IdsOf(EVENT_STEP, 0), std::vector<int>{maker->i_id});

    Rec().fired.clear();
    HandleStep(0);
    EXPECT_EQ(IdsOf(EVENT_STEP, 0), (std::vector<int>{maker->i_id, made->i_id}));
    EXPECT_TRUE(IdsOf(EVENT_STEP, 1).empty()) << "only the asked step number";
}

// A pass steps through each object's node array; against the plain walk
// along the links (successor taken before each visit) over a second list
// built alike, while the visits append instances and take out the current
// one or ones met before, with the same choices on both sides (equal seeds).
TEST_F(EventPhasesTest, PassVisitsWhatThePlainWalkVisits) {
    const int walked = Object({{EVENT_STEP, 0}});
    const int mirror = Object({});
    Create_Object_Lists();
    struct Side {
        Side(SLinkedList* l, unsigned seed) : list(l), rng(seed) {}
        SLinkedList* list;
        std::mt19937 rng;
        std::vector<CInstance*> listed; // one node each, in list order
        std::vector<CInstance*> made;
        std::set<CInstance*> met; // during the current pass
        std::vector<int> visits;
        int nextId = 1;

        void Append() {
            CInstance* inst = CInstance::Alloc(0, 0, nextId++, -1, false);
            list->Append(inst);
            listed.push_back(inst);
            made.push_back(inst);
        }
        void Take(size_t i) {
            list->Remove(listed[i]);
            listed.erase(listed.begin() + (std::ptrdiff_t)i);
        }
        void Change() {
            if (listed.empty() || rng() % 3 == 0)
                Append();
            else
                Take(rng() % listed.size());
        }
        void Visit(CInstance* inst) {
            visits.push_back(inst->i_id);
            met.insert(inst);
            const unsigned op = rng() % 12;
            if (op == 0) {
                Append();
            } else if ((op == 1 || op == 2) && !listed.empty()) {
                const size_t i =
                    op == 1 ? (size_t)(std::find(listed.begin(), listed.end(), inst) - listed.begin())
                            : rng() % listed.size();
                if (i < listed.size() && met.count(listed[i]) != 0) Take(i);
            }
        }
    };
    const EventInstanceFn visit = [](CInstance* inst, void* side) { static_cast<Side*>(side)->Visit(inst); };
    for (unsigned seed : {1u, 2u, 3u}) {
        Side array(&Object_Data(walked)->m_Instances, seed);
        Side plain(&Object_Data(mirror)->m_Instances, seed);
        for (int pass = 0; pass < 300; ++pass) {
            for (Side* side : {&array, &plain}) {
                for (int n = (int)(side->rng() % 5); n > 0; --n)
                    side->Change();
                side->met.clear();
                side->visits.clear();
            }
            ForEachEventInstance(EVENT_STEP, 0, INT64_MAX, visit, &array);
            for (SLinkedListNode* node = plain.list->m_pFirst; node != nullptr;) {
                SLinkedListNode* next = node->m_pNext;
                plain.Visit(node->m_pObj);
                node = next;
            }
            ASSERT_EQ(array.visits, plain.visits) << "seed " << seed << ", pass " << pass;
            std::vector<CInstance*> fromArray;
            const SLinkedListOrder order = array.list->Order();
            for (size_t k = 0; k < order.count; ++k)
                fromArray.push_back(order.entries[k].instance);
            EXPECT_EQ(order.entries[order.count].node, nullptr);
            ASSERT_EQ(fromArray, array.listed) << "seed " << seed << ", pass " << pass;
        }
        for (Side* side : {&array, &plain}) {
            side->list->Clear();
            for (CInstance* inst : side->made)
                delete inst;
        }
    }
}

TEST_F(EventPhasesTest, AlarmsCountDownOnlyForObjectsWithTheAlarm) {
    int obj = Object({{EVENT_ALARM, 0}, {EVENT_ALARM, 1}, {EVENT_ALARM, 2}});
    int without = Object({});
    CInstance* inst = Add(obj);
    CInstance* other = Add(without);
    inst->SetTimer(0, 1);  // fires in the next phase
    inst->SetTimer(1, 0);  // stops without firing
    inst->SetTimer(2, -1); // inactive
    inst->SetTimer(3, 5);  // no alarm 3 event: untouched
    other->SetTimer(0, 1);
    Create_Object_Lists();

    HandleAlarm();
    EXPECT_EQ(IdsOf(EVENT_ALARM, 0), std::vector<int>{inst->i_id});
    EXPECT_EQ(Rec().fired.size(), 1u);
    EXPECT_EQ(inst->GetTimer(0), 0);
    EXPECT_EQ(inst->GetTimer(1), -1);
    EXPECT_EQ(inst->GetTimer(2), -1);
    EXPECT_EQ(inst->GetTimer(3), 5);
    EXPECT_EQ(other->GetTimer(0), 1);

    HandleAlarm();
    EXPECT_EQ(inst->GetTimer(0), -1);
    EXPECT_EQ(Rec().fired.size(), 1u) << "a timer fires once";
}

TEST_F(EventPhasesTest, AlarmSetInCreateEventFiresInNextAlarmPhase) {
    int obj = Object({{EVENT_CREATE, 0}, {EVENT_ALARM, 4}});
    Rec().bodies[{EVENT_CREATE, 0}] = [](CInstance* self) { self->SetTimer(4, 1); };
    Create_Object_Lists();
    CInstance* inst = Add(obj);
    Perform_Event(inst, inst, EVENT_CREATE, 0);
    HandleAlarm();
    EXPECT_EQ(IdsOf(EVENT_ALARM, 4), std::vector<int>{inst->i_id});
}

TEST_F(EventPhasesTest, OutsideRoomFiresOncePerExitAndBoundaryEveryStep) {
    int obj = Object({{EVENT_OTHER, 0}, {EVENT_OTHER, 1}}); // no sprite: tested by position
    CInstance* inst = Add(obj, 50.0f, 50.0f);
    Create_Object_Lists();
    struct Step {
        float x;
        size_t outside; // outside events so far
        size_t boundary;
    };
    const Step steps[] = {{50, 0, 0}, {120, 1, 1}, {130, 1, 2}, {60, 1, 2}, {101, 2, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        inst->i_x = s.x;
        HandleOther();
        EXPECT_EQ(IdsOf(EVENT_OTHER, 0).size(), s.outside);
        EXPECT_EQ(IdsOf(EVENT_OTHER, 1).size(), s.boundary);
    }
}

TEST_F(EventPhasesTest, BoxDecidesRoomAndViewEvents) {
    int obj = Object({{EVENT_OTHER, 0}, {EVENT_OTHER, 1}, {EVENT_OTHER, 40}, {EVENT_OTHER, 50}});
    Object_Data(obj)->m_SpriteIndex = BoxSprite();
    room_->m_enableViews = true;
    room_->m_Views[0].m_visible = true;
    room_->m_Views[0].m_xview = 0;
    room_->m_Views[0].m_yview = 0;
    room_->m_Views[0].m_wview = 50;
    room_->m_Views[0].m_hview = 50;
    CInstance* inst = Add(obj, 45.0f, 20.0f); // box 45..54: crosses the view's right edge
    Create_Object_Lists();

    HandleOther();
    EXPECT_TRUE(IdsOf(EVENT_OTHER, 0).empty());
    EXPECT_TRUE(IdsOf(EVENT_OTHER, 1).empty());
    EXPECT_TRUE(IdsOf(EVENT_OTHER, 40).empty());
    EXPECT_EQ(IdsOf(EVENT_OTHER, 50).size(), 1u);

    Rec().fired.clear();
    inst->SetPosition(95.0f, 20.0f); // box 95..104: beyond the view, across the room edge
    HandleOther();
    EXPECT_EQ(IdsOf(EVENT_OTHER, 1).size(), 1u);
    EXPECT_TRUE(IdsOf(EVENT_OTHER, 0).empty()) << "part of the box is still inside";
    EXPECT_EQ(IdsOf(EVENT_OTHER, 40).size(), 1u);
    EXPECT_TRUE(IdsOf(EVENT_OTHER, 50).empty());
}

TEST_F(EventPhasesTest, RotatedViewQuadrilateral) {
    ViewTestRect v;
    ViewTestRect_FromView(0, 0, 100, 100, 45.0f, &v);
    EXPECT_EQ(v.marker, 45.0f);
    EXPECT_TRUE(ViewTestRect_Contains(v, 50, 50));
    EXPECT_TRUE(ViewTestRect_Contains(v, 50, -15)) << "a tip of the turned square";
    EXPECT_FALSE(ViewTestRect_Contains(v, 2, 2)) << "a corner of the unturned square";
    EXPECT_LT(v.left, -19);
    EXPECT_GT(v.right, 119);

    ViewTestRect_FromView(0.4f, 0.6f, 10, 10, 0.0f, &v);
    EXPECT_EQ(v.marker, 0.0f);
    EXPECT_EQ((std::vector<int>{v.left, v.top, v.right, v.bottom}), (std::vector<int>{0, 1, 10, 11}));
}

class EventPhasesTimeLineTest : public EventPhasesTest {
protected:
    // An instance running a timeline with moments at the steps; each moment
    // records as event (100000, its step).
    CInstance* Running(std::initializer_list<int> steps, float speed, float position, bool loops) {
        int index = TimeLine_Add("tl");
        CTimeLine* tl = TimeLine_Data(index);
        for (int s : steps) {
            auto* ev = new CEvent();
            ev->m_pCode = new CCode(0, false);
            events_.push_back(ev);
            tl->AddEvent(s, ev);
        }
        CInstance* inst = Add(Object({}));
        CPathAndTimeline* rec = inst->GetPathRecord();
        rec->i_timelineindex = index;
        rec->i_timelinespeed = speed;
        rec->i_timelineposition = position;
        inst->m_Instflags |= INSTFLAG_TIMELINE_RUNNING | (loops ? INSTFLAG_TIMELINE_LOOPS : 0);
        return inst;
    }
    // The moments run by each of n phases.
    static std::vector<std::vector<int>> Phases(int n) {
        std::vector<std::vector<int>> out;
        for (int i = 0; i < n; ++i) {
            Rec().fired.clear();
            HandleTimeLine();
            std::vector<int> moments;
            for (auto& [id, type, number] : Rec().fired)
                moments.push_back(number);
            out.push_back(moments);
        }
        return out;
    }
};

TEST_F(EventPhasesTimeLineTest, ForwardRunsEachMomentInItsStepAndLoops) {
    CInstance* inst = Running({0, 5, 10}, 1.0f, 0.0f, true);
    auto phases = Phases(11);
    EXPECT_EQ(phases[0], std::vector<int>{0});
    EXPECT_EQ(phases[5], std::vector<int>{5});
    EXPECT_EQ(phases[10], std::vector<int>{10});
    for (int i : {1, 2, 3, 4, 6, 9})
        EXPECT_TRUE(phases[i].empty()) << i;
    EXPECT_EQ(inst->pPath->i_timelineposition, 0.0f) << "past the last moment the position wraps to 0";
    EXPECT_EQ(Phases(1)[0], std::vector<int>{0}) << "and the timeline starts over";
}

TEST_F(EventPhasesTimeLineTest, FastTimelineRunsEveryPassedMomentInOrder) {
    Running({1, 2}, 2.0f, 1.0f, false);
    EXPECT_EQ(Phases(1)[0], (std::vector<int>{1, 2}));
}

TEST_F(EventPhasesTimeLineTest, BackwardRunsEveryMomentOnceDescending) {
    CInstance* inst = Running({0, 5, 10}, -1.0f, 10.0f, true);
    auto phases = Phases(11);
    std::vector<int> all;
    for (auto& p : phases)
        all.insert(all.end(), p.begin(), p.end());
    EXPECT_EQ(all, (std::vector<int>{10, 5, 0}));
    EXPECT_EQ(inst->pPath->i_timelineposition, 10.0f) << "below 0 it wraps to the last moment";
}

TEST_F(EventPhasesTimeLineTest, MomentThatMovesThePositionKeepsItsValue) {
    CInstance* inst = Running({0, 3}, 1.0f, 0.0f, false);
    Rec().bodies[{EVENT_TIMELINE, 0}] = [](CInstance* self) { self->pPath->i_timelineposition = 3.0f; };
    auto phases = Phases(2);
    EXPECT_EQ(phases[1], std::vector<int>{3});
    EXPECT_EQ(inst->pPath->i_timelineprevposition, 3.0f);
    EXPECT_EQ(inst->pPath->i_timelineposition, 4.0f);
}

} // namespace
