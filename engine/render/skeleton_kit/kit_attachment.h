// Attachments of the skeletal-animation kit: what a slot shows (a textured
// region or mesh) or marks (a bounding-box polygon, a clipping polygon), and
// the attachment loader that makes them from atlas regions.
//
// Attachments are reference counted: the loader hands out one reference,
// each skin entry holding an attachment adds one, spAttachment_dispose
// drops one and frees the attachment at zero. Slots showing an attachment
// hold no reference. Main thread only.
#pragma once

#include "engine/render/skeleton_kit/kit_atlas.h"
#include "engine/render/skeleton_kit/kit_types.h"

struct spBone;
struct spSlot;
struct spSlotData;

struct spAttachment {
    const char* name; // owned
    spAttachmentType type;
    int refCount;
};
// Drops one reference; frees the attachment when none is left.
void spAttachment_dispose(spAttachment* self);

// A textured quad on one bone. offset[8] holds the corners in bone space
// (bottom left, top left, top right, bottom right) after
// spRegionAttachment_updateOffset; uvs[8] their texture coordinates.
struct spRegionAttachment : spAttachment {
    const char* path; // owned
    float x, y, scaleX, scaleY, rotation, width, height;
    spColor color;
    spAtlasRegion* region; // the atlas region drawn (not owned), or null
    float regionOffsetX, regionOffsetY;
    float regionWidth, regionHeight;
    float regionOriginalWidth, regionOriginalHeight;
    float offset[8];
    float uvs[8];
};
spRegionAttachment* spRegionAttachment_create(const char* name);
// Sets uvs from the region's texture rectangle (rotate: the region is
// stored turned 90 degrees in its page).
void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
// Recomputes offset from x, y, scale, rotation, size and the region trim.
void spRegionAttachment_updateOffset(spRegionAttachment* self);
// Writes the four corners in world space: x, y pairs at
// worldVertices[offset], [offset + stride], ...
void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, spBone* bone, float* worldVertices,
                                             int offset, int stride);

// An attachment given by vertices: bones == null means vertices holds x, y
// pairs in the slot bone's space; otherwise, per world vertex, bones holds a
// count n then n bone indices, and vertices n (x, y, weight) triples.
struct spVertexAttachment : spAttachment {
    int bonesCount;
    int* bones;
    int verticesCount;
    float* vertices;
    int worldVerticesLength; // floats: twice the world vertex count
    int id;
};
// Writes world vertices start / 2 .. (start + count) / 2 as x, y pairs at
// worldVertices[offset], [offset + stride], ..., using the slot's deform
// values when the slot has any.
void spVertexAttachment_computeWorldVertices(spVertexAttachment* self, spSlot* slot, int start, int count,
                                             float* worldVertices, int offset, int stride);

// A textured triangle mesh. uvs has worldVerticesLength floats, made from
// regionUVs (texture coordinates inside the region) by
// spMeshAttachment_updateUVs.
struct spMeshAttachment : spVertexAttachment {
    const char* path; // owned
    spAtlasRegion* region;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int regionDegrees;
    float* regionUVs;
    float* uvs;
    int trianglesCount;
    unsigned short* triangles;
    spColor color;
    int hullLength;
    float width, height;
    int edgesCount;
    int* edges;
};
spMeshAttachment* spMeshAttachment_create(const char* name);
void spMeshAttachment_updateUVs(spMeshAttachment* self);

// A polygon for hit tests (skeleton bounds).
struct spBoundingBoxAttachment : spVertexAttachment {
    spColor color;
};
spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name);

// A convex polygon that clips the slots drawn after its own up to endSlot
// (inclusive; null: to the end of the draw order).
struct spClippingAttachment : spVertexAttachment {
    spSlotData* endSlot;
    spColor color;
};
spClippingAttachment* spClippingAttachment_create(const char* name);

struct spSkin;

// Makes attachments for the skeleton reader and for callers that build
// their own. createAttachment returns a new attachment with one reference,
// or null with error1/error2 set.
struct spAttachmentLoader {
    const char* error1;
    const char* error2;
    spAttachment* (*createAttachment)(spAttachmentLoader* self, spSkin* skin, spAttachmentType type,
                                      const char* name, const char* path);
    void (*dispose)(spAttachmentLoader* self);
};
spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* self, spSkin* skin,
                                                  spAttachmentType type, const char* name, const char* path);
void spAttachmentLoader_dispose(spAttachmentLoader* self);

// Region and mesh attachments take the atlas region named by path (an
// unknown region is an error); bounding boxes and clipping polygons need no
// region. Paths, points and linked meshes are refused.
struct spAtlasAttachmentLoader : spAttachmentLoader {
    spAtlas* atlas; // not owned
};
spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);
