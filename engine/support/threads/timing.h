// The engine clock (microseconds since start-up), the sleep routines and
// CTimingSource, the frame timer of the layer-based runner mode.
//
// The clock and the sleeps are safe from any thread. Timing_Init runs once
// during the runner's start-up; a CTimingSource belongs to the main thread.
#pragma once

#include <cstdint>
#include <ctime>

// Time of day in microseconds at Timing_Init (0 before it); the random builtins seed from it.
extern int64_t g_TimingStart;
// Milliseconds a precise sleep leaves to spinning on the clock; default 10.
// Set by the command line ("-sleepmargin"), the options chunk and the display builtins.
extern int32_t g_SleepMargin;

// Records the start time. The clock itself is monotonic, so a wall clock that
// steps never stalls or speeds up frames.
void Timing_Init();
// Microseconds since Timing_Init (since the monotonic clock's origin before it).
int64_t Timing_Time();

// Sleeps t microseconds: t <= 0 returns at once; t is capped at 3 seconds.
// Precise: sleeps t - 1000 * g_SleepMargin (when positive), then spins on the
// clock until t has passed since the call or the clock reads less than at the start.
void Timing_Sleep(int64_t microseconds, bool precise);
// The same as Timing_Sleep.
void Timing_Wait(int64_t microseconds, bool precise);

// One uncapped plain sleep through the installed sleeper (the system's
// nanosleep by default); every engine sleep ends here. t <= 0 returns at once.
void Timing_RawSleep(int64_t microseconds);
// A duration as the seconds and nanoseconds that nanosleep takes (0 for t <= 0).
timespec Timing_Timespec(int64_t microseconds);

// Test switch, default null (the monotonic clock): replaces what Timing_Time answers.
using TimingClockFn = int64_t (*)();
void Timing_SetClock(TimingClockFn clock);
// Test switch, default null (nanosleep): replaces the plain sleep of Timing_RawSleep.
using TimingSleepFn = void (*)(int64_t microseconds);
void Timing_SetSleeper(TimingSleepFn sleeper);

// A frame timer: a fixed frame time per Update when the rate is above 0,
// otherwise the real time between Updates (from Timing_Time).
class CTimingSource {
public:
    // Stores the rate and resets.
    explicit CTimingSource(double frameRate = 0.0);

    // Total 0, last time = now, delta 0, not paused.
    void Reset();
    // Stores the rate, then resets.
    void SetFrameRate(double rate);
    // Advances by one frame: sets delta and the last time; adds delta to the
    // total unless paused.
    void Update();
    // The fixed rate; else 1000000 / delta when delta > 0; else 30.
    double GetFPS() const;

    int64_t m_total = 0;    // microseconds accumulated while not paused
    int64_t m_lastTime = 0; // clock value of the last update
    bool m_paused = false;
    double m_frameRate = 0; // > 0 fixed rate, else real time
    int64_t m_delta = 0;    // microseconds between the last two updates
};

// The runner's game timer: real time (rate 0) until the game header sets a rate.
extern CTimingSource g_GameTimer;
