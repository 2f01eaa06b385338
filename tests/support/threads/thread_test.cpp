// Recursive mutexes, thread start and quit, and thread sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/support/threads/thread.h"
#include "engine/support/threads/timing.h"

TEST(Thread, MutexIsRecursiveAndReleasedAfterEveryTake) {
    Mutex mutex("test");
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock()); // would deadlock on a plain mutex
    mutex.Unlock();
    mutex.Unlock();

    bool taken = false;
    std::thread other([&] {
        taken = mutex.Lock();
        mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}

namespace {

struct LoopState {
    std::atomic<bool> started{false};
    std::atomic<CThread*> seen{nullptr};
    int loops = 0;
};

void LoopUntilQuit(CThread* thread) {
    LoopState* state = static_cast<LoopState*>(thread->m_pArgument);
    state->seen.store(thread);
    state->started.store(true);
    while (!thread->QuitRequested()) {
        ++state->loops;
        std::this_thread::yield();
    }
}

} // namespace

TEST(Thread, FunctionGetsItsThreadAndReturnsWhenAskedToQuit) {
    Mutex lock("TermMutex");
    CThread thread(&lock);
    LoopState state;
    ASSERT_TRUE(thread.Start(&LoopUntilQuit, &state, "test", 0));
    EXPECT_EQ(thread.m_createError, 0);
    while (!state.started.load())
        std::this_thread::yield();
    EXPECT_EQ(state.seen.load(), &thread);
    EXPECT_TRUE(thread.IsRunning());

    thread.RequestQuit();
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    thread.WaitForExit(); // joined already: returns
}

TEST(Thread, WaitForExitOfAnUnstartedThreadReturns) {
    Mutex lock("TermMutex");
    CThread thread(&lock);
    thread.RequestQuit();
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
}

namespace {
std::vector<int64_t> s_sleeps;
void RecordSleep(int64_t microseconds) {
    s_sleeps.push_back(microseconds);
}
} // namespace

TEST(Thread, SleepHandsTheSystemWholeSecondsAndTheRest) {
    s_sleeps.clear();
    Timing_SetSleeper(&RecordSleep);
    CThread::Sleep(1500);
    CThread::Sleep(16);
    CThread::Sleep(0);
    Timing_SetSleeper(nullptr);
    EXPECT_EQ(s_sleeps, (std::vector<int64_t>{1500000, 16000}));

    struct {
        int64_t microseconds;
        time_t seconds;
        long nanoseconds;
    } cases[] = {
        {1500000, 1, 500000000},
        {16000, 0, 16000000},
        {999999, 0, 999999000},
        {3000000, 3, 0},
        {0, 0, 0},
        {-5, 0, 0},
    };
    for (const auto& c : cases) {
        timespec ts = Timing_Timespec(c.microseconds);
        EXPECT_EQ(ts.tv_sec, c.seconds) << c.microseconds;
        EXPECT_EQ(ts.tv_nsec, c.nanoseconds) << c.microseconds;
    }

    // One real sleep: it lasts at least what was asked.
    int64_t before = Timing_Time();
    CThread::Sleep(16);
    EXPECT_GE(Timing_Time() - before, 16000);
}
