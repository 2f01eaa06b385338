// Skeleton bounds of the skeletal-animation kit: the world polygons of the
// bounding-box attachments a posed skeleton shows, their axis-aligned
// extent, and point and segment tests against them. Main thread only.
#pragma once

#include "engine/render/skeleton_kit/kit_skeleton.h"

// A polygon: count floats (x, y pairs).
struct spPolygon {
    float* vertices;
    int count;
    int capacity;
};
spPolygon* spPolygon_create(int capacity);
void spPolygon_dispose(spPolygon* self);
// Even-odd test.
int spPolygon_containsPoint(spPolygon* self, float x, float y);
int spPolygon_intersectsSegment(spPolygon* self, float x1, float y1, float x2, float y2);

struct spSkeletonBounds {
    int count; // polygons in use
    spBoundingBoxAttachment** boundingBoxes;
    spPolygon** polygons;
    float minX, minY, maxX, maxY;
    int capacity;
};
spSkeletonBounds* spSkeletonBounds_create();
void spSkeletonBounds_dispose(spSkeletonBounds* self);
// Collects the bounding boxes the skeleton's slots show, in slot order, as
// world polygons; with updateAabb also the extent (all 0 without polygons).
void spSkeletonBounds_update(spSkeletonBounds* self, spSkeleton* skeleton, int updateAabb);
int spSkeletonBounds_aabbContainsPoint(spSkeletonBounds* self, float x, float y);
int spSkeletonBounds_aabbIntersectsSegment(spSkeletonBounds* self, float x1, float y1, float x2, float y2);
int spSkeletonBounds_aabbIntersectsSkeleton(spSkeletonBounds* self, spSkeletonBounds* bounds);
// The first bounding box containing the point (extent tested first), or null.
spBoundingBoxAttachment* spSkeletonBounds_containsPoint(spSkeletonBounds* self, float x, float y);
// The first bounding box with an edge crossing the segment (extent tested
// first), or null.
spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(spSkeletonBounds* self, float x1, float y1,
                                                            float x2, float y2);
// The polygon of that bounding box, or null.
spPolygon* spSkeletonBounds_getPolygon(spSkeletonBounds* self, spBoundingBoxAttachment* boundingBox);
