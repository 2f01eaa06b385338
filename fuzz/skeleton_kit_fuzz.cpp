// Fuzz target of the skeletal-animation kit's readers. The first byte picks
// the text under test: even, the rest is an atlas text read beside the
// fixture skeleton; odd, the rest is a skeleton JSON read against the
// fixture atlas. Whatever reads is then posed: every skin, every animation
// on two tracks stepped forwards and backwards, bounds, attachment vertices
// and clipping. "--write-seeds DIR" writes the fixture texts and variants.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "fuzz/seed_option.h"
#include "tests/render/skeleton_kit_fixture.h"

namespace {

namespace fs = std::filesystem;

void WriteSeed(const std::string& dir, const char* name, char mode, const std::string& text) {
    std::ofstream(fs::path(dir) / name, std::ios::binary) << mode << text;
}

void WriteSeeds(const std::string& dir) {
    fs::create_directories(dir);
    WriteSeed(dir, "atlas", 0, kKitAtlas);
    WriteSeed(dir, "skeleton", 1, kKitSkeleton);
    WriteSeed(dir, "skins-object", 1,
              R"({"bones":[{"name":"r"},{"name":"c","parent":"r","transform":"noRotationOrReflection"}],)"
              R"("slots":[{"name":"s","bone":"c","attachment":"b"}],"skins":{"default":{"s":{"b":)"
              R"({"type":"boundingbox","vertexCount":3,"vertices":[0,0,9,0,0,9]}}}},)"
              R"("animations":{"a":{"bones":{"c":{"scale":[{"time":0.5,"x":2,"curve":[0.1,0.2,0.3,0.4]},)"
              R"({"time":1,"y":-1}]}}}}})");
    WriteSeed(dir, "atlas-bounds", 0,
              "\np.png\nsize: 8,8\npma: true\nr\n  bounds: 0, 0, 8, 8\n  offsets: 1,1,9,9\n");
}

// Poses the skeleton through everything the data holds.
void Exercise(spSkeletonData* data) {
    spSkeleton* sk = spSkeleton_create(data);
    spAnimationStateData* mixes = spAnimationStateData_create(data);
    mixes->defaultMix = 0.1f;
    spAnimationState* state = spAnimationState_create(mixes);
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    spSkeletonClipping* clipper = spSkeletonClipping_create();
    std::vector<float> verts;
    for (int s = -1; s < data->skinsCount; ++s) {
        spSkeleton_setSkin(sk, s < 0 ? nullptr : data->skins[s]);
        spSkeleton_setSlotsToSetupPose(sk);
        for (int a = 0; a < data->animationsCount; ++a) {
            spAnimationState_setAnimation(state, a % 2, data->animations[a], a % 3 != 0);
            const float steps[] = {0.3f, 0.5f, -0.7f, 1.9f, -2.5f};
            for (float step : steps) {
                spAnimationState_update(state, step);
                spAnimationState_apply(state, sk);
                spSkeleton_updateWorldTransform(sk);
                spSkeletonBounds_update(bounds, sk, 1);
                spSkeletonBounds_containsPoint(bounds, 1, 1);
                spSkeletonBounds_intersectsSegment(bounds, -5, -5, 5, 5);
            }
            for (int i = 0; i < sk->slotsCount; ++i) {
                spSlot* slot = sk->drawOrder[i];
                spAttachment* at = slot->attachment;
                if (!at) continue;
                if (at->type == SP_ATTACHMENT_CLIPPING) {
                    spSkeletonClipping_clipStart(clipper, slot, static_cast<spClippingAttachment*>(at));
                    continue;
                }
                if (at->type == SP_ATTACHMENT_REGION) {
                    verts.resize(8);
                    spRegionAttachment_computeWorldVertices(static_cast<spRegionAttachment*>(at), slot->bone,
                                                            verts.data(), 0, 2);
                    float uvs[8] = {};
                    unsigned short tris[6] = {0, 1, 2, 2, 3, 0};
                    if (spSkeletonClipping_isClipping(clipper))
                        spSkeletonClipping_clipTriangles(clipper, verts.data(), 8, tris, 6, uvs, 2);
                } else if (at->type == SP_ATTACHMENT_MESH) {
                    auto* m = static_cast<spMeshAttachment*>(at);
                    verts.resize(static_cast<size_t>(m->worldVerticesLength) + 2);
                    spVertexAttachment_computeWorldVertices(m, slot, 0, m->worldVerticesLength, verts.data(),
                                                            0, 2);
                    if (spSkeletonClipping_isClipping(clipper))
                        spSkeletonClipping_clipTriangles(clipper, verts.data(), m->worldVerticesLength,
                                                         m->triangles, m->trianglesCount, m->uvs, 2);
                }
                spSkeletonClipping_clipEnd(clipper, slot);
            }
            spSkeletonClipping_clipEnd2(clipper);
        }
        spAnimationState_clearTracks(state);
    }
    spSkeletonClipping_dispose(clipper);
    spSkeletonBounds_dispose(bounds);
    spAnimationState_dispose(state);
    spAnimationStateData_dispose(mixes);
    spSkeleton_dispose(sk);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    // The text in a block of its exact size, so that reading past it shows.
    std::vector<char> text(bytes + 1, bytes + size);
    const int length = static_cast<int>(text.size());
    const bool json = bytes[0] & 1;
    const std::string fixtureAtlas(kKitAtlas);
    spAtlas* atlas =
        json ? spAtlas_create(fixtureAtlas.data(), static_cast<int>(fixtureAtlas.size()), "", nullptr)
             : spAtlas_create(text.data(), length, "dir", nullptr);
    if (!atlas) return 0;
    spSkeletonJson* reader = spSkeletonJson_create(atlas);
    spSkeletonData* data = json ? spSkeletonJson_readSkeletonDataLength(reader, text.data(), length)
                                : spSkeletonJson_readSkeletonData(reader, kKitSkeleton);
    if (data) Exercise(data);
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(reader);
    spAtlas_dispose(atlas);
    return 0;
}
