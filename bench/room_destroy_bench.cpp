// Room destruction with the collector off: a running room of 16,000
// instances of four objects at spread depths (each object has a clean-up
// event that does nothing) is deleted, which runs the clean-up events in the
// newer runner mode, takes every instance off its layer, its object's lists
// and the id table, and frees it. The room is built with the timer paused.
// Reference: the same count of plain heap objects of the instance's size
// deleted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/code/code.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"

#include "bench/no_op_scene.h"
#include "bench/room_mode.h"

namespace {

constexpr int kRoomInstances = 16000;
constexpr int kObjects = 4;
constexpr int kDepthRange = 1000;

void BM_RoomDestroyCollectorOff(benchmark::State& state) {
    benchscene::RoomMode mode(state.range(0) != 0);
    int objects[kObjects];
    objects[0] = benchscene::MakeNoOpObject({{EVENT_CLEANUP, 0}});
    for (int i = 1; i < kObjects; ++i) {
        objects[i] = Object_Add();
        auto* e = new CEvent();
        e->m_OwnerObjectID = objects[i];
        e->m_pCode = new CCode(0, false);
        Object_Data(objects[i])->m_eventsMap->Insert(Object_EventKey(EVENT_CLEANUP, 0), e);
    }
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> depth(-kDepthRange, kDepthRange);

    for (auto _ : state) {
        state.PauseTiming();
        Room_Set_maxid(100000);
        auto* room = new CRoom();
        Run_Room = room;
        for (int i = 0; i < kRoomInstances; ++i)
            room->AddInstance(0, 0, depth(rng), objects[rng() % kObjects]);
        state.ResumeTiming();
        delete room;
        state.PauseTiming();
        Run_Room = nullptr;
        CLayerManager::Reset();
        state.ResumeTiming();
    }

    Instance_ResetClass();
    FINALIZE_Object_Main();
    Code_FreeEntries();
    Code_ReleaseModule();
}

// The reference: as many heap blocks of an instance's size, deleted in the
// shuffled order the depth sort gives the room's list.
struct PlainInstance {
    unsigned char bytes[sizeof(CInstance)];
};

void BM_DeletePlainHeapObjects(benchmark::State& state) {
    std::mt19937 rng(2024);
    std::vector<std::unique_ptr<PlainInstance>> objects(kRoomInstances);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& p : objects)
            p = std::make_unique<PlainInstance>();
        std::shuffle(objects.begin(), objects.end(), rng);
        state.ResumeTiming();
        for (auto& p : objects)
            p.reset();
    }
}

} // namespace

BENCHMARK(BM_RoomDestroyCollectorOff)->ArgName("layers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeletePlainHeapObjects)->ArgName("layers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
