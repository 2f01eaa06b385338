// The job manager: a pool of JobWorker threads running background jobs (the
// background decoding of texture pages) while the main thread goes on.
//
// The runner creates one manager at start-up (new, Init, Start) and keeps it in
// g_pJobMan for the whole run. Any thread may add, remove and query jobs; work
// and drop functions run on a worker thread (or on the thread that terminates
// the worker) with no job-manager lock held.
//
// Worker states: 0 being constructed, 1 working (also right after
// construction), 2 idle, 3 terminated.
// Queue ring: head = oldest job, tail = next free place; one entry always stays
// empty, so head == tail means empty. It doubles when the queued count reaches
// capacity - 1, starting at 8.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>

class CThread;
class Mutex;

// Work and drop functions take the job's argument.
using JobFunction = void (*)(int64_t argument);

// One queued job; allocated from the memory manager when added, released after
// it ran or was dropped.
struct JobRecord {
    int64_t id;
    JobFunction work;
    JobFunction drop; // may be null
    int64_t argument;
};

// Test reset: the next job id becomes 0 again (ids are process-wide and start at 0).
void JobManager_ResetJobIds();

class JobWorker {
public:
    // An idle queue of 8 entries and a thread object that is not started yet.
    explicit JobWorker(int32_t index);
    // Terminate(), then releases the thread, the locks and the ring.
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues a job; returns its id, or -1 for a null work function or when the
    // record cannot be allocated.
    int64_t AddNewJob(JobFunction work, JobFunction drop, int64_t argument);
    // Takes a queued (not yet running) job out and calls its drop function;
    // false when no queued job has that id. A running job is not stopped.
    bool RemoveJob(int64_t id);
    // False while the job runs or is queued here; true otherwise.
    bool HasJobFinished(int64_t id);
    // State 3; asks the thread to quit and joins it (after its current job),
    // then runs every job still queued: its drop function, or its work function
    // when it has none, on the calling thread, oldest first.
    void Terminate();

    // The worker thread's function; the argument of the CThread is the worker.
    static void ThreadMain(CThread* thread);

    CThread* m_pThread;
    JobRecord** m_ppJobs; // ring; m_head .. m_tail guarded by m_pQueueLock
    int32_t m_head = 0;
    int32_t m_tail = 0;
    std::atomic<int32_t> m_queued{0}; // also read without the lock
    int32_t m_capacity = 8;
    int32_t m_peak = 0;
    int32_t m_index;
    std::atomic<uint32_t> m_state{0};
    std::atomic<int64_t> m_currentJob{-1}; // id of the running job, -1 when none
    Mutex* m_pQueueLock;
    // An idle worker waits here until a job is queued or it is asked to quit,
    // instead of waking every 250 microseconds.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    // Wakes the worker's thread.
    void Wake();
};

class JobManager {
public:
    JobManager() = default;
    // The runner never destroys its manager; a destroyed one terminates and
    // releases its workers.
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // Creates hardware threads - 2 workers (at least 1), from the system's count.
    void Init();
    // The same for a given hardware-thread count.
    void Init(int hardwareThreads);
    // Starts every worker's thread.
    void Start();

    // Adds the job to the first probed worker with an empty queue, else to the
    // probed worker with the fewest jobs; returns the id, -1 with no workers.
    int64_t AddNewJob(JobFunction work, JobFunction drop, int64_t argument);
    // True when some worker removed the queued job.
    bool RemoveJob(int64_t id);
    // True when no worker runs or queues the job (also for an unknown id).
    bool HasJobFinished(int64_t id);
    // Jobs queued over all workers.
    int32_t GetNumTasks() const;
    // Terminates every worker.
    void Terminate();
    // Main thread, once per frame: returns the remaining wait budget (microseconds)
    // less the time spent here, never below 0. Runs no job itself.
    int64_t Process(int64_t budget);

    JobWorker** m_ppWorkers = nullptr;
    int32_t m_numWorkers = 0;
};

// The runner's manager, created at start-up.
extern JobManager* g_pJobMan;
