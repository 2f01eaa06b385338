// The gamepad tests' shared fixture: a clean engine, the console's lines,
// and the asynchronous events the gamepad slots posted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/host/http/http_request.h"
#include "engine/support/console.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"

namespace padtest {

struct PadEvent {
    int number;
    std::string type;
    int index;
    bool operator==(const PadEvent&) const = default;
};

inline std::vector<std::string> g_lines; // every console line of the test

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Engine_ResetForTests();
    }
};

inline const RValue* MapValue(CDS_Map* map, const char* key) {
    RValue k;
    OvSetString(&k, key);
    MapStore* store = map->Find(&k);
    FREE_RValue(&k);
    return store != nullptr ? &store->m_value : nullptr;
}

// The events posted so far, in the order posted; they are dropped.
inline std::vector<PadEvent> TakeEvents() {
    std::vector<PadEvent> events;
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r != nullptr; r = r->m_pNext) {
        int map = -1;
        const int number = r->m_pProcess(r, r->m_pData, &map);
        CDS_Map* m = GetDsMap(map);
        if (m == nullptr) {
            events.push_back({number, "", -99});
            continue;
        }
        const RValue* type = MapValue(m, "event_type");
        const RValue* index = MapValue(m, "pad_index");
        events.push_back({number,
                          type != nullptr && KindOf(*type) == VALUE_STRING ? type->pRefString->get() : "",
                          index != nullptr ? (int)index->asReal() : -99});
        DsDestroyMapAt(map);
    }
    HttpRequests_Clear();
    return events;
}

inline PadEvent Discovered(int index) {
    return {75, "gamepad discovered", index};
}
inline PadEvent Lost(int index) {
    return {75, "gamepad lost", index};
}

} // namespace padtest
