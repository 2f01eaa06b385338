// A script's per-vertex transform: "matrix_build" once, then
// "matrix_transform_vertex" per point through the compiled-code call path,
// beside the same row-vector transform in plain C++; and a GPU state map
// round trip ("gpu_get_state", "gpu_set_state") beside the state cache's own
// save and restore.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/graphics/gl/render_state_manager.h"
#include "engine/host/engine_services.h"
#include "engine/runner/frame/builtin_registration.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"

namespace {

constexpr int kPoints = 1000;

int FunctionId(const char* name) {
    int id = -1;
    Code_Function_Find(name, &id);
    return id;
}

void Register() {
    Engine_ResetForTests();
    g_fInhibitDefaultOutput = true;
    g_isTarsel = true;
    FINALIZE_Code_Function();
    InitFRLFunctions();
}

// A call through the compiled-code path with up to nine arguments.
OvRValue Call(int id, std::vector<OvRValue>& args) {
    OvRValue* pointers[9] = {};
    const int n = static_cast<int>(args.size());
    for (int i = 0; i < n; ++i)
        pointers[i] = &args[i];
    OvRValue result;
    OvFRL_CallLegacyFunction(nullptr, nullptr, result, n, id, pointers);
    return result;
}

void BM_MatrixTransformVertexBuiltin(benchmark::State& state) {
    Register();
    std::vector<OvRValue> build(9);
    const double values[9] = {10, 20, 30, 15, 25, 35, 1, 2, 3};
    for (int i = 0; i < 9; ++i)
        InitReal(build[i], values[i]);
    const int transform = FunctionId("matrix_transform_vertex");
    std::vector<OvRValue> args(4);
    args[0] = Call(FunctionId("matrix_build"), build);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            InitReal(args[1], i);
            InitReal(args[2], i * 0.5);
            InitReal(args[3], -i);
            OvRValue r = Call(transform, args);
            sum += r.kind;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    Engine_ResetForTests();
}
BENCHMARK(BM_MatrixTransformVertexBuiltin);

void BM_PlainMatrixTransformVertex(benchmark::State& state) {
    float m[16] = {0.9f, 0.1f, 0.2f, 0, -0.1f, 0.8f, 0.3f, 0, 0.2f, -0.3f, 1.1f, 0, 10, 20, 30, 1};
    benchmark::DoNotOptimize(m);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            const float x = static_cast<float>(i), y = i * 0.5f, z = static_cast<float>(-i);
            std::vector<double> out(3);
            for (int c = 0; c < 3; ++c)
                out[c] = m[c] * x + m[4 + c] * y + m[8 + c] * z + m[12 + c];
            sum += out[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainMatrixTransformVertex);

void BM_GpuStateMapRoundTrip(benchmark::State& state) {
    Register();
    std::vector<OvRValue> none, map(1);
    const int get = FunctionId("gpu_get_state"), set = FunctionId("gpu_set_state");
    for (auto _ : state) {
        map[0] = Call(get, none);
        Call(set, map);
        DsDestroyMapAt(static_cast<int>(map[0].val));
    }
    Engine_ResetForTests();
}
BENCHMARK(BM_GpuStateMapRoundTrip);

void BM_StateCacheSaveRestore(benchmark::State& state) {
    g_fInhibitDefaultOutput = true;
    g_States.Reset();
    for (auto _ : state) {
        g_States.SaveStates();
        g_States.RestoreStates();
    }
}
BENCHMARK(BM_StateCacheSaveRestore);

} // namespace
