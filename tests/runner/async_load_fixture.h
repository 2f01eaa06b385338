// Loads over HTTP that end in event 60 (image loaded): a room with one
// instance of an object that has the event and records the event's map,
// and the pump that lets every request finish before the asynchronous
// phase. Header-only.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/http/http_client.h"
#include "engine/host/http/http_request.h"
#include "engine/runner/frame/async_events.h"
#include "tests/host/http/event_map_texts.h"
#include "tests/runner/input_events_fixture.h"

namespace asyncload {

// The maps event 60 ran with, each entry as text.
inline std::vector<std::map<std::string, std::string>>& Maps() {
    static std::vector<std::map<std::string, std::string>> maps;
    return maps;
}
inline void RecordMap(CInstance*) {
    Maps().push_back(testhttp::DsMapTexts(g_HTTP_AsyncLoad));
}

// Pumps the HTTP client until no record is waiting (ten seconds at most),
// then runs the asynchronous phase.
inline void Deliver() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        HttpClient_Pump();
        bool waiting = false;
        {
            HttpRequestsLock lock;
            for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r != nullptr; r = r->m_pNext)
                waiting |= r->m_status != HTTP_STATUS_FINISHED;
        }
        if (!waiting || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    HandleAsyncEvents();
}

class Event60Test : public eventrec::EventRoomTest {
protected:
    void SetUp() override {
        EventRoomTest::SetUp();
        LoadObjects({{{7, 60}}});
        InRoom(0);
        Maps().clear();
        eventrec::Body() = RecordMap;
    }
    void TearDown() override {
        HttpRequests_Clear();
        EventRoomTest::TearDown();
    }
};

} // namespace asyncload
