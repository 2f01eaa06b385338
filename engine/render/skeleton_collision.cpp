// Polygon tests of posed skeletons. No bounding-box attachments are modelled
// until skeletons are posed (see ComputeBoundingBox), so nothing is touched.
#include "engine/render/skeleton.h"

bool CSkeletonInstance::PointCollision(int, float, float, float, float, float, float, float) {
    return false;
}

bool CSkeletonInstance::RectangleCollision(int, float, float, float, float, float, float, float, float,
                                           float) {
    return false;
}

bool CSkeletonInstance::EllipseCollision(int, float, float, float, float, float, const OvBBox&) {
    return false;
}

bool CSkeletonInstance::LineCollision(int, float, float, float, float, float, float, float, float, float) {
    return false;
}

bool CSkeletonInstance::SkeletonCollision(int, float, float, float, float, float, CSkeletonInstance*, int,
                                          float, float, float, float, float) {
    return false;
}

bool CSkeletonInstance::SpriteCollision(int, float, float, float, float, float, CSprite*, int, const OvBBox&,
                                        int, int, float, float, float) {
    return false;
}
