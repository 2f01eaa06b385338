// The frame loop: one runner frame per host tick (MainLoop_Process), its
// pacing (a timed wait or the display's swap interval), the frames-per-second
// count, the freeing of queued script objects inside the wait, entering the
// main loop (Run_Start) and the single-step entry points used while paused.
//
// All times are microseconds of the runner clock (Timing_Time, monotonic).
// Everything here runs on the main thread; g_pBufferMutex is the one lock the
// frame takes, from the audio tick to the room-change check.
#pragma once

#include <cstdint>

class Mutex;

extern int64_t g_curtime;     // clock at the start of the current frame
extern int64_t g_lasttime;    // clock when the previous frame's wait ended
extern int64_t g_lastfpstime; // start of the current counting second
extern int32_t g_newfps;      // frames counted in the current second
// Fps (frames counted in the last completed second) is defined in frame_loop.cpp
// and declared in script/code/options.h.
extern int32_t g_RoomSpeed;    // frame rate used for the current frame
extern bool g_bRoomSpeedSync;  // pacing on (default true)
extern bool g_UseSleepTiming;  // pace by sleeping only, never by vertical sync (default false)
extern int32_t g_SyncInterval; // swap interval the buffer flip uses this frame
extern float g_DisplayRefresh; // display refresh rate in Hz (default 60)
extern int32_t g_DoReset;      // a display reset requested for the next frame
// g_DoReset = 1: a full graphics reset at the start of the next frame (the
// graphics core's full-screen switch asks for it).
void RequestGraphicsReset();
extern bool Run_Paused;       // frames paused: only the audio and debugger ticks run
extern Mutex* g_pBufferMutex; // buffer.h; created by InitBufferFunctions (Run_Start when missing); held around the step
// Whether a frame is presented: Draw_Automatic (room_commands.h), the run global
// the step's draw phase reads too.

// The pacing of one frame, as MainLoop_Process decides it.
struct FramePacing {
    int32_t rate;         // frame rate (frames per second)
    bool paced;           // false: no wait and no vertical-sync test
    int64_t wait;         // microseconds to wait (0 when the swap interval paces)
    int32_t syncInterval; // swap interval for the buffer flip
};
// The pacing decision alone: rate and pacing come from the runner mode (the
// game timer in the newer mode, else the current room's speed, 60 without a
// room); `elapsed` is the time since the previous wait ended. The room speed of
// a room with speed <= 0 is corrected to 1 here (stored back into the room).
// Reads g_isTarsel, g_GameTimer (its Update is the caller's), Run_Room,
// g_bRoomSpeedSync, g_UseSleepTiming, g_Sync (gl/device.h) and g_DisplayRefresh.
FramePacing MainLoop_Pacing(int64_t elapsed);
// The frame rate of the current mode: GetFPS() truncated in the newer mode
// with a positive target rate, else 60; in the older mode the room speed
// (corrected to 1 when <= 0), 60 without a room.
int32_t MainLoop_FrameRate();

// One frame. Returns the frame rate the host should run at; 60 when there is
// no room or when this frame ended the game (that frame is not counted in
// g_GlobalGameFrame). Each stage catches an OvFRLException, hands it to
// OvCatchFRLException and the frame goes on with the next stage.
int MainLoop_Process();

// Frees queued script objects (the 26 free lists, in order) within budget
// microseconds, checking the clock after every 8th deletion of a list; returns
// the part of the budget left, never below 0. Host's vertical-blank wait.
int64_t CleanUpStructs(int64_t budget);

// Starts the game when not running (Run_Running, StartGame) and enters the
// main loop: counters and clocks reset, "Entering main loop." on rel_csol.
// A start that leaves no current room (extensions failed, empty room order)
// stops the game: a line on dbg_csol and Run_Running cleared.
void Run_Start();
// The clock and counter part of Run_Start alone.
void MainLoop_Init();
void Run_Pause();
// While running and paused: one SingleStep.
void Run_Step();
// One step outside the paced loop; returns the room-change check's result.
bool SingleStep();

// Test switch: the frame's precise wait (FrameLoop_PreciseWait until replaced;
// FrameLoop_Reset puts it back).
using FrameWaitFn = void (*)(int64_t microseconds);
void FrameLoop_PreciseWait(int64_t microseconds); // Timing_Wait(t, true)
extern FrameWaitFn g_pFrameWait;
// Back to the start values (tests, restart of the engine).
void FrameLoop_Reset();
