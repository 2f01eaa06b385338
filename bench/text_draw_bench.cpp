// Text drawing: a 200-character text of short words wrapped at 300 pixels,
// drawn through GR_Text_Draw in the default font (advance 10, one box quad
// per visible glyph) against the GL table that only counts (counting_gl.h).
// One iteration is one draw ending in a flush; "per_char" is the time per
// character. The reference lays the same text out with a plain greedy loop
// and writes the same glyph quads into an array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/text_draw.h"

namespace {

// 200 characters: words of 3 to 8 letters and single spaces.
const char kText[] = "The quick brown fox jumps over the lazy dog while seven clever robots count "
                     "stars above quiet hills and small rivers carry maple leaves toward distant "
                     "harbours where sailors mend their old ropes at 10";
static_assert(sizeof kText - 1 == 200);
constexpr int kWrap = 300;
constexpr int kAdvance = 10;

void SetPerChar(benchmark::State& state) {
    state.counters["per_char"] =
        benchmark::Counter(double(sizeof kText - 1),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TextDrawWrapped200(benchmark::State& state) {
    benchgl::StartBatcher();
    DrawPrimitives_Reset();
    for (auto _ : state) {
        GR_Text_Draw(10.0f, 10.0f, kText, -1, kWrap);
        Graphics::Flush();
    }
    SetPerChar(state);
    benchgl::EndBatcher();
}
BENCHMARK(BM_TextDrawWrapped200)->Unit(benchmark::kMicrosecond);

// Six vertices of a box quad at pen position (x, y).
void PutGlyph(SVertex_Float* v, float x, float y, uint32_t colour) {
    const float l = x + 1, r = x + 9, t = y + 3, b = y + 13;
    v[0] = {l, t, 0, colour, 0, 0};
    v[1] = {r, t, 0, colour, 0, 0};
    v[2] = {r, b, 0, colour, 0, 0};
    v[3] = v[2];
    v[4] = {l, b, 0, colour, 0, 0};
    v[5] = v[0];
}

void BM_PlainGlyphQuadWrites200(benchmark::State& state) {
    std::vector<SVertex_Float> vertices(sizeof kText * 6);
    const size_t length = sizeof kText - 1;
    for (auto _ : state) {
        size_t count = 0;
        float x = 0, y = 10;
        for (size_t i = 0; i < length;) {
            size_t end = i;
            while (end < length && kText[end] != ' ')
                ++end;
            const float wordWidth = float(end - i) * kAdvance;
            if (x > 0 && x + wordWidth > kWrap) {
                x = 0;
                y += 16;
            }
            for (; i < end; ++i, x += kAdvance, ++count)
                PutGlyph(&vertices[count * 6], 10 + x, y, 0xFFFFFFFF);
            if (i < length) {
                x += kAdvance;
                ++i;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    SetPerChar(state);
}
BENCHMARK(BM_PlainGlyphQuadWrites200)->Unit(benchmark::kMicrosecond);

} // namespace
