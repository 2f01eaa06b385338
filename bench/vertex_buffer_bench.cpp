// Writing 100,000 vertices (position, colour, texture coordinates) into a
// script vertex buffer with the unchecked writers (the compiled code's entry
// points) and with the checked builtins (format search and order
// bookkeeping), beside a plain loop storing the same 20-byte vertices.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/gl/vertex_formats.h"
#include "engine/render/builtin_families.h"
#include "engine/render/vertex_buffer.h"
#include "engine/render/vertex_buffer_builtins.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/rvalue.h"

namespace {

constexpr int kVertices = 100000;

// A position / colour / texture-coordinate format and a buffer sized for
// the vertices, so that growth is not measured.
struct Scene {
    int format;
    int buffer;
    Scene() {
        auto* f = new VertexFormat;
        f->Add(eVertexType_Float2, eVertexUsage_Position, 1);
        f->Add(eVertexType_Colour, eVertexUsage_Colour, 2);
        f->Add(eVertexType_Float2, eVertexUsage_TexCoord, 4);
        format = AddVertexFormat(f)->id;
        buffer = AllocBufferVertex(kVertices * 20);
    }
    ~Scene() {
        FreeBufferVertex(buffer);
        DeleteVertexFormat(GetVertexFormat(format));
    }
};

OvBuiltinFn Builtin(const char* name) {
    int id = -1;
    if (!Code_Function_Find(name, &id)) {
        InitBufferVertexFunctions();
        Code_Function_Find(name, &id);
    }
    const char* n;
    void* fn = nullptr;
    int argc;
    Code_Function_GET_the_function(id, &n, &fn, &argc);
    return reinterpret_cast<OvBuiltinFn>(fn);
}

void BM_VertexWriteUnchecked(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        OvFRL_vertex_begin(scene.buffer, scene.format);
        for (int i = 0; i < kVertices; ++i) {
            OvFRL_vertex_position(scene.buffer, i, 2.0);
            OvFRL_vertex_argb(scene.buffer, 0xff00ff00u);
            OvFRL_vertex_texcoord(scene.buffer, 0.5, 0.25);
        }
        OvFRL_vertex_end(scene.buffer);
        benchmark::DoNotOptimize(GetBufferVertex(scene.buffer)->m_pData);
    }
}
BENCHMARK(BM_VertexWriteUnchecked)->Unit(benchmark::kMillisecond);

void BM_VertexWriteChecked(benchmark::State& state) {
    Scene scene;
    Setup_VertexBufferFunctions(true);
    const OvBuiltinFn position = Builtin("vertex_position"), argb = Builtin("vertex_argb"),
                      texcoord = Builtin("vertex_texcoord");
    RValue result, args[3];
    InitReal(result, 0);
    InitReal(args[0], scene.buffer);
    for (auto _ : state) {
        OvFRL_vertex_begin(scene.buffer, scene.format);
        for (int i = 0; i < kVertices; ++i) {
            InitReal(args[1], i);
            InitReal(args[2], 2.0);
            position(result, nullptr, nullptr, 3, args);
            InitReal(args[1], 0xff00ff00u);
            argb(result, nullptr, nullptr, 2, args);
            InitReal(args[1], 0.5);
            InitReal(args[2], 0.25);
            texcoord(result, nullptr, nullptr, 3, args);
        }
        OvFRL_vertex_end(scene.buffer);
        benchmark::DoNotOptimize(GetBufferVertex(scene.buffer)->m_pData);
    }
}
BENCHMARK(BM_VertexWriteChecked)->Unit(benchmark::kMillisecond);

// The reference: the same vertices stored field by field into a plain array.
void BM_PlainVertexStores(benchmark::State& state) {
    struct V {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    std::vector<V> out(kVertices);
    for (auto _ : state) {
        V* to = out.data();
        for (int i = 0; i < kVertices; ++i) {
            to[i].x = (float)i;
            to[i].y = 2.0f;
            to[i].colour = 0xff00ff00u;
            to[i].u = 0.5f;
            to[i].v = 0.25f;
        }
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainVertexStores)->Unit(benchmark::kMillisecond);

} // namespace
