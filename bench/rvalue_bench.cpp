// Value copy and release, and array element access, beside the standard types.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"

namespace {

void BM_StringValueCopyRelease(benchmark::State& state) {
    RValue s;
    s.flags = 0;
    s.kind = VALUE_UNSET;
    OvSetString(&s, "a typical short script string");
    RValue copy;
    for (auto _ : state) {
        COPY_RValue(&copy, &s);
        benchmark::DoNotOptimize(copy.pRefString);
        FREE_RValue(&copy);
    }
    FREE_RValue(&s);
}
BENCHMARK(BM_StringValueCopyRelease);

void BM_StdStringCopy(benchmark::State& state) {
    std::string s = "a typical short script string";
    for (auto _ : state) {
        std::string copy = s;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdStringCopy);

constexpr int kElements = 1024;

void BM_ArrayElementWriteRead(benchmark::State& state) {
    g_CurrentArrayOwner = 1;
    RValue a;
    a.flags = 0;
    a.kind = VALUE_UNSET;
    ARRAY_LVAL_RValue(&a, kElements - 1);
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) {
            RValue* e = ARRAY_LVAL_RValue(&a, i);
            e->kind = VALUE_REAL;
            e->val = i;
        }
        double sum = 0;
        for (int i = 0; i < kElements; ++i)
            sum += ARRAY_RVAL_RValue(&a, i)->val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements * 2);
    OvObjectBase::Free(a.pRefArray, false);
}
BENCHMARK(BM_ArrayElementWriteRead);

void BM_VectorElementWriteRead(benchmark::State& state) {
    std::vector<double> v(kElements);
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i)
            v[static_cast<size_t>(i)] = i;
        benchmark::DoNotOptimize(v.data());
        double sum = 0;
        for (int i = 0; i < kElements; ++i)
            sum += v[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements * 2);
}
BENCHMARK(BM_VectorElementWriteRead);

} // namespace
