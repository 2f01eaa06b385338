// The asynchronous phase: queued method calls and finished request records.
#include "engine/runner/frame/async_events.h"

#include <cstdlib>

#include "engine/host/http/http_request.h"
#include "engine/runner/frame/event_phases.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/step.h"
#include "engine/script/instance/events.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/globals.h"
#include "engine/script/instance/instance.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/runner/frame/runner_frame_services.h"

namespace {

struct AsyncMethod {
    AsyncMethod* next;
    OvRValue method;
    OvRValue argument;
    bool hasArgument;
};
AsyncMethod* g_pAsyncMethodList = nullptr;
AsyncMethod* g_pAsyncMethodTail = nullptr;

// The event map of the record being delivered: destroyed and async_load reset
// when it goes out of scope, whatever way the event ended.
class AsyncLoadScope {
public:
    AsyncLoadScope() { g_HTTP_AsyncLoad = -1; }
    ~AsyncLoadScope() {
        if (g_HTTP_AsyncLoad >= 0) DsDestroyMapAt(g_HTTP_AsyncLoad);
        g_HTTP_AsyncLoad = -1;
    }
    AsyncLoadScope(const AsyncLoadScope&) = delete;
    AsyncLoadScope& operator=(const AsyncLoadScope&) = delete;
};

// An unlinked finished record: its clean-up runs and it is deleted on scope exit.
class FinishedRecord {
public:
    explicit FinishedRecord(HTTP_REQ_CONTEXT* record) : m_record(record) {}
    ~FinishedRecord() {
        if (m_record->m_pCleanup != nullptr) m_record->m_pCleanup(m_record);
        delete m_record;
    }
    FinishedRecord(const FinishedRecord&) = delete;
    FinishedRecord& operator=(const FinishedRecord&) = delete;

private:
    HTTP_REQ_CONTEXT* m_record;
};

void RunQueuedMethods() {
    while (g_pAsyncMethodList != nullptr) {
        AsyncMethod* call = g_pAsyncMethodList;
        g_pAsyncMethodList = call->next;
        if (g_pAsyncMethodList == nullptr) g_pAsyncMethodTail = nullptr;
        struct Drop {
            AsyncMethod* call;
            ~Drop() { delete call; }
        } drop{call};
        CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
        OvRValue result;
        OvRValue* args[1] = {&call->argument};
        OvFRL_CallMethod(global, global, result, call->hasArgument ? 1 : 0, call->method, args);
    }
}

void DeliverFinished(HTTP_REQ_CONTEXT* record) {
    FinishedRecord owned(record);
    AsyncLoadScope map;
    if (record->m_pProcess == nullptr) return;
    int number = record->m_pProcess(record, record->m_pData, &g_HTTP_AsyncLoad);
    if (number >= 60) HandleWebEvent(number);
}

void DeliverProgress(HTTP_REQ_CONTEXT* record) {
    AsyncLoadScope map;
    HttpCreateUpdateMap(record, record->m_pData, &g_HTTP_AsyncLoad);
    HandleWebEvent(62);
}

void WalkRequests() {
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* record = g_pHttpHead;
    while (record != nullptr) {
        if (!record->m_active) {
            previous = record;
            record = record->m_pNext;
            continue;
        }
        if (record->m_pPoll != nullptr) record->m_pPoll(record);
        if (record->m_status == HTTP_STATUS_FINISHED) {
            if (previous == nullptr)
                g_pHttpHead = record->m_pNext;
            else
                previous->m_pNext = record->m_pNext;
            record->m_pNext = nullptr;
            DeliverFinished(record);
            // Events may have added or removed records: start again.
            previous = nullptr;
            record = g_pHttpHead;
            continue;
        }
        if (record->m_status == HTTP_STATUS_IN_PROGRESS && record->m_pProcess != nullptr)
            DeliverProgress(record);
        previous = record;
        record = record->m_pNext;
    }
}

struct WebEventContext {
    int number;
};

void PerformWebEvent(CInstance* instance, void* context) {
    int number = static_cast<WebEventContext*>(context)->number;
    Perform_Event_Object_ASync(instance, instance, instance->i_objectindex, EVENT_OTHER, number);
}

} // namespace

void HandleAsyncEvents() {
    HttpRequestsAndDsLock locks;
    RunQueuedMethods();
    WalkRequests();
}

void HandleWebEvent(int number) {
    if (number < 60 || number > 75 || number == 65) return;
    g_RunnerFrameServices.performInstanceEvents(Run_Room, EVENT_OTHER, number);
    WebEventContext context{number};
    ForEachEventInstance(EVENT_OTHER, number, NextEventPassCounter(), PerformWebEvent, &context);
}

int HttpCreateUpdateMap(HTTP_REQ_CONTEXT* record, void*, int* map) {
    *map = CreateDsMap(5, "id", (double)record->m_id, (const char*)nullptr, "status", 1.0,
                       (const char*)nullptr, "url", 0.0, record->m_pURL != nullptr ? record->m_pURL : "",
                       "contentLength", (double)record->m_contentLength, (const char*)nullptr,
                       "sizeDownloaded", (double)record->m_sizeDownloaded, (const char*)nullptr);
    return 62;
}

void AddAsyncMethod(RValue* method, char* text) {
    auto* call = new AsyncMethod{nullptr, {}, {}, text != nullptr};
    COPY_RValue(&call->method, method);
    if (text != nullptr) {
        g_RunnerFrameServices.asyncJsonParse(&call->argument, text);
        free(text);
    }
    if (g_pAsyncMethodTail == nullptr)
        g_pAsyncMethodList = call;
    else
        g_pAsyncMethodTail->next = call;
    g_pAsyncMethodTail = call;
}

void AsyncMethods_Clear() {
    while (g_pAsyncMethodList != nullptr) {
        AsyncMethod* call = g_pAsyncMethodList;
        g_pAsyncMethodList = call->next;
        delete call;
    }
    g_pAsyncMethodTail = nullptr;
}
