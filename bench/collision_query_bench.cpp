// Placement queries: a room of 1,000 instances of one object with 16 x 16
// boxes spread over 1,000 x 1,000 pixels, and a 16 x 16 caller of another
// object asking Command_InstancePlace (first hit) at a cycle of 256 random
// positions; about two in three positions meet an instance. The object is
// admitted to the collision tree by the first query.
// References on the same boxes and positions: a brute-force pass over a plain
// array of the boxes stopping at the first overlap, and Box2D's
// b2DynamicTree query stopping at its first proxy.
#include <benchmark/benchmark.h>

#include <box2d/b2_dynamic_tree.h>

#include <random>
#include <vector>

#include "engine/runner/collision/collision_queries.h"

#include "bench/query_room.h"

namespace {

constexpr int kInstances = 1000;
constexpr int kPositions = 256;
constexpr float kSize = 16.0f;
constexpr float kSpread = 1000.0f;

struct Box {
    float left, top, right, bottom;
};

// The same random boxes and query positions for every case.
struct Scene {
    std::vector<Box> boxes;
    std::vector<std::pair<float, float>> positions;
    Scene() {
        std::mt19937 rng(1217);
        std::uniform_real_distribution<float> pos(0.0f, kSpread);
        for (int i = 0; i < kInstances; ++i) {
            const float x = pos(rng), y = pos(rng);
            boxes.push_back({x, y, x + kSize, y + kSize});
        }
        for (int i = 0; i < kPositions; ++i)
            positions.emplace_back(pos(rng), pos(rng));
    }
};
const Scene& TheScene() {
    static const Scene scene;
    return scene;
}

void BM_InstancePlace1000(benchmark::State& state) {
    benchscene::QueryRoom room(kInstances);
    int hits = 0;
    for (auto _ : state) {
        const auto& p = room.Next();
        hits += Command_InstancePlace(room.caller, p.first, p.second, room.target, nullptr) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
}

void BM_BruteForcePlace1000(benchmark::State& state) {
    const Scene& scene = TheScene();
    size_t k = 0;
    int hits = 0;
    for (auto _ : state) {
        const auto& p = scene.positions[k++ % kPositions];
        const Box q = {p.first, p.second, p.first + kSize, p.second + kSize};
        for (const Box& b : scene.boxes) {
            if (b.left < q.right && q.left < b.right && b.top < q.bottom && q.top < b.bottom) {
                ++hits;
                break;
            }
        }
    }
    benchmark::DoNotOptimize(hits);
}

struct FirstProxy {
    int found = -1;
    bool QueryCallback(int32 proxy) {
        found = proxy;
        return false;
    }
};

void BM_B2DynamicTreePlace1000(benchmark::State& state) {
    const Scene& scene = TheScene();
    b2DynamicTree tree;
    for (const Box& b : scene.boxes) {
        b2AABB aabb;
        aabb.lowerBound.Set(b.left, b.top);
        aabb.upperBound.Set(b.right, b.bottom);
        tree.CreateProxy(aabb, nullptr);
    }
    size_t k = 0;
    int hits = 0;
    for (auto _ : state) {
        const auto& p = scene.positions[k++ % kPositions];
        b2AABB q;
        q.lowerBound.Set(p.first, p.second);
        q.upperBound.Set(p.first + kSize, p.second + kSize);
        FirstProxy first;
        tree.Query(&first, q);
        hits += first.found >= 0;
    }
    benchmark::DoNotOptimize(hits);
}

} // namespace

BENCHMARK(BM_InstancePlace1000);
BENCHMARK(BM_BruteForcePlace1000);
BENCHMARK(BM_B2DynamicTreePlace1000);
