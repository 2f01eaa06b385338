// Skeleton sprites posed and drawn: 50 skeletons of 30 bones (three 10-bone
// chains), one 8 x 8 region slot per bone, each bone keyed by a looping
// rotation; one iteration poses every skeleton instance at its next frame
// (animation step, apply, world transforms, bounds) and draws its 30 slots
// into the batcher (counting GL table, counting_gl.h). The reference computes
// the same world transforms in a flat loop of 2x3 matrices and writes the
// same six vertices per bone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/counting_gl.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/skeleton_instance.h"
#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/render/skeleton_sprite.h"
#include "engine/render/skeleton_text_key.h"

namespace {

constexpr int kSkeletons = 50;
constexpr int kBones = 30;

int Parent(int bone) {
    return (bone - 1) % 10 == 0 ? 0 : bone - 1;
}

std::string SkeletonJson() {
    std::string bones = "{\"name\":\"b0\"}", slots, skin, timelines;
    for (int i = 1; i < kBones; ++i)
        bones += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string(Parent(i)) +
                 "\",\"x\":12,\"rotation\":" + std::to_string(i * 7) + "}";
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        if (i) slots += ",", skin += ",", timelines += ",";
        slots += "{\"name\":\"s" + n + "\",\"bone\":\"b" + n + "\",\"attachment\":\"r\"}";
        skin += "\"s" + n + "\":{\"r\":{\"width\":8,\"height\":8}}";
        timelines += "\"b" + n +
                     "\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":0.5,\"angle\":30},"
                     "{\"time\":1,\"angle\":0}]}";
    }
    return "{\"bones\":[" + bones + "],\"slots\":[" + slots +
           "],\"skins\":[{\"name\":\"default\","
           "\"attachments\":{" +
           skin + "}}],\"animations\":{\"wave\":{\"bones\":{" + timelines + "}}}}";
}

// The skeleton sprite, its page on a raw 8 x 8 texture, and one skeleton
// instance per skeleton; undone by the destructor.
class SkeletonScene {
public:
    SkeletonScene() {
        benchgl::StartBatcher();
        g_GraphicsInitialised = true;
        std::string json = SkeletonJson(), atlas = "p.png\nsize: 8,8\nr\n  bounds: 0, 0, 8, 8\n";
        std::vector<unsigned char> block(json.begin(), json.end());
        block.insert(block.end(), atlas.begin(), atlas.end());
        SkeletonTextScramble(g_SkeletonTextKey, block.data(), json.size());
        SkeletonTextScramble(g_SkeletonTextKey, block.data() + json.size(), atlas.size());
        sprite_ = std::make_unique<CSkeletonSprite>(block.data(), (int)json.size(), (int)atlas.size(), 0);
        const std::vector<uint32_t> pixels(8 * 8, 0xFFFFFFFFu);
        page_ = GR_Texture_Create_And_Fill(8, 8, reinterpret_cast<const unsigned char*>(pixels.data()),
                                           8 * 8 * 4);
        if (sprite_->m_pAtlas != nullptr) sprite_->m_pAtlas->pages->rendererObject = (void*)(intptr_t)page_;
        for (int i = 0; i < kSkeletons; ++i)
            instances_.push_back(std::make_unique<CSkeletonInstance>(sprite_.get()));
    }
    ~SkeletonScene() {
        instances_.clear();
        sprite_.reset();
        TextureSlots_Reset();
        g_GraphicsInitialised = false;
        benchgl::EndBatcher();
    }
    bool ok() const { return sprite_->HasData(); }

    std::unique_ptr<CSkeletonSprite> sprite_;
    std::vector<std::unique_ptr<CSkeletonInstance>> instances_;

private:
    int page_ = -1;
};

void BM_SkeletonPoseDraw50(benchmark::State& state) {
    SkeletonScene scene;
    if (!scene.ok()) {
        state.SkipWithError(g_pLastSpineError);
        return;
    }
    float frame = 0;
    const int64_t calls = benchgl::DrawCalls();
    for (auto _ : state) {
        frame += 1;
        for (int i = 0; i < kSkeletons; ++i) {
            CSkeletonInstance* skeleton = scene.instances_[(size_t)i].get();
            skeleton->SetAnimationTransform(frame + (float)i, (float)(i * 20), 100, 1, 1, 0, nullptr,
                                            nullptr);
            scene.sprite_->DrawSkeleton(skeleton->m_skeleton, 0xFFFFFF, 1);
        }
        Graphics::Flush();
    }
    state.counters["draw_calls"] =
        benchmark::Counter((double)(benchgl::DrawCalls() - calls), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}
BENCHMARK(BM_SkeletonPoseDraw50)->Unit(benchmark::kMicrosecond);

struct PlainBone {
    int parent;
    float x, setupAngle;
    float a, b, c, d, wx, wy;
};

struct PlainVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

void BM_PlainBoneQuads50(benchmark::State& state) {
    std::vector<PlainBone> bones((size_t)(kSkeletons * kBones));
    for (int s = 0; s < kSkeletons; ++s)
        for (int i = 0; i < kBones; ++i)
            bones[(size_t)(s * kBones + i)] = {
                i == 0 ? -1 : Parent(i), i ? 12.0f : 0, (float)(i * 7), 1, 0, 0, 1, 0, 0};
    std::vector<PlainVertex> out((size_t)(kSkeletons * kBones * 6));
    const float degRad = 3.14159265f / 180;
    const float corners[4][2] = {{-4, -4}, {-4, 4}, {4, 4}, {4, -4}};
    const int quad[6] = {0, 1, 2, 2, 3, 0};
    float frame = 0;
    for (auto _ : state) {
        frame += 1;
        PlainVertex* v = out.data();
        for (int s = 0; s < kSkeletons; ++s) {
            const float t = std::fmod((frame + (float)s) / 60.0f, 1.0f);
            const float angle = t < 0.5f ? 60 * t : 60 * (1 - t);
            PlainBone* base = &bones[(size_t)(s * kBones)];
            for (int i = 0; i < kBones; ++i) {
                PlainBone& b = base[i];
                const float r = (b.setupAngle + angle) * degRad;
                const float la = std::cos(r), lc = std::sin(r);
                if (b.parent < 0) {
                    b.a = la, b.b = -lc, b.c = lc, b.d = la;
                    b.wx = (float)(s * 20), b.wy = 100;
                } else {
                    const PlainBone& q = base[b.parent];
                    b.wx = q.a * b.x + q.wx;
                    b.wy = q.c * b.x + q.wy;
                    b.a = q.a * la + q.b * lc, b.b = -q.a * lc + q.b * la;
                    b.c = q.c * la + q.d * lc, b.d = -q.c * lc + q.d * la;
                }
                for (int k : quad) {
                    const float cx = corners[k][0], cy = corners[k][1];
                    *v++ = {b.a * cx + b.b * cy + b.wx, b.c * cx + b.d * cy + b.wy, 0, 0xFFFFFFFFu,
                            (float)(k == 2 || k == 3),  (float)(k == 0 || k == 3)};
                }
            }
        }
        benchmark::DoNotOptimize(out.back().x);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}
BENCHMARK(BM_PlainBoneQuads50)->Unit(benchmark::kMicrosecond);

} // namespace
