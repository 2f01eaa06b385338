// One whole runner frame (MainLoop_Process: timing, the full step with its
// event phases, the frame's end and the room-change check) of a room with
// 1,000, 10,000 or 50,000 active instances whose step events do nothing.
// Headless, unpaced, without the collection step.
// One benchmark iteration is one instance-frame (a frame runs as a batch of
// as many iterations as there are instances), so the time shown is the time
// per instance per frame; the per_frame counter gives the whole frame.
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
    int64_t frames = 0;
    while (state.KeepRunningBatch(count)) {
        benchmark::DoNotOptimize(MainLoop_Process());
        ++frames;
    }
    state.counters["per_frame"] =
        benchmark::Counter((double)frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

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
BENCHMARK(BM_FrameOfActiveRoom)->Arg(1000)->Arg(10000)->Arg(50000);

} // namespace
