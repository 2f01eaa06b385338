// A running room with two objects for the step and bookkeeping tests: oActor
// has begin step, step, end step, alarm 0, animation end, end of path and
// window resize events, each running one compiled handler that records what
// ran (and then does what the test's hook asks); oPlain has no events.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/runner/frame/instance_bookkeeping.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/support/run_globals.h"
#include "engine/runner/frame/step.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "tests/script/instance_fixture.h"
#include "tests/script/written_chunk.h"
#include "tools/datafile/writer.h"

namespace stepfixture {

// What ran: "ev:<type>.<number>@<instance id>" for events, names for services.
inline std::vector<std::string> g_log;
// Runs inside every event after it is logged.
inline std::function<void(CInstance*)> g_onEvent;

inline void Log(const std::string& what) {
    g_log.push_back(what);
}

inline void frl_Object_Handler(CInstance* self, CInstance*) {
    Log("ev:" + std::to_string(Current_Event_Type) + "." + std::to_string(Current_Event_Number) + "@" +
        std::to_string(self->i_id));
    if (g_onEvent) g_onEvent(self);
}

inline SOvFuncRow g_Funcs[] = {
    {"frl_Object_Handler", reinterpret_cast<OvAnyFn>(frl_Object_Handler), nullptr},
};
inline void InitModule(SLLVMVars* vars) {
    vars->nOvCode = 1;
    vars->pFRLFuncs = g_Funcs;
    vars->ppStackTraceHead = &SOvStackTrace::s_pStart;
}

// Loads the object slots from a written OBJT chunk (version 9) and builds
// the object lists; false when the chunk does not load.
inline bool LoadObjects(const std::vector<std::optional<datafile::Object>>& slots) {
    testchunks::WrittenChunk w(datafile::ObjectsChunk(slots, 9));
    g_wadVersion = 9;
    if (!Object_Load(w.Content(), w.ContentSize(), w.Data(), w.Size())) return false;
    Create_Object_Lists();
    return true;
}

constexpr int kActor = 0;
constexpr int kPlain = 1;

class StepTest : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        g_fGarbageCollection = false; // removal frees at once
        Code_HandOff(InitModule);
        std::vector<std::optional<datafile::Object>> slots(2);
        datafile::Object& actor = slots[kActor].emplace();
        actor.name = "oActor";
        for (auto [type, number] : {std::pair{3, 1}, {3, 0}, {3, 2}, {2, 0}, {7, 7}, {7, 8}, {8, 65}})
            actor.events.push_back({type, number});
        slots[kPlain].emplace().name = "oPlain";
        ASSERT_TRUE(LoadObjects(slots));
        Room_Set_maxid(100000);
        room_ = new CRoom();
        Run_Room = room_;
        g_log.clear();
        g_onEvent = nullptr;
    }
    void TearDown() override {
        g_onEvent = nullptr;
        delete room_; // the room lets go of its instances before the class is reset
        InstanceTest::TearDown();
    }

    // A new instance of the object in the room, at depth `depth`.
    CInstance* Add(int object, int depth = 0, float x = 0, float y = 0) {
        return room_->AddInstance(x, y, depth, object);
    }
    // Instance ids of the room's active list, head to tail.
    std::vector<int> Active() const {
        std::vector<int> ids;
        for (CInstance* i = room_->m_pFirstActive; i != nullptr; i = i->m_pNextInRoom)
            ids.push_back(i->i_id);
        return ids;
    }
    static std::string Ev(int type, int number, const CInstance* inst) {
        return "ev:" + std::to_string(type) + "." + std::to_string(number) + "@" + std::to_string(inst->i_id);
    }
    static int Count(const std::string& what) {
        int n = 0;
        for (const std::string& s : g_log)
            n += s == what;
        return n;
    }

    CRoom* room_ = nullptr;
};

} // namespace stepfixture
