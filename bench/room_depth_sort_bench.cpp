// Depth re-sorting: a room of 10,000 instances at spread depths in which 1%
// change their depth each frame; the frame's depth pass takes each changed
// instance out of the active list and sorts it back in (and, in the newer
// runner mode, moves it to the layer of its new depth). Reports the time per
// frame; the first frame (setup) is not timed.
// Reference: the same workload on a plain std::multimap from depth to
// instance number (erase by iterator, insert behind equal depths).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "engine/runner/load/header_chunk.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"

#include "bench/room_mode.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kChangedPerFrame = kInstances / 100;
constexpr int kDepthRange = 1000;

void BM_DepthSortAfterOnePercentChange(benchmark::State& state) {
    benchscene::RoomMode mode(state.range(0) != 0);
    Room_Set_maxid(100000);
    auto* room = new CRoom();
    Run_Room = room;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> depth(-kDepthRange, kDepthRange);
    std::vector<CInstance*> instances;
    instances.reserve(kInstances);
    for (int i = 0; i < kInstances; ++i)
        instances.push_back(room->AddInstance(0, 0, depth(rng), -1));

    std::vector<CInstance*> changed(kChangedPerFrame);
    for (auto _ : state) {
        state.PauseTiming();
        for (CInstance*& c : changed) {
            c = instances[rng() % kInstances];
            c->i_depth = (float)depth(rng);
        }
        state.ResumeTiming();
        for (CInstance* c : changed) {
            Room_UnlinkActive(room, c);
            Room_InsertActiveSorted(room, c);
            CLayerManager::ChangeInstanceDepth(room, c);
        }
    }
    state.counters["per_frame"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    delete room;
    Run_Room = nullptr;
    Instance_ResetClass();
    CLayerManager::Reset();
}

void BM_DepthSortStdMultimap(benchmark::State& state) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> depth(-kDepthRange, kDepthRange);
    std::multimap<float, int> order;
    std::vector<std::multimap<float, int>::iterator> where;
    where.reserve(kInstances);
    for (int i = 0; i < kInstances; ++i)
        where.push_back(order.emplace((float)depth(rng), i));

    std::vector<std::pair<int, float>> changed(kChangedPerFrame);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& [index, d] : changed) {
            index = (int)(rng() % kInstances);
            d = (float)depth(rng);
        }
        state.ResumeTiming();
        for (const auto& [index, d] : changed) {
            order.erase(where[index]);
            where[index] = order.emplace(d, index);
        }
        benchmark::DoNotOptimize(order.size());
    }
    state.counters["per_frame"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double MinOf(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Five runs of each mode, reported as minimum and median.
void FiveRunsPerMode(benchmark::internal::Benchmark* b) {
    b->ArgName("layers")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ComputeStatistics("min", MinOf)
        ->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_DepthSortAfterOnePercentChange)->Apply(FiveRunsPerMode);
BENCHMARK(BM_DepthSortStdMultimap)->Apply(FiveRunsPerMode);
