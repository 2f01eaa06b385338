// Request records, their list under "HttpMutex", the HTTP entry points and
// the hand-back of results.
#include "engine/host/http/http_request.h"

#include <cstring>
#include <mutex>
#include <string>

#include "engine/builtins/buffer.h"
#include "engine/host/http/http_client.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/thread.h"

HTTP_REQ_CONTEXT* g_pHttpHead = nullptr;
Mutex* g_pHTTPMutex = nullptr;
int32_t g_HTTP_ID = 0;

namespace {

// The user data of a ready-made event.
struct DSMapEvent {
    int map;
    int eventType;
    int buffer; // -1 for none
};

char* CopyText(const char* text) {
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(OV_ALLOC(n));
    memcpy(copy, text, n);
    return copy;
}

// A record that is finished from the moment it enters the list: the lock is
// held across both, so a phase on another thread never sees it waiting (a
// later event would then overtake it).
void QueueFinished(HttpProcessFn process, HttpRecordFn cleanup, void* userData, bool atTail) {
    HttpRequestsLock lock;
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, process, cleanup, userData, atTail);
    record->m_status = HTTP_STATUS_FINISHED;
}

} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int bufferSize, HttpProcessFn process,
                                   HttpRecordFn cleanup, void* userData, bool appendAtTail)
    : m_pData(userData), m_pProcess(process), m_pCleanup(cleanup) {
    HttpRequestsAndDsLock locks;
    if (bufferSize > 0) {
        m_pBuffer = static_cast<unsigned char*>(OV_ALLOC((size_t)bufferSize));
        memset(m_pBuffer, 0xFF, (size_t)bufferSize);
        m_bufferSize = bufferSize;
    }
    if (appendAtTail && g_pHttpHead != nullptr) {
        HTTP_REQ_CONTEXT* last = g_pHttpHead;
        while (last->m_pNext != nullptr)
            last = last->m_pNext;
        last->m_pNext = this;
    } else {
        m_pNext = g_pHttpHead;
        g_pHttpHead = this;
    }
    if (url != nullptr) m_pURL = CopyText(url);
    m_id = g_HTTP_ID++;
    m_responseHeaders = CreateDsMap(0);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    HttpRequestsLock lock;
    OV_FREE(m_pBuffer);
    OV_FREE(m_pURL);
    if (m_responseHeaders >= 0) DsDestroyMapAt(m_responseHeaders);
    m_responseHeaders = -1;
}

void HTTP_REQ_CONTEXT::SetResponseHeaders(const char* text) {
    if (text == nullptr) return;
    DS_AutoMutex ds;
    const char* line = text;
    while (*line != '\0') {
        size_t length = strcspn(line, "\r\n");
        if (length > 0) {
            std::string piece(line, length);
            size_t colon = piece.find(": ");
            if (colon != std::string::npos)
                AddToDsMap(m_responseHeaders, piece.substr(0, colon).c_str(), piece.c_str() + colon + 2);
        }
        line += length;
        if (*line != '\0') ++line;
    }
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

namespace LoadSave {

void HTTP_Get(const char* url, int, HttpProcessFn process, HttpRecordFn cleanup, void* userData) {
    auto* record = new HTTP_REQ_CONTEXT(url, kHttpRequestBufferSize, process, cleanup, userData, false);
    httpGet(url, record->m_id);
}

void HTTP_Post(const char* url, const char* body, HttpProcessFn process, HttpRecordFn cleanup,
               void* userData) {
    auto* record = new HTTP_REQ_CONTEXT(url, kHttpRequestBufferSize, process, cleanup, userData, false);
    httpPost(url, body, record->m_id);
}

void HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                  HttpProcessFn process, HttpRecordFn cleanup, void* userData, int bodyLength) {
    auto* record = new HTTP_REQ_CONTEXT(url, kHttpRequestBufferSize, process, cleanup, userData, false);
    httpRequest(url, method, headers, body, record->m_id, bodyLength);
}

} // namespace LoadSave

void httpResult(const char* data, int status, const char* headers, int id, int length, const char* finalUrl) {
    if (length < 0) length = 0;
    HttpRequestsLock lock;
    for (HTTP_REQ_CONTEXT* record = g_pHttpHead; record != nullptr; record = record->m_pNext) {
        if (record->m_id != id) continue;
        record->m_status = HTTP_STATUS_FINISHED;
        record->m_httpStatus = status;
        record->SetResponseHeaders(headers);
        if (finalUrl != nullptr) {
            OV_FREE(record->m_pURL);
            record->m_pURL = CopyText(finalUrl);
        }
        if (data != nullptr) {
            if (record->m_bufferSize < length) {
                OV_FREE(record->m_pBuffer);
                record->m_pBuffer = static_cast<unsigned char*>(OV_ALLOC((size_t)length));
            }
            if (length > 0) memcpy(record->m_pBuffer, data, (size_t)length);
            record->m_bufferSize = length;
            record->m_sizeDownloaded = length;
        }
    }
}

void HttpRequests_BytesReceived(int id, int count, int64_t contentLength) {
    HttpRequestsLock lock;
    for (HTTP_REQ_CONTEXT* record = g_pHttpHead; record != nullptr; record = record->m_pNext) {
        if (!record->m_active || record->m_id != id) continue;
        if (record->m_status == HTTP_STATUS_CREATED) record->m_status = HTTP_STATUS_IN_PROGRESS;
        record->m_sizeDownloaded += count;
        // A declared length only sizes the buffer within the response cap:
        // the client fails larger responses, so a bigger block would be waste.
        if (contentLength < 0 || contentLength > kHttpMaxResponseBytes) continue;
        int32_t total = (int32_t)contentLength;
        record->m_contentLength = total;
        if (record->m_bufferSize >= total) continue;
        auto* grown = static_cast<unsigned char*>(OV_ALLOC((size_t)total));
        int32_t kept =
            record->m_sizeDownloaded < record->m_bufferSize ? record->m_sizeDownloaded : record->m_bufferSize;
        if (kept > 0) memcpy(grown, record->m_pBuffer, (size_t)kept);
        OV_FREE(record->m_pBuffer);
        record->m_pBuffer = grown;
        record->m_bufferSize = total;
    }
}

int PB_DSMap(HTTP_REQ_CONTEXT*, void* data, int* map) {
    auto* event = static_cast<DSMapEvent*>(data);
    *map = event->map;
    // The phase destroys the map after the event; the clean-up must not
    // destroy that slot again (a new map may have taken it by then).
    event->map = -1;
    return event->eventType;
}

void PB_DSMapCleanup(HTTP_REQ_CONTEXT* record) {
    auto* event = static_cast<DSMapEvent*>(record->m_pData);
    if (event == nullptr) return;
    if (event->map >= 0) DsDestroyMapAt(event->map);
    if (event->buffer >= 0) FreeIBuffer(event->buffer);
    delete event;
    record->m_pData = nullptr;
}

void CreateAsynEventWithDSMap(int map, int eventType) {
    QueueFinished(PB_DSMap, PB_DSMapCleanup, new DSMapEvent{map, eventType, -1}, true);
}

void CreateAsynEventWithDSMapAndBuffer(int map, int buffer, int eventType) {
    QueueFinished(PB_DSMap, PB_DSMapCleanup, new DSMapEvent{map, eventType, buffer}, true);
}

void CreateCompletedHTTPRequest(HttpProcessFn process, void* userData) {
    QueueFinished(process, nullptr, userData, false);
}

void Cloud_String_Save(const char*, const char*, HttpProcessFn) {}

void Cloud_Synchronise(HttpProcessFn) {}

void HttpRequests_Clear() {
    HTTP_REQ_CONTEXT* list;
    {
        HttpRequestsLock lock;
        list = g_pHttpHead;
        g_pHttpHead = nullptr;
        g_HTTP_ID = 0;
    }
    // The records are out of the list: their clean-ups run without the lock.
    while (list != nullptr) {
        HTTP_REQ_CONTEXT* next = list->m_pNext;
        if (list->m_pCleanup != nullptr) list->m_pCleanup(list);
        delete list;
        list = next;
    }
}
