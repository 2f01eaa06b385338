// The gamepad mapping database filled from SDL's own mapping text (every
// line parsed and added, as at start-up), beside SDL adding the same lines to
// its database.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/host/gamepad/gamepad_driver.h"
#include "engine/world/gamepad_mapping.h"

namespace {

void BM_GamepadMappingsFromSdlText(benchmark::State& state) {
    const std::string text = GamepadBuiltinMappingText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SGamepadMapping::CreateFromFileAsString(text.c_str(), (int)text.size()));
        state.PauseTiming();
        SGamepadMapping::ClearDatabase();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GamepadMappingsFromSdlText);

void BM_SdlAddMappings(benchmark::State& state) {
    const std::string text = GamepadBuiltinMappingText();
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    for (auto _ : state)
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(SDL_GameControllerAddMapping(line.c_str()));
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
BENCHMARK(BM_SdlAddMappings);

} // namespace
