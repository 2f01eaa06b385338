// Skeleton bounds of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_bounds.h"

spPolygon* spPolygon_create(int) {
    return nullptr;
}
void spPolygon_dispose(spPolygon*) {}
int spPolygon_containsPoint(spPolygon*, float, float) {
    return 0;
}
int spPolygon_intersectsSegment(spPolygon*, float, float, float, float) {
    return 0;
}
spSkeletonBounds* spSkeletonBounds_create() {
    return static_cast<spSkeletonBounds*>(_spCalloc(1, sizeof(spSkeletonBounds)));
}
void spSkeletonBounds_dispose(spSkeletonBounds* self) {
    _spFree(self);
}
void spSkeletonBounds_update(spSkeletonBounds*, spSkeleton*, int) {}
int spSkeletonBounds_aabbContainsPoint(spSkeletonBounds*, float, float) {
    return 0;
}
int spSkeletonBounds_aabbIntersectsSegment(spSkeletonBounds*, float, float, float, float) {
    return 0;
}
int spSkeletonBounds_aabbIntersectsSkeleton(spSkeletonBounds*, spSkeletonBounds*) {
    return 0;
}
spBoundingBoxAttachment* spSkeletonBounds_containsPoint(spSkeletonBounds*, float, float) {
    return nullptr;
}
spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(spSkeletonBounds*, float, float, float, float) {
    return nullptr;
}
spPolygon* spSkeletonBounds_getPolygon(spSkeletonBounds*, spBoundingBoxAttachment*) {
    return nullptr;
}
