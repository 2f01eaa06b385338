// array_sort of 100,000 numbers beside std::sort of a std::vector<double>.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/builtins/array_builtins.h"
#include "engine/script/value/script_array.h"

namespace {

constexpr int kCount = 100000;

std::vector<double> Shuffled() {
    std::vector<double> v(kCount);
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    for (double& x : v)
        x = d(rng);
    return v;
}

void BM_ArraySortAscending(benchmark::State& state) {
    const std::vector<double> source = Shuffled();
    RValue a{};
    a.kind = VALUE_ARRAY;
    a.pRefArray = ARRAY_RefAlloc();
    Array_SetLength(a.pRefArray, kCount);
    RValue args[2];
    args[0] = a;
    args[1].val = 1;
    args[1].flags = 0;
    args[1].kind = VALUE_BOOL;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kCount; ++i)
            a.pRefArray->m_Array[i].val = source[static_cast<size_t>(i)];
        state.ResumeTiming();
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        F_ArraySort(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(a.pRefArray->m_Array);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    Array_SetLength(a.pRefArray, 0);
}
BENCHMARK(BM_ArraySortAscending)->Unit(benchmark::kMillisecond);

void BM_StdSortDoubles(benchmark::State& state) {
    const std::vector<double> source = Shuffled();
    std::vector<double> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = source;
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StdSortDoubles)->Unit(benchmark::kMillisecond);

} // namespace
