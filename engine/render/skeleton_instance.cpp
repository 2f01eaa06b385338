// One instance's skeleton animation state.
#include "engine/render/skeleton_instance.h"

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* data) : m_pData(data) {}

float CSkeletonInstance::FrameCount(CSprite*, int) const {
    return m_pData ? (float)m_pData->m_frameCount : 0.0f;
}

// No attachments are modelled until skeletons are posed.
bool CSkeletonInstance::ComputeBoundingBox(OvBBox&, int, float, float, float, float, float) {
    return false;
}
