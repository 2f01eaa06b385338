// Script map lookups against the standard unordered map, for number and string keys.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_map.h"

namespace {

RValue Number(double x) {
    RValue v;
    v.val = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

void BM_DsMapFindNumber(benchmark::State& state) {
    const int n = (int)state.range(0);
    CDS_Map map;
    for (int i = 0; i < n; ++i) {
        RValue k = Number(i), v = Number(i * 2);
        map.Add(&k, &v);
    }
    int i = 0;
    for (auto _ : state) {
        RValue k = Number(i);
        benchmark::DoNotOptimize(map.Find(&k));
        if (++i == n) i = 0;
    }
}
BENCHMARK(BM_DsMapFindNumber)->Arg(64)->Arg(4096)->Arg(65536);

void BM_UnorderedMapFindNumber(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::unordered_map<double, double> map;
    for (int i = 0; i < n; ++i)
        map[i] = i * 2;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find((double)i));
        if (++i == n) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapFindNumber)->Arg(64)->Arg(4096)->Arg(65536);

void BM_DsMapFindString(benchmark::State& state) {
    const int n = (int)state.range(0);
    CDS_Map map;
    std::vector<RValue> keys((size_t)n);
    for (int i = 0; i < n; ++i) {
        OvSetString(&keys[(size_t)i], ("key" + std::to_string(i)).c_str());
        keys[(size_t)i].flags = 0;
        RValue v = Number(i);
        map.Add(&keys[(size_t)i], &v);
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(&keys[(size_t)i]));
        if (++i == n) i = 0;
    }
    for (RValue& k : keys)
        FREE_RValue(&k);
}
BENCHMARK(BM_DsMapFindString)->Arg(64)->Arg(4096)->Arg(65536);

void BM_UnorderedMapFindString(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::unordered_map<std::string, double> map;
    std::vector<std::string> keys((size_t)n);
    for (int i = 0; i < n; ++i) {
        keys[(size_t)i] = "key" + std::to_string(i);
        map[keys[(size_t)i]] = i;
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[(size_t)i]));
        if (++i == n) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapFindString)->Arg(64)->Arg(4096)->Arg(65536);

} // namespace
