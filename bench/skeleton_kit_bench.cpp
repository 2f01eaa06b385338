// Posing skeletons with the skeletal-animation kit: 50 skeletons of 30
// bones (a tree of three 10-bone chains), each bone keyed by a looping
// rotation with bezier curves and a translation; one iteration steps every
// animation state by a frame, applies it and computes the world transforms.
// The reference computes the same kind of world transforms in a flat loop
// of 2x3 matrices: per bone an interpolated angle, its sine and cosine and
// a multiply by the parent's matrix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/skeleton_kit/skeleton_kit.h"

namespace {

constexpr int kSkeletons = 50;
constexpr int kBones = 30;

std::string SkeletonJson() {
    std::string bones = "{\"name\":\"b0\"}", timelines;
    for (int i = 1; i < kBones; ++i) {
        int parent = (i - 1) % 10 == 0 ? 0 : i - 1; // three chains off the root
        bones += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string(parent) +
                 "\",\"x\":12,\"rotation\":" + std::to_string(i * 7) + "}";
    }
    for (int i = 0; i < kBones; ++i) {
        if (i) timelines += ",";
        timelines += "\"b" + std::to_string(i) +
                     "\":{\"rotate\":[{\"time\":0,\"angle\":0,\"curve\":0.25,\"c2\":0,\"c3\":0.75,\"c4\":1},"
                     "{\"time\":0.5,\"angle\":30,\"curve\":0.25,\"c2\":0,\"c3\":0.75,\"c4\":1},"
                     "{\"time\":1,\"angle\":0}],"
                     "\"translate\":[{\"time\":0,\"x\":0},{\"time\":1,\"x\":4}]}";
    }
    return "{\"bones\":[" + bones + "],\"animations\":{\"wave\":{\"bones\":{" + timelines + "}}}}";
}

void BM_SkeletonKitPose(benchmark::State& state) {
    spAtlas* atlas = spAtlas_create("p.png\n", 6, "", nullptr);
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    const std::string text = SkeletonJson();
    spSkeletonData* data = spSkeletonJson_readSkeletonData(json, text.c_str());
    if (!data) {
        state.SkipWithError(json->error);
        return;
    }
    spAnimationStateData* mixes = spAnimationStateData_create(data);
    std::vector<spSkeleton*> skeletons;
    std::vector<spAnimationState*> states;
    for (int i = 0; i < kSkeletons; ++i) {
        skeletons.push_back(spSkeleton_create(data));
        skeletons.back()->x = static_cast<float>(i * 20);
        states.push_back(spAnimationState_create(mixes));
        spAnimationState_setAnimationByName(states.back(), 0, "wave", 1);
        spAnimationState_update(states.back(), static_cast<float>(i) / kSkeletons);
    }
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            spAnimationState_update(states[static_cast<size_t>(i)], 1.0f / 60);
            spAnimationState_apply(states[static_cast<size_t>(i)], skeletons[static_cast<size_t>(i)]);
            spSkeleton_updateWorldTransform(skeletons[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(skeletons.back()->bones[kBones - 1]->worldX);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
    for (int i = 0; i < kSkeletons; ++i) {
        spAnimationState_dispose(states[static_cast<size_t>(i)]);
        spSkeleton_dispose(skeletons[static_cast<size_t>(i)]);
    }
    spAnimationStateData_dispose(mixes);
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
}
BENCHMARK(BM_SkeletonKitPose);

struct PlainBone {
    int parent;
    float x, y, setupAngle;
    float a, b, c, d, wx, wy;
};

void BM_PlainBoneMatrices(benchmark::State& state) {
    std::vector<PlainBone> bones(static_cast<size_t>(kSkeletons * kBones));
    std::vector<float> times(kSkeletons);
    for (int s = 0; s < kSkeletons; ++s) {
        times[static_cast<size_t>(s)] = static_cast<float>(s) / kSkeletons;
        for (int i = 0; i < kBones; ++i)
            bones[static_cast<size_t>(s * kBones + i)] = {i == 0 ? -1 : ((i - 1) % 10 == 0 ? 0 : i - 1),
                                                          i ? 12.0f : 0,
                                                          0,
                                                          static_cast<float>(i * 7),
                                                          1,
                                                          0,
                                                          0,
                                                          1,
                                                          0,
                                                          0};
    }
    const float degRad = 3.14159265f / 180;
    for (auto _ : state) {
        for (int s = 0; s < kSkeletons; ++s) {
            float& t = times[static_cast<size_t>(s)];
            t = std::fmod(t + 1.0f / 60, 1.0f);
            float p = t < 0.5f ? t * 2 : (1 - t) * 2;
            float angle = 30 * p * p * (3 - 2 * p), dx = 4 * t;
            PlainBone* base = &bones[static_cast<size_t>(s * kBones)];
            for (int i = 0; i < kBones; ++i) {
                PlainBone& b = base[i];
                float r = (b.setupAngle + angle) * degRad;
                float la = std::cos(r), lc = std::sin(r);
                if (b.parent < 0) {
                    b.a = la, b.b = -lc, b.c = lc, b.d = la;
                    b.wx = static_cast<float>(s * 20) + dx, b.wy = 0;
                    continue;
                }
                const PlainBone& q = base[b.parent];
                b.wx = q.a * (b.x + dx) + q.b * b.y + q.wx;
                b.wy = q.c * (b.x + dx) + q.d * b.y + q.wy;
                b.a = q.a * la + q.b * lc, b.b = -q.a * lc + q.b * la;
                b.c = q.c * la + q.d * lc, b.d = -q.c * lc + q.d * la;
            }
        }
        benchmark::DoNotOptimize(bones.back().wx);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}
BENCHMARK(BM_PlainBoneMatrices);

} // namespace
