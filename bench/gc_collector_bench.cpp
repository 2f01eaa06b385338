// Collector pause per frame: 50,000 live structs and 5,000 new garbage structs
// a frame, frames paced at 60 per second with the collector thread running.
// Reports the step time of DoGenerationalGC(-1) (maximum and median, first
// frame skipped), the same in main-thread CPU time (which leaves out the time
// the machine's scheduler takes the thread away, frequent on a shared machine)
// and the collector thread's freeing time per batch. The second
// case runs the same frames while the game runs, with "@@Dispose@@" named, so
// that every unreachable struct is a candidate for a dispose method.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/threads/timing.h"

namespace {

constexpr int kLive = 50000;
constexpr int kGarbagePerFrame = 5000;
constexpr int kFrames = 240;
constexpr int64_t kFrameMicros = 16667;

OvObjectBase* NewStruct(int id) {
    OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    obj->Add("id", id, 7);
    obj->Add("name", "a struct", 7);
    return obj;
}

int64_t ThreadCpuMicros() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

int64_t Median(std::vector<int64_t> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void RunFramePause(benchmark::State& state, bool gameRunning) {
    Variable_Names_Reset();
    Code_Variable_Init(8, 8, 0);
    if (gameRunning) Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@");
    Run_Running = gameRunning;
    g_fGarbageCollection = g_fDoGC = true;
    g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
    g_GameTimer.SetFrameRate(60.0);

    g_NewObjGCgen = 4;
    OvObjectBase* global = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    g_pGlobal = global;
    g_pGCObjectContainer = new GCObjectContainer();
    global->Add("ObjectContainer", g_pGCObjectContainer, 7);
    g_GCGens[4].AddRoot(global);
    g_NewObjGCgen = 0;

    RValue liveValue{};
    liveValue.kind = VALUE_ARRAY;
    liveValue.pRefArray = ARRAY_RefAlloc();
    RefDynamicArrayOfRValue* live = liveValue.pRefArray;
    Array_SetLength(live, kLive);
    {
        OvContextStackScope scope(live);
        for (int i = 0; i < kLive; ++i) {
            RValue v{};
            v.kind = VALUE_OBJECT;
            v.pObj = NewStruct(i);
            COPY_RValue(&live->m_Array[i], &v);
        }
    }
    global->Add("live", liveValue, 7);
    FREE_RValue(&liveValue);
    DoFullGC(); // start from an old live set

    StartGCThread();
    std::vector<int64_t> steps, stepsCpu, freeing;
    int collections = 0;
    for (auto _ : state) {
        int32_t lastClean = g_ObjectGCcleanframe.load();
        for (int frame = 0; frame < kFrames; ++frame) {
            int64_t frameStart = Timing_Time();
            for (int k = 0; k < kGarbagePerFrame; ++k)
                NewStruct(k);
            int64_t c0 = ThreadCpuMicros();
            int64_t t0 = Timing_Time();
            DoGenerationalGC(-1);
            int64_t t1 = Timing_Time();
            int64_t c1 = ThreadCpuMicros();
            collections += g_fDidGC ? 1 : 0;
            if (frame > 0) {
                steps.push_back(t1 - t0);
                stepsCpu.push_back(c1 - c0);
            }
            int32_t clean = g_ObjectGCcleanframe.load();
            if (clean != lastClean) {
                freeing.push_back(g_GCThreadExecutionTime.load());
                lastClean = clean;
            }
            int64_t rest = kFrameMicros - (Timing_Time() - frameStart);
            if (rest > 0) Timing_Wait(rest, false);
        }
    }
    state.counters["step_max_us"] = (double)*std::max_element(steps.begin(), steps.end());
    state.counters["step_median_us"] = (double)Median(steps);
    state.counters["step_cpu_max_us"] = (double)*std::max_element(stepsCpu.begin(), stepsCpu.end());
    state.counters["step_cpu_median_us"] = (double)Median(stepsCpu);
    state.counters["thread_free_median_us"] = (double)Median(freeing);
    state.counters["thread_free_max_us"] =
        freeing.empty() ? 0.0 : (double)*std::max_element(freeing.begin(), freeing.end());
    state.counters["collections"] = collections;
    state.counters["batches"] = (double)freeing.size();

    EndGCThread();
    Run_Running = false;
    FreeAllObjects();
    DoFullGC();
    ResetGC();
    OvObjectBase::FreeAll();
    g_GameTimer.SetFrameRate(0.0);
    Variable_Names_Reset();
}
void BM_GCFramePause(benchmark::State& state) {
    RunFramePause(state, false);
}
BENCHMARK(BM_GCFramePause)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GCFramePauseGameRunning(benchmark::State& state) {
    RunFramePause(state, true);
}
BENCHMARK(BM_GCFramePauseGameRunning)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
