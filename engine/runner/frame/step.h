// One game step: the delta time, a queued game load, input polling, the
// update phase (every event phase of the room in a fixed order, with the
// instance lists settled after each), the draw phase and the collection; and
// the room-change check that performs a pending room change after the frame.
//
// The update phase stops at its next check as soon as New_Room differs from
// -1; the draw phase and the collection are then skipped, and
// DoAStep_CheckRoomChange acts on the request once the frame is finished.
//
// The whole step can be replaced by a step function (SetStepFunction); it is
// handed the default-steps object and calls the phases itself.
//
// Main thread only; the frame loop runs the step under the buffer mutex.
#pragma once

#include <cstdint>

class CRoom;

// Delta time of the current step and the clock at the start of the previous
// one, in microseconds. delta_time and the game time source read the first.
extern int64_t g_FRL_DeltaTime;
extern int64_t g_FRL_LastTime;

// The phases of the default step, in the order DoAStep runs them. No data;
// the rollback step function calls them in its own order.
class DefaultSteps {
public:
    // Delta time from the clock (Timing_Time), an empty "Garbage Collector"
    // mark, every render state forced out to the back end.
    void Begin();
    // Applies a queued game load; true when one was applied.
    bool CheckLoadGame();
    // Input polling and the extension functions, between "IO&Ovkin" marks.
    void HandleIO();
    // DoAStep_Update.
    void Update();
    // DoAStep_Draw.
    void Draw();
    // With no room change pending, a generational collection between
    // "Garbage Collector" marks.
    void End();
    // DoAStep_CheckRoomChange.
    bool CheckRoomChange();
};

using StepFunction = void (*)(DefaultSteps& steps);

extern StepFunction stepFunctionPtr; // null: the default phases
extern DefaultSteps defaultSteps;

// One step: the installed step function with the default-steps object, else
// Begin, CheckLoadGame, HandleIO, Update, Draw and End in that order. The room
// change itself is left to DoAStep_CheckRoomChange.
void DoAStep();
DefaultSteps& GetDefaultSteps();
// Installs a step function; null restores the default phases.
void SetStepFunction(StepFunction function);

// The same as DefaultSteps::Begin, HandleIO and End.
void DoAStep_Begin();
void DoAStep_IO();
void DoAstep_End();
// The update phase: resize event, previous positions and animation, layer
// update, then begin step, networking, timelines (only when some instance
// runs one), time sources, alarms, keyboard, gamepad, mouse, step, sprite
// messages, movement, other, asynchronous, collision (not with a physics
// world) and end step, each followed by UpdateActiveLists and the room-change
// check; last the particle systems.
void DoAStep_Update();
// The draw phase: nothing while a room change is pending; otherwise texture
// loads, removal of marked instances, the room's drawing when automatic
// drawing (Draw_Automatic) is on, background scrolling and the cursor frame.
void DoAStep_Draw();
// Acts on New_Room: -1 nothing (false); -100 or -400 clears Run_Running
// (true: the game ends); -200 restarts the game (Run_EndGame, gamepad
// restart, debugger notice, StartGame); any other value SwitchRoom(value).
bool DoAStep_CheckRoomChange();

// The gamepad-event phase: nothing in this system.
void HandleJoystick();

// Rollback frame numbers (-1 at load; g_CurrentRollbackFrame and
// g_ConfirmedRollbackFrame live with the room instances) and the rollback
// flag (false at load). Stored only; the rollback library sets and reads them.
void SetCurrentRollbackFrame(int64_t frame);
int64_t GetCurrentRollbackFrame();
void SetConfirmedRollbackFrame(int64_t frame);
int64_t GetConfirmedRollbackFrame();
extern bool g_InRollbackMultiplayer;
void SetInRollbackMultiplayer(bool flag);
bool GetInRollbackMultiplayer();

// Raises the window-resize request; the next update phase consumes it with
// one window-resize event (draw event 65) for every instance. The size is not
// kept: instances read the window themselves.
void Run_ResizeEvent(int width, int height);
// Whether a resize request waits (tests, the host).
bool Run_ResizePending();

// The step reaches the subsystems outside the runner core through
// g_RunnerFrameServices (runner_frame_services.h).

// Back to the load state (tests): no step function, no resize request,
// delta and last time 0, rollback numbers -1 and flag false.
void Step_Reset();
