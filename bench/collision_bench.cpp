// The collision phase: 10,000 instances of one object with a (no-op)
// collision event against itself, 16 x 16 boxes in a 2,000 x 2,000 room, all
// moving every step (about 2 overlapping neighbours each). Each iteration
// moves every instance and runs HandleCollision: the dirty boxes are
// refreshed in the tree, every instance searches it and each overlapping pair
// runs its two events. Reference: the same moves and pair count by testing
// every pair of boxes.
// The tree alone: the same boxes moved (remove and insert) and searched each
// step, against Box2D's b2DynamicTree moving its proxies and querying each
// box.
#include <benchmark/benchmark.h>

#include <box2d/b2_dynamic_tree.h>

#include <random>
#include <vector>

#include "bench/no_op_scene.h"
#include "bench/room_mode.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"

namespace {

constexpr int kInstances = 10000;
constexpr float kWorld = 2000.0f;
constexpr float kSide = 16.0f;

struct Mover {
    float x, y, vx, vy;
};

std::vector<Mover> Movers() {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> pos(0, kWorld), vel(-2, 2);
    std::vector<Mover> out(kInstances);
    for (Mover& m : out)
        m = {pos(rng), pos(rng), vel(rng), vel(rng)};
    return out;
}

// One step of motion, wrapping at the room's edges.
void Step(Mover& m) {
    m.x += m.vx;
    m.y += m.vy;
    if (m.x < 0) m.x += kWorld;
    if (m.x >= kWorld) m.x -= kWorld;
    if (m.y < 0) m.y += kWorld;
    if (m.y >= kWorld) m.y -= kWorld;
}

void BM_CollisionPhase10k(benchmark::State& state) {
    benchscene::RoomMode mode(false);
    const int object = benchscene::MakeNoOpObject({{EVENT_COLLISION, 0}});
    auto* sprite = new CSprite();
    sprite->i_bbox = {0, 0, kSide - 1, kSide - 1};
    sprite->i_numFrames = 1;
    sprite->i_width = sprite->i_height = (int)kSide;
    Object_Data(object)->m_SpriteIndex = Sprite_Add(sprite);
    Create_Object_Lists();
    Room_Set_maxid(100000);
    auto* room = new CRoom();
    Run_Room = room;
    RebuildTree(true);
    std::vector<Mover> movers = Movers();
    std::vector<CInstance*> instances;
    for (const Mover& m : movers)
        instances.push_back(room->AddInstance(m.x, m.y, 0, object));
    HandleCollision();
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) {
            Step(movers[i]);
            instances[i]->SetPosition(movers[i].x, movers[i].y);
        }
        HandleCollision();
    }
    delete room;
    Run_Room = nullptr;
    CLayerManager::Reset();
    Collision_Reset();
    Instance_ResetClass();
    FINALIZE_Object_Main();
    Code_FreeEntries();
    Code_ReleaseModule();
    Sprite_Free();
}

bool Overlaps(const Mover& a, const Mover& b) {
    return a.x <= b.x + kSide && b.x <= a.x + kSide && a.y <= b.y + kSide && b.y <= a.y + kSide;
}

void BM_CollisionBruteForce10k(benchmark::State& state) {
    std::vector<Mover> movers = Movers();
    int64_t pairs = 0;
    for (auto _ : state) {
        for (Mover& m : movers)
            Step(m);
        for (int i = 0; i < kInstances; ++i)
            for (int j = i + 1; j < kInstances; ++j)
                pairs += Overlaps(movers[i], movers[j]);
    }
    benchmark::DoNotOptimize(pairs);
    state.counters["pairs"] = benchmark::Counter((double)pairs / (double)state.iterations());
}

RTreeRect<float> BoxOf(const Mover& m) {
    return {m.x, m.y, m.x + kSide, m.y + kSide};
}

void BM_CollisionTree10k(benchmark::State& state) {
    std::vector<Mover> movers = Movers();
    CollisionTree tree;
    // The tree stores instance pointers; here they only name the box.
    auto id = [](int i) { return reinterpret_cast<CInstance*>(static_cast<intptr_t>(i + 1)); };
    for (int i = 0; i < kInstances; ++i)
        tree.InsertRect(BoxOf(movers[i]), id(i), 0);
    int64_t pairs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) {
            const RTreeRect<float> old = BoxOf(movers[i]);
            Step(movers[i]);
            tree.RemoveRect(old, id(i));
            tree.InsertRect(BoxOf(movers[i]), id(i), 0);
        }
        for (int i = 0; i < kInstances; ++i) {
            int count = 0;
            tree.Search(BoxOf(movers[i]), count, nullptr, nullptr);
            pairs += count - 1;
        }
    }
    benchmark::DoNotOptimize(pairs);
    state.counters["pairs"] = benchmark::Counter((double)pairs / 2 / (double)state.iterations());
}

// Counts the boxes a query meets.
struct QueryCount {
    int count = 0;
    bool QueryCallback(int32) {
        ++count;
        return true;
    }
};

b2AABB AabbOf(const Mover& m) {
    b2AABB box;
    box.lowerBound.Set(m.x, m.y);
    box.upperBound.Set(m.x + kSide, m.y + kSide);
    return box;
}

void BM_CollisionB2DynamicTree10k(benchmark::State& state) {
    std::vector<Mover> movers = Movers();
    b2DynamicTree tree;
    std::vector<int32> proxies(kInstances);
    for (int i = 0; i < kInstances; ++i)
        proxies[i] = tree.CreateProxy(AabbOf(movers[i]), nullptr);
    int64_t pairs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) {
            Step(movers[i]);
            tree.MoveProxy(proxies[i], AabbOf(movers[i]), b2Vec2(movers[i].vx, movers[i].vy));
        }
        for (int i = 0; i < kInstances; ++i) {
            QueryCount q;
            tree.Query(&q, AabbOf(movers[i]));
            pairs += q.count - 1;
        }
    }
    benchmark::DoNotOptimize(pairs);
    state.counters["pairs"] = benchmark::Counter((double)pairs / 2 / (double)state.iterations());
}

} // namespace

BENCHMARK(BM_CollisionPhase10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionBruteForce10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionTree10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionB2DynamicTree10k)->Unit(benchmark::kMillisecond);
