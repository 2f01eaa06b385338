// The render subsystem's installer and reset.
#include "engine/render/render_lifecycle.h"

#include "engine/graphics/graphics_services.h"
#include "engine/render/background.h"
#include "engine/render/skeleton.h"

namespace {

// Sprite drawing's view of skeletons (graphics_services.h).
CInstance** SkeletonDrawInstance() {
    return &CSkeletonSprite::ms_drawInstance;
}

float SkeletonFrameCount(CSkeletonInstance* animation, CSprite* sprite, int track) {
    return animation != nullptr ? animation->FrameCount(sprite, track) : 0.0f;
}

} // namespace

void Render_InstallServices() {
    g_GraphicsServices.skeletonDrawInstance = SkeletonDrawInstance;
    g_GraphicsServices.skeletonFrameCount = SkeletonFrameCount;
}

void Render_Reset() {
    Background_FreeAll();
    CSkeletonSprite::ms_drawInstance = nullptr;
}
