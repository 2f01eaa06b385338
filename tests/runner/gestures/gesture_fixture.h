// A room whose objects record gesture events with a copy of "event_data",
// driven step by step with a set clock, button states and positions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/host/app/host.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/gestures/gestures.h"
#include "engine/runner/gestures/touch_actions.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/value/conversions.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/threads/timing.h"
#include "tests/runner/input_events_fixture.h"

namespace gesturetest {

using Map = std::map<std::string, double>;
struct Seen {
    CInstance* self;
    int number;
    Map map;
};
inline std::vector<Seen>& SeenEvents() {
    static std::vector<Seen> seen;
    return seen;
}
inline int64_t& ClockNow() {
    static int64_t now = 0;
    return now;
}

inline Map ReadMap(int index) {
    Map out;
    CDS_Map* map = GetDsMap(index);
    if (map == nullptr) return out;
    map->ForEachEntry([&](MapStore& e) {
        out[OvGetString(&e.m_key, 0)] = OvGetReal(&e.m_value, 0);
        return true;
    });
    return out;
}

inline void RecordGesture(CInstance* self) {
    if (Current_Event_Type == 13)
        SeenEvents().push_back({self, Current_Event_Number, ReadMap(g_EventDataMap)});
}

class GestureTest : public eventrec::EventRoomTest {
protected:
    void SetUp() override {
        EventRoomTest::SetUp();
        Gestures_Reset();
        g_isTarsel = true;
        m_window = {640, 480, true};
        g_pMainWindow = &m_window;
        eventrec::Body() = RecordGesture;
        SeenEvents().clear();
        ClockNow() = 0;
        Timing_SetClock([] { return ClockNow(); });
        for (int d = 0; d < 10; ++d)
            Touch(d, false, 0, 0);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        Gestures_Reset();
        g_pMainWindow = nullptr;
        EventRoomTest::TearDown();
    }
    // Objects with the global variants of the given kinds.
    void GlobalObject(std::vector<int> kinds) {
        std::vector<std::pair<int, int>> events;
        for (int k : kinds)
            events.emplace_back(13, 64 + k);
        LoadObjects({events});
        InRoom(0);
    }
    static void Touch(int device, bool down, int x, int y) {
        _IO_ButtonDown[device * 5] = down;
        g_MousePosX[device] = x;
        g_MousePosY[device] = y;
    }
    // One gesture step at time t (microseconds); the events it delivered.
    std::vector<Seen> Step(int64_t t) {
        ClockNow() = t;
        HandleGestures();
        std::vector<Seen> out = SeenEvents();
        SeenEvents().clear();
        eventrec::Runs().clear();
        return out;
    }
    static std::vector<int> Numbers(const std::vector<Seen>& seen) {
        std::vector<int> out;
        for (auto& s : seen)
            out.push_back(s.number);
        return out;
    }
    HostWindow m_window{};
};

} // namespace gesturetest
