// Skeleton bounds of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_bounds.h"

#include <cstring>

namespace {

// True when segment (x1,y1)-(x2,y2) meets segment (x3,y3)-(x4,y4).
bool SegmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    float dx = x2 - x1, dy = y2 - y1, ex = x4 - x3, ey = y4 - y3;
    float d = dx * ey - dy * ex;
    if (d == 0) return false; // parallel
    float t = ((x3 - x1) * ey - (y3 - y1) * ex) / d;
    float u = ((x3 - x1) * dy - (y3 - y1) * dx) / d;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

void Reserve(spSkeletonBounds* self, int count) {
    if (count <= self->capacity) return;
    int capacity = self->capacity ? self->capacity * 2 : 4;
    while (capacity < count)
        capacity *= 2;
    self->boundingBoxes = static_cast<spBoundingBoxAttachment**>(
        _spRealloc(self->boundingBoxes, sizeof(spBoundingBoxAttachment*) * static_cast<size_t>(capacity)));
    self->polygons = static_cast<spPolygon**>(
        _spRealloc(self->polygons, sizeof(spPolygon*) * static_cast<size_t>(capacity)));
    for (int i = self->capacity; i < capacity; ++i)
        self->polygons[i] = nullptr;
    self->capacity = capacity;
}

} // namespace

spPolygon* spPolygon_create(int capacity) {
    spPolygon* p = static_cast<spPolygon*>(_spCalloc(1, sizeof(spPolygon)));
    p->capacity = capacity > 0 ? capacity : 1;
    p->vertices = static_cast<float*>(_spCalloc(static_cast<size_t>(p->capacity), sizeof(float)));
    return p;
}

void spPolygon_dispose(spPolygon* self) {
    if (!self) return;
    _spFree(self->vertices);
    _spFree(self);
}

int spPolygon_containsPoint(spPolygon* self, float x, float y) {
    // Even-odd rule: count the edges a ray to the left of the point crosses.
    const float* v = self->vertices;
    int n = self->count;
    bool inside = false;
    for (int i = 0, prev = n - 2; i + 1 < n; prev = i, i += 2) {
        float yi = v[i + 1], yp = v[prev + 1];
        if ((yi < y && yp >= y) || (yp < y && yi >= y)) {
            float xi = v[i];
            if (xi + (y - yi) / (yp - yi) * (v[prev] - xi) < x) inside = !inside;
        }
    }
    return inside;
}

int spPolygon_intersectsSegment(spPolygon* self, float x1, float y1, float x2, float y2) {
    const float* v = self->vertices;
    int n = self->count;
    if (n < 4) return 0;
    for (int i = 0, prev = n - 2; i + 1 < n; prev = i, i += 2)
        if (SegmentsCross(x1, y1, x2, y2, v[prev], v[prev + 1], v[i], v[i + 1])) return 1;
    return 0;
}

spSkeletonBounds* spSkeletonBounds_create() {
    return static_cast<spSkeletonBounds*>(_spCalloc(1, sizeof(spSkeletonBounds)));
}

void spSkeletonBounds_dispose(spSkeletonBounds* self) {
    if (!self) return;
    for (int i = 0; i < self->capacity; ++i)
        spPolygon_dispose(self->polygons[i]);
    _spFree(self->polygons);
    _spFree(self->boundingBoxes);
    _spFree(self);
}

void spSkeletonBounds_update(spSkeletonBounds* self, spSkeleton* skeleton, int updateAabb) {
    self->count = 0;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->slots[i];
        spAttachment* a = slot->attachment;
        if (!a || a->type != SP_ATTACHMENT_BOUNDING_BOX) continue;
        auto* box = static_cast<spBoundingBoxAttachment*>(a);
        Reserve(self, self->count + 1);
        spPolygon*& polygon = self->polygons[self->count];
        int n = box->worldVerticesLength;
        if (polygon && polygon->capacity < n) {
            spPolygon_dispose(polygon);
            polygon = nullptr;
        }
        if (!polygon) polygon = spPolygon_create(n);
        polygon->count = n;
        spVertexAttachment_computeWorldVertices(box, slot, 0, n, polygon->vertices, 0, 2);
        self->boundingBoxes[self->count++] = box;
    }
    if (!updateAabb) return;
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < self->count; ++i) {
        const spPolygon* p = self->polygons[i];
        for (int k = 0; k + 1 < p->count; k += 2) {
            float x = p->vertices[k], y = p->vertices[k + 1];
            if (!any) {
                minX = maxX = x, minY = maxY = y, any = true;
                continue;
            }
            minX = x < minX ? x : minX;
            minY = y < minY ? y : minY;
            maxX = x > maxX ? x : maxX;
            maxY = y > maxY ? y : maxY;
        }
    }
    self->minX = minX, self->minY = minY, self->maxX = maxX, self->maxY = maxY;
}

int spSkeletonBounds_aabbContainsPoint(spSkeletonBounds* self, float x, float y) {
    return x >= self->minX && x <= self->maxX && y >= self->minY && y <= self->maxY;
}

int spSkeletonBounds_aabbIntersectsSegment(spSkeletonBounds* self, float x1, float y1, float x2, float y2) {
    float minX = self->minX, minY = self->minY, maxX = self->maxX, maxY = self->maxY;
    // Both ends beyond the same side: no contact.
    if ((x1 < minX && x2 < minX) || (y1 < minY && y2 < minY) || (x1 > maxX && x2 > maxX) ||
        (y1 > maxY && y2 > maxY))
        return 0;
    if (spSkeletonBounds_aabbContainsPoint(self, x1, y1) || spSkeletonBounds_aabbContainsPoint(self, x2, y2))
        return 1;
    return SegmentsCross(x1, y1, x2, y2, minX, minY, maxX, minY) ||
           SegmentsCross(x1, y1, x2, y2, maxX, minY, maxX, maxY) ||
           SegmentsCross(x1, y1, x2, y2, maxX, maxY, minX, maxY) ||
           SegmentsCross(x1, y1, x2, y2, minX, maxY, minX, minY);
}

int spSkeletonBounds_aabbIntersectsSkeleton(spSkeletonBounds* self, spSkeletonBounds* bounds) {
    return self->minX < bounds->maxX && self->maxX > bounds->minX && self->minY < bounds->maxY &&
           self->maxY > bounds->minY;
}

spBoundingBoxAttachment* spSkeletonBounds_containsPoint(spSkeletonBounds* self, float x, float y) {
    if (self->count == 0 || !spSkeletonBounds_aabbContainsPoint(self, x, y)) return nullptr;
    for (int i = 0; i < self->count; ++i)
        if (spPolygon_containsPoint(self->polygons[i], x, y)) return self->boundingBoxes[i];
    return nullptr;
}

spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(spSkeletonBounds* self, float x1, float y1,
                                                            float x2, float y2) {
    if (self->count == 0 || !spSkeletonBounds_aabbIntersectsSegment(self, x1, y1, x2, y2)) return nullptr;
    for (int i = 0; i < self->count; ++i)
        if (spPolygon_intersectsSegment(self->polygons[i], x1, y1, x2, y2)) return self->boundingBoxes[i];
    return nullptr;
}

spPolygon* spSkeletonBounds_getPolygon(spSkeletonBounds* self, spBoundingBoxAttachment* boundingBox) {
    for (int i = 0; i < self->count; ++i)
        if (self->boundingBoxes[i] == boundingBox) return self->polygons[i];
    return nullptr;
}
