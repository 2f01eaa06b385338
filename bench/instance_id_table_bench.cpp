// Instance lookups by id in the id table at 10,000 and 100,000 instances,
// beside a std::unordered_map from id to instance. The ids are looked up in
// entry order (second argument 0), which lets the standard map, whose
// buckets and nodes follow consecutive ids, read memory in sequence; and in a
// fixed shuffled order (1), as scripts look instances up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/script/instance/instance.h"

namespace {

// Ids above those of the other scenes, so that they never share an id.
constexpr int kFirstId = 10000000;

// n instances entered in the id table under consecutive ids; destroying an
// instance takes it out of the table.
class Instances {
public:
    explicit Instances(int n) {
        m_all.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            CInstance* inst = CInstance::Alloc(0, 0, kFirstId + i, -1, false);
            Instance_IDTable()->Insert(kFirstId + i, inst);
            m_all.push_back(inst);
        }
    }
    ~Instances() {
        for (CInstance* inst : m_all)
            delete inst;
    }
    Instances(const Instances&) = delete;
    Instances& operator=(const Instances&) = delete;
    const std::vector<CInstance*>& All() const { return m_all; }
    // The ids in the order the lookups take them.
    static std::vector<int> LookupOrder(int n, bool shuffled) {
        std::vector<int> ids(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            ids[static_cast<size_t>(i)] = kFirstId + i;
        if (shuffled) std::shuffle(ids.begin(), ids.end(), std::mt19937(3));
        return ids;
    }

private:
    std::vector<CInstance*> m_all;
};

void BM_InstanceFindById(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Instances instances(n);
    const std::vector<int> ids = Instances::LookupOrder(n, state.range(1) != 0);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Instance_Find(ids[i]));
        if (++i == ids.size()) i = 0;
    }
}
BENCHMARK(BM_InstanceFindById)->ArgsProduct({{10000, 100000}, {0, 1}});

void BM_UnorderedMapFindInstanceId(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Instances instances(n);
    std::unordered_map<int, CInstance*> table;
    for (int i = 0; i < n; ++i)
        table[kFirstId + i] = instances.All()[static_cast<size_t>(i)];
    const std::vector<int> ids = Instances::LookupOrder(n, state.range(1) != 0);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.find(ids[i]));
        if (++i == ids.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapFindInstanceId)->ArgsProduct({{10000, 100000}, {0, 1}});

} // namespace
