// One gesture step with ten held touches that move every step, each pair
// carrying a pinch and a rotate, beside the mouse phase of a game without
// gesture events.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/graphics/display_state.h"
#include "engine/host/app/host.h"
#include "engine/host/engine_services.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/frame/input_events.h"
#include "engine/runner/gestures/gestures.h"
#include "engine/runner/gestures/touch_actions.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/support/threads/timing.h"

namespace {

int64_t g_benchClock = 0;

void HoldTenTouches(int shift) {
    for (int d = 0; d < 10; ++d) {
        _IO_ButtonDown[d * 5] = 1;
        g_MousePosX[d] = 100 + d * 50 + shift;
        g_MousePosY[d] = 300 + (d % 3) * 40 - shift;
    }
}

template <typename T> void AddPairs(int type) {
    for (size_t i = 0; i < g_TouchActions.size(); ++i)
        for (size_t j = i + 1; j < g_TouchActions.size(); ++j) {
            auto g = std::make_unique<T>();
            g->m_id = g_GestureID++;
            g->m_type = type;
            g->m_touch1 = g_TouchActions[i]->m_id;
            g->m_touch2 = g_TouchActions[j]->m_id;
            g_Gestures.push_back(std::move(g));
        }
}

void BM_GestureStepTenTouches(benchmark::State& state) {
    Engine_ResetForTests();
    Gestures_Reset();
    g_isTarsel = true;
    g_countUsesGestures = 1; // as if some object had a gesture event
    Timing_SetClock([] { return g_benchClock += 16667; });
    HoldTenTouches(0);
    HandleGestures();
    AddPairs<CGesturePinch>(4);
    AddPairs<CGestureRotate>(5);
    HandleGestures(); // the pairs' start events
    int shift = 0;
    for (auto _ : state) {
        shift ^= 3;
        HoldTenTouches(shift);
        HandleGestures();
    }
    state.counters["gestures"] = (double)g_Gestures.size();
    for (int d = 0; d < 10; ++d)
        _IO_ButtonDown[d * 5] = 0;
    Gestures_Reset();
    Timing_SetClock(nullptr);
    g_isTarsel = false;
    Engine_ResetForTests();
}
BENCHMARK(BM_GestureStepTenTouches);

void BM_MousePhaseWithoutGestures(benchmark::State& state) {
    Engine_ResetForTests();
    HostWindow window{640, 480, true};
    g_pMainWindow = &window;
    g_isTarsel = true;
    for (auto _ : state)
        HandleMouse();
    g_pMainWindow = nullptr;
    g_isTarsel = false;
    Engine_ResetForTests();
}
BENCHMARK(BM_MousePhaseWithoutGestures);

} // namespace
