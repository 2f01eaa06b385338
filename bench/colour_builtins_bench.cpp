// make_colour_hsv through the builtin table (argument reads, clamping, the
// conversion and the result value) for 1,000 colours, beside the same
// conversions called directly.
#include <benchmark/benchmark.h>

#include "engine/render/graphic_builtins.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/colour.h"

namespace {

constexpr int kColours = 1000;

void BM_MakeColourHsvBuiltin1000(benchmark::State& state) {
    RegisterScreenSaveAndColourBuiltins();
    int id = -1;
    if (!Code_Function_Find("make_colour_hsv", &id)) {
        state.SkipWithError("make_colour_hsv not registered");
        return;
    }
    const OvBuiltinFn fn = the_functions[id].f_routine;
    RValue args[3];
    for (RValue& a : args)
        InitReal(a, 0);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kColours; ++i) {
            args[0].val = i & 255;
            args[1].val = 200;
            args[2].val = 255 - (i & 127);
            RValue result;
            InitUndefined(result);
            fn(result, nullptr, nullptr, 3, args);
            sum += result.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(BM_MakeColourHsvBuiltin1000)->Unit(benchmark::kMicrosecond);

void BM_ColourHsvDirect1000(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kColours; ++i)
            sum += Color_HSVToColor(Color_HSV(float(i & 255), 200.0f, float(255 - (i & 127))));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(BM_ColourHsvDirect1000)->Unit(benchmark::kMicrosecond);

} // namespace
