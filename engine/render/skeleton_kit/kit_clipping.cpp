// Triangle clipping of the skeletal-animation kit.
//
// The clip polygon is put in counter-clockwise order (positive area). A
// convex polygon clips each triangle in one Sutherland-Hodgman pass; a
// concave one is cut into triangles by ear clipping and each input triangle
// is clipped against every piece. Clipped points take texture coordinates
// by barycentric interpolation over their source triangle, and each clipped
// polygon is emitted as a triangle fan.
#include "engine/render/skeleton_kit/kit_clipping.h"

#include <utility>
#include <vector>

namespace {

float Cross(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

float SignedArea(const float* v, int n) {
    float area = 0;
    for (int i = 0, prev = n - 2; i < n; prev = i, i += 2)
        area += v[prev] * v[i + 1] - v[i] * v[prev + 1];
    return area / 2;
}

bool IsConvex(const float* v, int n) {
    for (int i = 0; i < n; i += 2) {
        int j = (i + 2) % n, k = (i + 4) % n;
        if (Cross(v[i], v[i + 1], v[j], v[j + 1], v[k], v[k + 1]) < 0) return false;
    }
    return true;
}

bool PointInTriangle(float px, float py, const float* a, const float* b, const float* c) {
    return Cross(a[0], a[1], b[0], b[1], px, py) >= 0 && Cross(b[0], b[1], c[0], c[1], px, py) >= 0 &&
           Cross(c[0], c[1], a[0], a[1], px, py) >= 0;
}

// Ear clipping of a counter-clockwise polygon into triangles (6 floats each).
void Triangulate(const float* v, int n, spFloatArray* out) {
    std::vector<int> ring;
    for (int i = 0; i < n / 2; ++i)
        ring.push_back(i * 2);
    while (ring.size() > 3) {
        bool found = false;
        for (size_t i = 0; i < ring.size() && !found; ++i) {
            size_t ip = (i + ring.size() - 1) % ring.size(), in = (i + 1) % ring.size();
            const float *a = v + ring[ip], *b = v + ring[i], *c = v + ring[in];
            if (Cross(a[0], a[1], b[0], b[1], c[0], c[1]) <= 0) continue; // reflex or flat
            bool empty = true;
            for (size_t k = 0; k < ring.size() && empty; ++k) {
                if (k == ip || k == i || k == in) continue;
                const float* p = v + ring[k];
                if (PointInTriangle(p[0], p[1], a, b, c)) empty = false;
            }
            if (!empty) continue;
            const float tri[6] = {a[0], a[1], b[0], b[1], c[0], c[1]};
            spFloatArray_addAll(out, tri, 6);
            ring.erase(ring.begin() + static_cast<long>(i));
            found = true;
        }
        if (!found) break; // degenerate remainder: left out
    }
    if (ring.size() == 3) {
        const float tri[6] = {v[ring[0]],     v[ring[0] + 1], v[ring[1]],
                              v[ring[1] + 1], v[ring[2]],     v[ring[2] + 1]};
        if (Cross(tri[0], tri[1], tri[2], tri[3], tri[4], tri[5]) > 0) spFloatArray_addAll(out, tri, 6);
    }
}

// Clips polygon poly (x, y pairs) in place by the counter-clockwise convex
// polygon clip; scratch is a second buffer whose content is lost.
void ClipConvex(const float* clip, int clipLength, spFloatArray* poly, spFloatArray* scratch) {
    for (int e = 0; e < clipLength && poly->size >= 6; e += 2) {
        float ex0 = clip[e], ey0 = clip[e + 1];
        float ex1 = clip[(e + 2) % clipLength], ey1 = clip[(e + 3) % clipLength];
        spFloatArray_clear(scratch);
        const int n = poly->size;
        for (int i = 0; i < n; i += 2) {
            int j = (i + 2) % n;
            const float* s = poly->items;
            float px = s[i], py = s[i + 1], qx = s[j], qy = s[j + 1];
            float dp = Cross(ex0, ey0, ex1, ey1, px, py), dq = Cross(ex0, ey0, ex1, ey1, qx, qy);
            if (dp >= 0) {
                spFloatArray_add(scratch, px);
                spFloatArray_add(scratch, py);
            }
            if ((dp >= 0) != (dq >= 0)) {
                float t = dp / (dp - dq);
                spFloatArray_add(scratch, px + (qx - px) * t);
                spFloatArray_add(scratch, py + (qy - py) * t);
            }
        }
        std::swap(*poly, *scratch);
    }
}

} // namespace

spSkeletonClipping* spSkeletonClipping_create() {
    auto* self = static_cast<spSkeletonClipping*>(_spCalloc(1, sizeof(spSkeletonClipping)));
    self->clippingPolygon = spFloatArray_create(16);
    self->convexPolygons = spFloatArray_create(16);
    self->clipOutput = spFloatArray_create(64);
    self->clippedVertices = spFloatArray_create(128);
    self->clippedUVs = spFloatArray_create(128);
    self->clippedTriangles = spUnsignedShortArray_create(128);
    self->scratch = spFloatArray_create(64);
    return self;
}

void spSkeletonClipping_dispose(spSkeletonClipping* self) {
    if (!self) return;
    spFloatArray_dispose(self->clippingPolygon);
    spFloatArray_dispose(self->convexPolygons);
    spFloatArray_dispose(self->clipOutput);
    spFloatArray_dispose(self->clippedVertices);
    spFloatArray_dispose(self->clippedUVs);
    spUnsignedShortArray_dispose(self->clippedTriangles);
    spFloatArray_dispose(self->scratch);
    _spFree(self);
}

int spSkeletonClipping_clipStart(spSkeletonClipping* self, spSlot* slot, spClippingAttachment* clip) {
    if (self->clipAttachment || !clip) return 0;
    int n = clip->worldVerticesLength;
    if (n < 6) return 0;
    float* v = spFloatArray_setSize(self->clippingPolygon, n);
    spVertexAttachment_computeWorldVertices(clip, slot, 0, n, v, 0, 2);
    if (SignedArea(v, n) < 0) {
        // Reverse the point order to make it counter-clockwise.
        for (int i = 0, j = n - 2; i < j; i += 2, j -= 2) {
            float x = v[i], y = v[i + 1];
            v[i] = v[j], v[i + 1] = v[j + 1];
            v[j] = x, v[j + 1] = y;
        }
    }
    spFloatArray_clear(self->convexPolygons);
    if (IsConvex(v, n)) {
        self->convexCount = 1;
    } else {
        Triangulate(v, n, self->convexPolygons);
        self->convexCount = self->convexPolygons->size / 6;
        if (self->convexCount == 0) return 0;
    }
    self->clipAttachment = clip;
    return self->convexCount;
}

void spSkeletonClipping_clipEnd(spSkeletonClipping* self, spSlot* slot) {
    if (self->clipAttachment && self->clipAttachment->endSlot == slot->data)
        spSkeletonClipping_clipEnd2(self);
}

void spSkeletonClipping_clipEnd2(spSkeletonClipping* self) {
    self->clipAttachment = nullptr;
    self->convexCount = 0;
    spFloatArray_clear(self->clippingPolygon);
    spFloatArray_clear(self->convexPolygons);
}

int spSkeletonClipping_isClipping(spSkeletonClipping* self) {
    return self->clipAttachment != nullptr;
}

void spSkeletonClipping_clipTriangles(spSkeletonClipping* self, float* vertices, int verticesLength,
                                      unsigned short* triangles, int trianglesLength, float* uvs,
                                      int stride) {
    spFloatArray_clear(self->clippedVertices);
    spFloatArray_clear(self->clippedUVs);
    spUnsignedShortArray_clear(self->clippedTriangles);
    if (!self->clipAttachment || stride < 2) return;
    for (int t = 0; t + 2 < trianglesLength; t += 3) {
        const float* p[3];
        const float* uv[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            int at = triangles[t + k] * stride;
            if (at + 1 >= verticesLength) valid = false;
            p[k] = vertices + at;
            uv[k] = uvs + at;
        }
        if (!valid) continue;
        float d = (p[1][1] - p[2][1]) * (p[0][0] - p[2][0]) + (p[2][0] - p[1][0]) * (p[0][1] - p[2][1]);
        if (d == 0) continue; // degenerate: nothing to draw
        for (int piece = 0; piece < self->convexCount; ++piece) {
            const float* clip = self->convexCount == 1 && self->convexPolygons->size == 0
                                    ? self->clippingPolygon->items
                                    : self->convexPolygons->items + piece * 6;
            int clipLength =
                self->convexCount == 1 && self->convexPolygons->size == 0 ? self->clippingPolygon->size : 6;
            spFloatArray* poly = self->clipOutput;
            spFloatArray_clear(poly);
            // The triangle in counter-clockwise order, so that clipping
            // keeps it whichever way it was wound.
            int order[3] = {0, 1, 2};
            if (Cross(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]) < 0) order[1] = 2, order[2] = 1;
            for (int k : order) {
                spFloatArray_add(poly, p[k][0]);
                spFloatArray_add(poly, p[k][1]);
            }
            ClipConvex(clip, clipLength, poly, self->scratch);
            int count = poly->size / 2;
            if (count < 3) continue;
            int base = self->clippedVertices->size / 2;
            if (base + count > 65535) return; // index range of the output
            for (int i = 0; i < count; ++i) {
                float x = poly->items[i * 2], y = poly->items[i * 2 + 1];
                float w0 = ((p[1][1] - p[2][1]) * (x - p[2][0]) + (p[2][0] - p[1][0]) * (y - p[2][1])) / d;
                float w1 = ((p[2][1] - p[0][1]) * (x - p[2][0]) + (p[0][0] - p[2][0]) * (y - p[2][1])) / d;
                float w2 = 1 - w0 - w1;
                spFloatArray_add(self->clippedVertices, x);
                spFloatArray_add(self->clippedVertices, y);
                spFloatArray_add(self->clippedUVs, uv[0][0] * w0 + uv[1][0] * w1 + uv[2][0] * w2);
                spFloatArray_add(self->clippedUVs, uv[0][1] * w0 + uv[1][1] * w1 + uv[2][1] * w2);
            }
            for (int i = 1; i + 1 < count; ++i) {
                spUnsignedShortArray_add(self->clippedTriangles, static_cast<unsigned short>(base));
                spUnsignedShortArray_add(self->clippedTriangles, static_cast<unsigned short>(base + i));
                spUnsignedShortArray_add(self->clippedTriangles, static_cast<unsigned short>(base + i + 1));
            }
        }
    }
}
