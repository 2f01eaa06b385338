// Skeleton sprites: loading from sprite records and files, page textures,
// name lists and the render subsystem's skeleton services.
#include "engine/render/skeleton_sprite.h"

#include <cstdio>

char g_pLastSpineError[1024] = "";
SkeletonTextKey g_SkeletonTextKey = kSkeletonTextKey;
bool g_bFreeingSpineSprite = false;
CInstance* CSkeletonSprite::ms_drawInstance = nullptr;

CSkeletonSprite::CSkeletonSprite(const unsigned char*, int, int, int, int, int) {}
CSkeletonSprite::CSkeletonSprite(const unsigned char*, int, int, int) {}
CSkeletonSprite::CSkeletonSprite(const char*) {}
CSkeletonSprite::~CSkeletonSprite() = default;

bool CSkeletonSprite::LoadFromFile(const char*, const char*) {
    return false;
}
void CSkeletonSprite::SimpleDecode(unsigned char* text, int length) {
    if (text != nullptr && length > 0) SkeletonTextDescramble(g_SkeletonTextKey, text, (size_t)length);
}
bool CSkeletonSprite::HasData() const {
    return m_pJson != nullptr && m_pSkeletonData != nullptr && m_pAtlas != nullptr;
}
void CSkeletonSprite::GetAnimationList(CDS_List*) const {}
void CSkeletonSprite::GetSkinList(CDS_List*) const {}
void CSkeletonSprite::GetBoneList(CDS_List*) const {}
void CSkeletonSprite::GetSlotList(CDS_List*) const {}
void CSkeletonSprite::GetSlotData(CDS_List*) const {}
int CSkeletonSprite::GetNumAtlasTextures() const {
    return 0;
}
int CSkeletonSprite::GetAtlasTextureID(int) const {
    return -1;
}
float CSkeletonSprite::FirstAnimationDuration() const {
    return 0.0f;
}
void SkeletonSprite_InstallServices() {}
