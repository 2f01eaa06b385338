// One game step: the fixed phase order, the cut at a pending room change, the
// rules for instances created, marked or re-sorted during a phase, the resize
// request, step functions, the delta time and the room-change check.
#include "engine/runner/frame/step.h"

#include <algorithm>

#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ov_rvalue.h" // lifecycle_fixture.h needs SOvStackTrace
#include "engine/support/threads/timing.h"
#include "engine/world/physics.h"
#include "tests/runner/lifecycle_fixture.h"
#include "tests/runner/step_fixture.h"

namespace {

using stepfixture::g_log;
using stepfixture::g_onEvent;
using stepfixture::kActor;
using stepfixture::kPlain;
using stepfixture::Log;

class StepPhasesTest : public stepfixture::StepTest {
protected:
    void SetUp() override {
        StepTest::SetUp();
        savedDrawing_ = Draw_Automatic;
        Draw_Automatic = true;
        RunnerFrameServices& s = g_RunnerFrameServices;
        s.perfPush = [](uint32_t, const char* name) { Log(std::string("+") + name); };
        s.perfPop = [] { Log("-"); };
        s.renderStateForce = [] { Log("renderState"); };
        s.checkLoadGameState = [] {
            Log("loadGame");
            return false;
        };
        s.ioStartStep = [] { Log("io"); };
        s.updateOvkinFunctions = [] { Log("ovkin"); };
        s.processNetworking = [] { Log("network"); };
        s.stepEffectsForRoom = [](CRoom*) { Log("effects"); };
        s.performInstanceEvents = [](CRoom*, int type, int number) {
            Log("seq" + std::to_string(type) + "." + std::to_string(number));
        };
        s.updateInstancesForRoom = [](CRoom*) { Log("seqUpdate"); };
        s.processSpriteMessageEvents = [] { Log("spriteMessages"); };
        s.resetSpriteMessageEvents = [] { Log("spriteReset"); };
        s.handleCollision = [] { Log("collision"); };
        s.particleSystemUpdateAll = [] { Log("particles"); };
        s.textureLoadProcess = [] { Log("textures"); };
        s.drawRoom = [] { Log("drawRoom"); };
    }
    void TearDown() override {
        Draw_Automatic = savedDrawing_;
        StepTest::TearDown();
    }
    bool Logged(const std::string& what) const { return Count(what) > 0; }
    bool savedDrawing_ = true;
};

TEST_F(StepPhasesTest, PhasesRunInTheirFixedOrder) {
    CInstance* a = Add(kActor);
    a->SetTimer(0, 1); // fires in this step's alarm phase
    const int cursor = Cursor_Subimage;
    DoAStep();
    const std::vector<std::string> expected = {
        "+Garbage Collector",
        "-",
        "renderState",
        "loadGame",
        "+IO&Ovkin",
        "io",
        "ovkin",
        "-",
        "+Update",
        Ev(7, 7, a), // animation end: no sprite wraps every step
        "seq3.1",
        Ev(3, 1, a),
        "network",
        Ev(2, 0, a),
        "effects",
        "seqUpdate",
        "seq3.0",
        Ev(3, 0, a),
        "spriteMessages",
        "spriteReset",
        "collision",
        "seq3.2",
        Ev(3, 2, a),
        "particles",
        "-",
        "+Draw",
        "textures",
        "drawRoom",
        "-",
        "+Scroll",
        "-",
        "+Garbage Collector",
        "-",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(Cursor_Subimage, cursor + 1);
}

TEST_F(StepPhasesTest, ARoomChangeInBeginStepCutsOffTheRestOfTheStep) {
    CInstance* a = Add(kActor);
    a->SetTimer(0, 1);
    g_onEvent = [](CInstance*) {
        if (Current_Event_Type == 3 && Current_Event_Number == 1) New_Room = -100;
    };
    DoAStep();
    EXPECT_TRUE(Logged(Ev(3, 1, a)));
    for (const char* later :
         {"network", "effects", "collision", "particles", "textures", "drawRoom", "+Draw", "+Scroll"})
        EXPECT_FALSE(Logged(later)) << later;
    EXPECT_FALSE(Logged(Ev(2, 0, a)));
    EXPECT_FALSE(Logged(Ev(3, 0, a)));
    EXPECT_FALSE(Logged(Ev(3, 2, a)));
    EXPECT_EQ(Count("+Garbage Collector"), 1) << "no collection while a room change is pending";
    // Every overlay mark is closed, also the one of the update cut short.
    EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(), [](const std::string& s) { return s[0] == '+'; }),
              Count("-"));

    Run_Running = true;
    EXPECT_TRUE(DoAStep_CheckRoomChange());
    EXPECT_FALSE(Run_Running);
}

TEST_F(StepPhasesTest, TheRoomChangeCheckEndsTheGameOnlyForEndAndStop) {
    const std::pair<int, bool> cases[] = {{-1, false}, {-100, true}, {-400, true}};
    for (auto [request, ends] : cases) {
        New_Room = request;
        Run_Running = true;
        EXPECT_EQ(DoAStep_CheckRoomChange(), ends) << request;
        EXPECT_EQ(Run_Running, !ends) << request;
    }
    Run_Running = false;
}

TEST_F(StepPhasesTest, InstancesMadeOrMarkedDuringAPhase) {
    CInstance* a = Add(kActor);
    CInstance* doomed = Add(kActor);
    CInstance* made = nullptr;
    // a's begin step makes an instance and marks another for removal.
    g_onEvent = [&](CInstance* self) {
        if (self != a || Current_Event_Type != 3 || Current_Event_Number != 1) return;
        made = Add(kActor);
        doomed->m_Instflags |= INSTFLAG_DESTROYED;
        ++CInstance::ms_markedCount;
    };
    // doomed is freed by the step: name its events first.
    const std::string doomedBegin = Ev(3, 1, doomed), doomedStep = Ev(3, 0, doomed),
                      doomedEnd = Ev(3, 2, doomed);
    DoAStep();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Count(Ev(3, 1, made)), 0) << "created during the pass";
    EXPECT_EQ(Count(Ev(3, 0, made)), 1);
    EXPECT_EQ(Count(Ev(3, 2, made)), 1);
    EXPECT_EQ(Count(doomedBegin), 0) << "marked earlier in the same pass";
    EXPECT_EQ(Count(doomedStep), 0);
    EXPECT_EQ(Count(doomedEnd), 0);
    EXPECT_EQ(Active(), (std::vector<int>{a->i_id, made->i_id})) << "removed by the draw phase";
}

TEST_F(StepPhasesTest, ADepthChangedInAStepEventIsResortedBeforeTheNextPhase) {
    CInstance* a = Add(kActor, 0);
    CInstance* b = Add(kPlain, 10);
    std::vector<int> atEndStep;
    g_onEvent = [&](CInstance* self) {
        if (Current_Event_Type != 3) return;
        if (Current_Event_Number == 0) {
            self->i_depth = 50;
            g_InstanceChangeDepth.AddUnique(self);
        } else if (Current_Event_Number == 2) {
            atEndStep = Active();
        }
    };
    DoAStep_Update();
    EXPECT_EQ(atEndStep, (std::vector<int>{b->i_id, a->i_id}));
}

TEST_F(StepPhasesTest, TwoResizeRequestsGiveOneResizeEvent) {
    CInstance* a = Add(kActor);
    CInstance* b = Add(kActor);
    Run_ResizeEvent(800, 600);
    Run_ResizeEvent(1024, 768);
    EXPECT_TRUE(Run_ResizePending());
    DoAStep_Update();
    EXPECT_FALSE(Run_ResizePending());
    EXPECT_EQ(Count(Ev(8, 65, a)), 1);
    EXPECT_EQ(Count(Ev(8, 65, b)), 1);
    g_log.clear();
    DoAStep_Update();
    EXPECT_EQ(Count(Ev(8, 65, a)), 0);
}

TEST_F(StepPhasesTest, APhysicsWorldReplacesTheCollisionPhase) {
    room_->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
    DoAStep_Update();
    EXPECT_FALSE(Logged("collision"));
    EXPECT_TRUE(Logged("particles"));
}

TEST_F(StepPhasesTest, AStepFunctionDrivesThePhasesItself) {
    Add(kActor);
    static DefaultSteps* s_given;
    SetStepFunction([](DefaultSteps& steps) {
        s_given = &steps;
        Log("stepFunction");
        steps.Draw();
    });
    DoAStep();
    EXPECT_EQ(s_given, &GetDefaultSteps());
    EXPECT_EQ(g_log, (std::vector<std::string>{"stepFunction", "+Draw", "textures", "drawRoom", "-",
                                               "+Scroll", "-"}));
    SetStepFunction(nullptr);
    g_log.clear();
    DoAStep();
    EXPECT_TRUE(Logged("renderState"));
    EXPECT_FALSE(Logged("stepFunction"));
}

// The check after the frame carries out what a phase requested, in a game of
// two rooms run by the room lifecycle.
class StepRoomChangeTest : public lifecycle_test::LifecycleTest {};

TEST_F(StepRoomChangeTest, GotoAndRestartArePerformedAfterTheFrame) {
    using lifecycle_test::Rec;
    int actor = Object({{3, 1}, {3, 0}, {7, 2}});
    int first = Room({actor});
    int second = Room({});
    Order({first, second});
    StartGame();
    ASSERT_EQ(IdsOf(7, 2).size(), 1u);
    CRoom* firstRunning = Run_Room;

    Rec().bodies[{3, 1}] = [&](CInstance*) { Command_GotoRoom(second, 0); };
    DoAStep();
    EXPECT_EQ(Run_Room, firstRunning) << "the room changes after the frame";
    EXPECT_TRUE(IdsOf(3, 0).empty()) << "the step events were cut off";
    EXPECT_FALSE(DoAStep_CheckRoomChange());
    EXPECT_EQ(Run_Room, Run_Room_List.m_pArray[second]);
    EXPECT_EQ(New_Room, -1);

    New_Room = -200; // restart: the game starts over in its first room
    EXPECT_FALSE(DoAStep_CheckRoomChange());
    EXPECT_TRUE(Run_Running);
    EXPECT_EQ(IdsOf(7, 2).size(), 2u) << "game start runs again";
    EXPECT_EQ(ActiveIds().size(), 1u);
    EXPECT_EQ(New_Room, -1);
}

int64_t g_clockNow = 0;

TEST_F(StepPhasesTest, BeginMeasuresTheDeltaTimeFromTheClock) {
    Timing_SetClock([] { return g_clockNow; });
    g_clockNow = 1000000;
    DoAStep_Begin();
    g_clockNow = 1016667;
    DoAStep_Begin();
    EXPECT_EQ(g_FRL_DeltaTime, 16667);
    EXPECT_EQ(g_FRL_LastTime, 1016667);
    Timing_SetClock(nullptr);
}

TEST_F(StepPhasesTest, RollbackNumbersAreStored) {
    EXPECT_EQ(GetCurrentRollbackFrame(), -1);
    EXPECT_EQ(GetConfirmedRollbackFrame(), -1);
    EXPECT_FALSE(GetInRollbackMultiplayer());
    SetCurrentRollbackFrame(int64_t(1) << 40);
    SetConfirmedRollbackFrame(7);
    SetInRollbackMultiplayer(true);
    EXPECT_EQ(GetCurrentRollbackFrame(), int64_t(1) << 40);
    EXPECT_EQ(GetConfirmedRollbackFrame(), 7);
    EXPECT_TRUE(GetInRollbackMultiplayer());
}

} // namespace
