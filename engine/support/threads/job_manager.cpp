// Job workers and the manager that spreads jobs over them.
#include "engine/support/threads/job_manager.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/thread.h"
#include "engine/support/threads/timing.h"

JobManager* g_pJobMan = nullptr;

namespace {

constexpr uint32_t kStateWorking = 1;
constexpr uint32_t kStateIdle = 2;
constexpr uint32_t kStateTerminated = 3;
constexpr int32_t kMaxProbes = 8;

std::atomic<int64_t> s_nextJobId{0};

} // namespace

void JobManager_ResetJobIds() {
    s_nextJobId.store(0);
}

// ---------------------------------------------------------------------------
// JobWorker

JobWorker::JobWorker(int32_t index) : m_index(index) {
    m_ppJobs = static_cast<JobRecord**>(OV_CALLOC(sizeof(JobRecord*) * size_t(m_capacity)));
    m_pQueueLock = new Mutex("JobWorker");
    m_state.exchange(kStateWorking);
    m_currentJob.exchange(-1);
    m_pThread = new CThread(new Mutex("TermMutex"));
}

JobWorker::~JobWorker() {
    Terminate();
    Mutex* termMutex = m_pThread->m_pTermMutex;
    delete m_pThread;
    delete termMutex;
    delete m_pQueueLock;
    OV_FREE(m_ppJobs);
}

void JobWorker::ThreadMain(CThread* thread) {
    JobWorker* worker = static_cast<JobWorker*>(thread->m_pArgument);
    while (!thread->QuitRequested()) {
        if (worker->m_queued.load() == 0) {
            worker->m_state.exchange(kStateIdle);
            // Sleeps until AddNewJob or Terminate wakes it; the time limit
            // only bounds a wake that could be missed.
            std::unique_lock<std::mutex> hold(worker->m_wakeLock);
            worker->m_wake.wait_for(hold, std::chrono::milliseconds(100),
                                    [&] { return worker->m_queued.load() != 0 || thread->QuitRequested(); });
            continue;
        }
        worker->m_state.exchange(kStateWorking);

        JobRecord* job = nullptr;
        worker->m_pQueueLock->Lock();
        if (worker->m_queued.load() != 0) {
            job = worker->m_ppJobs[worker->m_head];
            worker->m_ppJobs[worker->m_head] = nullptr;
            worker->m_head = (worker->m_head + 1) % worker->m_capacity;
            worker->m_queued.fetch_sub(1);
            // Marked running before the lock is let go, so HasJobFinished never
            // sees the job neither queued nor running before it has run.
            worker->m_currentJob.exchange(job->id);
        }
        worker->m_pQueueLock->Unlock();

        if (job != nullptr) {
            job->work(job->argument);
            worker->m_currentJob.exchange(-1);
            OV_FREE(job);
        }
    }
}

int64_t JobWorker::AddNewJob(JobFunction work, JobFunction drop, int64_t argument) {
    if (work == nullptr) return -1;
    JobRecord* job = static_cast<JobRecord*>(OV_ALLOC(sizeof(JobRecord)));
    if (job == nullptr) return -1;
    // The id is kept here: once queued, a worker may run and free the job
    // before this returns.
    const int64_t id = s_nextJobId.fetch_add(1);
    job->id = id;
    job->work = work;
    job->drop = drop;
    job->argument = argument;

    m_pQueueLock->Lock();
    if (m_queued.load() >= m_capacity - 1) {
        int32_t oldCapacity = m_capacity;
        int32_t newCapacity = oldCapacity == 0 ? 2 : oldCapacity * 2;
        JobRecord** grown =
            static_cast<JobRecord**>(OV_REALLOC(m_ppJobs, sizeof(JobRecord*) * size_t(newCapacity)));
        if (grown == nullptr) {
            m_pQueueLock->Unlock();
            OV_FREE(job);
            return -1;
        }
        memset(grown + oldCapacity, 0, sizeof(JobRecord*) * size_t(newCapacity - oldCapacity));
        // A wrapped queue continues past the old end: move its front part there.
        if (m_tail < m_head) {
            memcpy(grown + oldCapacity, grown, sizeof(JobRecord*) * size_t(m_tail));
            memset(grown, 0, sizeof(JobRecord*) * size_t(m_tail));
            m_tail += oldCapacity;
        }
        m_ppJobs = grown;
        m_capacity = newCapacity;
    }
    m_ppJobs[m_tail] = job;
    m_tail = (m_tail + 1) % m_capacity;
    int32_t queued = m_queued.fetch_add(1) + 1;
    if (queued > m_peak) m_peak = queued;
    m_pQueueLock->Unlock();
    Wake();
    return id;
}

void JobWorker::Wake() {
    // Taking the wake lock orders this against a worker between its check of
    // the queue and its wait, so the notification is not lost.
    { std::lock_guard<std::mutex> hold(m_wakeLock); }
    m_wake.notify_one();
}

bool JobWorker::RemoveJob(int64_t id) {
    JobRecord* removed = nullptr;
    m_pQueueLock->Lock();
    for (int32_t i = m_head; i != m_tail; i = (i + 1) % m_capacity) {
        if (m_ppJobs[i]->id != id) continue;
        removed = m_ppJobs[i];
        for (int32_t j = i; j != m_tail;) {
            int32_t next = (j + 1) % m_capacity;
            m_ppJobs[j] = next == m_tail ? nullptr : m_ppJobs[next];
            j = next;
        }
        m_tail = (m_tail + m_capacity - 1) % m_capacity;
        m_queued.fetch_sub(1);
        break;
    }
    m_pQueueLock->Unlock();

    if (removed == nullptr) return false;
    if (removed->drop != nullptr) removed->drop(removed->argument);
    OV_FREE(removed);
    return true;
}

bool JobWorker::HasJobFinished(int64_t id) {
    bool finished = true;
    m_pQueueLock->Lock();
    if (m_currentJob.load() == id) finished = false;
    for (int32_t i = m_head; finished && i != m_tail; i = (i + 1) % m_capacity)
        if (m_ppJobs[i]->id == id) finished = false;
    m_pQueueLock->Unlock();
    return finished;
}

void JobWorker::Terminate() {
    m_state.exchange(kStateTerminated);
    m_pThread->RequestQuit();
    Wake();
    m_pThread->WaitForExit();
    // The thread may have gone idle between our first store and seeing the
    // quit flag; once it has ended, terminated is final.
    m_state.exchange(kStateTerminated);

    // Detach what is left under the lock and run it after, so work and drop
    // functions never run with the queue lock held.
    m_pQueueLock->Lock();
    int32_t count = m_queued.load();
    JobRecord** left = nullptr;
    if (count > 0) {
        left = static_cast<JobRecord**>(OV_ALLOC(sizeof(JobRecord*) * size_t(count)));
        for (int32_t n = 0, i = m_head; n < count; ++n, i = (i + 1) % m_capacity) {
            left[n] = m_ppJobs[i];
            m_ppJobs[i] = nullptr;
        }
    }
    m_queued.store(0);
    m_head = 0;
    m_tail = 0;
    m_pQueueLock->Unlock();

    for (int32_t n = 0; n < count && left != nullptr; ++n) {
        JobRecord* job = left[n];
        if (job->drop != nullptr)
            job->drop(job->argument);
        else
            job->work(job->argument);
        OV_FREE(job);
    }
    OV_FREE(left);
}

// ---------------------------------------------------------------------------
// JobManager

JobManager::~JobManager() {
    for (int32_t i = 0; i < m_numWorkers; ++i)
        delete m_ppWorkers[i];
    OV_FREE(m_ppWorkers);
}

void JobManager::Init() {
    Init(int(std::thread::hardware_concurrency()));
}

void JobManager::Init(int hardwareThreads) {
    int32_t count = hardwareThreads - 2;
    if (count <= 0) count = 1;
    m_ppWorkers = static_cast<JobWorker**>(OV_CALLOC(sizeof(JobWorker*) * size_t(count)));
    if (m_ppWorkers == nullptr) return;
    for (int32_t i = 0; i < count; ++i)
        m_ppWorkers[i] = new JobWorker(i);
    m_numWorkers = count;
}

void JobManager::Start() {
    for (int32_t i = 0; i < m_numWorkers; ++i)
        m_ppWorkers[i]->m_pThread->Start(&JobWorker::ThreadMain, m_ppWorkers[i], "Job Worker Thread", 0);
}

int64_t JobManager::AddNewJob(JobFunction work, JobFunction drop, int64_t argument) {
    if (m_numWorkers <= 0) return -1;

    // Probe a few workers: the first idle one wins, else the least loaded.
    int32_t probes = m_numWorkers < kMaxProbes ? m_numWorkers : kMaxProbes;
    JobWorker* best = nullptr;
    int32_t bestQueued = 0;
    for (int32_t p = 0; p < probes; ++p) {
        JobWorker* worker = m_numWorkers <= kMaxProbes ? m_ppWorkers[p] : m_ppWorkers[rand() % m_numWorkers];
        int32_t queued = worker->m_queued.load();
        if (queued == 0) {
            best = worker;
            break;
        }
        if (best == nullptr || queued < bestQueued) {
            best = worker;
            bestQueued = queued;
        }
    }
    return best->AddNewJob(work, drop, argument);
}

bool JobManager::RemoveJob(int64_t id) {
    for (int32_t i = 0; i < m_numWorkers; ++i)
        if (m_ppWorkers[i]->RemoveJob(id)) return true;
    return false;
}

bool JobManager::HasJobFinished(int64_t id) {
    for (int32_t i = 0; i < m_numWorkers; ++i)
        if (!m_ppWorkers[i]->HasJobFinished(id)) return false;
    return true;
}

int32_t JobManager::GetNumTasks() const {
    int32_t total = 0;
    for (int32_t i = 0; i < m_numWorkers; ++i)
        total += m_ppWorkers[i]->m_queued.load();
    return total;
}

void JobManager::Terminate() {
    for (int32_t i = 0; i < m_numWorkers; ++i)
        m_ppWorkers[i]->Terminate();
}

int64_t JobManager::Process(int64_t budget) {
    int64_t start = Timing_Time();
    int64_t spent = Timing_Time() - start;
    if (spent < 0) spent = 0;
    int64_t left = budget - spent;
    return left < 0 ? 0 : left;
}
