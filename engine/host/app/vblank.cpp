// The vertical-blank counter and the flip's wait.
#include "engine/host/app/vblank.h"

#include <SDL.h>

#include <algorithm>

#include "engine/runner/frame/frame_loop.h"
#include "engine/support/threads/timing.h"

int32_t g_CurrVSync = 0;
int32_t g_LastVSync = 0;

namespace {

// Rate of a display that reports none, and of the headless host.
constexpr float kNominalRefresh = 60.0f;
// The longest any wait for a blank may last. A counter that stalls must not
// stall the game with it.
constexpr int64_t kMaxWait = 100000;

DisplayRefreshFn s_source = nullptr;
bool s_counting = false;
int64_t s_phase = 0; // clock reading of the last blank counted

float SdlDisplayRefresh(int display) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0.0f;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0f;
    return (float)mode.refresh_rate;
}

// Microseconds between two blanks, truncated; 0 without a rate.
int64_t Period() {
    return g_DisplayRefresh > 0.0f ? (int64_t)(1.0 / g_DisplayRefresh * 1000000.0) : 0;
}

} // namespace

void VBlank_SetRefreshSource(DisplayRefreshFn source) {
    s_source = source;
}

void VBlank_Start(int display) {
    VBlank_Advance(); // blanks so far count at the old rate
    float rate = (s_source != nullptr ? s_source : SdlDisplayRefresh)(display);
    g_DisplayRefresh = rate > 0.0f ? rate : kNominalRefresh;
}

void VBlank_Advance() {
    int64_t now = Timing_Time();
    int64_t period = Period();
    if (!s_counting || now < s_phase || period <= 0) {
        s_counting = true;
        s_phase = now;
        return;
    }
    int64_t blanks = (now - s_phase) / period;
    g_CurrVSync += (int32_t)blanks;
    s_phase += blanks * period;
}

int64_t VBlank_TimeToNext() {
    int64_t period = Period();
    if (period <= 0) return 0;
    VBlank_Advance();
    return std::max<int64_t>(s_phase + period - Timing_Time(), 0);
}

void WaitForVBlank(int interval) {
    VBlank_Advance();
    if (interval > 0 && Period() > 0) {
        const int32_t target = g_LastVSync + interval;
        const int64_t start = Timing_Time();
        const int32_t ahead = target - g_CurrVSync;
        if (ahead >= 2) {
            // Queued script objects are freed in the time of all but the last
            // blank; what that leaves is slept.
            int64_t wait = std::min(Period() * (ahead - 1) - 2000, kMaxWait);
            Timing_Sleep(CleanUpStructs(wait), false);
            VBlank_Advance();
        }
        // Then blank by blank. Each sleep ends on a blank, so a clock that
        // does not move (a test's) cannot keep it here either.
        for (int32_t turns = ahead + 1; g_CurrVSync < target && turns > 0; --turns) {
            int64_t spent = Timing_Time() - start;
            if (spent < 0 || spent >= kMaxWait) break;
            Timing_RawSleep(std::clamp<int64_t>(VBlank_TimeToNext(), 1, kMaxWait - spent));
            VBlank_Advance();
        }
    }
    g_LastVSync = g_CurrVSync;
}

void Host_EndRender() {
    if (!g_UseSleepTiming) WaitForVBlank(g_SyncInterval);
}

void VBlank_Reset() {
    g_CurrVSync = 0;
    g_LastVSync = 0;
    s_counting = false;
    s_phase = 0;
    s_source = nullptr;
}
