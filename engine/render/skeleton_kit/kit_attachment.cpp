// Attachments of the skeletal-animation kit and the atlas attachment loader.
#include "engine/render/skeleton_kit/kit_attachment.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/render/skeleton_kit/kit_skeleton.h"

namespace {

constexpr float kDegRad = 3.14159265358979323846f / 180.0f;

// Corner order of offset[] and uvs[]: bottom left, upper left, upper right,
// bottom right, as x, y pairs (bone space is y-up).
enum { BLX, BLY, ULX, ULY, URX, URY, BRX, BRY };

template <typename T> T* NewAttachment(const char* name, spAttachmentType type) {
    void* block = _spCalloc(1, sizeof(T));
    T* a = new (block) T();
    a->name = _spStrdup(name ? name : "");
    a->type = type;
    a->refCount = 1;
    return a;
}

void DisposeVertexData(spVertexAttachment* v) {
    _spFree(v->bones);
    _spFree(v->vertices);
}

} // namespace

void spAttachment_dispose(spAttachment* self) {
    if (!self || --self->refCount > 0) return;
    switch (self->type) {
    case SP_ATTACHMENT_REGION: {
        auto* r = static_cast<spRegionAttachment*>(self);
        _spFree(const_cast<char*>(r->path));
        break;
    }
    case SP_ATTACHMENT_MESH: {
        auto* m = static_cast<spMeshAttachment*>(self);
        _spFree(const_cast<char*>(m->path));
        _spFree(m->regionUVs);
        _spFree(m->uvs);
        _spFree(m->triangles);
        _spFree(m->edges);
        DisposeVertexData(m);
        break;
    }
    case SP_ATTACHMENT_BOUNDING_BOX:
    case SP_ATTACHMENT_CLIPPING:
        DisposeVertexData(static_cast<spVertexAttachment*>(self));
        break;
    default:
        break;
    }
    _spFree(const_cast<char*>(self->name));
    _spFree(self);
}

spRegionAttachment* spRegionAttachment_create(const char* name) {
    auto* r = NewAttachment<spRegionAttachment>(name, SP_ATTACHMENT_REGION);
    r->scaleX = r->scaleY = 1.0f;
    spColor_setFromFloats(&r->color, 1, 1, 1, 1);
    return r;
}

void spRegionAttachment_setUVs(spRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
    float* uvs = self->uvs;
    if (rotate) {
        // The region is stored turned 90 degrees counter-clockwise: the
        // picture's top edge runs up the page rectangle's left edge.
        uvs[ULX] = u, uvs[ULY] = v2;
        uvs[URX] = u, uvs[URY] = v;
        uvs[BRX] = u2, uvs[BRY] = v;
        uvs[BLX] = u2, uvs[BLY] = v2;
    } else {
        uvs[ULX] = u, uvs[ULY] = v;
        uvs[URX] = u2, uvs[URY] = v;
        uvs[BRX] = u2, uvs[BRY] = v2;
        uvs[BLX] = u, uvs[BLY] = v2;
    }
}

void spRegionAttachment_updateOffset(spRegionAttachment* self) {
    // The picture may be trimmed: regionWidth x regionHeight pixels placed at
    // regionOffset inside the untrimmed regionOriginal size, which maps onto
    // width x height.
    float sx = self->regionOriginalWidth != 0 ? self->width / self->regionOriginalWidth * self->scaleX
                                              : self->scaleX;
    float sy = self->regionOriginalHeight != 0 ? self->height / self->regionOriginalHeight * self->scaleY
                                               : self->scaleY;
    float regionW = self->regionOriginalWidth != 0 ? self->regionWidth : self->width;
    float regionH = self->regionOriginalHeight != 0 ? self->regionHeight : self->height;
    float x1 = -self->width / 2 * self->scaleX + self->regionOffsetX * sx;
    float y1 = -self->height / 2 * self->scaleY + self->regionOffsetY * sy;
    float x2 = x1 + regionW * sx;
    float y2 = y1 + regionH * sy;
    float c = std::cos(self->rotation * kDegRad), s = std::sin(self->rotation * kDegRad);
    auto put = [&](int i, float lx, float ly) {
        self->offset[i] = lx * c - ly * s + self->x;
        self->offset[i + 1] = lx * s + ly * c + self->y;
    };
    put(BLX, x1, y1);
    put(ULX, x1, y2);
    put(URX, x2, y2);
    put(BRX, x2, y1);
}

void spRegionAttachment_computeWorldVertices(spRegionAttachment* self, spBone* bone, float* worldVertices,
                                             int offset, int stride) {
    const float* o = self->offset;
    for (int corner = 0; corner < 4; ++corner, offset += stride) {
        float ox = o[corner * 2], oy = o[corner * 2 + 1];
        worldVertices[offset] = ox * bone->a + oy * bone->b + bone->worldX;
        worldVertices[offset + 1] = ox * bone->c + oy * bone->d + bone->worldY;
    }
}

void spVertexAttachment_computeWorldVertices(spVertexAttachment* self, spSlot* slot, int start, int count,
                                             float* worldVertices, int offset, int stride) {
    const int end = start + count;
    const float* vertices = self->vertices;
    if (!self->bones) {
        const spBone* bone = slot->bone;
        for (int v = start, w = offset; v < end; v += 2, w += stride) {
            float vx = vertices[v], vy = vertices[v + 1];
            worldVertices[w] = vx * bone->a + vy * bone->b + bone->worldX;
            worldVertices[w + 1] = vx * bone->c + vy * bone->d + bone->worldY;
        }
        return;
    }
    // Weighted: skip the bone lists and weights of the vertices before start.
    spBone** skeletonBones = slot->bone->skeleton->bones;
    const int* bones = self->bones;
    int v = 0, b = 0;
    for (int i = 0; i < start; i += 2) {
        int n = bones[v];
        v += n + 1;
        b += n * 3;
    }
    for (int w = offset, i = start; i < end; i += 2, w += stride) {
        float wx = 0, wy = 0;
        int n = bones[v++];
        for (int k = 0; k < n; ++k, ++v, b += 3) {
            const spBone* bone = skeletonBones[bones[v]];
            float vx = vertices[b], vy = vertices[b + 1], weight = vertices[b + 2];
            wx += (vx * bone->a + vy * bone->b + bone->worldX) * weight;
            wy += (vx * bone->c + vy * bone->d + bone->worldY) * weight;
        }
        worldVertices[w] = wx;
        worldVertices[w + 1] = wy;
    }
}

spMeshAttachment* spMeshAttachment_create(const char* name) {
    auto* m = NewAttachment<spMeshAttachment>(name, SP_ATTACHMENT_MESH);
    spColor_setFromFloats(&m->color, 1, 1, 1, 1);
    return m;
}

void spMeshAttachment_updateUVs(spMeshAttachment* self) {
    int n = self->worldVerticesLength;
    _spFree(self->uvs);
    self->uvs = static_cast<float*>(_spCalloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(float)));
    if (!self->regionUVs) return;
    float u = self->regionU, v = self->regionV;
    float w = self->regionU2 - u, h = self->regionV2 - v;
    for (int i = 0; i + 1 < n; i += 2) {
        float ru = self->regionUVs[i], rv = self->regionUVs[i + 1];
        if (self->regionRotate) {
            // Turned counter-clockwise in the page (see setUVs above).
            self->uvs[i] = u + rv * w;
            self->uvs[i + 1] = v + (1 - ru) * h;
        } else {
            self->uvs[i] = u + ru * w;
            self->uvs[i + 1] = v + rv * h;
        }
    }
}

spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name) {
    auto* b = NewAttachment<spBoundingBoxAttachment>(name, SP_ATTACHMENT_BOUNDING_BOX);
    spColor_setFromFloats(&b->color, 0.38f, 0.94f, 0, 1);
    return b;
}

spClippingAttachment* spClippingAttachment_create(const char* name) {
    auto* c = NewAttachment<spClippingAttachment>(name, SP_ATTACHMENT_CLIPPING);
    spColor_setFromFloats(&c->color, 0.8f, 0.8f, 0.8f, 1);
    return c;
}

spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* self, spSkin* skin,
                                                  spAttachmentType type, const char* name, const char* path) {
    _spFree(const_cast<char*>(self->error1));
    _spFree(const_cast<char*>(self->error2));
    self->error1 = self->error2 = nullptr;
    return self->createAttachment(self, skin, type, name, path);
}

void spAttachmentLoader_dispose(spAttachmentLoader* self) {
    if (!self) return;
    _spFree(const_cast<char*>(self->error1));
    _spFree(const_cast<char*>(self->error2));
    self->dispose(self);
}

namespace {

spAttachment* LoaderError(spAttachmentLoader* self, const char* what, const char* detail) {
    self->error1 = _spStrdup(what);
    self->error2 = _spStrdup(detail ? detail : "");
    return nullptr;
}

spAttachment* AtlasCreateAttachment(spAttachmentLoader* base, spSkin*, spAttachmentType type,
                                    const char* name, const char* path) {
    auto* self = static_cast<spAtlasAttachmentLoader*>(base);
    switch (type) {
    case SP_ATTACHMENT_REGION: {
        spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
        if (!region) return LoaderError(base, "Region not found: ", path);
        spRegionAttachment* a = spRegionAttachment_create(name);
        a->region = region;
        spRegionAttachment_setUVs(a, region->u, region->v, region->u2, region->v2, region->rotate);
        a->regionOffsetX = static_cast<float>(region->offsetX);
        a->regionOffsetY = static_cast<float>(region->offsetY);
        a->regionWidth = static_cast<float>(region->width);
        a->regionHeight = static_cast<float>(region->height);
        a->regionOriginalWidth = static_cast<float>(region->originalWidth);
        a->regionOriginalHeight = static_cast<float>(region->originalHeight);
        return a;
    }
    case SP_ATTACHMENT_MESH: {
        spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
        if (!region) return LoaderError(base, "Region not found: ", path);
        spMeshAttachment* a = spMeshAttachment_create(name);
        a->region = region;
        a->regionU = region->u;
        a->regionV = region->v;
        a->regionU2 = region->u2;
        a->regionV2 = region->v2;
        a->regionRotate = region->rotate;
        a->regionDegrees = region->degrees;
        return a;
    }
    case SP_ATTACHMENT_BOUNDING_BOX:
        return spBoundingBoxAttachment_create(name);
    case SP_ATTACHMENT_CLIPPING:
        return spClippingAttachment_create(name);
    default:
        return LoaderError(base, "Unsupported attachment type: ", name);
    }
}

void AtlasDispose(spAttachmentLoader* self) {
    _spFree(self);
}

} // namespace

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas) {
    auto* self = static_cast<spAtlasAttachmentLoader*>(_spCalloc(1, sizeof(spAtlasAttachmentLoader)));
    self->createAttachment = AtlasCreateAttachment;
    self->dispose = AtlasDispose;
    self->atlas = atlas;
    return self;
}
