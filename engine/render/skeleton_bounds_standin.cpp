// Weak stand-ins for the bounding-box members of skeleton instances until
// their bodies in skeleton_collision.cpp link in: no bounds.
#include "engine/render/skeleton_instance.h"

__attribute__((weak)) bool CSkeletonInstance::ComputeBoundingBox(OvBBox&, int, float, float, float, float,
                                                                 float) {
    return false;
}
__attribute__((weak)) bool CSkeletonInstance::GetBoundingBox(float&, float&, float&, float&) {
    return false;
}
__attribute__((weak)) int CSkeletonInstance::GetNumBoundingBoxAttachments() {
    return 0;
}
__attribute__((weak)) bool CSkeletonInstance::GetBoundingBoxAttachment(int, const char**, int*, float*) {
    return false;
}
