// Request records of work that finishes outside the step (HTTP transfers,
// dialogs, asynchronous saves and loads, system notices), kept in one singly
// linked list that the asynchronous phase of the runner (async_events.h)
// turns into events.
//
// Threads: the list and every record in it are read and changed only while
// "HttpMutex" is held (HttpRequests_Lock / HttpRequests_Unlock, or
// HttpRequestsLock). Whoever needs both locks takes "HttpMutex" before
// "DsMutex".
#pragma once

#include <cstdint>

class Mutex;
struct HTTP_REQ_CONTEXT;

// Process callback: builds the result map for the record (its index stored
// through map, or -1 left there) and returns the event number.
using HttpProcessFn = int (*)(HTTP_REQ_CONTEXT* record, void* data, int* map);
// Clean-up and progress callbacks take the record.
using HttpRecordFn = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int HTTP_STATUS_CREATED = 1;
constexpr int HTTP_STATUS_IN_PROGRESS = 3;
constexpr int HTTP_STATUS_FINISHED = 7;

struct HTTP_REQ_CONTEXT {
    // A record in status 1 with the next id of the global counter, content
    // length -1. url is copied (null: none).
    HTTP_REQ_CONTEXT(const char* url, HttpProcessFn process, HttpRecordFn cleanup, HttpRecordFn progress,
                     void* data);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    bool m_active = true;
    int32_t m_status = HTTP_STATUS_CREATED;
    HttpProcessFn m_pProcess;
    HttpRecordFn m_pCleanup;
    HttpRecordFn m_pProgress;
    void* m_pData;
    int32_t m_id;
    char* m_pURL = nullptr; // owned
    int32_t m_contentLength = -1;
    int32_t m_sizeDownloaded = 0;
};

// Head of the record list (guarded by "HttpMutex").
extern HTTP_REQ_CONTEXT* g_pHttpHead;
// "HttpMutex"; null until first used. HttpRequests_Mutex makes it exactly
// once, whichever thread asks first.
extern Mutex* g_pHTTPMutex;
Mutex* HttpRequests_Mutex();
void HttpRequests_Lock();
void HttpRequests_Unlock();
// Scope guard holding "HttpMutex".
class HttpRequestsLock {
public:
    HttpRequestsLock() { HttpRequests_Lock(); }
    ~HttpRequestsLock() { HttpRequests_Unlock(); }
    HttpRequestsLock(const HttpRequestsLock&) = delete;
    HttpRequestsLock& operator=(const HttpRequestsLock&) = delete;
};

// Enters a record in the list under "HttpMutex": at the tail when atTail and
// the list is not empty, else at the head. The list owns it from then on.
// Any thread.
void HttpRequests_Add(HTTP_REQ_CONTEXT* record, bool atTail);

// Queues a finished record (status 7, at the tail) that hands map over with
// event number eventType in the next asynchronous phase; the record's
// clean-up destroys the map if the event did not. Any thread; the caller must
// not hold "DsMutex".
void CreateAsynEventWithDSMap(int map, int eventType);

// Deletes every record (their clean-up callbacks run first) and resets the
// id counter to 0. Shutdown and tests.
void HttpRequests_Clear();
