// The asynchronous phase: finished and in-progress request records become
// events with their maps, which are destroyed afterwards; the lock order with
// a producer on another thread.
#include "engine/runner/frame/async_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "engine/host/http/http_request.h"
#include "engine/script/code/function_table.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "tests/runner/input_events_fixture.h"

namespace {

using Events = std::vector<std::pair<int, int>>;

// The map each event saw (async_load) and whether it existed then.
std::vector<std::pair<int, bool>> g_seen;
void SeeMap(CInstance*) {
    g_seen.emplace_back(g_HTTP_AsyncLoad, GetDsMap(g_HTTP_AsyncLoad) != nullptr);
}

int g_cleanups;
void CountCleanup(HTTP_REQ_CONTEXT*) {
    ++g_cleanups;
}
int ReturnsLow(HTTP_REQ_CONTEXT*, void*, int* map) {
    *map = CreateDsMap(1, "k", 1.0, (const char*)nullptr);
    return 12;
}

class InputAsyncEventsTest : public eventrec::EventRoomTest {
protected:
    void SetUp() override {
        EventRoomTest::SetUp();
        FreeAllDataStructures();
        HttpRequests_Clear();
        g_seen.clear();
        g_cleanups = 0;
        LoadObjects({{{7, 62}, {7, 65}, {7, 75}}});
        m_inst = InRoom(0);
        eventrec::Body() = SeeMap;
    }
    void TearDown() override {
        HttpRequests_Clear();
        AsyncMethods_Clear();
        FreeAllDataStructures();
        EventRoomTest::TearDown();
    }
    CInstance* m_inst = nullptr;
};

TEST_F(InputAsyncEventsTest, FinishedRecordsDeliverTheirMapThenLoseIt) {
    int map = CreateDsMap(1, "event_type", 0.0, "gamepad discovered");
    CreateAsynEventWithDSMap(map, 75);
    CreateAsynEventWithDSMap(CreateDsMap(0), 65); // 65 is never raised
    auto* low = new HTTP_REQ_CONTEXT("u", 0, ReturnsLow, CountCleanup, nullptr, true);
    low->m_status = HTTP_STATUS_FINISHED;
    New_Room = 3; // asynchronous events run while a room change is pending

    HandleAsyncEvents();
    EXPECT_EQ(Take(), (Events{{7, 75}}));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], std::make_pair(map, true));
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    EXPECT_EQ(g_cleanups, 1) << "a number below 60 raises nothing but the record is cleaned up";
    EXPECT_EQ(g_pHttpHead, nullptr);
    for (int i = 0; i < mapnumb; ++i)
        EXPECT_EQ(GetDsMap(i), nullptr) << "map " << i << " outlived its event";
}

TEST_F(InputAsyncEventsTest, InProgressRecordGetsAProgressEventEachPhaseAndStays) {
    auto* record = new HTTP_REQ_CONTEXT("http://x/y", 0, HttpCreateUpdateMap, CountCleanup, nullptr, false);
    record->m_status = HTTP_STATUS_IN_PROGRESS;
    record->m_contentLength = 100;
    record->m_sizeDownloaded = 40;
    HandleAsyncEvents();
    HandleAsyncEvents();
    EXPECT_EQ(Take(), (Events{{7, 62}, {7, 62}}));
    EXPECT_EQ(g_pHttpHead, record);
    EXPECT_EQ(g_cleanups, 0);
    EXPECT_TRUE(g_seen[0].second);
    EXPECT_EQ(GetDsMap(g_seen[0].first), nullptr);
    // The progress map's entries.
    int map = -1;
    EXPECT_EQ(HttpCreateUpdateMap(record, nullptr, &map), 62);
    EXPECT_NE(GetDsMap(map), nullptr);
    DsDestroyMapAt(map);
}

TEST_F(InputAsyncEventsTest, RecordAddedByAnEventIsSeenInTheSamePhase) {
    eventrec::Body() = [](CInstance*) {
        if (g_seen.empty()) CreateAsynEventWithDSMap(CreateDsMap(0), 75);
        SeeMap(nullptr);
    };
    CreateAsynEventWithDSMap(CreateDsMap(0), 75);
    HandleAsyncEvents();
    EXPECT_EQ(Take().size(), 2u);
    EXPECT_EQ(g_pHttpHead, nullptr);
}

TEST_F(InputAsyncEventsTest, ScriptErrorInAnEventStillReleasesRecordMapAndLocks) {
    eventrec::Body() = [](CInstance*) {
        SeeMap(nullptr);
        RValue thrown{};
        thrown.kind = VALUE_REAL;
        thrown.val = 1;
        throw OvFRLException(thrown);
    };
    int map = CreateDsMap(0);
    CreateAsynEventWithDSMap(map, 75);
    EXPECT_THROW(HandleAsyncEvents(), OvFRLException);
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(GetDsMap(map), nullptr);
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    // Both locks are free for another thread (this would hang otherwise).
    std::thread other([] {
        HttpRequestsLock http;
        DS_AutoMutex ds;
    });
    other.join();
}

TEST_F(InputAsyncEventsTest, ProducerThreadAndPhaseShareTheLocksWithoutDeadlock) {
    constexpr int kEvents = 300;
    std::thread producer([] {
        for (int i = 0; i < kEvents; ++i)
            CreateAsynEventWithDSMap(CreateDsMap(1, "i", (double)i, (const char*)nullptr), 75);
    });
    size_t delivered = 0;
    while (delivered < (size_t)kEvents) {
        HandleAsyncEvents();
        delivered = eventrec::Runs().size();
        if (delivered < (size_t)kEvents) std::this_thread::yield();
    }
    producer.join();
    HandleAsyncEvents();
    EXPECT_EQ(eventrec::Runs().size(), (size_t)kEvents);
    for (int i = 0; i < mapnumb; ++i)
        EXPECT_EQ(GetDsMap(i), nullptr);
}

std::vector<std::string> g_calls;
void F_AsyncProbe(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string call = std::to_string(argc);
    if (argc == 1)
        call += args[0].kind == VALUE_STRING ? std::string(":") + args[0].pRefString->get()
                                             : ":" + std::to_string(args[0].val);
    g_calls.push_back(call);
    result.kind = VALUE_UNDEFINED;
}

TEST_F(InputAsyncEventsTest, QueuedMethodsRunInOrderOnceWithTheirParsedArgument) {
    g_calls.clear();
    Function_Add("async_probe", F_AsyncProbe, -1, false);
    OvRValue method((int)(the_numb - 1));
    // The installed reader is the JSON builtins' (JsonParse).
    AddAsyncMethod(&method, strdup("\"text\""));
    AddAsyncMethod(&method, nullptr);
    auto installed = g_RunnerFrameServices.asyncJsonParse;
    g_RunnerFrameServices.asyncJsonParse = [](RValue* out, const char* text) {
        out->kind = VALUE_REAL;
        out->val = (double)strlen(text);
    };
    AddAsyncMethod(&method, strdup("[1,2]"));
    g_RunnerFrameServices.asyncJsonParse = installed;
    HandleAsyncEvents();
    HandleAsyncEvents();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:text", "0", "1:5.000000"}));
}

} // namespace
