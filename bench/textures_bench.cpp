// Textures against a GL table that only counts: the CPU mipmaps of a 1024 x
// 1024 page (the chain down to 1 x 1, against a plain per-channel loop over
// the same levels) and the first bind of a fresh 256 x 256 page (record,
// CPU pixels, upload path, sampler parameters; against the bare GL calls of
// one upload). "uploads" counts glTexImage2D calls per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/textures.h"

namespace {

int64_t g_uploads = 0;

void InstallCountingTable() {
    GLApi_UseNone();
    g_GL.TexImage2D = [](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {
        ++g_uploads;
    };
    g_GL.GenTextures = [](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = 7;
    };
}

std::vector<uint32_t> Page(int w, int h) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    uint32_t x = 12345;
    for (uint32_t& p : pixels) {
        x = x * 1103515245u + 12345u;
        p = x;
    }
    return pixels;
}

void BM_GenerateMips(benchmark::State& state) {
    InstallCountingTable();
    const int side = int(state.range(0));
    const std::vector<uint32_t> pixels = Page(side, side);
    Texture texture;
    g_uploads = 0;
    for (auto _ : state)
        GenerateMips(&texture, side, side, 4, reinterpret_cast<const unsigned char*>(pixels.data()));
    state.counters["uploads"] = double(g_uploads) / double(state.iterations());
    GLApi_UseNone();
}
BENCHMARK(BM_GenerateMips)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The reference: the same chain of 2 x 2 means, one channel at a time.
void BM_PlainMipChain(benchmark::State& state) {
    const int side = int(state.range(0));
    const std::vector<uint32_t> pixels = Page(side, side);
    std::vector<uint8_t> a(size_t(side / 2) * size_t(side / 2) * 4), b(a.size());
    for (auto _ : state) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(pixels.data());
        uint8_t* dst = a.data();
        for (int sw = side; sw > 1; sw /= 2) {
            const int dw = sw / 2;
            for (int y = 0; y < dw; ++y)
                for (int x = 0; x < dw; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const size_t at = (size_t(2 * y) * size_t(sw) + size_t(2 * x)) * 4 + size_t(c);
                        const size_t below = at + size_t(sw) * 4;
                        dst[(size_t(y) * size_t(dw) + size_t(x)) * 4 + size_t(c)] =
                            uint8_t((src[at] + src[at + 4] + src[below] + src[below + 4]) / 4);
                    }
            benchmark::DoNotOptimize(dst);
            src = dst;
            dst = dst == a.data() ? b.data() : a.data();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainMipChain)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_TextureFirstBindUpload(benchmark::State& state) {
    InstallCountingTable();
    Textures_Reset();
    g_GraphicsInitialised = true;
    g_uploads = 0;
    for (auto _ : state) {
        Texture* t = Graphics::CreateTexture(256, 256, 0, 0, 6);
        Graphics::SetTexture(0, t);
        Graphics::FreeTexture(t);
    }
    state.counters["uploads"] = double(g_uploads) / double(state.iterations());
    g_GraphicsInitialised = false;
    Textures_Reset();
    GLApi_UseNone();
}
BENCHMARK(BM_TextureFirstBindUpload)->Unit(benchmark::kMicrosecond);

// The reference: the bare GL calls of one upload and its parameters, from a
// fresh 256 x 256 block.
void BM_PlainTextureUpload(benchmark::State& state) {
    InstallCountingTable();
    g_uploads = 0;
    for (auto _ : state) {
        std::vector<uint32_t> block(256 * 256);
        GLuint name = 0;
        g_GL.GenTextures(1, &name);
        g_GL.BindTexture(GL_TEXTURE_2D, name);
        g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
        for (GLenum p : {GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
            g_GL.TexParameterf(GL_TEXTURE_2D, p, float(GL_LINEAR));
        g_GL.DeleteTextures(1, &name);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["uploads"] = double(g_uploads) / double(state.iterations());
    GLApi_UseNone();
}
BENCHMARK(BM_PlainTextureUpload)->Unit(benchmark::kMicrosecond);

} // namespace
