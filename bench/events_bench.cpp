// Event dispatch: a room of 1,000 instances taking begin step, step, end step
// and draw through Perform_Event, with handlers that do nothing. Reports the
// time per dispatched event.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"

#include "bench/no_op_scene.h"

namespace {

void BM_PerformEventPhases(benchmark::State& state) {
    const int count = (int)state.range(0);
    // Begin step, step, end step and draw.
    const int phases[4][2] = {{3, 1}, {3, 0}, {3, 2}, {8, 0}};
    int object = benchscene::MakeNoOpObject({{3, 1}, {3, 0}, {3, 2}, {8, 0}});
    CRoom room;
    Run_Room = &room;
    std::vector<CInstance*> instances;
    for (int i = 0; i < count; ++i) {
        CInstance* inst = CInstance::Alloc((float)i, 0, 100000 + i, object, true);
        Room_InsertActiveSorted(&room, inst);
        instances.push_back(inst);
    }

    for (auto _ : state) {
        for (const auto& p : phases)
            for (CInstance* inst = room.m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom)
                Perform_Event(inst, inst, p[0], p[1]);
    }
    state.SetItemsProcessed(state.iterations() * count * 4);
    // Seconds per event (shown with an SI prefix, e.g. 20n = 20 ns).
    state.counters["per_event"] = benchmark::Counter(
        (double)state.iterations() * count * 4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    for (CInstance* inst : instances) {
        Room_UnlinkActive(&room, inst);
        inst->Free(false);
    }
    Run_Room = nullptr;
    FINALIZE_Object_Main();
    Code_FreeEntries();
    Code_ReleaseModule();
}
BENCHMARK(BM_PerformEventPhases)->Arg(1000);

} // namespace
