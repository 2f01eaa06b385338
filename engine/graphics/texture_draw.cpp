// Texture-page drawing: whole textures and texture-page entries as textured quads.
#include "engine/graphics/texture_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/world_transform.h"
#include "engine/runner/load/header_chunk.h"

namespace {

constexpr int kVertexSize = 24;
constexpr float kTurnThreshold = 0.001f;        // GR_Texture_Draw, GR_Texture_Draw_Part
constexpr float kColourTurnThreshold = 0.0001f; // GR_Texture_Draw_Part_Color
constexpr float kMinTileScale = 0.0001f;
// Tile counts stop here along each axis so that counts and vertex totals stay
// defined for an endless area; nothing finishes that many tiles anyway.
constexpr int64_t kMaxTilesPerAxis = int64_t(1) << 30;

struct Corner {
    float x, y;
};
// Texture coordinates of a quad: (u0, v0) at its top-left, (u1, v1) at its
// bottom-right.
struct TexRect {
    float u0, v0, u1, v1;
};
// Four vertex colours in corner order.
struct Colours {
    uint32_t c[4];
};

enum { TL, TR, BR, BL };
constexpr int kQuadOrder[6] = {TL, TR, BR, BR, BL, TL};
constexpr int kPartOrder[6] = {TL, TR, BL, TR, BR, BL};
constexpr int kTileOrder[6] = {BL, TL, TR, TR, BR, BL};
// The colour entry each vertex takes in submission order.
constexpr int kColourEntry[6] = {0, 1, 2, 2, 3, 0};

// The slot of a texture id, loading it if allowed; null when the texture is
// not resident (nothing is drawn then).
RTexture* IdSlot(int id) {
    if (!GR_Texture_Exists(id, false, true, false, true)) return nullptr;
    return GR_Texture_Get(id, false, false, false, true);
}

// The slot of an entry's page, with a placeholder lent while it loads.
RTexture* EntrySlot(const OvTPageEntry* entry) {
    return entry != nullptr ? GR_Texture_Get(entry->tp, false, false, false, true) : nullptr;
}

uint32_t Packed(uint32_t colour, int alphaByte) {
    return (uint32_t)alphaByte << 24 | (colour & 0xFFFFFFu);
}

// alpha * 255 clamped to 0..255 and rounded to nearest; NaN gives 0.
int RoundedAlpha(float alpha) {
    const float a = alpha * 255.0f;
    return a > 0.0f ? (int)std::lround(a < 255.0f ? a : 255.0f) : 0;
}

Colours OneColour(uint32_t packed) {
    return {{packed, packed, packed, packed}};
}

// The shared colour array of the batcher, copied so that nothing called later
// can change it under the writes.
Colours ColourArray(uint32_t colour, float alpha) {
    const uint32_t* c = Graphics::GetColourArray(colour, alpha);
    return {{c[0], c[1], c[2], c[3]}};
}

TexRect PageRect(const OvTPageEntry& e, const RTexture& slot) {
    return {(float)e.x * slot.texelW, (float)e.y * slot.texelH, (float)(e.x + e.w) * slot.texelW,
            (float)(e.y + e.h) * slot.texelH};
}

TexRect WholeTexture(const RTexture& slot) {
    return {0.0f, 0.0f, (float)slot.width * slot.texelW, (float)slot.height * slot.texelH};
}

// The rectangle (left, top)-(right, bottom), relative to the draw position
// (x, y), as screen corners: shifted when |angle| is below the threshold,
// otherwise turned about (x, y) in single precision.
void Place(Corner q[4], float x, float y, float left, float top, float right, float bottom, float angle,
           float threshold) {
    const Corner local[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i)
            q[i] = {x + local[i].x, y + local[i].y};
        return;
    }
    const float s = sinf(angle), c = cosf(angle);
    for (int i = 0; i < 4; ++i)
        q[i] = {x + local[i].x * c + local[i].y * s, y - local[i].x * s + local[i].y * c};
}

// Six vertices of a quad in the given corner order. Colours follow the
// submission order (kColourEntry) unless ByCorner, when each vertex takes its
// own corner's colour. The order is a template argument so that every
// routine's writes unroll to plain stores.
template <const int (&Order)[6], bool ByCorner>
inline void WriteQuad(SVertex_Float* v, const Corner q[4], const TexRect& t, const Colours& colours) {
    const float z = GR_Depth;
    for (int i = 0; i < 6; ++i) {
        const int k = Order[i];
        v[i] = {q[k].x,
                q[k].y,
                z,
                colours.c[ByCorner ? k : kColourEntry[i]],
                k == TL || k == BL ? t.u0 : t.u1,
                k == TL || k == TR ? t.v0 : t.v1};
    }
}

template <const int (&Order)[6] = kQuadOrder, bool ByCorner = false>
void SubmitQuad(Texture* texture, const Corner q[4], const TexRect& t, const Colours& colours) {
    auto* v = static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimTriangleList, texture, kVertexSize, 6));
    WriteQuad<Order, ByCorner>(v, q, t, colours);
}

// GR_Texture_Draw_Part by id: width x height texture pixels from (left, top)
// at (x, y).
bool PartById(int id, float left, float top, float width, float height, float x, float y, float xs, float ys,
              float angle, float threshold, const Colours& colours) {
    const RTexture* slot = IdSlot(id);
    if (slot == nullptr) return false;
    Corner q[4];
    Place(q, x, y, 0.0f, 0.0f, width * xs, height * ys, angle, threshold);
    const TexRect t = {left * slot->texelW, top * slot->texelH, (left + width) * slot->texelW,
                       (top + height) * slot->texelH};
    SubmitQuad(slot->texture, q, t, colours);
    return true;
}

// GR_Texture_Draw_Part by entry: the requested rectangle of the untrimmed
// frame, clipped to the trimmed image. Where clipping the left or top edge
// moves the draw position, the move is the clipped amount at its own axis's
// scale, turned as the quad is, so the part stays where it lies in the frame.
bool PartByEntry(OvTPageEntry* entry, float left, float top, float width, float height, float x, float y,
                 float xs, float ys, float angle, float threshold, const Colours& colours) {
    const RTexture* slot = EntrySlot(entry);
    if (slot == nullptr) return false;
    const float s = sinf(angle), c = cosf(angle);
    float l = 0.0f, t = 0.0f;
    if ((float)entry->xoff > left) {
        const float d = (float)entry->xoff - left;
        x += d * xs * c;
        y -= d * xs * s;
        width -= d;
    } else {
        l = left - (float)entry->xoff;
    }
    if ((float)entry->yoff > top) {
        const float e = (float)entry->yoff - top;
        x += e * ys * s;
        y += e * ys * c;
        height -= e;
    } else {
        t = top - (float)entry->yoff;
    }
    const float cropw = entry->cropw, croph = entry->croph;
    const float g = cropw < l + width ? cropw - l : width;
    const float h = croph < t + height ? croph - t : height;
    // Clipped away (NaN too); a part that draws has cropw > l >= 0, so the
    // ratios below never divide by zero.
    if (!(g > 0.0f) || !(h > 0.0f)) return true;
    Corner q[4];
    Place(q, x, y, 0.0f, 0.0f, g * xs, h * ys, angle, threshold);
    const float rx = (float)entry->w / cropw, ry = (float)entry->h / croph;
    const TexRect tr = {((float)entry->x + l * rx) * slot->texelW, ((float)entry->y + t * ry) * slot->texelH,
                        ((float)entry->x + (l + g) * rx) * slot->texelW,
                        ((float)entry->y + (t + h) * ry) * slot->texelH};
    SubmitQuad<kPartOrder, true>(slot->texture, q, tr, colours);
    return true;
}

// One axis of the tiled form by id: the first grid position and the number
// of tiles. Tiled: the grid runs through round(pos) every step, from a
// position at or below from, so from..from + extent is covered; otherwise
// one tile at round(pos) when it starts before the end.
struct Axis {
    double first;
    int64_t count;
};
Axis TileAxis(bool tiled, float pos, double step, float from, float extent) {
    const double end = (double)from + (double)extent;
    const double rounded = std::round((double)pos);
    if (!tiled) return {rounded, rounded < end ? 1 : 0};
    const double r = std::fmod(rounded, step);
    const double i = r > 0.0 ? r : r + step;
    // One step before the first grid position at or past from; i - step
    // itself when from lies between it and i.
    const double first =
        i >= from && i - step <= from ? i - step : i + std::ceil(((double)from - i) / step) * step - step;
    const double n = std::ceil((end - first) / step);
    if (!(n >= 1.0)) return {first, 0};
    return {first, n < (double)kMaxTilesPerAxis ? (int64_t)n : kMaxTilesPerAxis};
}

// Whether the active camera of the newer runtime looks in 3D.
bool ThreeDCamera() {
    if (!g_isTarsel) return false;
    const CCamera* camera = g_CM.GetActiveCamera();
    return camera != nullptr && !camera->Is2D();
}

// A tile count along one axis of the tiled form by entry, truncated.
int64_t TileCount(float count) {
    if (!(count >= 1.0f)) return 0;
    return count < (float)kMaxTilesPerAxis ? (int64_t)count : kMaxTilesPerAxis;
}

} // namespace

bool GR_Texture_Draw_Simple(int id, float x, float y) {
    const RTexture* slot = IdSlot(id);
    if (slot == nullptr) return false;
    Corner q[4];
    Place(q, x, y, 0.0f, 0.0f, (float)slot->width, (float)slot->height, 0.0f, kTurnThreshold);
    SubmitQuad(slot->texture, q, WholeTexture(*slot), ColourArray(0xFFFFFFu, GR_Draw_Get_Alpha()));
    return true;
}

bool GR_Texture_Draw_Simple(OvTPageEntry* entry, float x, float y) {
    const RTexture* slot = EntrySlot(entry);
    if (slot == nullptr) return false;
    const float left = entry->xoff, top = entry->yoff;
    Corner q[4];
    Place(q, x, y, left, top, left + (float)entry->cropw, top + (float)entry->croph, 0.0f, kTurnThreshold);
    SubmitQuad(slot->texture, q, PageRect(*entry, *slot), ColourArray(0xFFFFFFu, GR_Draw_Get_Alpha()));
    return true;
}

bool GR_Texture_Draw_Stretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha) {
    const RTexture* slot = IdSlot(id);
    if (slot == nullptr) return false;
    Corner q[4];
    Place(q, x, y, 0.0f, 0.0f, w, h, 0.0f, kTurnThreshold);
    SubmitQuad(slot->texture, q, WholeTexture(*slot), OneColour(Packed(colour, ConvertAlpha(alpha))));
    return true;
}

bool GR_Texture_Draw(int id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                     uint32_t colour, float alpha) {
    RTexture* slot = IdSlot(id);
    if (slot == nullptr) return false;
    if (slot->width == 0 || slot->height == 0) {
        // A texture of no size draws as an 8 x 8 placeholder.
        slot->width = slot->height = slot->pageWidth = slot->pageHeight = 8;
        slot->texelW = slot->texelH = 0.125f;
    }
    const float left = -xo * xs, top = -yo * ys;
    Corner q[4];
    Place(q, x, y, left, top, left + (float)slot->width * xs, top + (float)slot->height * ys, angle,
          kTurnThreshold);
    SubmitQuad(slot->texture, q, WholeTexture(*slot), OneColour(Packed(colour, ConvertAlpha(alpha))));
    return true;
}

bool GR_Texture_Draw(OvTPageEntry* entry, float xo, float yo, float x, float y, float xs, float ys,
                     float angle, uint32_t colour, float alpha) {
    const RTexture* slot = EntrySlot(entry);
    if (slot == nullptr) return false;
    if (entry->cropw == 0) entry->cropw = 1;
    if (entry->croph == 0) entry->croph = 1;
    const float left = ((float)entry->xoff - xo) * xs, top = ((float)entry->yoff - yo) * ys;
    Corner q[4];
    Place(q, x, y, left, top, left + (float)entry->cropw * xs, top + (float)entry->croph * ys, angle,
          kTurnThreshold);
    SubmitQuad(slot->texture, q, PageRect(*entry, *slot), ColourArray(colour, alpha));
    return true;
}

bool GR_Texture_Draw_Pos(OvTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha) {
    const RTexture* slot = EntrySlot(entry);
    if (slot == nullptr) return false;
    const Corner q[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    SubmitQuad(slot->texture, q, PageRect(*entry, *slot), ColourArray(colour, alpha));
    return true;
}

bool GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y,
                          float xs, float ys, float angle, uint32_t colour, float alpha) {
    return PartById(id, left, top, width, height, x, y, xs, ys, angle, kTurnThreshold,
                    OneColour(Packed(colour, ConvertAlpha(alpha))));
}

bool GR_Texture_Draw_Part(OvTPageEntry* entry, float left, float top, float width, float height, float x,
                          float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
    return PartByEntry(entry, left, top, width, height, x, y, xs, ys, angle, kTurnThreshold,
                       ColourArray(colour, alpha));
}

bool GR_Texture_Draw_Part_Color(int id, float left, float top, float width, float height, float x, float y,
                                float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha) {
    const int a = ConvertAlpha(alpha);
    return PartById(id, left, top, width, height, x, y, xs, ys, angle, kColourTurnThreshold,
                    {{Packed(c1, a), Packed(c2, a), Packed(c3, a), Packed(c4, a)}});
}

bool GR_Texture_Draw_Part_Color(OvTPageEntry* entry, float left, float top, float width, float height,
                                float x, float y, float xs, float ys, float angle, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float alpha) {
    const int a = RoundedAlpha(alpha);
    Colours colours = {{Packed(c1, a), Packed(c2, a), Packed(c3, a), Packed(c4, a)}};
    if (g_MarkVerts) {
        // The corner index in bit 0 (index & 1) and bit 16 (index >> 1).
        const uint32_t marks[4] = {0u, 1u, 0x10000u, 0x10001u};
        for (int i = 0; i < 4; ++i)
            colours.c[i] = (colours.c[i] & ~0x10001u) | marks[i];
    }
    return PartByEntry(entry, left, top, width, height, x, y, xs, ys, angle, kColourTurnThreshold, colours);
}

bool GR_Texture_Draw_Tiled(int id, float xo, float yo, float x, float y, float xs, float ys, bool htiled,
                           bool vtiled, float left, float top, float width, float height, uint32_t colour,
                           float alpha) {
    const RTexture* slot = IdSlot(id);
    if (slot == nullptr) return false;
    const float tileW = (float)slot->width * xs, tileH = (float)slot->height * ys;
    const double stepX = std::trunc((double)tileW), stepY = std::trunc((double)tileH);
    if (!(stepX >= 1.0) || !(stepY >= 1.0)) return true;
    const uint32_t packed = Packed(colour, RoundedAlpha(alpha));
    const Axis columns = TileAxis(htiled, x, stepX, left, width);
    const Axis rows = TileAxis(vtiled, y, stepY, top, height);
    const float u1 = (float)slot->width * slot->texelW, v1 = (float)slot->height * slot->texelH;
    const float z = GR_Depth;
    for (int64_t i = 0; i < columns.count; ++i) {
        const float x0 = (float)(columns.first + (double)i * stepX) - xs * xo, x1 = x0 + tileW;
        for (int64_t j = 0; j < rows.count; ++j) {
            const float y0 = (float)(rows.first + (double)j * stepY) - ys * yo, y1 = y0 + tileH;
            auto* v = static_cast<SVertex_Float*>(
                Graphics::AllocVerts(kPrimTriangleFan, slot->texture, kVertexSize, 4));
            v[0] = {x0, y0, z, packed, 0.0f, 0.0f};
            v[1] = {x1, y0, z, packed, u1, 0.0f};
            v[2] = {x1, y1, z, packed, u1, v1};
            v[3] = {x0, y1, z, packed, 0.0f, v1};
        }
    }
    return true;
}

bool GR_Texture_Draw_Tiled(OvTPageEntry* entry, float xo, float yo, float x, float y, float xs, float ys,
                           bool htiled, bool vtiled, float, float, float, float, uint32_t colour,
                           float alpha) {
    if (entry == nullptr || std::fabs(xs) < kMinTileScale || std::fabs(ys) < kMinTileScale) return false;
    const RTexture* slot = EntrySlot(entry);
    if (slot == nullptr) return false;
    if (ThreeDCamera()) htiled = vtiled = false;
    if (!htiled && !vtiled) return GR_Texture_Draw(entry, xo, yo, x, y, xs, ys, 0.0f, colour, alpha);

    const float axs = std::fabs(xs), ays = std::fabs(ys);
    const float stepX = (float)entry->ow * axs, stepY = (float)entry->oh * ays;
    // A frame of no size (a broken entry) would tile without end.
    if (!(stepX > 0.0f) || !(stepY > 0.0f)) return true;
    const OvRoomExtents& ext = g_roomExtents;
    float coverX = 1.0f, coverY = 1.0f; // covered size in tiles
    if (htiled) {
        x = fmodf(x - ext.left, stepX) + ext.left - stepX;
        coverX = (stepX - 1.0f + (ext.right - ext.left)) / stepX + 2.0f;
    }
    if (vtiled) {
        y = fmodf(y - ext.top, stepY) + ext.top - stepY;
        coverY = (stepY - 1.0f + (ext.bottom - ext.top)) / stepY + 2.0f;
    }
    const int64_t columns = TileCount(coverX), rows = TileCount(coverY);
    if (columns == 0 || rows == 0) return true;

    const Colours colours = ColourArray(colour, alpha);
    const TexRect t = PageRect(*entry, *slot);
    const float spanX = (float)entry->cropw * xs, spanY = (float)entry->croph * ys;
    const float startX = x + (float)entry->xoff * axs;
    float tx = startX, ty = y + (float)entry->yoff * ays;
    int64_t column = 0;
    const int64_t maxRun = Graphics::GetMaxDynamicVertexCount();
    for (int64_t remaining = columns * rows * 6; remaining > 0;) {
        int64_t run = std::min(remaining, maxRun);
        if (run > 6) run -= run % 6;
        auto* v = static_cast<SVertex_Float*>(
            Graphics::AllocVerts(kPrimTriangleList, slot->texture, kVertexSize, (int)run));
        for (int64_t k = 0; k < run; k += 6) {
            const Corner q[4] = {{tx, ty}, {tx + spanX, ty}, {tx + spanX, ty + spanY}, {tx, ty + spanY}};
            WriteQuad<kTileOrder, false>(v + k, q, t, colours);
            if (++column == columns) {
                column = 0;
                tx = startX;
                ty += stepY;
            } else {
                tx += stepX;
            }
        }
        remaining -= run;
    }
    return true;
}

void DrawIt_Color(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                  float y4, float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2, uint32_t c3,
                  uint32_t c4) {
    const Corner q[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    SubmitQuad(texture, q, {u0, v0, u1, v1}, {{c1, c2, c3, c4}});
}
