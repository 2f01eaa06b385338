// The benchmark executable's entry point: enables the memory manager's size
// classes once, as the program's start-up does, so that every case runs with
// the program's own allocator; then runs the cases selected on the command line.
#include <benchmark/benchmark.h>

#include "engine/support/memory/memory_manager.h"

int main(int argc, char** argv) {
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
