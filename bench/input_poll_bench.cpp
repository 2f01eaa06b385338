// The per-step input poll (IO_Start_Step) with the mouse held inside one of
// 32 active virtual keys while the input sink records every device and the
// keyboard, beside the poll alone.
#include <benchmark/benchmark.h>

#include "engine/host/app/host.h"
#include "engine/host/engine_services.h"
#include "engine/host/input/input_recording.h"
#include "engine/host/input/io_state.h"
#include "engine/host/input/virtual_keys.h"

namespace {

void BM_IOStartStepAlone(benchmark::State& state) {
    Engine_ResetForTests();
    IO_Init();
    for (auto _ : state)
        IO_Start_Step();
    IO_Quit();
    Engine_ResetForTests();
}
BENCHMARK(BM_IOStartStepAlone);

void BM_IOStartStepVirtualKeysRecording(benchmark::State& state) {
    Engine_ResetForTests();
    IO_Init();
    for (int i = 0; i < 32; ++i) {
        SVirtualKeyDef& k = *AllocateVirtualKey();
        k = SVirtualKeyDef{kVirtualKeyActive, k.index, i * 20, 0, i * 20 + 20, 20, 20, 20, {0, 0}, 65 + i, 0};
    }
    constexpr int kFramesPerRecording = 10000; // bounds the recording's memory
    const int flags = kInputSinkAllMice | kInputSinkKeyboard;
    g_pInputSink->StartRecording(flags);
    int frames = 0;
    for (auto _ : state) {
        g_InputEvents[0] = {(int32_t)0x80000002u, 45, 10, {0, 0}};
        IO_Start_Step();
        if (++frames == kFramesPerRecording) {
            state.PauseTiming();
            InputSink_Reset();
            g_pInputSink->StartRecording(flags);
            frames = 0;
            state.ResumeTiming();
        }
    }
    IO_Quit();
    Engine_ResetForTests();
}
BENCHMARK(BM_IOStartStepVirtualKeysRecording);

} // namespace
