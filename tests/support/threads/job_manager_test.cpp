// Job workers and the job manager: worker count, ids, the queue ring, removal,
// termination, completion and the frame budget.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/support/threads/job_manager.h"
#include "engine/support/threads/thread.h"
#include "engine/support/threads/timing.h"

namespace {

// What the jobs did, in order: work appends its argument, drop appends -argument - 1.
std::mutex s_logLock;
std::vector<int64_t> s_log;
std::vector<std::thread::id> s_workThreads;

void RecordWork(int64_t argument) {
    std::lock_guard<std::mutex> hold(s_logLock);
    s_log.push_back(argument);
    s_workThreads.push_back(std::this_thread::get_id());
}

void RecordDrop(int64_t argument) {
    std::lock_guard<std::mutex> hold(s_logLock);
    s_log.push_back(-argument - 1);
}

std::vector<int64_t> Log() {
    std::lock_guard<std::mutex> hold(s_logLock);
    return s_log;
}

// A job that holds its worker until the test opens the gate.
std::atomic<bool> s_gateOpen;
void WaitAtGate(int64_t) {
    while (!s_gateOpen.load())
        std::this_thread::yield();
}

class JobManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        JobManager_ResetJobIds();
        s_log.clear();
        s_workThreads.clear();
        s_gateOpen.store(false);
    }
    void TearDown() override { s_gateOpen.store(true); }
};

void StartWorker(JobWorker& worker) {
    ASSERT_TRUE(worker.m_pThread->Start(&JobWorker::ThreadMain, &worker, "Job Worker Thread", 0));
}

template <class Manager> void WaitFinished(Manager& owner, int64_t id) {
    while (!owner.HasJobFinished(id))
        std::this_thread::yield();
}

} // namespace

TEST_F(JobManagerTest, WorkerCountIsHardwareThreadsLessTwoAndAtLeastOne) {
    struct {
        int hardwareThreads;
        int32_t workers;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}};
    for (const auto& c : cases) {
        JobManager manager;
        manager.Init(c.hardwareThreads);
        EXPECT_EQ(manager.m_numWorkers, c.workers) << c.hardwareThreads;
        for (int32_t i = 0; i < manager.m_numWorkers; ++i) {
            EXPECT_EQ(manager.m_ppWorkers[i]->m_index, i);
            EXPECT_EQ(manager.m_ppWorkers[i]->m_state.load(), 1u);
            EXPECT_EQ(manager.m_ppWorkers[i]->m_currentJob.load(), -1);
        }
    }
    JobManager system;
    system.Init();
    EXPECT_GE(system.m_numWorkers, 1);
}

TEST_F(JobManagerTest, IdsCountFromZeroAcrossWorkersAndJobsSpreadToTheEmptiest) {
    JobManager none;
    EXPECT_EQ(none.AddNewJob(&RecordWork, nullptr, 0), -1);

    JobManager manager;
    manager.Init(5); // three workers, not started: jobs stay queued
    EXPECT_EQ(manager.AddNewJob(nullptr, &RecordDrop, 0), -1);
    for (int64_t expected = 0; expected < 5; ++expected)
        EXPECT_EQ(manager.AddNewJob(&RecordWork, nullptr, expected), expected);
    EXPECT_EQ(manager.m_ppWorkers[0]->m_queued.load(), 2);
    EXPECT_EQ(manager.m_ppWorkers[1]->m_queued.load(), 2);
    EXPECT_EQ(manager.m_ppWorkers[2]->m_queued.load(), 1);
    EXPECT_EQ(manager.GetNumTasks(), 5);
}

TEST_F(JobManagerTest, RingGrowsAtCapacityLessOneAndKeepsOrder) {
    JobWorker worker(0);
    for (int64_t i = 0; i < 7; ++i)
        worker.AddNewJob(&RecordWork, nullptr, i);
    EXPECT_EQ(worker.m_capacity, 8);
    worker.AddNewJob(&RecordWork, nullptr, 7);
    EXPECT_EQ(worker.m_capacity, 16);
    worker.AddNewJob(&RecordWork, nullptr, 8);
    EXPECT_EQ(worker.m_queued.load(), 9);
    EXPECT_EQ(worker.m_peak, 9);

    worker.Terminate();
    EXPECT_EQ(Log(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(JobManagerTest, RingGrowthUnwrapsAQueueThatWrapsAroundTheEnd) {
    JobWorker worker(0);
    StartWorker(worker);
    int64_t last = 0;
    for (int64_t i = 0; i < 5; ++i)
        last = worker.AddNewJob(&RecordWork, nullptr, i);
    WaitFinished(worker, last);

    int64_t gate = worker.AddNewJob(&WaitAtGate, nullptr, 0);
    while (worker.m_currentJob.load() != gate)
        std::this_thread::yield();
    EXPECT_EQ(worker.m_head, 6);

    for (int64_t i = 100; i < 108; ++i)
        last = worker.AddNewJob(&RecordWork, nullptr, i);
    EXPECT_EQ(worker.m_capacity, 16);
    EXPECT_EQ(worker.m_head, 6);
    EXPECT_EQ(worker.m_tail, 14);

    s_gateOpen.store(true);
    WaitFinished(worker, last);
    EXPECT_EQ(Log(), (std::vector<int64_t>{0, 1, 2, 3, 4, 100, 101, 102, 103, 104, 105, 106, 107}));
}

TEST_F(JobManagerTest, RemovedJobIsDroppedAndNeverRun) {
    JobManager manager;
    manager.Init(4); // two workers, not started
    int64_t a = manager.AddNewJob(&RecordWork, &RecordDrop, 10);
    int64_t b = manager.AddNewJob(&RecordWork, &RecordDrop, 20);
    int64_t c = manager.AddNewJob(&RecordWork, &RecordDrop, 30);
    int64_t d = manager.AddNewJob(&RecordWork, nullptr, 40);

    EXPECT_FALSE(manager.HasJobFinished(c));
    EXPECT_TRUE(manager.RemoveJob(c));
    EXPECT_EQ(Log(), (std::vector<int64_t>{-31}));
    EXPECT_TRUE(manager.HasJobFinished(c));
    EXPECT_FALSE(manager.RemoveJob(c));
    EXPECT_FALSE(manager.RemoveJob(12345));
    EXPECT_TRUE(manager.HasJobFinished(12345));
    EXPECT_FALSE(manager.HasJobFinished(a));
    EXPECT_FALSE(manager.HasJobFinished(b));
    EXPECT_EQ(manager.GetNumTasks(), 3);

    // Removing from the middle of a queue closes the gap; the rest runs in order.
    EXPECT_EQ(d, 3);
    JobWorker worker(0);
    int64_t ids[4];
    for (int64_t i = 0; i < 4; ++i)
        ids[i] = worker.AddNewJob(&RecordWork, nullptr, i);
    EXPECT_TRUE(worker.RemoveJob(ids[1]));
    EXPECT_EQ(worker.m_tail, 3);
    s_log.clear();
    StartWorker(worker);
    WaitFinished(worker, ids[3]);
    EXPECT_EQ(Log(), (std::vector<int64_t>{0, 2, 3}));
}

TEST_F(JobManagerTest, RunningJobIsNotFinishedAndCannotBeRemoved) {
    JobManager manager;
    manager.Init(3);
    manager.Start();
    int64_t gate = manager.AddNewJob(&WaitAtGate, &RecordDrop, 0);
    JobWorker* worker = manager.m_ppWorkers[0];
    while (worker->m_currentJob.load() != gate)
        std::this_thread::yield();

    EXPECT_FALSE(manager.HasJobFinished(gate));
    EXPECT_FALSE(manager.RemoveJob(gate));
    s_gateOpen.store(true);
    WaitFinished(manager, gate);
    EXPECT_TRUE(Log().empty()); // never dropped
    manager.Terminate();
    EXPECT_EQ(worker->m_state.load(), 3u);
}

TEST_F(JobManagerTest, TerminateRunsQueuedWorkOnTheCallingThreadUnlessItHasADrop) {
    JobWorker worker(0);
    worker.AddNewJob(&RecordWork, nullptr, 1);
    worker.AddNewJob(&RecordWork, &RecordDrop, 2);
    worker.AddNewJob(&RecordWork, nullptr, 3);
    worker.Terminate();

    EXPECT_EQ(Log(), (std::vector<int64_t>{1, -3, 3}));
    EXPECT_EQ(s_workThreads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
    EXPECT_EQ(worker.m_state.load(), 3u);
    EXPECT_EQ(worker.m_queued.load(), 0);
    EXPECT_EQ(worker.m_head, 0);
    EXPECT_EQ(worker.m_tail, 0);
}

namespace {
std::atomic<bool> s_done[1000];
void MarkDone(int64_t argument) {
    s_done[argument].store(true);
}
} // namespace

TEST_F(JobManagerTest, FinishedJobsHaveAlwaysRun) {
    for (auto& done : s_done)
        done.store(false);
    JobManager manager;
    manager.Init(4);
    manager.Start();
    int missed = 0;
    for (int64_t i = 0; i < 1000; ++i) {
        int64_t id = manager.AddNewJob(&MarkDone, nullptr, i);
        WaitFinished(manager, id);
        if (!s_done[i].load()) ++missed;
    }
    EXPECT_EQ(missed, 0);
}

namespace {
int64_t s_clockNow;
int64_t s_clockStep;
int64_t SteppingClock() {
    int64_t now = s_clockNow;
    s_clockNow += s_clockStep;
    return now;
}
} // namespace

TEST_F(JobManagerTest, ProcessReturnsTheBudgetLessTheTimeSpent) {
    JobManager manager;
    struct {
        int64_t step, budget, left;
    } cases[] = {{100, 5000, 4900}, {7000, 5000, 0}, {-300, 5000, 5000}, {0, 0, 0}};
    Timing_SetClock(&SteppingClock);
    for (const auto& c : cases) {
        s_clockNow = 1000000;
        s_clockStep = c.step;
        EXPECT_EQ(manager.Process(c.budget), c.left) << c.step;
    }
    Timing_SetClock(nullptr);

    int64_t left = manager.Process(5000);
    EXPECT_GE(left, 0);
    EXPECT_LE(left, 5000);
}
