// The display's vertical blanks as the host counts them, and the buffer
// flip's wait for them (WaitForVBlank).
//
// There is no display-link thread: the blank counter is advanced from the
// engine clock (Timing_Time, monotonic; tests replace it with
// Timing_SetClock) whenever it is read, at the display's refresh rate. The
// rate is measured from the display the main window is on (an injectable
// source); a display that reports no rate, and the headless host, count at
// 60 Hz. Waits sleep (Timing_Sleep / Timing_RawSleep, so an injected sleeper
// drives them); nothing here spins on the clock. Main thread only.
#pragma once

#include <cstdint>

// g_DisplayRefresh (float, Hz: the refresh rate the blank counter uses, as
// last measured) is declared by the frame loop (runner/frame/frame_loop.h),
// whose pacing reads it; the host writes it.

// Blanks counted since the counter started.
extern int32_t g_CurrVSync;
// g_CurrVSync when WaitForVBlank last returned.
extern int32_t g_LastVSync;

// The refresh rate source: display index in, rate in Hz out (0 or less: the
// display reports none). Default: the SDL display mode of that display, or 0
// while SDL video is not running (headless).
using DisplayRefreshFn = float (*)(int display);
void VBlank_SetRefreshSource(DisplayRefreshFn source); // null: the default

// Starts the blank counter for a display (the display link of the main
// window's display): measures its rate into g_DisplayRefresh (60 when it
// reports none) and counts from now. Also called when the window moves to
// another display; the count goes on from where it was.
void VBlank_Start(int display);
// Advances g_CurrVSync by the blanks that have passed on the clock. The
// counter starts on first use when VBlank_Start was not called. A clock that
// reads less than before (restarted by Timing_Init) restarts the phase.
void VBlank_Advance();
// Microseconds from now until the next blank (0 without a refresh rate).
int64_t VBlank_TimeToNext();

// Waits until interval blanks have passed since the last wait ended
// (g_LastVSync + interval), then stores g_CurrVSync into g_LastVSync. When the
// target is two or more blanks ahead, all but the last blank less 2 ms is
// first offered to CleanUpStructs (queued script objects are freed) and the
// rest slept; then it sleeps blank by blank until the target. An interval of
// 0 or less never waits; without a refresh rate nothing waits. No wait lasts
// more than 0.1 s.
void WaitForVBlank(int interval);
// The buffer flip's wait, as the view's end of render does it: unless the
// frame loop paces by sleeping (g_UseSleepTiming), WaitForVBlank(g_SyncInterval).
void Host_EndRender();

// Back to the start values: counter stopped at 0, default refresh source.
void VBlank_Reset();
