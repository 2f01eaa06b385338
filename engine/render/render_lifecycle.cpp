// The render subsystem's installer and reset.
#include "engine/render/render_lifecycle.h"

#include "engine/graphics/graphics_services.h"
#include "engine/render/background.h"
#include "engine/render/skeleton.h"
#include "engine/script/instance/instance.h"

namespace {

float SkeletonFrameCount(CInstance* inst, CSprite* sprite) {
    CSkeletonInstance* skeleton = inst->m_pSkeletonAnimation;
    return skeleton != nullptr ? skeleton->FrameCount(sprite, 0) : 0.0f;
}

} // namespace

void Render_InstallServices() {
    g_GraphicsServices.skeletonFrameCount = SkeletonFrameCount;
}

void Render_Reset() {
    Background_FreeAll();
}
