// The per-step input poll (IO_Start_Step, through the frame loop's services
// entry as the program runs it) with no gamepad attached, and with four
// virtual game controllers attached through SDL, one held button and one
// pushed stick each. The driver starts at the first poll.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/host/engine_services.h"
#include "engine/runner/frame/runner_frame_services.h"

namespace {

void PollSteps(benchmark::State& state, int pads) {
    Engine_ResetForTests();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<SDL_Joystick*> sticks;
    for (int i = 0; i < pads; ++i) {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
        SDL_Joystick* stick = SDL_JoystickOpen(index);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
        SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 20000);
        sticks.push_back(stick);
    }
    g_RunnerFrameServices.ioStartStep(); // the driver's start is not timed
    for (auto _ : state)
        g_RunnerFrameServices.ioStartStep();
    for (SDL_Joystick* stick : sticks)
        SDL_JoystickClose(stick);
    Engine_ResetForTests();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void BM_IOStartStepFourPads(benchmark::State& state) {
    PollSteps(state, 4);
}
BENCHMARK(BM_IOStartStepFourPads);

void BM_IOStartStepNoPads(benchmark::State& state) {
    PollSteps(state, 0);
}
BENCHMARK(BM_IOStartStepNoPads);

} // namespace
