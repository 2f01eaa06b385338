// CHashMap against std::unordered_map: inserting and finding integer and
// text keys, 1000 and 100000 of them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/support/containers/hash_map.h"

namespace {

// Keys spread like variable slots and instance ids: dense, with some gaps.
std::vector<int> IntKeys(int n) {
    std::vector<int> keys(n);
    for (int i = 0; i < n; ++i)
        keys[i] = i * 3 + 100000;
    return keys;
}

// Texts like asset and variable names.
const std::vector<std::string>& TextKeys(int n) {
    static std::unordered_map<int, std::vector<std::string>> cache;
    auto& texts = cache[n];
    if (texts.empty())
        for (int i = 0; i < n; ++i)
            texts.push_back("spr_object_name_" + std::to_string(i));
    return texts;
}

struct TextHash {
    size_t operator()(const char* s) const { return std::hash<std::string_view>()(s); }
};
struct TextEqual {
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) == 0; }
};
using StdTextMap = std::unordered_map<const char*, int, TextHash, TextEqual>;

void BM_CHashMap_IntInsert(benchmark::State& state) {
    std::vector<int> keys = IntKeys((int)state.range(0));
    for (auto _ : state) {
        CHashMap<int, int*, 3> map;
        for (int& k : keys)
            map.Insert(k, &k);
        benchmark::DoNotOptimize(map.m_elements);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMap_IntInsert(benchmark::State& state) {
    std::vector<int> keys = IntKeys((int)state.range(0));
    for (auto _ : state) {
        std::unordered_map<int, int*> map;
        for (int& k : keys)
            map[k] = &k;
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CHashMap_IntFind(benchmark::State& state) {
    std::vector<int> keys = IntKeys((int)state.range(0));
    CHashMap<int, int*, 3> map;
    for (int& k : keys)
        map.Insert(k, &k);
    for (auto _ : state)
        for (int k : keys)
            benchmark::DoNotOptimize(map.Find(k));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMap_IntFind(benchmark::State& state) {
    std::vector<int> keys = IntKeys((int)state.range(0));
    std::unordered_map<int, int*> map;
    for (int& k : keys)
        map[k] = &k;
    for (auto _ : state)
        for (int k : keys)
            benchmark::DoNotOptimize(map.find(k));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CHashMap_TextInsert(benchmark::State& state) {
    const auto& texts = TextKeys((int)state.range(0));
    for (auto _ : state) {
        CHashMap<const char*, int, 7> map;
        for (size_t i = 0; i < texts.size(); ++i)
            map.Insert(texts[i].c_str(), (int)i);
        benchmark::DoNotOptimize(map.m_elements);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMap_TextInsert(benchmark::State& state) {
    const auto& texts = TextKeys((int)state.range(0));
    for (auto _ : state) {
        StdTextMap map;
        for (size_t i = 0; i < texts.size(); ++i)
            map[texts[i].c_str()] = (int)i;
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CHashMap_TextFind(benchmark::State& state) {
    const auto& texts = TextKeys((int)state.range(0));
    CHashMap<const char*, int, 7> map;
    for (size_t i = 0; i < texts.size(); ++i)
        map.Insert(texts[i].c_str(), (int)i);
    // Look up through other copies of the texts, as name lookups do.
    std::vector<std::string> probes(texts.begin(), texts.end());
    for (auto _ : state)
        for (const auto& t : probes)
            benchmark::DoNotOptimize(map.Find(t.c_str()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMap_TextFind(benchmark::State& state) {
    const auto& texts = TextKeys((int)state.range(0));
    StdTextMap map;
    for (size_t i = 0; i < texts.size(); ++i)
        map[texts[i].c_str()] = (int)i;
    std::vector<std::string> probes(texts.begin(), texts.end());
    for (auto _ : state)
        for (const auto& t : probes)
            benchmark::DoNotOptimize(map.find(t.c_str()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CHashMap_IntInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdMap_IntInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CHashMap_IntFind)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdMap_IntFind)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CHashMap_TextInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdMap_TextInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CHashMap_TextFind)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdMap_TextFind)->Arg(1000)->Arg(100000);
