// The time-source trees: ids, counting in frames and seconds, repetitions,
// early expiry, tree states, destruction during callbacks, callback lifetime.
#include <cmath>
#include <limits>

#include "engine/script/gc/gc_collector.h"
#include "tests/runner/time_source_fixture.h"

namespace timesource_test {
namespace {

using TimeSourceTreeTest = TimeSourceTest;

TEST_F(TimeSourceTreeTest, RootsAndIds) {
    EXPECT_EQ(g_GlobalTimeSource.GetId(), 0);
    EXPECT_EQ(g_GameTimeSource.GetId(), 1);
    EXPECT_EQ(g_SDTimeSourceParent.GetId(), 2);
    EXPECT_EQ(g_GlobalTimeSource.GetType(), eTimeSourceType_Plain);
    EXPECT_EQ(g_GameTimeSource.GetType(), eTimeSourceType_Stateful);
    EXPECT_EQ(g_GameTimeSource.GetState(), eTimeSourceState_Active);

    CConfigurableTimeSource* first = Started(g_GlobalTimeSource, 1, eTimeSourceUnits_Frames, 0);
    EXPECT_EQ(first->GetId(), 3);
    // A creation that fails validation still uses up an id.
    RValue cb = BuiltinCallback();
    EXPECT_NE(ErrorOf([&] {
                  g_GameTimeSource.AddChild(1, (eTimeSourceUnits)5, &cb, nullptr, 1, eTimeSourceExpiry_After);
              }),
              "<no error>");
    CConfigurableTimeSource* third = Started(g_GameTimeSource, 1, eTimeSourceUnits_Frames, 0);
    EXPECT_EQ(third->GetId(), 5);
    EXPECT_EQ(CountTimeSources(), 2);
    EXPECT_EQ(g_GlobalTimeSource.FindSourceWithId(3), first);
    EXPECT_EQ(g_GlobalTimeSource.FindSourceWithId(5), nullptr);
}

TEST_F(TimeSourceTreeTest, FramesCountStepsAndRepetitions) {
    CConfigurableTimeSource* s = Started(g_GameTimeSource, 3, eTimeSourceUnits_Frames, 7, 2);
    std::vector<int> firedAt;
    for (int step = 1; step <= 8; ++step) {
        size_t before = g_calls.size();
        Frame(1000000, 1); // frame sources count steps whatever the time
        if (g_calls.size() != before) firedAt.push_back(step);
    }
    EXPECT_EQ(firedAt, (std::vector<int>{3, 6}));
    EXPECT_EQ(g_calls, (std::vector<double>{7, 7}));
    EXPECT_EQ(s->GetState(), eTimeSourceState_Stopped);
    EXPECT_TRUE(s->HasFinished());
    EXPECT_EQ(s->GetTimer(), s->GetPeriodRaw());
    EXPECT_EQ(s->GetTimeRemaining(), 0);

    // Starting a finished source runs it again for its full count; the
    // completed count goes on.
    s->Start();
    EXPECT_EQ(s->GetRepsRemaining(), 2);
    Frames(6);
    EXPECT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(s->GetRepsCompleted(), 4);
}

TEST_F(TimeSourceTreeTest, SecondsFollowFedRealTimeAndGameFollowsStepDelta) {
    CConfigurableTimeSource* global = Started(g_GlobalTimeSource, 0.1, eTimeSourceUnits_Seconds, 1, -1);
    CConfigurableTimeSource* game = Started(g_GameTimeSource, 0.1, eTimeSourceUnits_Seconds, 2, -1);
    // Real time 30 ms a frame, steps of 60 ms.
    std::vector<double> fired;
    for (int frame = 1; frame <= 7; ++frame) {
        g_calls.clear();
        Frame(30000, 60000);
        for (double c : g_calls)
            fired.push_back(frame * 10 + c);
    }
    // Global: 120 ms at frame 4 (20 carried), 110 at 7. Game: 120 at 2, 140 at 4, 100 at 5, 120 at 7.
    EXPECT_EQ(fired, (std::vector<double>{22, 41, 42, 52, 71, 72}));
    EXPECT_EQ(global->GetRepsRemaining(), -1);
    EXPECT_EQ(global->GetRepsCompleted(), 2);
    EXPECT_EQ(game->GetTimer(), 20000);

    // Real time fed over several frames accumulates until the next phase.
    g_calls.clear();
    TimeSource_FeedFrame(50000);
    TimeSource_FeedFrame(50000);
    TimeSource_RunPhase(0);
    EXPECT_EQ(g_calls, (std::vector<double>{1}));
}

TEST_F(TimeSourceTreeTest, PeriodShorterThanAStepFiresOncePerStep) {
    CConfigurableTimeSource* s = Started(g_GlobalTimeSource, 0.001, eTimeSourceUnits_Seconds, 1, -1);
    Frames(3, 16667);
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(s->GetRepsCompleted(), 3);
    EXPECT_LT(s->GetTimer(), s->GetPeriodRaw()) << "whole extra periods are dropped";
}

TEST_F(TimeSourceTreeTest, NearestExpiry) {
    struct Case {
        const char* name;
        double period;
        eTimeSourceUnits units;
        long long tick;
        bool firesFirstStep;
    } cases[] = {
        {"under half remaining fires early", 0.1, eTimeSourceUnits_Seconds, 70000, true},
        {"exactly half remaining waits", 0.09, eTimeSourceUnits_Seconds, 60000, false},
        {"over half remaining waits", 0.1, eTimeSourceUnits_Seconds, 40000, false},
        {"frames ignore the nearest rule", 2, eTimeSourceUnits_Frames, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeSource_ResetAll();
        g_calls.clear();
        CConfigurableTimeSource* s =
            Started(g_GlobalTimeSource, c.period, c.units, 1, -1, eTimeSourceExpiry_Nearest);
        Frame(c.tick, 0);
        EXPECT_EQ(g_calls.size(), c.firesFirstStep ? 1u : 0u);
        if (c.firesFirstStep) {
            // The next period is measured from the exact expiry moment: the
            // owed 30 ms make the time remaining exceed the period.
            EXPECT_EQ(s->GetTimer(), 70000 - 100000);
            EXPECT_DOUBLE_EQ(s->GetTimeRemaining(), 0.13);
        }
    }
}

TEST_F(TimeSourceTreeTest, PeriodConversionAndWarnings) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double period;
        eTimeSourceUnits units;
        long long raw;
        const char* warning; // null: none
    } cases[] = {
        {2.5, eTimeSourceUnits_Frames, 2,
         "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n"},
        {0, eTimeSourceUnits_Frames, 1,
         "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n"},
        {NAN, eTimeSourceUnits_Frames, 1,
         "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n"},
        {4, eTimeSourceUnits_Frames, 4, nullptr},
        {0, eTimeSourceUnits_Seconds, 1,
         "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n"},
        {1e-6, eTimeSourceUnits_Seconds, 1, nullptr},
        {1.5, eTimeSourceUnits_Seconds, 1500000, nullptr},
        {inf, eTimeSourceUnits_Seconds, 9223372036854774784LL, nullptr},
        {NAN, eTimeSourceUnits_Seconds, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period << " units " << c.units);
        g_console.clear();
        RValue cb = BuiltinCallback();
        CConfigurableTimeSource* s =
            g_GlobalTimeSource.AddChild(c.period, c.units, &cb, nullptr, 1, eTimeSourceExpiry_After);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetPeriodRaw(), c.raw);
        if (c.warning != nullptr)
            EXPECT_EQ(g_console, std::vector<std::string>{c.warning});
        else
            EXPECT_TRUE(g_console.empty());
    }
}

TEST_F(TimeSourceTreeTest, ValidationErrors) {
    RValue good = BuiltinCallback();
    RValue notCallable = Num(-5);
    RValue text = Text("x");
    RValue arr = Numbers({1});
    struct Case {
        eTimeSourceUnits units;
        RValue* callback;
        RValue* args;
        long long reps;
        int expiry;
        const char* error;
    } cases[] = {
        {(eTimeSourceUnits)2, &good, nullptr, 1, 1, "Illegal time source unit type: 2"},
        {eTimeSourceUnits_Seconds, &notCallable, nullptr, 1, 1,
         "Time source callback must be a method or function"},
        {eTimeSourceUnits_Seconds, &text, nullptr, 1, 1, "Time source callback must be a method or function"},
        {eTimeSourceUnits_Seconds, &good, &text, 1, 1, "Time source callback arguments must be an array"},
        {eTimeSourceUnits_Seconds, &good, &arr, 0, 1, "Illegal time source repetition value: 0"},
        {eTimeSourceUnits_Seconds, &good, &arr, -2, 1, "Illegal time source repetition value: -2"},
        {eTimeSourceUnits_Seconds, &good, &arr, 1, 2, "Illegal time source expiry type: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ErrorOf([&] {
                      g_GlobalTimeSource.AddChild(1, c.units, c.callback, c.args, c.reps,
                                                  (eTimeSourceExpiryType)c.expiry);
                  }),
                  c.error);
        EXPECT_EQ(CountTimeSources(), 0) << "a failed creation leaves nothing behind";
    }

    // A failed reconfiguration leaves the source as it was.
    CConfigurableTimeSource* s = Started(g_GlobalTimeSource, 3, eTimeSourceUnits_Frames, 9, 4);
    Frames(1);
    EXPECT_EQ(ErrorOf([&] {
                  s->Reconfigure(5, eTimeSourceUnits_Seconds, &good, nullptr, 0, eTimeSourceExpiry_After);
              }),
              "Illegal time source repetition value: 0");
    EXPECT_EQ(s->GetPeriodRaw(), 3);
    EXPECT_EQ(s->GetUnits(), eTimeSourceUnits_Frames);
    EXPECT_EQ(s->GetState(), eTimeSourceState_Active);
    EXPECT_EQ(s->GetTimer(), 1);
    EXPECT_EQ(s->GetArgCount(), 1);
}

TEST_F(TimeSourceTreeTest, ParentStatesReachChildren) {
    CConfigurableTimeSource* parent = Started(g_GameTimeSource, 100, eTimeSourceUnits_Frames, 1);
    CConfigurableTimeSource* child = Started(*parent, 2, eTimeSourceUnits_Frames, 2, -1);
    CConfigurableTimeSource* grandchild = Started(*child, 2, eTimeSourceUnits_Frames, 3, -1);
    CConfigurableTimeSource* sibling = Started(g_GameTimeSource, 2, eTimeSourceUnits_Frames, 4, -1);

    parent->Pause();
    EXPECT_EQ(child->GetState(), eTimeSourceState_Paused);
    EXPECT_EQ(grandchild->GetState(), eTimeSourceState_Paused);
    Frames(4);
    EXPECT_EQ(g_calls, (std::vector<double>{4, 4}));
    parent->Resume();
    EXPECT_EQ(grandchild->GetState(), eTimeSourceState_Active);

    // A paused parent still hands time to an active child.
    parent->Pause();
    child->Resume();
    g_calls.clear();
    Frames(2);
    EXPECT_EQ(g_calls, (std::vector<double>{2, 3, 4}));

    // The game root pauses every active source and resumes every paused one,
    // including those paused one by one.
    sibling->Pause();
    g_GameTimeSource.Pause();
    EXPECT_EQ(child->GetState(), eTimeSourceState_Paused);
    g_GameTimeSource.Resume();
    for (auto* s : {parent, child, grandchild, sibling})
        EXPECT_EQ(s->GetState(), eTimeSourceState_Active);

    // Reset and stop: reset sends the subtree to state 0; stop leaves
    // unstarted sources alone.
    parent->Reset();
    EXPECT_EQ(grandchild->GetState(), eTimeSourceState_Initial);
    child->Start();
    parent->Stop();
    EXPECT_EQ(parent->GetState(), eTimeSourceState_Initial);
    EXPECT_EQ(child->GetState(), eTimeSourceState_Stopped);
    EXPECT_EQ(child->GetTimer(), 0);

    // Destroying a parent deletes its subtree.
    int grandchildId = grandchild->GetId();
    g_GameTimeSource.Destroy(parent);
    EXPECT_EQ(g_GameTimeSource.FindSourceWithId(grandchildId), nullptr);
    EXPECT_EQ(CountTimeSources(), 1);
}

TEST_F(TimeSourceTreeTest, AncestorStartRearmsAFinishedDescendant) {
    CConfigurableTimeSource* parent = Started(g_GameTimeSource, 100, eTimeSourceUnits_Frames, 1);
    CConfigurableTimeSource* child = Started(*parent, 1, eTimeSourceUnits_Frames, 2, 1);
    Frames(3);
    EXPECT_EQ(g_calls, (std::vector<double>{2}));
    EXPECT_EQ(child->GetState(), eTimeSourceState_Stopped);
    // Made active without a reset: it expires at its next check, once.
    g_GameTimeSource.Start();
    TimeSource_RunPhase(0);
    Frames(3);
    EXPECT_EQ(g_calls, (std::vector<double>{2, 2}));
    EXPECT_EQ(child->GetState(), eTimeSourceState_Stopped);
    EXPECT_EQ(child->GetRepsCompleted(), 2);
}

TEST_F(TimeSourceTreeTest, CallbacksRunGlobalThenCallLaterThenGame) {
    Started(g_GameTimeSource, 1, eTimeSourceUnits_Frames, 3);
    RValue cb = BuiltinCallback();
    g_SDTimeSourceParent.AddChild(1, eTimeSourceUnits_Frames, &cb, false);
    Started(g_GlobalTimeSource, 1, eTimeSourceUnits_Frames, 1);
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<double>{1, -1, 3}));
    EXPECT_EQ(CountTimeSources(), 2) << "the call_later source deleted itself";
}

TEST_F(TimeSourceTreeTest, CallbackDestroyingItsOwnSource) {
    CConfigurableTimeSource* parent = Started(g_GlobalTimeSource, 100, eTimeSourceUnits_Frames, 0);
    CConfigurableTimeSource* self = Started(*parent, 1, eTimeSourceUnits_Frames, 1, -1);
    Started(*self, 1, eTimeSourceUnits_Frames, 2, -1);
    CConfigurableTimeSource* later = Started(*parent, 1, eTimeSourceUnits_Frames, 3, -1);
    int selfId = self->GetId();
    bool existedInside = true;
    size_t childrenInside = 0;
    g_onCall = [&] {
        if (g_calls.back() != 1) return;
        TimeSource_DestroyTree(selfId);
        existedInside = TimeSource_Exists(selfId);
        childrenInside = TimeSource_GetChildren(parent->GetId())->m_length;
        EXPECT_EQ(CountTimeSources(), 4) << "marked sources are still counted";
    };
    Frames(1);
    EXPECT_FALSE(existedInside);
    EXPECT_EQ(childrenInside, 2u);
    // The marked subtree is deleted without running (2); later siblings still run.
    EXPECT_EQ(g_calls, (std::vector<double>{1, 3}));
    EXPECT_EQ(parent->GetNumChildren(), 1);
    EXPECT_EQ(parent->GetChild(0), later);
}

TEST_F(TimeSourceTreeTest, CallbackCreatingASourceDoesNotFireItInTheSamePhase) {
    int created = -1;
    g_onCall = [&] {
        if (created != -1) return;
        RValue cb = BuiltinCallback();
        CConfigurableTimeSource* s = g_GlobalTimeSource.AddChild(1e-6, eTimeSourceUnits_Seconds, &cb, nullptr,
                                                                 1, eTimeSourceExpiry_Nearest);
        s->Start();
        created = s->GetId();
    };
    Started(g_GlobalTimeSource, 1, eTimeSourceUnits_Frames, 1);
    Frame(1000, 1000);
    EXPECT_EQ(g_calls, (std::vector<double>{1}));
    Frame(1000, 1000);
    EXPECT_EQ(g_calls, (std::vector<double>{1, -1}));
}

TEST_F(TimeSourceTreeTest, ArgumentsAreCopiedAndCallbacksSurviveCollection) {
    RValue method = Method();
    int methodSlot = method.pObj->m_slot;
    OvObjectBase* methodObj = method.pObj;
    RValue args = Numbers({5});
    CConfigurableTimeSource* s =
        g_GlobalTimeSource.AddChild(1, eTimeSourceUnits_Frames, &method, &args, -1, eTimeSourceExpiry_After);
    s->Start();
    args.pRefArray->m_Array[0].val = 6; // later changes do not reach the callback
    DoFullGC();
    DoFullGC();
    ASSERT_TRUE(Alive(methodObj, methodSlot));
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<double>{5}));

    // Once the source is gone, nothing keeps the method.
    g_GlobalTimeSource.Destroy(s);
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(methodObj, methodSlot));
}

TEST_F(TimeSourceTreeTest, CallbackReconfiguringItsOwnSource) {
    RValue method = Method();
    RValue first = Numbers({1});
    RValue second = Numbers({2});
    CConfigurableTimeSource* s =
        g_GlobalTimeSource.AddChild(1, eTimeSourceUnits_Frames, &method, &first, -1, eTimeSourceExpiry_After);
    s->Start();
    g_onCall = [&] {
        if (g_calls.size() != 1) return;
        RValue other = Method();
        s->Reconfigure(1, eTimeSourceUnits_Frames, &other, &second, -1, eTimeSourceExpiry_After);
        DoFullGC(); // the running call's method and arguments must stay alive
        s->Start();
    };
    Frames(3);
    EXPECT_EQ(g_calls, (std::vector<double>{1, 2, 2}));
}

TEST_F(TimeSourceTreeTest, ThrowingCallbackLeavesThePhaseAndUnlocks) {
    CConfigurableTimeSource* s = Started(g_GlobalTimeSource, 1, eTimeSourceUnits_Frames, 1, -1);
    int id = s->GetId();
    g_onCall = [] { OvErrorC("boom"); };
    EXPECT_EQ(ErrorOf([] { Frames(1); }), "boom");
    EXPECT_FALSE(s->IsLocked());
    g_onCall = nullptr;
    TimeSource_Destroy(id);
    EXPECT_EQ(g_GlobalTimeSource.GetNumChildren(), 0) << "deleted at once, not merely marked";
}

} // namespace
} // namespace timesource_test
