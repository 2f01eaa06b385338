// Particle systems at 100,000 live particles in a steady state: an emitter
// streams 500 particles a step of a type that falls under gravity, wiggles
// its direction and speed, goes through three colours over a life of 100
// steps and spawns one particle of a second such type per 100 steps. The
// update and the drawing (fallback quads into the batcher, against the GL
// table that only counts) beside a plain struct-of-arrays loop doing the
// same arithmetic and the same quad writes. "per_particle" is the time per
// live particle; "grows" counts the particle-array enlargements of the
// timed steps (none in the steady state).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/colour.h"
#include "engine/support/random.h"
#include "engine/world/particle_draw.h"
#include "engine/world/particle_systems.h"
#include "engine/world/particle_types.h"
#include "engine/world/particle_update.h"

namespace {

constexpr int kPerStep = 500;
constexpr int kLife = 100;
constexpr float kGravity = 0.1f, kDirWiggle = 5.0f, kSpeedWiggle = 1.0f;
constexpr uint32_t kColours[3] = {0x0000FF, 0x00FF00, 0xFF0000};

int MovingType() {
    const int t = ParticleType_Create();
    ParticleType_Shape(t, 2);
    ParticleType_Life(t, kLife, kLife);
    ParticleType_Speed(t, 1.0f, 2.0f, 0.0f, kSpeedWiggle);
    ParticleType_Direction(t, 0.0f, 360.0f, 0.0f, kDirWiggle);
    ParticleType_Gravity(t, kGravity, 270.0f);
    ParticleType_Color3(t, (int)kColours[0], (int)kColours[1], (int)kColours[2]);
    ParticleType_Alpha2(t, 1.0f, 0.0f);
    ParticleType_Size(t, 0.2f, 0.3f, 0.001f, 0.0f);
    return t;
}

// The system at its steady state of about 100,000 particles.
class ParticleScene {
public:
    ParticleScene() {
        InitRandom(7);
        const int spawned = MovingType();
        const int streamed = MovingType();
        ParticleType_Step(streamed, -kLife, spawned);
        system_ = ParticleSystem_Create(-1, false);
        const int em = ParticleSystem_Emitter_Create(system_);
        ParticleSystem_Emitter_Region(system_, em, 0, 1280, 0, 720, 0, 0);
        ParticleSystem_Emitter_Stream(system_, em, streamed, kPerStep);
        for (int i = 0; i < 3 * kLife; ++i)
            ParticleSystem_Update(system_);
    }
    ~ParticleScene() {
        ParticleSystem_DestroyAll();
        ParticleType_DestroyAll();
    }
    RParticleSystem* System() const { return ParticleSystem_Get(system_); }

    int system_ = -1;
};

void Report(benchmark::State& state, int particles, int grows) {
    state.counters["particles"] = particles;
    state.counters["per_particle"] = benchmark::Counter(
        double(particles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["grows"] = grows;
}

void BM_ParticleUpdate100k(benchmark::State& state) {
    ParticleScene scene;
    int grows = 0;
    for (auto _ : state) {
        const int before = scene.System()->particlesCapacity;
        ParticleSystem_Update(scene.system_);
        grows += scene.System()->particlesCapacity != before;
    }
    Report(state, scene.System()->particlesCount, grows);
}
BENCHMARK(BM_ParticleUpdate100k)->Unit(benchmark::kMillisecond);

void BM_ParticleDraw100k(benchmark::State& state) {
    ParticleScene scene;
    benchgl::StartBatcher();
    g_GraphicsInitialised = true;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(eMatrixWorld, identity);
    GR_D3D_Set_View_Area(0, 0, 1280, 720, 0);
    const std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_And_Fill(64, 64, reinterpret_cast<const unsigned char*>(pixels.data()),
                                                64 * 64 * 4);
    g_ParticleTextures[2] = GR_Texture_Get_NoLoad(page)->texture;
    ParticleSystem_Draw(scene.system_); // warm-up: the vertex store reaches its size
    Graphics::Flush();
    for (auto _ : state) {
        ParticleSystem_Draw(scene.system_);
        Graphics::Flush();
    }
    Report(state, scene.System()->particlesCount, 0);
    g_ParticleTextures[2] = nullptr;
    TextureSlots_Reset();
    Matrices_Reset();
    g_GraphicsInitialised = false;
    benchgl::EndBatcher();
}
BENCHMARK(BM_ParticleDraw100k)->Unit(benchmark::kMillisecond);

// --- the plain reference: the same particles as arrays of fields --------------------------------------

constexpr double kRad = 3.14159265358979323846 / 180.0;

struct PlainParticles {
    std::vector<float> x, y, speed, dir, size, alpha;
    std::vector<int32_t> age, phase;
    std::vector<uint32_t> colour;
    size_t count = 0;

    explicit PlainParticles(size_t n)
        : x(n), y(n), speed(n), dir(n), size(n, 0.25f), alpha(n, 1.0f), age(n), phase(n), colour(n) {
        count = n;
        for (size_t i = 0; i < n; ++i) {
            x[i] = (float)fOvRandom(1280.0);
            y[i] = (float)fOvRandom(720.0);
            speed[i] = 1.0f + (float)fOvRandom(1.0);
            dir[i] = (float)fOvRandom(360.0);
            age[i] = (int32_t)(i % kLife);
            phase[i] = (int32_t)OvRandom(100000);
        }
    }
};

inline float Wave(float m) {
    return (m <= 2.0f ? m : 4.0f - m) - 1.0f;
}

void BM_PlainParticleSoAUpdate100k(benchmark::State& state) {
    InitRandom(7);
    PlainParticles p(100000);
    for (auto _ : state) {
        for (size_t i = 0; i < p.count; ++i) {
            if (++p.age[i] >= kLife) p.age[i] = 0; // a death and a birth in place
            const double d = p.dir[i] * kRad, g = 270.0 * kRad;
            const double vx = p.speed[i] * std::cos(d) + kGravity * std::cos(g);
            const double vy = -p.speed[i] * std::sin(d) - kGravity * std::sin(g);
            p.speed[i] = (float)std::sqrt(vx * vx + vy * vy);
            const double a = std::atan2(vy, vx) / kRad;
            double nd = a <= 0.0 ? -a : 360.0 - a;
            p.dir[i] = (float)(nd - std::floor(nd / 360.0) * 360.0);
            const float md = p.dir[i] + Wave((float)((p.age[i] + 3 * p.phase[i]) % 24) / 6.0f) * kDirWiggle;
            const float ms =
                p.speed[i] + Wave((float)((p.age[i] + 4 * p.phase[i]) % 20) / 5.0f) * kSpeedWiggle;
            p.x[i] += (float)(std::cos(md * kRad) * ms);
            p.y[i] -= (float)(std::sin(md * kRad) * ms);
            p.size[i] += 0.001f;
            const float e = std::min(2.0f, 2.0f * (float)p.age[i] / kLife);
            p.colour[i] = e < 1.0f ? Color_Merge(kColours[0], kColours[1], e)
                                   : Color_Merge(kColours[1], kColours[2], e - 1.0f);
            p.alpha[i] = e < 1.0f ? 1.0f - 0.5f * e : 0.5f * (2.0f - e);
        }
        benchmark::ClobberMemory();
    }
    Report(state, (int)p.count, 0);
}
BENCHMARK(BM_PlainParticleSoAUpdate100k)->Unit(benchmark::kMillisecond);

void BM_PlainParticleSoAQuads100k(benchmark::State& state) {
    InitRandom(7);
    PlainParticles p(100000);
    std::vector<SVertex_Float> vertices(p.count * 6);
    for (auto _ : state) {
        for (size_t i = 0; i < p.count; ++i) {
            const float h = 32.0f * p.size[i];
            const float cx = std::trunc(p.x[i]), cy = std::trunc(p.y[i]);
            const uint32_t c = ((uint32_t)(p.alpha[i] * 255.0f) << 24) | p.colour[i];
            SVertex_Float* v = &vertices[i * 6];
            v[0] = {cx - h, cy - h, 0, c, 0, 0};
            v[1] = {cx + h, cy - h, 0, c, 1, 0};
            v[2] = {cx + h, cy + h, 0, c, 1, 1};
            v[3] = v[2];
            v[4] = {cx - h, cy + h, 0, c, 0, 1};
            v[5] = v[0];
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    Report(state, (int)p.count, 0);
}
BENCHMARK(BM_PlainParticleSoAQuads100k)->Unit(benchmark::kMillisecond);

} // namespace
