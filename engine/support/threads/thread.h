// Engine locks and threads: Mutex (a recursive lock) and CThread (one system
// thread running one function, stopped through a quit flag under its own lock).
//
// Every lock in the engine is a Mutex, and every engine thread (collector,
// debugger, audio, job workers) is a CThread. Any thread may use a Mutex; a
// CThread is started, told to quit and joined by its owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

// A recursive system mutex: the holder may take it again, and each take needs
// its own Unlock. The name is accepted for the callers' benefit and not kept.
class Mutex {
public:
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Creates the system mutex; the constructor calls it, a second call does nothing.
    void Init(const char* name);
    // Blocks until held; true when the system call succeeded.
    bool Lock();
    void Unlock();

private:
    pthread_mutex_t m_mutex;
    bool m_created = false;
};

class CThread;
// A thread function receives its CThread and reads its argument from m_pArgument.
using CThreadFunction = void (*)(CThread* thread);

// One system thread. The owner creates the lock that guards the quit flag,
// hands it to the constructor and releases it after the thread object.
class CThread {
public:
    explicit CThread(Mutex* lock) : m_pTermMutex(lock) {}
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Stores function and argument, sets the running flag and creates the system
    // thread (default attributes). On failure keeps the error in m_createError,
    // clears the running flag and returns false. Name and priority are not applied.
    bool Start(CThreadFunction function, void* argument, const char* name, int priority);
    // Joins the thread. Does nothing when it never started or was already joined.
    void WaitForExit();

    // Owner side: sets the quit flag under the thread's lock.
    void RequestQuit();
    // Thread side: reads the quit flag under the thread's lock.
    bool QuitRequested();
    bool IsRunning() const { return m_bRunning.load(); }

    // Sleeps the calling thread for the given milliseconds (any non-negative
    // count; whole seconds and the rest are passed to the system separately).
    static void Sleep(int milliseconds);

    pthread_t m_thread{};
    int32_t m_createError = 0;
    bool m_bQuit = false;                // guarded by m_pTermMutex
    std::atomic<bool> m_bRunning{false}; // a successful Start until the function returns
    void* m_pArgument = nullptr;
    CThreadFunction m_pFunction = nullptr;
    Mutex* m_pTermMutex;

private:
    static void* Entry(void* self);
    bool m_bJoinable = false; // created and not yet joined
};
