// One frame of a vector sprite drawn through the batcher: a shape of 8,192
// triangles (a 64 x 64 grid of quads, 4,225 vertices, one solid fill) placed
// once, its vertices transformed once into the scratch buffer and written as
// 24,576 16-byte vertices, against the GL table that only counts
// (counting_gl.h). One iteration is one frame ending in a flush; "per_tri" is
// the time per triangle. The reference transforms and writes the same
// vertices with a plain loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/vector_sprite.h"
#include "tools/datafile/vector_record_writer.h"

namespace {

constexpr int kGrid = 64;
constexpr int kTriangles = kGrid * kGrid * 2;

void SetPerTriangle(benchmark::State& state) {
    state.counters["per_tri"] = benchmark::Counter(
        double(kTriangles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

datafile::VectorSubShape Grid() {
    datafile::VectorSubShape s;
    s.fill = 0;
    for (int y = 0; y <= kGrid; ++y)
        for (int x = 0; x <= kGrid; ++x)
            s.fillVerts.push_back({float(x * 40), float(y * 40)});
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            const int a = y * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
            s.fillTris.push_back({a, b, d});
            s.fillTris.push_back({a, d, c});
        }
    return s;
}

void BM_VectorSpriteDrawFrame8192(benchmark::State& state) {
    benchgl::StartBatcher();
    datafile::VectorRecord r;
    datafile::VectorItem item;
    item.id = 1;
    datafile::VectorGroup g;
    datafile::VectorFill fill;
    fill.colour = 0xFF3366CCu;
    g.fills = {fill};
    g.subShapes = {Grid()};
    item.groups = {g};
    r.items = {item};
    r.frames.resize(1);
    datafile::VectorObject o;
    r.frames[0].objects = {o};
    const std::vector<uint8_t> record = datafile::WriteVectorRecord(r);
    CSprite sprite;
    sprite.BuildSWFData(record.data(), uint32_t(record.size()), 0, 0);
    for (auto _ : state) {
        sprite.DrawSWF(0, 0, 0, 10, 10, 1.5f, 1.5f, 30, 0xFFFFFF, 1.0f);
        Graphics::Flush();
    }
    SetPerTriangle(state);
    benchgl::EndBatcher();
}
BENCHMARK(BM_VectorSpriteDrawFrame8192)->Unit(benchmark::kMicrosecond);

void BM_PlainVectorVertexWrites8192(benchmark::State& state) {
    const datafile::VectorSubShape s = Grid();
    std::vector<SWF_Point> transformed(s.fillVerts.size());
    struct V16 {
        float x, y, z;
        uint32_t colour;
    };
    std::vector<V16> out(size_t(kTriangles) * 3);
    const float a = 0.065f, b = -0.0375f, c = 0.0375f, d = 0.065f, tx = 10, ty = 10;
    for (auto _ : state) {
        for (size_t i = 0; i < s.fillVerts.size(); ++i) {
            const float x = s.fillVerts[i].x, y = s.fillVerts[i].y;
            transformed[i] = {x * a + y * c + tx, x * b + y * d + ty};
        }
        V16* v = out.data();
        for (const auto& t : s.fillTris)
            for (int k : t) {
                const SWF_Point& p = transformed[size_t(k)];
                *v++ = {p.x, p.y, 0, 0xFF3366CCu};
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPerTriangle(state);
}
BENCHMARK(BM_PlainVectorVertexWrites8192)->Unit(benchmark::kMicrosecond);

} // namespace
