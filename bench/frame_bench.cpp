// One whole runner frame (MainLoop_Process: timing, the full step with its
// event phases, the frame's end and the room-change check) of a room with
// 10,000 active instances whose step events do nothing. Headless, unpaced,
// without the collection step.
// Reports the time per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"

#include "bench/no_op_scene.h"

namespace {

void BM_FrameOfActiveRoom(benchmark::State& state) {
    const int count = (int)state.range(0);
    int object = benchscene::MakeNoOpObject({{3, 1}, {3, 0}, {3, 2}}); // begin step, step, end step
    Create_Object_Lists();
    CRoom room;
    Run_Room = &room;
    std::vector<CInstance*> instances;
    for (int i = 0; i < count; ++i) {
        CInstance* inst = CInstance::Alloc((float)i, 0, 100000 + i, object, true);
        Room_InsertActiveSorted(&room, inst);
        instances.push_back(inst);
    }

    // The no-op events allocate nothing and the instances are not rooted in
    // this bare set-up, so the collection step stays off.
    bool doGC = g_fDoGC;
    g_fDoGC = false;
    g_bRoomSpeedSync = false; // measure the frame's work, not the wait
    Run_Running = true;
    New_Room = -1;
    MainLoop_Init();
    for (auto _ : state)
        benchmark::DoNotOptimize(MainLoop_Process());
    state.counters["per_frame"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    Run_Running = false;
    g_fDoGC = doGC;
    for (CInstance* inst : instances) {
        Room_UnlinkActive(&room, inst);
        inst->Free(false);
    }
    Run_Room = nullptr;
    FrameLoop_Reset();
    FINALIZE_Object_Lists();
    FINALIZE_Object_Main();
    Code_FreeEntries();
    Code_ReleaseModule();
}
BENCHMARK(BM_FrameOfActiveRoom)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
