// Removal of marked instances: a room of 20,000 instances of one object
// (collector off, older runner mode) in which 2,000 at random are marked for
// removal; the timed part is the room's RemoveMarked, which deletes them and
// takes them out of the active list and their object's lists. The room is
// topped up again and the next ones are marked with the timer paused.
// Reference: the same count of entries removed, keeping order, from a plain
// array of 20,000 pointers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"

#include "bench/room_mode.h"

namespace {

constexpr int kRoomInstances = 20000;
constexpr int kMarked = 2000;

void BM_RemoveMarkedInstances(benchmark::State& state) {
    benchscene::RoomMode mode(false);
    Object_Init();
    const int object = Object_Add();
    Room_Set_maxid(100000);
    auto* room = new CRoom();
    Run_Room = room;
    std::mt19937 rng(77);
    std::vector<CInstance*> live;
    for (auto _ : state) {
        state.PauseTiming();
        while ((int)live.size() < kRoomInstances)
            live.push_back(room->AddInstance(0, 0, (int)(rng() % 16), object));
        std::shuffle(live.begin(), live.end(), rng);
        for (int i = 0; i < kMarked; ++i) {
            live.back()->m_Instflags |= INSTFLAG_DESTROYED;
            ++CInstance::ms_markedCount;
            live.pop_back();
        }
        state.ResumeTiming();
        room->RemoveMarked(false);
    }
    delete room;
    Run_Room = nullptr;
    Instance_ResetClass();
    CLayerManager::Reset();
    FINALIZE_Object_Main();
}

void BM_EraseMarkedFromVector(benchmark::State& state) {
    std::mt19937 rng(77);
    std::vector<int> slots(kRoomInstances);
    std::vector<int*> list;
    std::vector<char> marked(kRoomInstances);
    for (auto _ : state) {
        state.PauseTiming();
        list.clear();
        for (int& s : slots)
            list.push_back(&s);
        std::fill(marked.begin(), marked.end(), 0);
        for (int i = 0; i < kMarked; ++i)
            marked[rng() % kRoomInstances] = 1;
        state.ResumeTiming();
        int* base = slots.data();
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](int* p) { return marked[(size_t)(p - base)] != 0; }),
            list.end());
        benchmark::DoNotOptimize(list.data());
    }
}

} // namespace

BENCHMARK(BM_RemoveMarkedInstances)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EraseMarkedFromVector)->Unit(benchmark::kMicrosecond);
