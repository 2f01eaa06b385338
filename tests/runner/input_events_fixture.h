// A room with objects whose events run a recording handler of a small fake
// game module: each run is kept as (instance, event type, event number).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/support/run_globals.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "tests/script/instance_fixture.h"
#include "tests/script/written_chunk.h"
#include "tools/datafile/writer.h"

namespace eventrec {

using Run = std::tuple<CInstance*, int, int>; // self, type, number
inline std::vector<Run>& Runs() {
    static std::vector<Run> runs;
    return runs;
}
// Extra work a handler does after recording (null: none).
inline void (*&Body())(CInstance*) {
    static void (*body)(CInstance*) = nullptr;
    return body;
}

inline void frl_Object_Record(CInstance* self, CInstance*) {
    Runs().emplace_back(self, Current_Event_Type, Current_Event_Number);
    if (Body() != nullptr) Body()(self);
}
inline SOvFuncRow g_Funcs[] = {{"frl_Object_Record", reinterpret_cast<OvAnyFn>(frl_Object_Record), nullptr}};
inline void InitModule(SLLVMVars* vars) {
    vars->nOvCode = 1;
    vars->pFRLFuncs = g_Funcs;
    vars->ppStackTraceHead = &SOvStackTrace::s_pStart;
}

class EventRoomTest : public instfixture::InstanceTest {
protected:
    // objects[i] lists the (type, number) events of object i.
    void LoadObjects(const std::vector<std::vector<std::pair<int, int>>>& objects) {
        std::vector<std::optional<datafile::Object>> slots(objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            datafile::Object& o = slots[i].emplace();
            o.name = "o" + std::to_string(i);
            for (auto [type, number] : objects[i])
                o.events.push_back({type, number});
        }
        testchunks::WrittenChunk w(datafile::ObjectsChunk(slots, 9));
        g_wadVersion = 9;
        ASSERT_TRUE(Object_Load(w.Content(), w.ContentSize(), w.Data(), w.Size()));
        Create_Object_Lists();
    }
    void SetUp() override {
        InstanceTest::SetUp();
        Code_HandOff(InitModule);
        Run_Room = &m_room;
        Runs().clear();
        Body() = nullptr;
    }
    void TearDown() override {
        Body() = nullptr;
        m_room.Clear();
        InstanceTest::TearDown();
    }
    CInstance* InRoom(int object, float x = 0, float y = 0) {
        CInstance* inst = Make(x, y, object);
        Room_InsertActiveSorted(&m_room, inst);
        return inst;
    }
    // The (type, number) pairs run so far, emptied.
    std::vector<std::pair<int, int>> Take(CInstance* only = nullptr) {
        std::vector<std::pair<int, int>> out;
        for (auto& [self, type, number] : Runs())
            if (only == nullptr || self == only) out.emplace_back(type, number);
        Runs().clear();
        return out;
    }

    CRoom m_room;
};

} // namespace eventrec
