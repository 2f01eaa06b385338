// One game step and the room-change check after it.
#include "engine/runner/frame/step.h"

#include "engine/runner/frame/async_events.h"
#include "engine/runner/rooms/active_walk.h"
#include "engine/runner/frame/event_phases.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/frame/input_events.h"
#include "engine/runner/frame/instance_bookkeeping.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/script/instance/events.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/threads/timing.h"
#include "engine/runner/frame/runner_frame_services.h"

int64_t g_FRL_DeltaTime = 0;
int64_t g_FRL_LastTime = 0;
StepFunction stepFunctionPtr = nullptr;
DefaultSteps defaultSteps;
bool g_InRollbackMultiplayer = false;

namespace {

constexpr int DRAW_WINDOW_RESIZE = 65;

constexpr uint32_t MARK_GC = 0xffff0000;
constexpr uint32_t MARK_IO = 0xff00ff00;
constexpr uint32_t MARK_UPDATE = 0xff0000ff;
constexpr uint32_t MARK_DRAW = 0xff00ffff;
constexpr uint32_t MARK_SCROLL = 0xff008080;

bool g_resizeRequested = false;

// A performance-overlay section; popped on every way out of the scope so the
// overlay's mark stack stays balanced when a phase returns early.
class PerfMark {
public:
    PerfMark(uint32_t colour, const char* name) { g_RunnerFrameServices.perfPush(colour, name); }
    ~PerfMark() { g_RunnerFrameServices.perfPop(); }
    PerfMark(const PerfMark&) = delete;
    PerfMark& operator=(const PerfMark&) = delete;
};

// Applies what the phase changed and tells whether the update goes on.
bool RefreshAndCheck() {
    UpdateActiveLists();
    return New_Room == -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Phases

void DoAStep_Begin() {
    const int64_t now = Timing_Time();
    g_FRL_DeltaTime = now - g_FRL_LastTime;
    g_FRL_LastTime = now;
    { PerfMark gc(MARK_GC, "Garbage Collector"); }
    g_RunnerFrameServices.renderStateForce();
}

void DoAStep_IO() {
    PerfMark io(MARK_IO, "IO&Ovkin");
    g_RunnerFrameServices.ioStartStep();
    g_RunnerFrameServices.updateOvkinFunctions();
}

void DoAstep_End() {
    if (New_Room != -1) return;
    PerfMark gc(MARK_GC, "Garbage Collector");
    DoGenerationalGC(-1);
}

void HandleJoystick() {}

void DoAStep_Update() {
    PerfMark update(MARK_UPDATE, "Update");
    const RunnerFrameServices& s = g_RunnerFrameServices;
    CRoom* room = Run_Room;

    if (g_resizeRequested) {
        g_resizeRequested = false;
        if (room != nullptr) room->RemoveMarked(false);
        Perform_Event_All(EVENT_DRAW, DRAW_WINDOW_RESIZE);
        UpdateActiveLists();
        if (Run_Room != nullptr) Run_Room->RemoveMarked(false);
    }

    bool anyTimeline = false;
    bool anyOnPath = false;
    if (room != nullptr) {
        // Successor read after the instance: animation-end events only mark
        // instances for removal, so the current one stays linked.
        Room_ForEachActive(room, [&](CInstance* inst) {
            inst->i_xprevious = inst->i_x;
            inst->i_yprevious = inst->i_y;
            if (CPathAndTimeline* rec = inst->pPath) {
                rec->i_pathpositionprevious = rec->i_pathposition;
                if (rec->i_pathindex >= 0) anyOnPath = true;
            }
            Instance_Animate(inst);
            if (inst->m_Instflags & INSTFLAG_TIMELINE_RUNNING) anyTimeline = true;
        });
        room->UpdateLayers();
    }

    s.performInstanceEvents(room, (int)EVENT_STEP, 1);
    HandleStep(1);
    if (!RefreshAndCheck()) return;

    s.processNetworking();
    if (!RefreshAndCheck()) return;

    if (anyTimeline) HandleTimeLine();
    if (!RefreshAndCheck()) return;

    HandleTimeSources();
    if (!RefreshAndCheck()) return;

    HandleAlarm();
    if (!RefreshAndCheck()) return;

    HandleKeyboard();
    if (!RefreshAndCheck()) return;

    HandleJoystick();
    if (!RefreshAndCheck()) return;

    HandleMouse();
    if (!RefreshAndCheck()) return;

    s.stepEffectsForRoom(room);
    s.updateInstancesForRoom(room);
    s.performInstanceEvents(room, (int)EVENT_STEP, 0);
    HandleStep(0);
    if (!RefreshAndCheck()) return;

    s.processSpriteMessageEvents();
    s.resetSpriteMessageEvents();

    const bool physics = HandleInstanceMovement(anyOnPath);
    if (!RefreshAndCheck()) return;

    HandleOther();
    if (!RefreshAndCheck()) return;

    HandleAsyncEvents();
    if (!RefreshAndCheck()) return;

    // A physics world reports its contacts itself.
    if (!physics) s.handleCollision();
    if (!RefreshAndCheck()) return;

    s.performInstanceEvents(room, (int)EVENT_STEP, 2);
    HandleStep(2);
    if (!RefreshAndCheck()) return;

    s.particleSystemUpdateAll();
}

void DoAStep_Draw() {
    if (New_Room != -1) return;
    {
        PerfMark draw(MARK_DRAW, "Draw");
        g_RunnerFrameServices.textureLoadProcess();
        if (Run_Room != nullptr) Run_Room->RemoveMarked(false);
        if (Draw_Automatic) {
            g_RunnerFrameServices.drawRoom();
            UpdateActiveLists();
        }
    }
    PerfMark scroll(MARK_SCROLL, "Scroll");
    if (Run_Room != nullptr) Run_Room->ScrollBackground();
    UpdateActiveLists();
    ++Cursor_Subimage;
}

bool DoAStep_CheckRoomChange() {
    switch (New_Room) {
    case -1:
        return false;
    case -100:
    case -400:
        Run_Running = false;
        return true;
    case -200:
        Run_EndGame();
        g_RunnerFrameServices.gamePadRestart();
        g_RunnerFrameServices.debugRestartedTarget();
        StartGame();
        return false;
    default:
        SwitchRoom(New_Room);
        return false;
    }
}

// ---------------------------------------------------------------------------
// The default-steps object and the step

void DefaultSteps::Begin() {
    DoAStep_Begin();
}

bool DefaultSteps::CheckLoadGame() {
    return g_RunnerFrameServices.checkLoadGameState();
}

void DefaultSteps::HandleIO() {
    DoAStep_IO();
}
void DefaultSteps::Update() {
    DoAStep_Update();
}
void DefaultSteps::Draw() {
    DoAStep_Draw();
}
void DefaultSteps::End() {
    DoAstep_End();
}
bool DefaultSteps::CheckRoomChange() {
    return DoAStep_CheckRoomChange();
}

DefaultSteps& GetDefaultSteps() {
    return defaultSteps;
}

void SetStepFunction(StepFunction function) {
    stepFunctionPtr = function;
}

void DoAStep() {
    if (stepFunctionPtr != nullptr) {
        stepFunctionPtr(defaultSteps);
        return;
    }
    defaultSteps.Begin();
    defaultSteps.CheckLoadGame();
    defaultSteps.HandleIO();
    defaultSteps.Update();
    defaultSteps.Draw();
    defaultSteps.End();
}

// ---------------------------------------------------------------------------
// Rollback numbers, resize request, reset

void SetCurrentRollbackFrame(int64_t frame) {
    g_CurrentRollbackFrame = frame;
}
int64_t GetCurrentRollbackFrame() {
    return g_CurrentRollbackFrame;
}
void SetConfirmedRollbackFrame(int64_t frame) {
    g_ConfirmedRollbackFrame = frame;
}
int64_t GetConfirmedRollbackFrame() {
    return g_ConfirmedRollbackFrame;
}
void SetInRollbackMultiplayer(bool flag) {
    g_InRollbackMultiplayer = flag;
}
bool GetInRollbackMultiplayer() {
    return g_InRollbackMultiplayer;
}

void Run_ResizeEvent(int, int) {
    g_resizeRequested = true;
}
bool Run_ResizePending() {
    return g_resizeRequested;
}

void Step_Reset() {
    stepFunctionPtr = nullptr;
    g_resizeRequested = false;
    g_FRL_DeltaTime = 0;
    g_FRL_LastTime = 0;
    g_CurrentRollbackFrame = -1;
    g_ConfirmedRollbackFrame = -1;
    g_InRollbackMultiplayer = false;
}
