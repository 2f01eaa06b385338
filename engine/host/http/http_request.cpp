// Request records and their list under "HttpMutex".
#include "engine/host/http/http_request.h"

#include <cstring>
#include <mutex>

#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/thread.h"

HTTP_REQ_CONTEXT* g_pHttpHead = nullptr;
Mutex* g_pHTTPMutex = nullptr;

namespace {
// Ids of new records; guarded by "HttpMutex" like the list.
int32_t g_httpNextId = 0;

// A finished record that hands a prepared map over to the asynchronous phase.
struct PreparedMapEvent {
    int map;
    int eventType;
};

int ReportPreparedMap(HTTP_REQ_CONTEXT* record, void*, int* map) {
    auto* prepared = static_cast<PreparedMapEvent*>(record->m_pData);
    *map = prepared->map;
    // The phase destroys the map after the event; the clean-up must not
    // destroy that slot again (a new map may have taken it by then).
    prepared->map = -1;
    return prepared->eventType;
}

void ReleasePreparedMap(HTTP_REQ_CONTEXT* record) {
    auto* prepared = static_cast<PreparedMapEvent*>(record->m_pData);
    if (prepared == nullptr) return;
    if (prepared->map >= 0) DsDestroyMapAt(prepared->map);
    delete prepared;
    record->m_pData = nullptr;
}
} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, HttpProcessFn process, HttpRecordFn cleanup,
                                   HttpRecordFn progress, void* data)
    : m_pProcess(process), m_pCleanup(cleanup), m_pProgress(progress), m_pData(data) {
    {
        HttpRequestsLock lock;
        m_id = g_httpNextId++;
    }
    if (url != nullptr) {
        size_t n = strlen(url) + 1;
        m_pURL = static_cast<char*>(OV_ALLOC(n));
        memcpy(m_pURL, url, n);
    }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    OV_FREE(m_pURL);
}

Mutex* HttpRequests_Mutex() {
    // Made once even when two threads ask first at the same time.
    static std::once_flag made;
    std::call_once(made, [] { g_pHTTPMutex = new Mutex("HttpMutex"); });
    return g_pHTTPMutex;
}

void HttpRequests_Lock() {
    HttpRequests_Mutex()->Lock();
}

void HttpRequests_Unlock() {
    HttpRequests_Mutex()->Unlock();
}

void HttpRequests_Add(HTTP_REQ_CONTEXT* record, bool atTail) {
    HttpRequestsLock lock;
    record->m_pNext = nullptr;
    if (atTail && g_pHttpHead != nullptr) {
        HTTP_REQ_CONTEXT* last = g_pHttpHead;
        while (last->m_pNext != nullptr)
            last = last->m_pNext;
        last->m_pNext = record;
    } else {
        record->m_pNext = g_pHttpHead;
        g_pHttpHead = record;
    }
}

void CreateAsynEventWithDSMap(int map, int eventType) {
    auto* record = new HTTP_REQ_CONTEXT(nullptr, ReportPreparedMap, ReleasePreparedMap, nullptr,
                                        new PreparedMapEvent{map, eventType});
    record->m_status = HTTP_STATUS_FINISHED;
    HttpRequests_Add(record, true);
}

void HttpRequests_Clear() {
    HTTP_REQ_CONTEXT* list;
    {
        HttpRequestsLock lock;
        list = g_pHttpHead;
        g_pHttpHead = nullptr;
        g_httpNextId = 0;
    }
    // The records are out of the list: their clean-ups run without the lock.
    while (list != nullptr) {
        HTTP_REQ_CONTEXT* next = list->m_pNext;
        if (list->m_pCleanup != nullptr) list->m_pCleanup(list);
        delete list;
        list = next;
    }
}
