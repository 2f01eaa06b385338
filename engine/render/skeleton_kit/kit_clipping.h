// Clipping of the skeletal-animation kit: while a clipping attachment is
// active (from its slot to its end slot in draw order), triangles are cut to
// its polygon. A convex polygon clips in one piece; a concave one is first
// cut into triangles, each clipping on its own. Main thread only.
#pragma once

#include "engine/render/skeleton_kit/kit_skeleton.h"

struct spSkeletonClipping {
    spFloatArray* clippingPolygon; // world polygon of the active clip
    int convexCount;               // convex pieces of it (1 when convex)
    spFloatArray* convexPolygons;  // the pieces, each 3 points, when concave
    spFloatArray* clipOutput;      // scratch
    spFloatArray* clippedVertices; // x, y pairs of the last clipTriangles
    spFloatArray* clippedUVs;      // u, v pairs, matching clippedVertices
    spUnsignedShortArray* clippedTriangles;
    spFloatArray* scratch;
    spClippingAttachment* clipAttachment; // active, or null
};
spSkeletonClipping* spSkeletonClipping_create();
void spSkeletonClipping_dispose(spSkeletonClipping* self);
// Starts clipping with the slot's clipping attachment (ignored while one is
// active). Returns the number of convex pieces (0 when none started).
int spSkeletonClipping_clipStart(spSkeletonClipping* self, spSlot* slot, spClippingAttachment* clip);
// Ends clipping when slot is the active clip's end slot.
void spSkeletonClipping_clipEnd(spSkeletonClipping* self, spSlot* slot);
// Ends clipping unconditionally (after the last slot).
void spSkeletonClipping_clipEnd2(spSkeletonClipping* self);
int spSkeletonClipping_isClipping(spSkeletonClipping* self);
// Clips a triangle list: vertices and uvs hold x, y and u, v pairs at
// index * stride; results go to clippedVertices, clippedUVs and
// clippedTriangles (replaced on each call).
void spSkeletonClipping_clipTriangles(spSkeletonClipping* self, float* vertices, int verticesLength,
                                      unsigned short* triangles, int trianglesLength, float* uvs, int stride);
