// The render subsystem's installer and reset.
#include "engine/render/render_lifecycle.h"

#include "engine/render/effects_manager.h"

#include "engine/graphics/graphics_services.h"
#include "engine/render/background.h"
#include "engine/render/font_table.h"
#include "engine/render/render_services.h"
#include "engine/render/shader_table.h"
#include "engine/render/skeleton.h"
#include "engine/render/three_d_builtins.h"
#include "engine/render/vertex_buffer.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/instance/instance.h"

namespace {

CSkeletonSprite* SkeletonFromData(const unsigned char* data, size_t, int jsonLength, int atlasLength,
                                  int textureBytes, int width, int height) {
    return new CSkeletonSprite(data, jsonLength, atlasLength, textureBytes, width, height);
}
CSkeletonSprite* SkeletonFromDataTextures(const unsigned char* data, size_t, int jsonLength, int atlasLength,
                                          int textureCount) {
    return new CSkeletonSprite(data, jsonLength, atlasLength, textureCount);
}
bool SkeletonHasData(CSkeletonSprite* skeleton) {
    return skeleton != nullptr && skeleton->HasData();
}
void SkeletonDelete(CSkeletonSprite* skeleton) {
    delete skeleton;
}
char* SkeletonLastError(size_t* capacity) {
    if (capacity != nullptr) *capacity = sizeof g_pLastSpineError;
    return g_pLastSpineError;
}

// Sprite drawing's view of skeletons (graphics_services.h).
CInstance** SkeletonDrawInstance() {
    return &CSkeletonSprite::ms_drawInstance;
}

float SkeletonFrameCount(CSkeletonInstance* animation, CSprite* sprite, int track) {
    return animation != nullptr ? animation->FrameCount(sprite, track) : 0.0f;
}

// The layer update's view of a tile set's animation: known for every
// background, a background without tile-set data answering 0 frames.
bool TilesetAnimation(int tileset, int* frames, int64_t* frameLength) {
    const CBackground* background = Background_Data(tileset);
    if (background == nullptr) return false;
    *frames = background->m_framesPerTile;
    *frameLength = background->m_frameLength;
    return true;
}

} // namespace

void Render_InstallServices() {
    RenderServices_Reset();
    g_GraphicsServices.skeletonFromData = SkeletonFromData;
    g_GraphicsServices.skeletonFromDataTextures = SkeletonFromDataTextures;
    g_GraphicsServices.skeletonHasData = SkeletonHasData;
    g_GraphicsServices.skeletonDelete = SkeletonDelete;
    g_GraphicsServices.skeletonLastError = SkeletonLastError;
    g_GraphicsServices.skeletonDrawInstance = SkeletonDrawInstance;
    g_GraphicsServices.skeletonFrameCount = SkeletonFrameCount;
    SkeletonSprite_InstallServices();
    g_RunnerDataServices.tilesetAnimation = TilesetAnimation;
    g_GraphicsServices.invalidateFrozenVBs = InvalidateFrozenVBs;
    FontTable_InstallServices();
}

void Render_Reset() {
    Background_FreeAll();
    g_pLastSpineError[0] = '\0';
    CSkeletonSprite::ms_drawInstance = nullptr;
    SkeletonSprite_Reset();
    ThreeD_Reset();
    ShaderTable_Reset();
    g_EffectsManager.Reset();
    BufferVertex_Reset();
}
