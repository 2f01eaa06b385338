// The request records: where new records enter the list, what a result and
// received bytes do to them, response-header parsing, and what the
// ready-made events free after delivery.
#include "engine/host/http/http_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/host/engine_services.h"
#include "engine/runner/frame/async_events.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/stub_log.h"

namespace {

std::vector<std::string> g_stubs;

int NoEvent(HTTP_REQ_CONTEXT*, void*, int*) {
    return 0;
}

// The records from the head, each as its id.
std::vector<int> ListIds() {
    std::vector<int> ids;
    HttpRequestsLock lock;
    for (HTTP_REQ_CONTEXT* record = g_pHttpHead; record != nullptr; record = record->m_pNext)
        ids.push_back(record->m_id);
    return ids;
}

std::string HeaderText(const HTTP_REQ_CONTEXT* record, const char* key) {
    CDS_Map* map = GetDsMap(record->m_responseHeaders);
    for (RValue* name = map->FindFirst(); name != nullptr; name = map->FindNext(name))
        if (strcmp(name->pRefString->get(), key) == 0) return map->Find(name)->m_value.pRefString->get();
    return "<none>";
}

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_stubs.clear();
        g_pStubCallListener = [](const char* function, const char* detail) {
            g_stubs.push_back(std::string(function) + ":" + (detail ? detail : ""));
        };
    }
    void TearDown() override { Engine_ResetForTests(); }
};

TEST_F(HttpRequestTest, EventsQueueInOrderRaisedAndRequestsGoToTheHead) {
    CreateAsynEventWithDSMap(CreateDsMap(0), 70);                                            // id 0
    auto* request = new HTTP_REQ_CONTEXT("http://a/", 16, NoEvent, nullptr, nullptr, false); // id 1
    CreateAsynEventWithDSMap(CreateDsMap(0), 70);                                            // id 2
    CreateCompletedHTTPRequest(NoEvent, nullptr);                                            // id 3
    EXPECT_EQ(ListIds(), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(g_HTTP_ID, 4);
    EXPECT_EQ(request->m_status, HTTP_STATUS_CREATED);
    EXPECT_EQ(request->m_httpStatus, 200);
    EXPECT_EQ(request->m_contentLength, -1);
    EXPECT_EQ(request->m_bufferSize, 16);
    EXPECT_EQ(request->m_pBuffer[15], 0xFF);

    // The phase takes every finished record; the waiting request stays.
    HandleAsyncEvents();
    EXPECT_EQ(ListIds(), (std::vector<int>{1}));
}

TEST_F(HttpRequestTest, ResultFillsEveryRecordWithItsIdAndSizesTheBuffer) {
    auto* small = new HTTP_REQ_CONTEXT("http://a/", kHttpRequestBufferSize, NoEvent, nullptr, nullptr, false);
    auto* twin = new HTTP_REQ_CONTEXT("http://a/", kHttpRequestBufferSize, NoEvent, nullptr, nullptr, false);
    auto* other = new HTTP_REQ_CONTEXT("http://b/", kHttpRequestBufferSize, NoEvent, nullptr, nullptr, false);
    twin->m_id = small->m_id; // the counter never does this; a result still reaches both

    unsigned char* original = small->m_pBuffer;
    httpResult("hello", 404, "HTTP/1.1 404 Not Found\r\nA: 1\r\n\r\nB: x: y\nC:no-space\r", small->m_id, 5,
               "http://a/final");
    for (HTTP_REQ_CONTEXT* record : {small, twin}) {
        EXPECT_EQ(record->m_status, HTTP_STATUS_FINISHED);
        EXPECT_EQ(record->m_httpStatus, 404);
        EXPECT_STREQ(record->m_pURL, "http://a/final");
        EXPECT_EQ(record->m_bufferSize, 5);
        EXPECT_EQ(record->m_sizeDownloaded, 5);
        EXPECT_EQ(memcmp(record->m_pBuffer, "hello", 5), 0);
        EXPECT_EQ(HeaderText(record, "A"), "1");
        EXPECT_EQ(HeaderText(record, "B"), "x: y");
        EXPECT_EQ(HeaderText(record, "C:no-space"), "<none>");
        EXPECT_EQ(GetDsMap(record->m_responseHeaders)->Size(), 2) << "no status line, no line without \": \"";
    }
    EXPECT_EQ(small->m_pBuffer, original) << "a smaller answer keeps the buffer";
    EXPECT_EQ(other->m_status, HTTP_STATUS_CREATED);

    // A larger answer replaces the buffer with one of its size.
    std::string big(kHttpRequestBufferSize + 10, 'q');
    httpResult(big.data(), 200, nullptr, other->m_id, (int)big.size(), nullptr);
    EXPECT_EQ(other->m_bufferSize, (int)big.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(other->m_pBuffer), big.size()), big);
    EXPECT_STREQ(other->m_pURL, "http://b/") << "no final URL keeps the request's";

    httpResult("x", 200, nullptr, 999, 1, nullptr); // no such id: dropped
}

TEST_F(HttpRequestTest, ReceivedBytesMoveToArrivingAndGrowTheBufferOnlyWithinTheCap) {
    auto* record =
        new HTTP_REQ_CONTEXT("http://a/", kHttpRequestBufferSize, NoEvent, nullptr, nullptr, false);
    auto* idle = new HTTP_REQ_CONTEXT("http://b/", kHttpRequestBufferSize, NoEvent, nullptr, nullptr, false);
    idle->m_active = false;
    idle->m_id = record->m_id;

    memset(record->m_pBuffer, 'k', 100);
    HttpRequests_BytesReceived(record->m_id, 100, 300000);
    EXPECT_EQ(record->m_status, HTTP_STATUS_IN_PROGRESS);
    EXPECT_EQ(record->m_sizeDownloaded, 100);
    EXPECT_EQ(record->m_contentLength, 300000);
    EXPECT_EQ(record->m_bufferSize, 300000);
    EXPECT_EQ(record->m_pBuffer[99], 'k') << "what was received is copied over";
    EXPECT_EQ(idle->m_status, HTTP_STATUS_CREATED) << "records not in use are left alone";

    // A declared length above the cap (or past int32) sizes nothing.
    HttpRequests_BytesReceived(record->m_id, 50, (int64_t)kHttpMaxResponseBytes + 1);
    HttpRequests_BytesReceived(record->m_id, 50, 5000000000LL);
    EXPECT_EQ(record->m_sizeDownloaded, 200);
    EXPECT_EQ(record->m_contentLength, 300000);
    EXPECT_EQ(record->m_bufferSize, 300000);
}

TEST_F(HttpRequestTest, DeliveredEventsFreeTheirBufferAndEveryMap) {
    const int buffer = CreateBuffer(8, eBuffer_Format_Fixed, 1);
    const int other = CreateBuffer(8, eBuffer_Format_Fixed, 1);
    CreateAsynEventWithDSMapAndBuffer(CreateDsMap(1, "k", 1.0, (const char*)nullptr), buffer, 70);
    CreateAsynEventWithDSMap(CreateDsMap(0), 70);
    HandleAsyncEvents();
    EXPECT_EQ(ListIds(), std::vector<int>{});
    EXPECT_EQ(GetIBuffer(buffer), nullptr) << "the event's buffer is freed";
    EXPECT_NE(GetIBuffer(other), nullptr) << "an event without a buffer frees none";
    for (int i = 0; i < mapnumb; ++i)
        EXPECT_EQ(GetDsMap(i), nullptr) << "map " << i << " outlived its record";
}

} // namespace
