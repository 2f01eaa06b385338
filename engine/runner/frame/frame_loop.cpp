// The frame loop and its pacing.
#include "engine/runner/frame/frame_loop.h"

#include <cmath>

#include "engine/audio/audio_runtime.h"
#include "engine/builtins/buffer.h"
#include "engine/graphics/gl/device.h"
#include "engine/host/app/host.h"
#include "engine/support/console.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/support/run_globals.h"
#include "engine/runner/frame/step.h"
#include "engine/runner/time/time_source.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/threads/job_manager.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/threads/thread.h"
#include "engine/support/threads/timing.h"

// Frames per second measured by the frame loop.
int32_t Fps = 0;

int64_t g_curtime = 0;
int64_t g_lasttime = 0;
int64_t g_lastfpstime = 0;
int32_t g_newfps = 0;
int32_t g_RoomSpeed = 30;
bool g_bRoomSpeedSync = true;
bool g_UseSleepTiming = false;
int32_t g_SyncInterval = 1;
float g_DisplayRefresh = 60.0f;
int32_t g_DoReset = 0;
bool Run_Paused = false;
FrameWaitFn g_pFrameWait = FrameLoop_PreciseWait;

void RequestGraphicsReset() {
    g_DoReset = 1;
}

namespace {

constexpr int32_t kDefaultRate = 60;
// Objects deleted between two clock reads while freeing queued objects.
constexpr int kFreeBatch = 8;

// Runs one stage of the frame; a script error escaping it goes to the last
// handler and the frame goes on with the next stage.
template <typename F> void Stage(F&& stage) {
    try {
        stage();
    } catch (const OvFRLException& e) {
        OvCatchFRLException(e);
    }
}

// Frees queued objects from start, checking the clock every kFreeBatch
// deletions of a list; stops once more than budget has been spent.
void FreeQueuedObjects(int64_t start, int64_t budget) {
    for (int k = 0; k < OBJECT_KIND_MAX; ++k) {
        OvObjectBase*& head = OvObjectBase::ms_pFreeList[k];
        int count = 0;
        while (head != nullptr) {
            OvObjectBase* next = head->m_pNext;
            delete head;
            head = next;
            if (head != nullptr) head->m_pPrev = nullptr;
            if (++count % kFreeBatch == 0 && Timing_Time() - start > budget) return;
        }
    }
}

} // namespace

int32_t MainLoop_FrameRate() {
    if (g_isTarsel) {
        if (g_GameTimer.m_frameRate > 0) return (int32_t)g_GameTimer.GetFPS();
        return kDefaultRate;
    }
    if (Run_Room == nullptr) return kDefaultRate;
    if (Run_Room->m_speed <= 0) Run_Room->m_speed = 1;
    return Run_Room->m_speed;
}

FramePacing MainLoop_Pacing(int64_t elapsed) {
    FramePacing p{};
    p.paced = !g_isTarsel || g_GameTimer.m_frameRate > 0;
    p.rate = MainLoop_FrameRate();
    p.syncInterval = g_SyncInterval;
    p.wait = 0;
    if (p.paced) {
        float w = 1000000.0f / (float)p.rate - (float)elapsed;
        if (!(w > 0.0f)) w = 0.0f;
        p.wait = (int64_t)w;
        if (p.wait > 1000000) p.wait = 1000000;
    }
    if (!g_bRoomSpeedSync) return p;
    if (!g_UseSleepTiming) {
        p.syncInterval = g_Sync;
        if (p.paced) {
            // A refresh close to a whole multiple (1..4) of the rate: the swap
            // interval paces the frame and no sleep is needed.
            float r = g_DisplayRefresh / (float)p.rate;
            float f = r - std::floor(r);
            if (std::fmin(f, 1.0f - f) < 0.1f) {
                int n = (int)(f > 1.0f - f ? std::ceil(r) : std::floor(r));
                if (n <= 4) {
                    p.syncInterval = n > (int)g_Sync ? n : (int)g_Sync;
                    p.wait = 0;
                }
            }
        }
    }
    return p;
}

int64_t CleanUpStructs(int64_t budget) {
    int64_t start = Timing_Time();
    FreeQueuedObjects(start, budget);
    int64_t left = start + budget - Timing_Time();
    return left > 0 ? left : 0;
}

int MainLoop_Process() {
    OV_ASSERT(g_pBufferMutex != nullptr);
    if (g_pBufferMutex == nullptr) return kDefaultRate;

    FramePacing pacing{};
    Stage([&] {
        NurseryReset();
        MemoryManager::Memory_Tick();

        // Real time for the global and "call_later" time sources. The clock is
        // monotonic; a clock below the last wait end (a replaced clock) moves
        // the mark back so the next wait is not stretched.
        int64_t now = Timing_Time();
        int64_t delta = now - g_curtime;
        g_curtime = now;
        if (now < g_lasttime) g_lasttime = now;
        TimeSource_FeedFrame(delta > 0 ? delta : 0);

        if (g_isTarsel) g_GameTimer.Update();
        pacing = MainLoop_Pacing(g_curtime - g_lasttime);
        g_RoomSpeed = pacing.rate;
        g_SyncInterval = pacing.syncInterval;
    });

    Stage([&] {
        if (!g_bRoomSpeedSync || pacing.wait <= 0) return;
        int64_t left = pacing.wait;
        if (g_pJobMan != nullptr) left = g_pJobMan->Process(left);
        if (left <= 0) return;
        int64_t start = Timing_Time();
        FreeQueuedObjects(start, left);
        int64_t rest = start + left - Timing_Time();
        if (rest > 0) g_pFrameWait(rest);
    });

    Stage([&] {
        int64_t now = Timing_Time();
        g_lasttime = now;
        if (now < g_lastfpstime) g_lastfpstime = now;
        if (now / 1000000 > g_lastfpstime / 1000000) {
            Fps = g_newfps;
            g_newfps = 0;
            g_lastfpstime = now;
        }
        ++g_newfps;
    });

    bool gameEnded = false;
    g_pBufferMutex->Lock();
    Stage([&] { Audio_Tick(); });
    if (!Run_Paused) {
        Stage([&] {
            if (g_DoReset != 0) {
                GR_D3D_Reset();
                g_DoReset = 0;
            }
            GR_D3D_Start_Frame();
        });
        Stage([&] { DoAStep(); });
        Stage([&] { IO_Render(); });
        Stage([&] { GR_D3D_Finish_Frame(New_Room < 0 && Draw_Automatic); });
        Stage([&] { gameEnded = DoAStep_CheckRoomChange(); });
    }
    g_pBufferMutex->Unlock();
    if (gameEnded) return kDefaultRate;

    ++g_GlobalGameFrame;
    return MainLoop_FrameRate();
}

void MainLoop_Init() {
    Buffer_CreateMutexes();
    Run_Paused = false;
    int64_t now = Timing_Time();
    g_curtime = now;
    g_lasttime = now;
    g_lastfpstime = now;
    Fps = 0;
    g_newfps = 0;
}

void Run_Start() {
    if (!Run_Running) {
        Run_Running = true;
        StartGame();
        // Without a current room there is nothing for the frame loop to step;
        // the game stops here instead of running frames of no room.
        if (Run_Running && Run_Room == nullptr) {
            dbg_csol.Output("Game stopped: no room could be started\n");
            Run_Running = false;
        }
    }
    MainLoop_Init();
    ProcessMessages();
    rel_csol.Output("**********************************.\n");
    rel_csol.Output("Entering main loop.\n");
    rel_csol.Output("**********************************.\n");
    MemoryManager::DisplayMemoryError(-1, "Current Memory Stats");
    g_FRL_LastTime = Timing_Time();
}

void Run_Pause() {
    Run_Paused = true;
}

bool SingleStep() {
    ProcessMessages();
    DoAStep();
    if (New_Room == -1 && Draw_Automatic) {
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
    }
    bool ended = DoAStep_CheckRoomChange();
    if (!ended) ProcessMessages();
    return ended;
}

void Run_Step() {
    if (Run_Running && Run_Paused) SingleStep();
}

void FrameLoop_PreciseWait(int64_t microseconds) {
    Timing_Wait(microseconds, true);
}

void FrameLoop_Reset() {
    g_curtime = g_lasttime = g_lastfpstime = 0;
    g_newfps = 0;
    Fps = 0;
    g_RoomSpeed = 30;
    g_bRoomSpeedSync = true;
    g_UseSleepTiming = false;
    g_SyncInterval = 1;
    g_DisplayRefresh = 60.0f;
    g_DoReset = 0;
    Run_Paused = false;
    g_pFrameWait = FrameLoop_PreciseWait;
}
