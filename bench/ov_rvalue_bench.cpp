// Number arithmetic and comparison through OvRValue beside the same work on plain doubles.
#include <benchmark/benchmark.h>

#include "engine/script/value/ov_rvalue.h"

namespace {

OvRValue Number(double x) {
    OvRValue v;
    v = x;
    return v;
}

void BM_DoubleAddAssign(benchmark::State& state) {
    double acc = 0.0;
    double step = 1.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(step);
        acc += step;
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_DoubleAddAssign);

void BM_OvRValueAddAssign(benchmark::State& state) {
    OvRValue acc = Number(0.0);
    OvRValue step = Number(1.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(step);
        acc += step;
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_OvRValueAddAssign);

void BM_OvRValueBinaryAdd(benchmark::State& state) {
    OvRValue a = Number(2.0);
    OvRValue b = Number(1.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        OvRValue sum = a + b;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OvRValueBinaryAdd);

void BM_DoubleLess(benchmark::State& state) {
    double a = 2.0;
    double b = 1.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        bool less = a < b;
        benchmark::DoNotOptimize(less);
    }
}
BENCHMARK(BM_DoubleLess);

void BM_OvRValueLess(benchmark::State& state) {
    OvRValue a = Number(2.0);
    OvRValue b = Number(1.5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        bool less = a < b;
        benchmark::DoNotOptimize(less);
    }
}
BENCHMARK(BM_OvRValueLess);

void BM_OvRValueEqualInt(benchmark::State& state) {
    OvRValue a = Number(3.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        bool equal = a == 3;
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_OvRValueEqualInt);

} // namespace
