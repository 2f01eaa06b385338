// Precise collision of two 64 x 64 sprites whose boxes overlap by 48 x 48
// pixels and whose set pixels never meet (every column of one, every other
// of the other), so the whole overlap is sampled; against a plain AND of
// the two bit masks' bytes over the same overlap.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/graphics/sprite/sprite.h"

namespace {

constexpr int kSide = 64;
constexpr int kOffset = 16;

constexpr int kBpr = kSide / 8;

// A precise sprite whose game-data mask sets every other column.
CSprite* MakeSprite(uint8_t pattern, std::vector<uint8_t>& bits) {
    bits.assign(kBpr * kSide, pattern);
    auto* s = new CSprite();
    s->i_width = s->i_height = kSide;
    s->i_numFrames = 1;
    s->i_bbox = {0, 0, kSide - 1, kSide - 1};
    s->i_pMaskData = bits.data();
    s->i_numMasks = 1;
    return s;
}

void BM_SpritePreciseCollision64(benchmark::State& state) {
    std::vector<uint8_t> a, b;
    CSprite* s1 = MakeSprite(0xAA, a);
    CSprite* s2 = MakeSprite(0x55, b);
    const tagOvRECT box1 = {0, 0, kSide, kSide};
    const tagOvRECT box2 = {kOffset, kOffset, kOffset + kSide, kOffset + kSide};
    for (auto _ : state) {
        bool hit = s1->PreciseCollision(0, box1, 0, 0, 1, 1, 0, s2, 0, box2, kOffset, kOffset, 1, 1, 0);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["pairs/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    delete s1;
    delete s2;
}
BENCHMARK(BM_SpritePreciseCollision64);

void BM_MaskBytesAnd64(benchmark::State& state) {
    constexpr int bpr = kBpr;
    std::vector<uint8_t> a(bpr * kSide, 0xAA), b(bpr * kSide, 0x55);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        bool hit = false;
        for (int y = kOffset; y < kSide && !hit; ++y) {
            const uint8_t* ra = a.data() + y * bpr + kOffset / 8;
            const uint8_t* rb = b.data() + (y - kOffset) * bpr;
            for (int i = 0; i < bpr - kOffset / 8; ++i)
                if (ra[i] & rb[i]) {
                    hit = true;
                    break;
                }
        }
        benchmark::DoNotOptimize(hit);
    }
    state.counters["pairs/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MaskBytesAnd64);

} // namespace
