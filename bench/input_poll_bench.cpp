// The per-step input poll (IO_Start_Step) with the mouse held inside one of
// 32 active virtual keys while the input sink records, beside the poll alone.
#include <benchmark/benchmark.h>

#include "engine/host/engine_services.h"
#include "engine/host/input/input_recording.h"
#include "engine/host/input/io_state.h"
#include "engine/host/input/virtual_keys.h"

namespace {

void BM_IOStartStepAlone(benchmark::State& state) {
    Engine_ResetForTests();
    IO_InitState();
    for (auto _ : state)
        IO_Start_Step();
    IO_QuitState();
    Engine_ResetForTests();
}
BENCHMARK(BM_IOStartStepAlone);

void BM_IOStartStepVirtualKeysRecording(benchmark::State& state) {
    Engine_ResetForTests();
    IO_InitState();
    for (int i = 0; i < 32; ++i) {
        SVirtualKeyDef& k = g_pVirtualKeys[i];
        k.flags = 0x1;
        k.left = i * 20;
        k.top = 0;
        k.width = 20;
        k.height = 20;
        k.right = k.left + 20;
        k.bottom = 20;
        k.key = 65 + i;
    }
    g_pInputSink->m_recording = true;
    for (auto _ : state) {
        g_InputEvents[0] = {(int32_t)0x80000002u, 45, 10, {0, 0}};
        IO_Start_Step();
    }
    IO_QuitState();
    Engine_ResetForTests();
}
BENCHMARK(BM_IOStartStepVirtualKeysRecording);

} // namespace
