// Nine-slice drawing: the slice layout of one axis, the direct all-stretch
// path, the generation of cached geometry for the tile modes and its drawing
// through the vertex batcher.
//
// Layout of one axis (horizontal shown; rows alike with top, bottom, the
// frame height and |height|): with L, R the borders, Wf the frame width and
// aw = |width|, the centre's source width is cw = Wf - L - R and
//   aw < L          left border cut to aw pixels, no right border, no centre
//   L + R > aw      whole left border, first aw - L pixels of the right one
//   otherwise       both borders whole, the centre scaled by (aw - L - R) / cw
// Source lines X0..X3 = 0, left, left + cw, left + cw + right; destination
// lines D0..D3 = 0, left, left + s cw, that + right. A frame whose centre is
// empty (cw = 0) keeps its right border at the right edge and leaves the gap
// undrawn instead of dividing by zero.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/nine_slice.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/world_transform.h"
#include "engine/support/containers/matrix.h"

namespace {

constexpr int kVertexFormat = 24;
constexpr int kDirectVertices = 9 * 6;

// Where a frame's pixels are: the trimmed image inside the untrimmed frame
// (tx, ty, tw, th), its top-left on the page (px, py), the page and its size.
struct FrameSource {
    float tx, ty, tw, th;
    float px, py;
    float pageW, pageH;
    void* texture;
};

// False when the frame is out of range or has no texture slot.
bool GetFrameSource(const CSprite* sprite, int frame, FrameSource& out) {
    if (frame < 0 || frame >= sprite->i_numFrames) return false;
    int page;
    if (sprite->i_ppTPE != nullptr) {
        const OvTPageEntry* entry = sprite->i_ppTPE[frame];
        if (entry == nullptr) return false;
        out.tx = entry->xoff;
        out.ty = entry->yoff;
        out.tw = entry->cropw;
        out.th = entry->croph;
        out.px = entry->x;
        out.py = entry->y;
        page = entry->tp;
    } else {
        // A run-time sprite without entries: one whole-frame texture per frame.
        if (sprite->i_textures.arr == nullptr || frame >= sprite->i_textures.length) return false;
        out.tx = out.ty = out.px = out.py = 0.0f;
        out.tw = (float)sprite->i_width;
        out.th = (float)sprite->i_height;
        page = sprite->i_textures.arr[frame];
    }
    const RTexture* slot = GR_Texture_Get(page, false, false, false, true);
    if (slot == nullptr) return false;
    out.texture = slot->texture;
    out.pageW = slot->pageWidth > 0 ? (float)slot->pageWidth : 1.0f;
    out.pageH = slot->pageHeight > 0 ? (float)slot->pageHeight : 1.0f;
    return true;
}

// The grid lines of one axis (see the top of the file).
struct Axis {
    float src[4];
    float dst[4];
    float scale;  // s: destination pixels per centre source pixel
    float centre; // cw
};

Axis LayOut(float extent, int32_t nearBorder, int32_t farBorder, int32_t frameSize) {
    // In floats: borders are unchecked script integers whose sum may not fit.
    const float lo = (float)nearBorder, hi = (float)farBorder;
    const float cw = (float)frameSize - lo - hi;
    float first = lo, last = hi, scale = 0.0f, gap = 0.0f;
    if (lo > extent) {
        first = extent;
        last = 0.0f;
    } else if (lo + hi > extent) {
        last = extent - lo;
    } else if (cw != 0.0f) {
        scale = (extent - lo - hi) / cw;
        gap = scale * cw;
    } else {
        gap = extent - lo - hi;
    }
    Axis a;
    a.src[0] = 0.0f;
    a.src[1] = first;
    a.src[2] = first + cw;
    a.src[3] = a.src[2] + last;
    a.dst[0] = 0.0f;
    a.dst[1] = first;
    a.dst[2] = first + gap;
    a.dst[3] = a.dst[2] + last;
    a.scale = scale;
    a.centre = cw;
    return a;
}

// The sprite origin scaled to the drawn size, signed.
float ScaledOrigin(float extent, int32_t frameSize, int32_t origin, float sign) {
    if (frameSize == 0) return 0.0f;
    return extent / (float)frameSize * (float)origin * sign;
}

// Local point -> screen: a translation when the angle is 0, else
// T(-origin) x Rz(angle) x T(x, y).
struct Placement {
    bool rotated;
    float dx, dy;
    ovMatrix m;

    Placement(float x, float y, float angle, float ox, float oy) : rotated(angle != 0.0f) {
        dx = x - ox;
        dy = y - oy;
        if (!rotated) return;
        ovMatrix toOrigin, spin, toPlace;
        Translation(toOrigin, -ox, -oy);
        ovMatrix::SetZRotation(spin, angle);
        Translation(toPlace, x, y);
        ovMatrix::Multiply(m, toOrigin, spin);
        ovMatrix::Multiply(m, m, toPlace);
    }
    // The rotated placement (callers add dx, dy themselves when not rotated).
    void Apply(float px, float py, float& x, float& y) const {
        x = px * m.m[0] + py * m.m[4] + m.m[12];
        y = px * m.m[1] + py * m.m[5] + m.m[13];
    }
    static void Translation(ovMatrix& out, float x, float y) {
        for (int i = 0; i < 16; ++i)
            out.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
        out.m[12] = x;
        out.m[13] = y;
    }
};

uint32_t VertexColour(unsigned int colour, float alpha) {
    return (uint32_t)ConvertAlpha(alpha) << 24 | (colour & 0xFFFFFFu);
}

// One quad: x and y lines already signed, with their texture coordinates.
struct Quad {
    float xa, xb, ya, yb;
    float ua, ub, va, vb;
};

// The six corners of a quad; the second order reverses the winding for a
// size mirrored along one axis only. Written out so that no per-vertex
// choice is left to branch on.
template <typename Sink> bool EmitQuad(const Quad& q, bool flip, Sink&& sink) {
    if (!flip)
        return sink(q.xa, q.ya, q.ua, q.va) && sink(q.xb, q.ya, q.ub, q.va) && sink(q.xa, q.yb, q.ua, q.vb) &&
               sink(q.xa, q.yb, q.ua, q.vb) && sink(q.xb, q.ya, q.ub, q.va) && sink(q.xb, q.yb, q.ub, q.vb);
    return sink(q.xa, q.yb, q.ua, q.vb) && sink(q.xb, q.ya, q.ub, q.va) && sink(q.xa, q.ya, q.ua, q.va) &&
           sink(q.xb, q.yb, q.ub, q.vb) && sink(q.xb, q.ya, q.ub, q.va) && sink(q.xa, q.yb, q.ua, q.vb);
}

// One axis of a stretched cell trimmed against the frame's trimmed image:
// the destination span moves in proportion to what is cut away.
struct Span {
    float d0, d1, t0, t1;
};

bool TrimStretched(float s0, float s1, float d0, float d1, float trim, float trimLen, float page,
                   float pageSize, Span& out) {
    const float sw = s1 - s0, dw = d1 - d0;
    float left = d0, right = d1;
    if (trim > s0) {
        left = d0 + dw * (trim - s0) / sw;
        if (left >= right) return false;
    }
    const float a = std::max(s0, trim) - trim;
    if (a > trimLen) return false;
    float b = s1 - trim;
    if (b > trimLen) {
        right = left + (right - left) * (trimLen - a) / (b - a);
        if (right <= left) return false;
        b = trimLen;
    }
    out = {left, right, (page + a) / pageSize, (page + b) / pageSize};
    return true;
}

// One axis of a tiled cell's source trimmed once: the visible part of every
// tile runs from offset lo to hi inside it, texture [a, b] inside the trim.
struct TileTrim {
    float lo, hi, a, b;
};

bool TrimTile(float s0, float s1, float trim, float trimLen, TileTrim& out) {
    const float sw = s1 - s0;
    out.lo = trim > s0 ? trim - s0 : 0.0f;
    if (out.lo >= sw) return false;
    out.a = std::max(s0, trim) - trim;
    if (out.a > trimLen) return false;
    out.b = s1 - trim;
    out.hi = sw;
    if (out.b > trimLen) {
        out.hi = out.lo + (sw - out.lo) * (trimLen - out.a) / (out.b - out.a);
        if (out.hi <= out.lo) return false;
        out.b = trimLen;
    }
    return true;
}

// Tile k of one axis of a cell [cellStart, cellEnd], flipped on odd k when
// mirrored, cut at the cell's far edge with the texture end interpolated. A
// tile that starts past the edge (a trimmed last tile) is not drawn rather
// than drawn backwards outside the cell.
bool TileSpan(int k, bool mirror, float cellStart, float cellEnd, float size, const TileTrim& t, float page,
              float pageSize, Span& out) {
    const bool flip = mirror && (k & 1) != 0;
    const float base = cellStart + (float)k * size;
    out.d0 = base + (flip ? size - t.hi : t.lo);
    out.d1 = base + (flip ? size - t.lo : t.hi);
    out.t0 = (page + (flip ? t.b : t.a)) / pageSize;
    out.t1 = (page + (flip ? t.a : t.b)) / pageSize;
    if (out.d0 > cellEnd) return false;
    if (out.d1 > cellEnd) {
        out.t1 = out.t0 + (out.t1 - out.t0) * (cellEnd - out.d0) / (out.d1 - out.d0);
        out.d1 = cellEnd;
    }
    return true;
}

// ceil(extent / size) as a loop bound; 0 for an empty or undefined extent.
int TileCount(float extent, float size) {
    const float n = std::ceil(extent / size);
    if (!(n > 0.0f)) return 0;
    return n >= 2147483647.0f ? INT32_MAX : (int)n;
}

// The geometry of one nine-slice size, shared by both paths.
struct Layout {
    Axis h, v;
    float sx, sy;
    bool flip; // exactly one axis mirrored
    float originX, originY;

    Layout(float width, float height, const CNineSliceData& d, const CSprite& sprite) {
        const float aw = std::fabs(width), ah = std::fabs(height);
        sx = width < 0.0f ? -1.0f : 1.0f;
        sy = height < 0.0f ? -1.0f : 1.0f;
        flip = (width < 0.0f) != (height < 0.0f);
        h = LayOut(aw, d.left, d.right, sprite.i_width);
        v = LayOut(ah, d.top, d.bottom, sprite.i_height);
        originX = ScaledOrigin(aw, sprite.i_width, sprite.i_xOrigin, sx);
        originY = ScaledOrigin(ah, sprite.i_height, sprite.i_yOrigin, sy);
    }
};

// Mode of cell (row, column) from the record's five modes.
int32_t CellMode(const CNineSliceData& d, int row, int col) {
    const int32_t modes[3][3] = {
        {NINESLICE_TILE_STRETCH, d.tilemode[1], NINESLICE_TILE_STRETCH},
        {d.tilemode[0], d.tilemode[4], d.tilemode[2]},
        {NINESLICE_TILE_STRETCH, d.tilemode[3], NINESLICE_TILE_STRETCH},
    };
    return modes[row][col];
}

// The direct path: source lines clamped into the trimmed image, the centre
// scaled by s, nine quads written into one reservation.
void DrawDirect(const CNineSliceData& d, float x, float y, float width, float height, float angle,
                unsigned int colour, float alpha, int frame, const CSprite& sprite, bool ignoreOrigin) {
    FrameSource src;
    if (!GetFrameSource(&sprite, frame, src)) return;
    const Layout lay(width, height, d, sprite);
    float gx[4], gy[4], u[4], v[4];
    auto lines = [](const Axis& a, float trim, float trimLen, float page, float pageSize, float sign,
                    float* g, float* t) {
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = std::min(std::max(a.src[k], trim), trim + trimLen);
        g[0] = c[0];
        g[1] = c[1];
        g[2] = c[1] + (a.centre != 0.0f ? a.scale * (c[2] - c[1]) : a.dst[2] - a.dst[1]);
        g[3] = g[2] + (c[3] - c[2]);
        for (int k = 0; k < 4; ++k) {
            g[k] *= sign;
            t[k] = (page + c[k] - trim) / pageSize;
        }
    };
    lines(lay.h, src.tx, src.tw, src.px, src.pageW, lay.sx, gx, u);
    lines(lay.v, src.ty, src.th, src.py, src.pageH, lay.sy, gy, v);

    const Placement place(x, y, angle, ignoreOrigin ? 0.0f : lay.originX, ignoreOrigin ? 0.0f : lay.originY);
    if (!place.rotated) {
        // A plain translation moves the lines once instead of every vertex.
        for (float& g : gx)
            g += place.dx;
        for (float& g : gy)
            g += place.dy;
    }
    const uint32_t c = VertexColour(colour, alpha);
    const float z = GR_Depth;
    auto* out = static_cast<SVertex_Float*>(
        Graphics::AllocVerts(kPrimTriangleList, src.texture, kVertexFormat, kDirectVertices));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Quad q = {gx[col], gx[col + 1], gy[row], gy[row + 1],
                            u[col],  u[col + 1],  v[row],  v[row + 1]};
            EmitQuad(q, lay.flip, [&](float px, float py, float tu, float tv) {
                if (place.rotated) place.Apply(px, py, px, py);
                *out++ = {px, py, z, c, tu, tv};
                return true;
            });
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing

void CNineSliceData::Draw(float x, float y, float width, float height, float angle, unsigned int colour,
                          float alpha, int frame, CSprite* sprite, bool ignoreOrigin) {
    if (sprite == nullptr || sprite->i_kind != SPRITE_KIND_BITMAP || sprite->i_numFrames < 1) return;
    const int n = sprite->i_numFrames;
    frame %= n;
    if (frame < 0) frame += n;
    if (UsesCache()) {
        DrawComplex(x, y, width, height, angle, colour, alpha, frame, sprite, ignoreOrigin);
        return;
    }
    DrawDirect(*this, x, y, width, height, angle, colour, alpha, frame, *sprite, ignoreOrigin);
}

void CNineSliceData::DrawComplex(float x, float y, float width, float height, float angle,
                                 unsigned int colour, float alpha, int frame, CSprite* sprite,
                                 bool ignoreOrigin) {
    const bool reusable = !cache.dirty && cache.width == width && cache.height == height &&
                          cache.frame == frame && (sprite == nullptr || cache.spriteIndex == sprite->i_index);
    if (!reusable) {
        if (sprite == nullptr) return;
        GenerateCacheData(width, height, frame, sprite);
    }
    DrawFromCache(x, y, angle, colour, alpha, sprite, ignoreOrigin);
}

void CNineSliceData::GenerateCacheData(float width, float height, int frame, CSprite* sprite) {
    if (sprite == nullptr) return;
    cache.Reset(width, height, sprite->i_index, frame);
    FrameSource src;
    if (!GetFrameSource(sprite, frame, src)) return;
    const Layout lay(width, height, *this, *sprite);
    cache.originX = lay.originX;
    cache.originY = lay.originY;

    auto add = [this, &lay](float px, float py, float u, float v) {
        return cache.AddVert(px * lay.sx, py * lay.sy, u, v);
    };
    for (int row = 0; row < 3; ++row) {
        const float y0 = lay.v.src[row], y1 = lay.v.src[row + 1];
        const float e0 = lay.v.dst[row], e1 = lay.v.dst[row + 1];
        for (int col = 0; col < 3; ++col) {
            const float x0 = lay.h.src[col], x1 = lay.h.src[col + 1];
            const float d0 = lay.h.dst[col], d1 = lay.h.dst[col + 1];
            const float sw = x1 - x0, sh = y1 - y0;
            const int32_t mode = CellMode(*this, row, col);
            if (mode == NINESLICE_TILE_HIDE || sw <= 0.0f || sh <= 0.0f || src.tx > x1 || src.ty > y1)
                continue;
            bool ok = true;
            if (mode == NINESLICE_TILE_STRETCH) {
                Span hs, vs;
                if (!TrimStretched(x0, x1, d0, d1, src.tx, src.tw, src.px, src.pageW, hs) ||
                    !TrimStretched(y0, y1, e0, e1, src.ty, src.th, src.py, src.pageH, vs))
                    continue;
                ok = EmitQuad({hs.d0, hs.d1, vs.d0, vs.d1, hs.t0, hs.t1, vs.t0, vs.t1}, lay.flip, add);
            } else {
                const bool tiled = mode == NINESLICE_TILE_REPEAT || mode == NINESLICE_TILE_MIRROR;
                const bool mirror = mode == NINESLICE_TILE_MIRROR;
                const int cols = tiled ? TileCount(d1 - d0, sw) : 1;
                const int rows = tiled ? TileCount(e1 - e0, sh) : 1;
                TileTrim ht, vt;
                if (!TrimTile(x0, x1, src.tx, src.tw, ht) || !TrimTile(y0, y1, src.ty, src.th, vt)) continue;
                for (int k = 0; ok && k < rows; ++k) {
                    Span vs;
                    if (!TileSpan(k, mirror, e0, e1, sh, vt, src.py, src.pageH, vs)) break;
                    for (int l = 0; ok && l < cols; ++l) {
                        Span hs;
                        if (!TileSpan(l, mirror, d0, d1, sw, ht, src.px, src.pageW, hs)) break;
                        ok =
                            EmitQuad({hs.d0, hs.d1, vs.d0, vs.d1, hs.t0, hs.t1, vs.t0, vs.t1}, lay.flip, add);
                    }
                }
            }
            if (!ok) {
                // The arrays could not grow: draw nothing rather than a part.
                cache.count = 0;
                return;
            }
        }
    }
}

void CNineSliceData::DrawFromCache(float x, float y, float angle, unsigned int colour, float alpha,
                                   CSprite* sprite, bool ignoreOrigin) {
    const CSprite* owner = sprite != nullptr ? sprite : Sprite_Data(cache.spriteIndex);
    if (owner == nullptr) return;
    FrameSource src;
    if (!GetFrameSource(owner, cache.frame, src)) return;
    const int total = cache.count - cache.count % 3;
    if (total < 3) return;
    const Placement place(x, y, angle, ignoreOrigin ? 0.0f : cache.originX,
                          ignoreOrigin ? 0.0f : cache.originY);
    const uint32_t c = VertexColour(colour, alpha);
    const float z = GR_Depth;
    const int batch = std::max(1, Graphics::GetMaxDynamicVertexCount() / 3) * 3;
    for (int done = 0; done < total;) {
        const int n = std::min(batch, total - done);
        auto* out = static_cast<SVertex_Float*>(
            Graphics::AllocVerts(kPrimTriangleList, src.texture, kVertexFormat, n));
        const float* p = cache.positions + 2 * done;
        const float* t = cache.uvs + 2 * done;
        if (place.rotated) {
            for (int i = 0; i < n; ++i) {
                float sxp, syp;
                place.Apply(p[2 * i], p[2 * i + 1], sxp, syp);
                out[i] = {sxp, syp, z, c, t[2 * i], t[2 * i + 1]};
            }
        } else {
            for (int i = 0; i < n; ++i)
                out[i] = {p[2 * i] + place.dx, p[2 * i + 1] + place.dy, z, c, t[2 * i], t[2 * i + 1]};
        }
        done += n;
    }
}
