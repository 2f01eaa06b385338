// Request records of work that finishes outside the step (HTTP transfers,
// dialogs, asynchronous saves and loads, system notices), kept in one singly
// linked list that the asynchronous phase of the runner (async_events.h)
// turns into events; the HTTP entry points that create them and the hand-back
// of HTTP results.
//
// Threads: the list and every record in it are read and changed only while
// "HttpMutex" is held (HttpRequests_Lock / HttpRequests_Unlock, or
// HttpRequestsLock). Whoever needs both locks takes "HttpMutex" before
// "DsMutex". Records are created on any thread; the HTTP client
// (http_client.h) hands results back on the main thread.
//
// Record states (m_status):
//   1 waiting        created, nothing received yet
//   3 data arriving  the first response bytes came (HTTP GET only)
//   7 finished       response or failure handed back; delivered and deleted
//                    by the next asynchronous phase
// Derived kinds may use other values; the phase acts only on 3 and 7.
#pragma once

#include <cstdint>

#include "engine/support/ds/ds_handles.h"

class Mutex;
struct HTTP_REQ_CONTEXT;

// Process callback: builds the result map for the record (its index stored
// through map, or -1 left there) and returns the event number.
using HttpProcessFn = int (*)(HTTP_REQ_CONTEXT* record, void* data, int* map);
// Clean-up and poll callbacks take the record.
using HttpRecordFn = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int HTTP_STATUS_CREATED = 1;
constexpr int HTTP_STATUS_IN_PROGRESS = 3;
constexpr int HTTP_STATUS_FINISHED = 7;

// The response buffer an HTTP request record starts with.
constexpr int kHttpRequestBufferSize = 0x20000;
// The largest response body a transfer may bring (declared by the server or
// received): larger ones fail. Also bounds the buffer grown from a declared
// "Content-Length".
constexpr int32_t kHttpMaxResponseBytes = 64 * 1024 * 1024;

struct HTTP_REQ_CONTEXT {
    // A record in status 1 with the next id of g_HTTP_ID, HTTP status 200, a
    // new empty response-header map, and a buffer of bufferSize bytes filled
    // with 0xFF (none for 0 or less). url is copied (null: none). Linked into
    // the list at the tail when appendAtTail and the list is not empty, else
    // at the head. Holds "HttpMutex" and then "DsMutex". Any thread.
    HTTP_REQ_CONTEXT(const char* url, int bufferSize, HttpProcessFn process, HttpRecordFn cleanup,
                     void* userData, bool appendAtTail);
    // Frees the buffer and the URL, and destroys the header map (under
    // "HttpMutex", then "DsMutex"). The record must be out of the list.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Adds every "Name: value" line of text (lines split at CR and LF; the
    // key is the text before the first ": ", the value everything after it)
    // to the header map as strings. Lines without ": " and a null text add
    // nothing. Takes "DsMutex".
    void SetResponseHeaders(const char* text);

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    unsigned char* m_pBuffer = nullptr; // response data, from the memory manager
    void* m_pData;                      // user data; its owner frees it (usually the clean-up)
    char* m_pURL = nullptr;             // owned; the final URL once the response came
    HttpProcessFn m_pProcess;
    HttpRecordFn m_pCleanup;
    HttpRecordFn m_pPoll = nullptr; // run on every pass of the phase while pending
    bool m_active = true;           // takes part in the asynchronous phase
    int32_t m_status = HTTP_STATUS_CREATED;
    int32_t m_id;
    int32_t m_httpStatus = 200;
    int32_t m_responseHeaders = -1; // map index, -1 for none
    int32_t m_reserved = 0;
    int32_t m_bufferSize = 0;     // bytes allocated for m_pBuffer
    int32_t m_sizeDownloaded = 0; // bytes received
    int32_t m_contentLength = -1; // from "Content-Length", -1 when not known
};

// Head of the record list (guarded by "HttpMutex").
extern HTTP_REQ_CONTEXT* g_pHttpHead;
// "HttpMutex"; null until first used. HttpRequests_Mutex makes it exactly
// once, whichever thread asks first.
extern Mutex* g_pHTTPMutex;
// The id the next record takes (0 at start, one per record; guarded by
// "HttpMutex"). The HTTP builtins read it to answer the id of the request
// they start.
extern int32_t g_HTTP_ID;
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
// Scope guard holding "HttpMutex" and then "DsMutex" (the one order every
// thread uses), released in reverse, also when an exception passes.
class HttpRequestsAndDsLock {
public:
    HttpRequestsAndDsLock() = default;
    HttpRequestsAndDsLock(const HttpRequestsAndDsLock&) = delete;
    HttpRequestsAndDsLock& operator=(const HttpRequestsAndDsLock&) = delete;

private:
    HttpRequestsLock m_http;
    DS_AutoMutex m_ds;
};

// --- HTTP requests --------------------------------------------------------------
// Each creates a record with a 128 KB buffer and starts the transfer through
// the HTTP client under the record's id. The result reaches the record in a
// later host step; the asynchronous phase then calls process and cleanup.
// The record's id is g_HTTP_ID as it was before the call. Main thread.
namespace LoadSave {
// GET; the int is not used.
void HTTP_Get(const char* url, int, HttpProcessFn process, HttpRecordFn cleanup, void* userData);
// POST of the body text as a form.
void HTTP_Post(const char* url, const char* body, HttpProcessFn process, HttpRecordFn cleanup,
               void* userData);
// Any method with "Name: value" header lines separated by "\r\n" and a body of
// bodyLength bytes (strlen(body) when negative; null: none).
void HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                  HttpProcessFn process, HttpRecordFn cleanup, void* userData, int bodyLength);
} // namespace LoadSave

// A response (or a failure) for request id: every record with that id
// becomes finished with the status and the header text's headers; finalUrl,
// when given, replaces its URL; data, when given, is copied into its buffer
// (grown to length bytes when smaller) and buffer size and bytes received
// both become length. No record with that id: nothing. Takes "HttpMutex".
void httpResult(const char* data, int status, const char* headers, int id, int length, const char* finalUrl);

// count more response bytes arrived for request id, whose response declared
// contentLength bytes (-1: not known). Every active record with that id goes
// from status 1 to 3 and counts the bytes; a declared length becomes its
// total, and its buffer grows to that total (keeping what it held) when it
// is smaller and the total is within kHttpMaxResponseBytes. Takes
// "HttpMutex". Main thread (the HTTP client).
void HttpRequests_BytesReceived(int id, int count, int64_t contentLength);

// --- ready-made events ----------------------------------------------------------
// Queue a finished record (status 7, at the tail, so events arrive in the
// order raised) that hands map over with event number eventType in the next
// asynchronous phase, with a script buffer that is freed after delivery for
// the second form. The record's clean-up destroys the map if the event did
// not take it. Any thread; the caller must not hold "DsMutex".
void CreateAsynEventWithDSMap(int map, int eventType);
void CreateAsynEventWithDSMapAndBuffer(int map, int buffer, int eventType);
// Queues a finished record at the head of the list with that process callback
// and user data and no clean-up. Any thread.
void CreateCompletedHTTPRequest(HttpProcessFn process, void* userData);
// The process callback and the clean-up of the ready-made events; their user
// data is the event record {map, event number, buffer or -1}.
int PB_DSMap(HTTP_REQ_CONTEXT* record, void* data, int* map);
void PB_DSMapCleanup(HTTP_REQ_CONTEXT* record);

// Cloud storage: nothing on this platform (no record, so no event follows).
void Cloud_String_Save(const char* name, const char* text, HttpProcessFn process);
void Cloud_Synchronise(HttpProcessFn process);

// Deletes every record (their clean-up callbacks run first) and resets
// g_HTTP_ID to 0. Shutdown and tests.
void HttpRequests_Clear();
