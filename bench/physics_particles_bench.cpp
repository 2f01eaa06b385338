// Physics particles: one world step of 5,000 and 20,000 particles resting as
// a liquid on a static ground (gravity, damping, pressure over the neighbour
// grid, collision with the ground, compaction), beside a plain
// struct-of-arrays loop of gravity and a ground clamp over as many points;
// and drawing 20,000 particles with a sprite frame into the batcher (the GL
// table only counts), beside a plain loop writing the same quads.
// "per_particle" is the time per particle (per step, or per draw).
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/host/engine_services.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/particles/particle_system.h"
#include "engine/world/physics_world.h"

namespace {

constexpr float kScale = 0.1f;
constexpr float kStep = 1.0f / 60.0f;

void SetPerParticle(benchmark::State& state, int n) {
    state.counters["per_particle"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A world with a wide static ground (top at y = 500 px) and n particles in a
// block above it, settled for a second.
CPhysicsWorld* SettledWorld(int n) {
    auto* world = new CPhysicsWorld(kScale, 60);
    world->SetParticleRadius(0.25f);
    b2BodyDef def;
    def.position.Set(0.0f, 51.0f);
    b2PolygonShape box;
    box.SetAsBox(1000.0f, 1.0f);
    world->GetWorld()->CreateBody(&def)->CreateFixture(&box, 0.0f);
    const int columns = 200;
    for (int i = 0; i < n; ++i)
        world->CreateParticle(0, -1000.0f + 3.75f * (float)(i % columns) * 2.0f,
                              490.0f - 3.75f * (float)(i / columns), 0, 0, 0xFFFFFF, 1.0f, 0);
    for (int s = 0; s < 60; ++s)
        CPhysicsWorld::DefaultStep(world, kStep);
    return world;
}

void BM_PhysicsParticlesStep(benchmark::State& state) {
    Engine_ResetForTests();
    const int n = (int)state.range(0);
    CPhysicsWorld* world = SettledWorld(n);
    for (auto _ : state)
        CPhysicsWorld::DefaultStep(world, kStep);
    SetPerParticle(state, n);
    delete world;
    Engine_ResetForTests();
}
BENCHMARK(BM_PhysicsParticlesStep)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_PlainParticleGravityClamp(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::vector<float> x(n), y(n), vx(n, 0.0f), vy(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        x[(size_t)i] = (float)(i % 200) * 0.75f;
        y[(size_t)i] = 49.0f - 0.375f * (float)(i / 200);
    }
    const float ground = 50.0f, g = 10.0f * kStep;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            vy[(size_t)i] += g;
            x[(size_t)i] += kStep * vx[(size_t)i];
            y[(size_t)i] += kStep * vy[(size_t)i];
            if (y[(size_t)i] > ground) {
                y[(size_t)i] = ground;
                vy[(size_t)i] = 0.0f;
            }
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    SetPerParticle(state, n);
}
BENCHMARK(BM_PlainParticleGravityClamp)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

constexpr int kDrawn = 20000;

void BM_PhysicsParticlesDraw20000(benchmark::State& state) {
    Engine_ResetForTests();
    benchgl::StartBatcher();
    std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_And_Fill(16, 16, reinterpret_cast<const unsigned char*>(pixels.data()),
                                                16 * 16 * 4);
    OvTPageEntry entry = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)};
    auto* sprite = new CSprite();
    sprite->i_width = sprite->i_height = 16;
    sprite->i_numFrames = 1;
    sprite->i_ppTPE =
        static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
    sprite->i_ppTPE[0] = &entry;
    const int index = Sprite_Add(sprite);
    auto* world = new CPhysicsWorld(kScale, 60);
    for (int i = 0; i < kDrawn; ++i)
        world->CreateParticle(0, (float)(i % 200) * 4.0f, (float)(i / 200) * 4.0f, 0, 0, 0xFFFFFF, 1.0f, 0);
    for (auto _ : state) {
        world->DrawParticles(0, 0, index, 0);
        Graphics::Flush();
    }
    SetPerParticle(state, kDrawn);
    delete world;
    benchgl::EndBatcher();
    Engine_ResetForTests();
}
BENCHMARK(BM_PhysicsParticlesDraw20000)->Unit(benchmark::kMicrosecond);

void BM_PlainParticleQuads20000(benchmark::State& state) {
    std::vector<float> x(kDrawn), y(kDrawn);
    std::vector<uint32_t> colour(kDrawn, 0xFFFFFFFFu);
    for (int i = 0; i < kDrawn; ++i) {
        x[(size_t)i] = (float)(i % 200) * 4.0f;
        y[(size_t)i] = (float)(i / 200) * 4.0f;
    }
    std::vector<SVertex_Float> out((size_t)kDrawn * 6);
    const float ox[6] = {0, 16, 16, 16, 0, 0}, oy[6] = {0, 0, 16, 16, 16, 0};
    const float u[6] = {0, 1, 1, 1, 0, 0}, v[6] = {0, 0, 1, 1, 1, 0};
    for (auto _ : state) {
        SVertex_Float* p = out.data();
        for (int i = 0; i < kDrawn; ++i)
            for (int k = 0; k < 6; ++k)
                *p++ = {x[(size_t)i] + ox[k], y[(size_t)i] + oy[k], 0.0f, colour[(size_t)i], u[k], v[k]};
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPerParticle(state, kDrawn);
}
BENCHMARK(BM_PlainParticleQuads20000)->Unit(benchmark::kMicrosecond);

} // namespace
