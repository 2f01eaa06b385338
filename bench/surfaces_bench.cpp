// The surface stack on the GL table that only counts (counting_gl.h): 1,000
// set/reset pairs of a 256 x 256 surface a frame, as compiled game code
// brackets drawing into surfaces (entry pushed and popped, framebuffer bound
// and given back, viewport and 2D view set and restored). One iteration is
// one frame; "per_pair" is the time per pair. The reference does the same
// back-end work directly (render-target save, set and restore, viewport and
// view area both ways) without the surface table and stack.
#include <benchmark/benchmark.h>

#include "bench/counting_gl.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_slots.h"

namespace {

constexpr int kPairs = 1000;
constexpr int kSide = 256;

void SetPerPair(benchmark::State& state) {
    state.counters["per_pair"] = benchmark::Counter(
        double(kPairs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The counting table with a device up, the window's viewport and view, and
// the frame's own save of the render-buffer stack.
void StartFrame() {
    benchgl::StartBatcher();
    g_GL.GenFramebuffers = [](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = 5;
    };
    g_GL.CheckFramebufferStatus = [](GLenum) -> GLenum { return GL_FRAMEBUFFER_COMPLETE; };
    Matrices_Reset();
    RenderTargets_Reset();
    g_GraphicsInitialised = true;
    GR_D3D_Set_View_Port(0, 0, 640, 480);
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    pushRenderBufferStack();
}

void EndFrame() {
    Surfaces_Reset();
    TextureSlots_Reset();
    RenderTargets_Reset();
    Matrices_Reset();
    g_GraphicsInitialised = false;
    benchgl::EndBatcher();
}

void BM_SurfaceSetReset1000(benchmark::State& state) {
    StartFrame();
    const int id = GR_Surface_Create(kSide, kSide, -1);
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            OvFRL_surface_set_target(id);
            OvFRL_surface_reset_target();
        }
        Graphics::Flush();
    }
    SetPerPair(state);
    EndFrame();
}
BENCHMARK(BM_SurfaceSetReset1000)->Unit(benchmark::kMicrosecond);

void BM_RenderTargetSaveSetRestore1000(benchmark::State& state) {
    StartFrame();
    Texture* texture = Graphics::CreateTexture(kSide, kSide, 0, kTextureRenderTarget, 6);
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            Graphics::SaveRenderTarget();
            Graphics::SetRenderTarget(0, texture);
            GR_D3D_Set_View_Port(0, 0, kSide, kSide);
            GR_D3D_Set_View_Area(0, 0, kSide, kSide, 0);
            Graphics::RestoreRenderTarget();
            GR_D3D_Set_View_Port(0, 0, 640, 480);
            GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
        }
        Graphics::Flush();
    }
    SetPerPair(state);
    Graphics::FreeTexture(texture);
    EndFrame();
}
BENCHMARK(BM_RenderTargetSaveSetRestore1000)->Unit(benchmark::kMicrosecond);

} // namespace
