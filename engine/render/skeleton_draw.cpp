// Drawing posed skeletons into the vertex batcher.
#include "engine/render/skeleton_sprite.h"

bool g_SpinePerSlotBlendmodes = false;
Shader* g_SpineCurrUserShader = nullptr;
int g_SpineTintBlackUniform = -1;
float g_SpineTintBlackCol[4] = {0, 0, 0, 0};
float* g_spineTransVerts = nullptr;
int g_numSpineTransVerts = 0;

void CSkeletonSprite::Draw(float, float, float, float, float, float, unsigned int, float) {}
void CSkeletonSprite::Draw(const char*, const char*, float, float, float, float, float, float, unsigned int,
                           float, CInstance*) {}
void CSkeletonSprite::DrawTime(const char*, const char*, float, float, float, float, float, float,
                               unsigned int, float) {}
void CSkeletonSprite::DrawFrame(CSkeletonInstance*, const char*, const char*, float, float, float, float,
                                float, float, unsigned int, float) {}
void CSkeletonSprite::DrawSkeleton(spSkeleton*, unsigned int, float) {}
void CSkeletonSprite::GetSlotsAtWorldPos(CInstance*, const char*, const char*, float, float, float, float,
                                         float, float, float, float, CDS_List*) {}
bool CSkeletonSprite::PointInRegion(spSlot*, float, float) {
    return false;
}
bool CSkeletonSprite::PointInMesh(spSlot*, float, float) {
    return false;
}
bool CSkeletonSprite::PointInBoundingBox(spSlot*, float, float) {
    return false;
}
void CSkeletonSprite::DrawCollision(const char*, float, float, float, float, float, float, unsigned int,
                                    CSprite*) {}
void CSkeletonSprite::DrawCollisionBounds(spSkeletonBounds*) {}
void CSkeletonSprite::DrawCollisionLine(float, float, float, float) {}
