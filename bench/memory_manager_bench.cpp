// Small-block allocation through the memory manager beside the system allocator.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/support/memory/memory_manager.h"

namespace {

constexpr int kBatch = 1000;

// Sizes from 8 to 512 bytes in a fixed mixed order.
size_t BatchSize(int i) {
    return 8 + static_cast<size_t>((i * 97) % 505);
}

// The size classes are on: the benchmark's main enables them.
void BM_MemoryManagerSmallBlocks(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = MemoryManager::Alloc(BatchSize(i), __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            MemoryManager::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SystemMallocSmallBlocks(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = malloc(BatchSize(i));
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

} // namespace

BENCHMARK(BM_MemoryManagerSmallBlocks)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SystemMallocSmallBlocks)->Threads(1)->Threads(4)->UseRealTime();
