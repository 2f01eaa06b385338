// Per-call cost of the data-structure builtins: ds_grid_set / ds_grid_get over
// every cell of a 1000 x 1000 grid beside the same walk over a plain array, and
// ds_list_add / ds_list_find_index beside std::vector push_back / std::find.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/builtins/ds_builtins.h"

namespace {

constexpr int kSide = 1000;
constexpr int kListCount = 1000;

RValue Number(double x) {
    RValue v;
    InitReal(v, x);
    return v;
}

void BM_DsGridSetGet1000x1000(benchmark::State& state) {
    const bool checked = state.range(0) != 0;
    RValue result = Number(0);
    RValue create[2] = {Number(kSide), Number(kSide)};
    F_DsGridCreate(result, nullptr, nullptr, 2, create);
    const double grid = result.val;
    auto set = checked ? F_DsGridSet_debug : F_DsGridSet_release;
    auto get = checked ? F_DsGridGet_debug : F_DsGridGet_release;
    RValue args[4] = {Number(grid), Number(0), Number(0), Number(0)};
    for (auto _ : state) {
        double sum = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                args[1].val = x;
                args[2].val = y;
                args[3].val = x + y;
                set(result, nullptr, nullptr, 4, args);
                get(result, nullptr, nullptr, 3, args);
                sum += result.val;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    RValue handle = Number(grid);
    F_DsGridDestroy(result, nullptr, nullptr, 1, &handle);
}
BENCHMARK(BM_DsGridSetGet1000x1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainArraySetGet1000x1000(benchmark::State& state) {
    std::vector<double> cells((size_t)kSide * kSide);
    for (auto _ : state) {
        double sum = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                double& cell = cells[(size_t)x + (size_t)y * kSide];
                cell = x + y;
                benchmark::DoNotOptimize(cell);
                sum += cell;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainArraySetGet1000x1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DsListAddFindIndex1000(benchmark::State& state) {
    RValue result = Number(0);
    for (auto _ : state) {
        F_DsListCreate(result, nullptr, nullptr, 0, nullptr);
        RValue args[2] = {Number(result.val), Number(0)};
        for (int i = 0; i < kListCount; ++i) {
            args[1].val = i;
            F_DsListAdd(result, nullptr, nullptr, 2, args);
        }
        double found = 0;
        for (int i = 0; i < kListCount; ++i) {
            args[1].val = i;
            F_DsListFindIndex(result, nullptr, nullptr, 2, args);
            found += result.val;
        }
        benchmark::DoNotOptimize(found);
        F_DsListDestroy(result, nullptr, nullptr, 1, args);
    }
}
BENCHMARK(BM_DsListAddFindIndex1000);

void BM_VectorPushFind1000(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> list;
        for (int i = 0; i < kListCount; ++i) {
            list.push_back(i);
            benchmark::DoNotOptimize(list.data());
        }
        double found = 0;
        for (int i = 0; i < kListCount; ++i)
            found += (double)(std::find(list.begin(), list.end(), (double)i) - list.begin());
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_VectorPushFind1000);

} // namespace
