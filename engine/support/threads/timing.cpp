// The engine clock, the sleeps and the frame timer.
#include "engine/support/threads/timing.h"

#include <atomic>
#include <cerrno>
#include <sys/time.h>

int64_t g_TimingStart = 0;
int32_t g_SleepMargin = 10;

namespace {

constexpr int64_t kMaxSleep = 3000000;

// Monotonic reading at Timing_Init. The wall-clock start goes to g_TimingStart
// only as a seed; measuring against it would follow every step of the wall clock.
std::atomic<int64_t> s_monotonicStart{0};
std::atomic<TimingClockFn> s_clock{nullptr};
std::atomic<TimingSleepFn> s_sleeper{nullptr};

int64_t MonotonicMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SystemSleep(int64_t microseconds) {
    timespec left = Timing_Timespec(microseconds);
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

} // namespace

void Timing_Init() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    g_TimingStart = int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
    s_monotonicStart.store(MonotonicMicroseconds());
}

int64_t Timing_Time() {
    if (TimingClockFn clock = s_clock.load()) return clock();
    return MonotonicMicroseconds() - s_monotonicStart.load();
}

timespec Timing_Timespec(int64_t microseconds) {
    timespec ts{};
    if (microseconds > 0) {
        ts.tv_sec = time_t(microseconds / 1000000);
        ts.tv_nsec = long(microseconds % 1000000) * 1000;
    }
    return ts;
}

void Timing_RawSleep(int64_t microseconds) {
    if (microseconds <= 0) return;
    if (TimingSleepFn sleeper = s_sleeper.load())
        sleeper(microseconds);
    else
        SystemSleep(microseconds);
}

void Timing_Sleep(int64_t microseconds, bool precise) {
    if (microseconds <= 0) return;
    if (microseconds > kMaxSleep) microseconds = kMaxSleep;
    if (!precise) {
        Timing_RawSleep(microseconds);
        return;
    }

    // Sleep all but the margin (the system may oversleep by about that much),
    // then spin for the rest to land on the deadline.
    int64_t start = Timing_Time();
    Timing_RawSleep(microseconds - 1000 * int64_t(g_SleepMargin));
    int64_t deadline = start + microseconds;
    for (;;) {
        int64_t now = Timing_Time();
        if (now >= deadline || now < start) break;
    }
}

void Timing_Wait(int64_t microseconds, bool precise) {
    Timing_Sleep(microseconds, precise);
}

void Timing_SetClock(TimingClockFn clock) {
    s_clock.store(clock);
}

void Timing_SetSleeper(TimingSleepFn sleeper) {
    s_sleeper.store(sleeper);
}

CTimingSource g_GameTimer(0.0);

CTimingSource::CTimingSource(double frameRate) : m_frameRate(frameRate) {
    Reset();
}

void CTimingSource::Reset() {
    m_total = 0;
    m_lastTime = Timing_Time();
    m_delta = 0;
    m_paused = false;
}

void CTimingSource::SetFrameRate(double rate) {
    m_frameRate = rate;
    Reset();
}

void CTimingSource::Update() {
    int64_t now;
    if (m_frameRate > 0)
        now = m_lastTime + int64_t(1.0 / m_frameRate * 1000000.0);
    else
        now = Timing_Time();
    m_delta = now - m_lastTime;
    if (!m_paused) m_total += m_delta;
    m_lastTime = now;
}

double CTimingSource::GetFPS() const {
    if (m_frameRate > 0) return m_frameRate;
    if (m_delta > 0) return 1000000.0 / double(m_delta);
    return 30.0;
}
