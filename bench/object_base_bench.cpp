// Variable read by slot: a struct's variable map against std::unordered_map.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/script/object/object_base.h"
#include "engine/script/code/variable_names.h"

namespace {

std::vector<int> MakeSlots(int count) {
    std::vector<int> slots;
    for (int i = 0; i < count; ++i)
        slots.push_back(
            Code_Variable_FindAlloc_Slot_From_Name(nullptr, ("bench_var_" + std::to_string(i)).c_str()));
    return slots;
}

void BM_StructVariableReadBySlot(benchmark::State& state) {
    std::vector<int> slots = MakeSlots((int)state.range(0));
    OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    for (size_t i = 0; i < slots.size(); ++i) {
        RValue* cell = obj->InternalGetOvVarRefL(slots[i]);
        cell->kind = VALUE_REAL;
        cell->val = (double)i;
    }
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        sum += obj->InternalGetOvVarRef(slots[i])->val;
        if (++i == slots.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
    OvObjectBase::Free(obj, false);
}
BENCHMARK(BM_StructVariableReadBySlot)->Arg(10)->Arg(200);

void BM_UnorderedMapReadBySlot(benchmark::State& state) {
    std::vector<int> slots = MakeSlots((int)state.range(0));
    std::unordered_map<int, double> map;
    for (size_t i = 0; i < slots.size(); ++i)
        map[slots[i]] = (double)i;
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        sum += map.find(slots[i])->second;
        if (++i == slots.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UnorderedMapReadBySlot)->Arg(10)->Arg(200);

} // namespace
