// Shared fixture of the room lifecycle and event phase tests: a clean engine
// with compiled event handlers that record (instance id, event type, event
// number) and run an optional per-event body, objects built with the events
// they need, and rooms of the room table with instance records.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/graphics/sprite/sprite.h"
#include "engine/host/engine_services.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/support/console.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/support/run_globals.h"
#include "engine/runner/frame/step.h"
#include "engine/runner/time/time_source.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/code/options.h"
#include "engine/sequence/timeline.h"

namespace lifecycle_test {

// One handled event: instance id (-1 for the stand-in instance of a room's
// creation code, whose id is 0), type, number.
using Fired = std::tuple<int, int, int>;

struct Recorder {
    std::vector<Fired> fired;
    std::vector<std::string> lines;
    // Extra work of a handler, by (type, number).
    std::map<std::pair<int, int>, std::function<void(CInstance*)>> bodies;
};
inline Recorder& Rec() {
    static Recorder r;
    return r;
}

inline void frl_Lifecycle_Handler(CInstance* self, CInstance*) {
    int id = self != nullptr && self->i_id != 0 ? self->i_id : -1;
    Rec().fired.emplace_back(id, Current_Event_Type, Current_Event_Number);
    auto it = Rec().bodies.find({Current_Event_Type, Current_Event_Number});
    if (it != Rec().bodies.end()) it->second(self);
}

inline SOvFuncRow g_LifecycleFuncs[] = {
    {"frl_Lifecycle_Handler", reinterpret_cast<OvAnyFn>(frl_Lifecycle_Handler), nullptr},
};
inline void LifecycleInitLLVM(SLLVMVars* vars) {
    vars->nOvCode = 1;
    vars->pFRLFuncs = g_LifecycleFuncs;
    vars->ppStackTraceHead = &SOvStackTrace::s_pStart;
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Object_Init();
        g_fGarbageCollection = false; // deleted instances are freed at once
        Rec() = Recorder{};
        Code_HandOff(LifecycleInitLLVM);
        g_pConsoleListener = [](bool, const char* text) { Rec().lines.emplace_back(text); };
        g_fErrorsThrow = true;
        Room_Set_maxid(100000);
        Run_Running = true;
    }
    void TearDown() override {
        Engine_ResetForTests();
        for (CEvent* e : events_) {
            delete e->m_pCode;
            delete e;
        }
        delete roomCode_;
        Rec() = Recorder{};
    }

    // A new object with a handler for each (type, number); returns its index.
    int Object(std::initializer_list<std::pair<int, int>> handled, uint32_t flags = OBJ_FLAG_DEFAULT) {
        int index = Object_Add();
        CObjectFr* obj = Object_Data(index);
        obj->m_Flags = flags;
        for (auto [type, number] : handled) {
            auto* ev = new CEvent();
            ev->m_pCode = new CCode(0, false);
            ev->m_OwnerObjectID = index;
            obj->m_eventsMap->Insert(Object_EventKey(type, number), ev); // the table deletes it
        }
        return index;
    }
    // A data room of the room table with instance records of the objects;
    // returns the room index. The record ids go to ids when given.
    int Room(std::initializer_list<int> objects, bool persistent = false, std::vector<int>* ids = nullptr) {
        int index = Room_Add();
        CRoom* room = Room_Data(index);
        room->m_persistent = persistent;
        for (int obj : objects) {
            int id = room->AddInstanceToStorage(10.0f, 10.0f, obj);
            if (ids != nullptr) ids->push_back(id);
        }
        return index;
    }
    // The room order.
    static void Order(std::initializer_list<int> rooms) {
        MemoryManager::Free(g_RoomOrder.pArray);
        g_RoomOrder.Length = (int)rooms.size();
        g_RoomOrder.pArray = static_cast<int*>(
            MemoryManager::Alloc(sizeof(int) * (rooms.size() + 1), __FILE__, __LINE__, true));
        int i = 0;
        for (int r : rooms)
            g_RoomOrder.pArray[i++] = r;
    }
    // Gives a data room creation code that records itself.
    void RoomCode(int room) {
        if (roomCode_ == nullptr) roomCode_ = new CCode(0, false);
        Room_Data(room)->m_pCode = roomCode_;
    }
    // Ids of the current room's active list.
    static std::vector<int> ActiveIds() {
        std::vector<int> ids;
        if (Run_Room != nullptr)
            for (CInstance* p = Run_Room->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom)
                ids.push_back(p->i_id);
        return ids;
    }
    // The recorded events of one type and number, as instance ids.
    static std::vector<int> IdsOf(int type, int number) {
        std::vector<int> ids;
        for (auto& [id, t, n] : Rec().fired)
            if (t == type && n == number) ids.push_back(id);
        return ids;
    }
    static bool Logged(const std::string& text) {
        for (auto& line : Rec().lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // Events no object owns (timeline moments); deleted with their code.
    std::vector<CEvent*> events_;
    CCode* roomCode_ = nullptr;
};

} // namespace lifecycle_test
