// Recursive mutexes and engine threads over pthreads.
#include "engine/support/threads/thread.h"

#include "engine/support/threads/timing.h"

Mutex::Mutex(const char* name) {
    Init(name);
}

Mutex::~Mutex() {
    if (m_created) pthread_mutex_destroy(&m_mutex);
}

void Mutex::Init(const char*) {
    if (m_created) return;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    m_created = pthread_mutex_init(&m_mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
}

bool Mutex::Lock() {
    return m_created && pthread_mutex_lock(&m_mutex) == 0;
}

void Mutex::Unlock() {
    if (m_created) pthread_mutex_unlock(&m_mutex);
}

bool CThread::Start(CThreadFunction function, void* argument, const char*, int) {
    m_pArgument = argument;
    m_pFunction = function;
    m_bRunning.store(true);
    m_createError = pthread_create(&m_thread, nullptr, &CThread::Entry, this);
    if (m_createError != 0) {
        m_bRunning.store(false);
        return false;
    }
    m_bJoinable = true;
    return true;
}

void* CThread::Entry(void* self) {
    CThread* thread = static_cast<CThread*>(self);
    thread->m_pFunction(thread);
    thread->m_bRunning.store(false);
    return nullptr;
}

void CThread::WaitForExit() {
    // A thread that failed to start or was joined already has no handle to join.
    if (!m_bJoinable) return;
    pthread_join(m_thread, nullptr);
    m_bJoinable = false;
}

void CThread::RequestQuit() {
    m_pTermMutex->Lock();
    m_bQuit = true;
    m_pTermMutex->Unlock();
}

bool CThread::QuitRequested() {
    m_pTermMutex->Lock();
    bool quit = m_bQuit;
    m_pTermMutex->Unlock();
    return quit;
}

void CThread::Sleep(int milliseconds) {
    // Through the engine's plain sleep, which hands nanosleep whole seconds and
    // the remaining nanoseconds: a nanosecond part of a second or more is invalid.
    Timing_RawSleep(int64_t(milliseconds) * 1000);
}
