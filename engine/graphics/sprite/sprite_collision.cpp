// Collision masks of sprites and the pixel tests the instance collision code
// calls once it has found two boxes overlapping.
//
// A mask holds one bit per frame pixel: bpr = (width + 7) / 8 bytes a row,
// the leftmost pixel of a byte in its top bit, a set bit solid. A room point
// maps into a frame through the instance's position, scales and angle: the
// inverse of drawing, which turns images counter-clockwise on the y-down
// screen for positive angles.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/script/code/options.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/method_call.h"
#include "engine/script/script_services.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

namespace {

// Sine and cosine of the inverse rotation for an angle in degrees.
struct Turn {
    float s, c;
};

Turn TurnOf(float angle) {
    float a = angle * -3.1415927f / 180.0f;
    return {sinf(a), cosf(a)};
}

// The point, rectangle, ellipse and line tests call an angle zero below this.
bool NearZeroAngle(float angle) {
    return fabsf(angle) < 0.0001f;
}

// The sprite-against-sprite tests use the scripts' maths epsilon.
bool Rotated(float angle) {
    return angle > g_FRLMathEpsilon || angle < -g_FRLMathEpsilon;
}

// Room coordinates are limited to this before they become loop indices, so
// that a huge or infinite box cannot overflow a conversion.
constexpr double kCoordLimit = 2147483647.0;

int64_t ToIndex(double v) {
    return (int64_t)std::clamp(v, -kCoordLimit, kCoordLimit);
}
int64_t FloorIndex(float v) {
    return ToIndex(std::floor((double)v));
}
int64_t CeilIndex(float v) {
    return ToIndex(std::ceil((double)v));
}
int64_t TruncIndex(float v) {
    return ToIndex(std::trunc((double)v));
}

// The pixel trunc(v) when it lies in [0, size), else -1 (values between -1
// and 0 name pixel 0).
int TruncPixel(float v, int size) {
    return v > -1.0f && v < (float)size ? (int)v : -1;
}
// The pixel floor(v) when v lies in [0, size), else -1.
int FloorPixel(float v, int size) {
    return v >= 0.0f && v < (float)size ? (int)v : -1;
}

bool Bit(const uint8_t* bits, int bpr, int x, int y) {
    return (bits[(x >> 3) + (size_t)bpr * y] >> (7 - (x & 7))) & 1;
}

// The profiler's marker (6, 3) around a sprite-against-sprite test.
class ProfileScope {
public:
    ProfileScope() : on_(g_bProfile) {
        if (on_) g_ScriptServices.profilerPush(6, 3);
    }
    ~ProfileScope() {
        if (on_) g_ScriptServices.profilerPop();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool on_;
};

// Sets the bits of a mask from the alpha of a bitmap's pixels (alpha not 0:
// set); pixels outside the bitmap or at or beyond the width stay clear.
void MaskFromPixels(CMask& mask, int width, int height, CBitmap32* bitmap) {
    if (mask.arr == nullptr) return;
    memset(mask.arr, 0, (size_t)mask.length);
    if (bitmap == nullptr || !bitmap->i_valid || bitmap->Pixels() == nullptr) return;
    const int bpr = MaskBytesPerRow(width);
    const int cols = std::min(width, bitmap->i_width);
    const int rows = std::min(height, bitmap->i_height);
    for (int y = 0; y < rows; ++y) {
        const uint32_t* row = bitmap->Pixels() + (size_t)y * bitmap->i_width;
        uint8_t* out = mask.arr + (size_t)y * bpr;
        for (int x0 = 0; x0 < cols; x0 += 8) {
            uint8_t byte = 0;
            const int n = std::min(8, cols - x0);
            for (int k = 0; k < n; ++k)
                if ((row[x0 + k] >> 24) != 0) byte |= (uint8_t)(0x80 >> k);
            out[x0 >> 3] = byte;
        }
    }
}

// ---------------------------------------------------------------------------
// Sprite against sprite, current rule

// One sprite of a pair as the current rule sees it.
struct Side {
    const uint8_t* mask;
    int bpr, width, height;
    // Acceptance area in frame pixels: [left, right) x [top, bottom).
    float left, right, top, bottom;
    float ox, oy, x, y, xscale, yscale;
    bool rotated;
    Turn turn;

    Side(CSprite* s, int frame, float px, float py, float xs, float ys, float angle)
        : mask(s->GetMaskData(frame)), bpr(MaskBytesPerRow(s->i_width)), width(s->i_width),
          height(s->i_height), left(s->i_bbox.left), right(s->i_bbox.right + 1.0f), top(s->i_bbox.top),
          bottom(s->i_bbox.bottom + 1.0f), ox((float)s->i_xOrigin), oy((float)s->i_yOrigin), x(px), y(py),
          xscale(xs), yscale(ys), rotated(Rotated(angle)), turn(TurnOf(angle)) {
        if (s->i_precise) {
            left = std::max(left, 0.0f);
            right = std::min(right, (float)width);
            top = std::max(top, 0.0f);
            bottom = std::min(bottom, (float)height);
        }
    }

    bool InColumns(float fx) const { return fx >= left && fx < right; }
    bool InRows(float fy) const { return fy >= top && fy < bottom; }
    float ColumnAt(float X) const { return ox + (X - x) / xscale; }
    float RowAt(float Y) const { return oy + (Y - y) / yscale; }

    // The byte offset of the mask row read at room row Y (unrotated), or -1
    // when the row lies outside the area or the frame.
    int64_t MaskRow(float Y) const {
        float fy = RowAt(Y);
        int row = InRows(fy) ? TruncPixel(fy, height) : -1;
        return row < 0 ? -1 : (int64_t)bpr * row;
    }

    // Whether room row Y of a sampled column is solid: the column's frame x
    // fx (unrotated) or its offset dx from the position (rotated).
    bool SolidAtRow(float fx, float dx, float Y) const {
        if (!rotated) return Solid(fx, RowAt(Y));
        const float dy = Y - y;
        return Solid(ox + (turn.c * dx + turn.s * dy) / xscale, oy + (turn.c * dy - turn.s * dx) / yscale);
    }

    // Whether frame point (fx, fy) lies in the area on a solid pixel.
    bool Solid(float fx, float fy) const {
        if (!InColumns(fx) || !InRows(fy)) return false;
        if (mask == nullptr) return true;
        int px = TruncPixel(fx, width), py = TruncPixel(fy, height);
        return px >= 0 && py >= 0 && Bit(mask, bpr, px, py);
    }
};

// Rows sampled by the unrotated scan: the mask row of each sprite per room
// row, cached when the overlap is short enough, else computed per sample.
class RowRows {
public:
    RowRows(const Side& side, int64_t first, int64_t count) : side_(side), first_(first) {
        cached_ = side.mask != nullptr && count <= kCache;
        if (cached_)
            for (int64_t j = 0; j < count; ++j)
                rows_[j] = side.MaskRow((float)((double)(first + j) + 0.5));
    }
    int64_t operator[](int64_t j) const {
        return cached_ ? rows_[j] : side_.MaskRow((float)((double)(first_ + j) + 0.5));
    }

private:
    static constexpr int64_t kCache = 1024;
    const Side& side_;
    int64_t first_;
    bool cached_;
    int64_t rows_[kCache];
};

bool ScanUnrotated(const Side& a, const Side& b, int64_t col0, int64_t colEnd, int64_t row0, int64_t rowEnd) {
    const int64_t rows = rowEnd - row0;
    const float X0 = (float)((double)col0 + 0.5);
    float fxa = a.ColumnAt(X0), fxb = b.ColumnAt(X0);
    const float stepA = 1.0f / a.xscale, stepB = 1.0f / b.xscale;
    if (rows <= 0) return false;
    if (a.mask == nullptr && b.mask == nullptr) {
        for (int64_t i = col0; i < colEnd; ++i, fxa += stepA, fxb += stepB)
            if (a.InColumns(fxa) && b.InColumns(fxb)) return true;
        return false;
    }
    RowRows rowsA(a, row0, rows), rowsB(b, row0, rows);
    for (int64_t i = col0; i < colEnd; ++i, fxa += stepA, fxb += stepB) {
        if (!a.InColumns(fxa) || !b.InColumns(fxb)) continue;
        if (a.mask != nullptr && b.mask != nullptr) {
            int ca = TruncPixel(fxa, a.width), cb = TruncPixel(fxb, b.width);
            if (ca < 0 || cb < 0) continue;
            const uint8_t* colA = a.mask + (ca >> 3);
            const uint8_t* colB = b.mask + (cb >> 3);
            const uint8_t bitA = (uint8_t)(0x80 >> (ca & 7)), bitB = (uint8_t)(0x80 >> (cb & 7));
            for (int64_t j = 0; j < rows; ++j) {
                int64_t ra = rowsA[j];
                if (ra < 0 || !(colA[ra] & bitA)) continue;
                int64_t rb = rowsB[j];
                if (rb >= 0 && (colB[rb] & bitB)) return true;
            }
        } else {
            // Only one sprite reads its mask; the other's rows are not range-tested.
            const Side& m = a.mask != nullptr ? a : b;
            const RowRows& mr = a.mask != nullptr ? rowsA : rowsB;
            int c = TruncPixel(a.mask != nullptr ? fxa : fxb, m.width);
            if (c < 0) continue;
            const uint8_t* col = m.mask + (c >> 3);
            const uint8_t bit = (uint8_t)(0x80 >> (c & 7));
            for (int64_t j = 0; j < rows; ++j) {
                int64_t r = mr[j];
                if (r >= 0 && (col[r] & bit)) return true;
            }
        }
    }
    return false;
}

bool ScanRotated(const Side& a, const Side& b, int64_t col0, int64_t colEnd, int64_t row0, int64_t rowEnd) {
    const float X0 = (float)((double)col0 + 0.5);
    float fxa = a.ColumnAt(X0), fxb = b.ColumnAt(X0);
    const float stepA = 1.0f / a.xscale, stepB = 1.0f / b.xscale;
    for (int64_t i = col0; i < colEnd; ++i, fxa += stepA, fxb += stepB) {
        if ((!a.rotated && !a.InColumns(fxa)) || (!b.rotated && !b.InColumns(fxb))) continue;
        const float X = (float)((double)i + 0.5);
        const float dxa = X - a.x, dxb = X - b.x;
        for (int64_t j = row0; j < rowEnd; ++j) {
            const float Y = (float)((double)j + 0.5);
            if (a.SolidAtRow(fxa, dxa, Y) && b.SolidAtRow(fxb, dxb, Y)) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Sprite against sprite, compatibility rule

// One sprite of a pair as the compatibility rule sees it.
struct OrigSide {
    const uint8_t* mask;
    int bpr, width, height;
    float ox, oy, x, y, xscale, yscale;
    Turn turn;

    OrigSide(CSprite* s, int frame, float px, float py, float xs, float ys, float angle)
        : mask(s->GetMaskData(frame)), bpr(MaskBytesPerRow(s->i_width)), width(s->i_width),
          height(s->i_height), ox((float)s->i_xOrigin), oy((float)s->i_yOrigin), x(px), y(py), xscale(xs),
          yscale(ys), turn(TurnOf(angle)) {}

    // A negative scale draws the mirrored frame one pixel further left or up.
    void MirrorShift() {
        if (xscale < 0.0f) x -= 1.0f;
        if (yscale < 0.0f) y -= 1.0f;
    }
    bool Set(int px, int py) const { return mask == nullptr || Bit(mask, bpr, px, py); }
};

bool Scaled(float scale) {
    const float hi = (float)(1.0 + g_FRLMathEpsilon), lo = (float)(1.0 - g_FRLMathEpsilon);
    return scale > hi || scale < lo;
}

// Frame pixel of a room pixel for an unscaled, unrotated sprite at rounded position p.
int PlainPixel(int64_t room, int64_t p, float origin, int size) {
    int64_t v = room - p + (int64_t)origin;
    return v >= 0 && v < size ? (int)v : -1;
}

int64_t RoundedPosition(float v) {
    return ToIndex(std::nearbyint((double)v));
}

} // namespace

// ---------------------------------------------------------------------------
// Masks

const uint8_t* CSprite::GetMaskData(int frame) const {
    if (i_masks.arr != nullptr && i_masks.length > 0) {
        int n = 0;
        if (i_sepMasks) {
            n = frame % i_masks.length;
            if (n < 0) n += i_masks.length;
        }
        return i_masks.arr[n].arr;
    }
    if (i_pMaskData == nullptr) return nullptr;
    if (!i_sepMasks) return i_pMaskData;
    // A count of 0 names no mask to wrap onto.
    if (i_numMasks <= 0) return nullptr;
    int n = frame % i_numMasks;
    if (n < 0) n += i_numMasks;
    return i_pMaskData + (size_t)MaskBytesPerRow(i_width) * (size_t)std::max(i_height, 0) * (size_t)n;
}

bool CSprite::ColMaskSet(int x, int y, const uint8_t* bits) const {
    return bits == nullptr || Bit(bits, MaskBytesPerRow(i_width), x, y);
}

void CSprite::SetColMaskBit(int x, int y, int bpr, uint8_t* bits, int length) {
    // Negative coordinates would name a byte of another row or none.
    if (x < 0 || y < 0) return;
    int64_t index = (x >> 3) + (int64_t)y * bpr;
    if (index < length) bits[index] |= (uint8_t)(0x80 >> (x & 7));
}

void CSprite::FreeMask() {
    if (!i_ownsMasks) return;
    for (int i = 0; i < i_masks.length; ++i)
        MemoryManager::Free(i_masks.arr[i].arr);
    MemoryManager::Free(i_masks.arr);
    i_masks = {0, nullptr};
    i_ownsMasks = false;
}

namespace {

// i_masks of count cleared masks of bpr x height bytes; masks of a frame
// too large for a 32-bit length, or of no pixels, have no bytes.
void AllocateMasks(OvLengthArray<CMask>& masks, int count, int width, int height) {
    masks.arr =
        static_cast<CMask*>(MemoryManager::Alloc(sizeof(CMask) * (size_t)count, __FILE__, __LINE__, true));
    masks.length = count;
    const int64_t bytes = height > 0 ? (int64_t)MaskBytesPerRow(width) * height : 0;
    if (bytes <= 0 || bytes > INT32_MAX) return;
    for (int i = 0; i < count; ++i) {
        masks.arr[i].arr =
            static_cast<unsigned char*>(MemoryManager::Alloc((size_t)bytes, __FILE__, __LINE__, true));
        masks.arr[i].length = (int32_t)bytes;
    }
}

} // namespace

void CSprite::CreateMask() {
    FreeMask();
    if (!i_precise || !i_transparent || i_numFrames <= 0 || i_kind != SPRITE_KIND_BITMAP) return;
    if (i_ppTPE != nullptr && !i_localTPE) return;
    AllocateMasks(i_masks, i_numFrames, i_width, i_height);
    for (int i = 0; i < i_numFrames; ++i) {
        OV_ASSERT(i < i_bitmaps.length);
        if (i >= i_bitmaps.length) continue;
        OV_ASSERT(i_bitmaps.arr[i] != NULL);
        MaskFromPixels(i_masks.arr[i], i_width, i_height, i_bitmaps.arr[i]);
    }
    i_ownsMasks = true;
}

void CSprite::TMaskCreate(CMask* previous, CMask* mask, CBitmap32* bitmap, int, int kind, int) {
    if (mask == nullptr || mask->arr == nullptr) return;
    if (kind == 0) {
        MaskFromPixels(*mask, i_width, i_height, bitmap);
    } else {
        memset(mask->arr, 0, (size_t)mask->length);
        const float l = i_bbox.left, t = i_bbox.top, r = i_bbox.right, b = i_bbox.bottom;
        const float cx = (l + r) / 2.0f, cy = (t + b) / 2.0f;
        const float hx = cx - l + 0.5f, hy = cy - t + 0.5f;
        if ((kind == 2 || kind == 3) && hx > 0.0f && hy > 0.0f && TruncIndex(b) >= TruncIndex(t)) {
            // Only pixels of the frame: a box reaching outside would otherwise
            // set bits of a neighbouring row.
            const int64_t j0 = std::max<int64_t>(TruncIndex(t), 0),
                          j1 = std::min<int64_t>(TruncIndex(b), i_height - 1);
            const int64_t k0 = std::max<int64_t>(TruncIndex(l), 0),
                          k1 = std::min<int64_t>(TruncIndex(r), i_width - 1);
            const int bpr = MaskBytesPerRow(i_width);
            for (int64_t j = j0; j <= j1; ++j)
                for (int64_t k = k0; k <= k1; ++k) {
                    float u = ((float)k - cx) / hx, v = ((float)j - cy) / hy;
                    bool inside = kind == 2 ? u * u + v * v < 1.0f : fabsf(u) + fabsf(v) < 1.0f;
                    if (inside) SetColMaskBit((int)k, (int)j, bpr, mask->arr, mask->length);
                }
        }
    }
    if (previous != nullptr && previous->arr != nullptr) {
        const int n = std::min(previous->length, mask->length);
        for (int i = 0; i < n; ++i)
            mask->arr[i] |= previous->arr[i];
    }
}

void CSprite::ComputeMask(bool separateMasks, int bboxMode, const tagOvRECT& box, int kind, int tolerance) {
    if (i_kind == SPRITE_KIND_VECTOR || i_kind == SPRITE_KIND_SKELETON) return;
    FreeMask();
    if (i_ppTPE != nullptr && !i_localTPE) return;

    const int frames = std::max(i_numFrames, 0);
    auto frameBitmap = [&](int i) -> CBitmap32* {
        CBitmap32* bm = i < i_bitmaps.length ? i_bitmaps.arr[i] : nullptr;
        return bm != nullptr && bm->i_valid && bm->Pixels() != nullptr ? bm : nullptr;
    };

    i_bboxMode = bboxMode;
    if (bboxMode == SPRITE_BBOX_MANUAL) {
        auto clampTo = [](float v, int size) { return v < 0.0f ? 0.0f : std::min(v, (float)(size - 1)); };
        i_bbox.left = clampTo(box.left, i_width);
        i_bbox.right = clampTo(box.right, i_width);
        i_bbox.top = clampTo(box.top, i_height);
        i_bbox.bottom = clampTo(box.bottom, i_height);
    } else if (bboxMode == SPRITE_BBOX_FULL) {
        i_bbox = {0.0f, 0.0f, (float)(i_width - 1), (float)(i_height - 1)};
    } else if (bboxMode == SPRITE_BBOX_AUTOMATIC) {
        // Alpha is compared in the top byte, as the tolerance arrives.
        const uint32_t limit = (uint32_t)tolerance;
        tagOvRECT r = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        const bool trim = i_ppTPE != nullptr && i_localTPE;
        for (int i = 0; i < frames; ++i) {
            CBitmap32* bm = frameBitmap(i);
            if (bm == nullptr) continue;
            const int cols = std::min(i_width, bm->i_width), rows = std::min(i_height, bm->i_height);
            int c0 = INT32_MAX, c1 = -1, r0 = INT32_MAX, r1 = -1;
            for (int y = 0; y < rows; ++y) {
                const uint32_t* row = bm->Pixels() + (size_t)y * bm->i_width;
                for (int x = 0; x < cols; ++x) {
                    const uint32_t alpha = row[x] >> 24;
                    if ((alpha << 24) > limit) {
                        r.left = std::min(r.left, (float)x);
                        r.right = std::max(r.right, (float)x);
                        r.top = std::min(r.top, (float)y);
                        r.bottom = std::max(r.bottom, (float)y);
                    }
                    if (alpha != 0) {
                        c0 = std::min(c0, x);
                        c1 = std::max(c1, x);
                        r0 = std::min(r0, y);
                        r1 = std::max(r1, y);
                    }
                }
            }
            OvTPageEntry* e = trim && i < i_numLocalTPE ? i_ppTPE[i] : nullptr;
            if (e == nullptr) continue;
            if (c1 < 0) {
                e->xoff = e->yoff = 0;
                e->cropw = e->croph = 1;
            } else {
                e->xoff = e->x = (int16_t)c0;
                e->yoff = e->y = (int16_t)r0;
                e->cropw = e->w = (int16_t)(c1 - c0 + 1);
                e->croph = e->h = (int16_t)(r1 - r0 + 1);
            }
        }
        if (r.left == FLT_MAX) r = {0.0f, 0.0f, 0.0f, 0.0f};
        i_bbox = r;
    }

    if (kind == 1) return;
    AllocateMasks(i_masks, frames, i_width, i_height);
    for (int i = 0; i < frames; ++i) {
        CMask* previous = !separateMasks && i > 0 ? &i_masks.arr[0] : nullptr;
        TMaskCreate(previous, &i_masks.arr[i], frameBitmap(i), 0, kind, 0);
    }
    i_ownsMasks = true;
}

// ---------------------------------------------------------------------------
// Sprite against sprite

bool CSprite::PreciseCollision(int frame1, const tagOvRECT& box1, float x1, float y1, float xscale1,
                               float yscale1, float angle1, CSprite* sprite2, int frame2,
                               const tagOvRECT& box2, float x2, float y2, float xscale2, float yscale2,
                               float angle2) {
    ProfileScope profile;
    if (sprite2 == nullptr || xscale1 == 0.0f || yscale1 == 0.0f || xscale2 == 0.0f || yscale2 == 0.0f)
        return false;
    const float L = std::max(box1.left, box2.left), T = std::max(box1.top, box2.top);
    const float R = std::min(box1.right, box2.right), B = std::min(box1.bottom, box2.bottom);
    if (std::isnan(L + T + R + B)) return false;
    // Pixel centres X = floor(L) + 0.5, ... while X < ceil(R): the columns
    // floor(L) .. ceil(R) - 1, and the rows likewise.
    const int64_t col0 = FloorIndex(L), colEnd = CeilIndex(R), row0 = FloorIndex(T), rowEnd = CeilIndex(B);
    const Side a(this, frame1, x1, y1, xscale1, yscale1, angle1);
    const Side b(sprite2, frame2, x2, y2, xscale2, yscale2, angle2);
    if (!a.rotated && !b.rotated) return ScanUnrotated(a, b, col0, colEnd, row0, rowEnd);
    return ScanRotated(a, b, col0, colEnd, row0, rowEnd);
}

bool CSprite::OrigPreciseCollision(int frame1, const tagOvRECT& box1, float x1, float y1, float xscale1,
                                   float yscale1, float angle1, CSprite* sprite2, int frame2,
                                   const tagOvRECT& box2, float x2, float y2, float xscale2, float yscale2,
                                   float angle2) {
    ProfileScope profile;
    if (sprite2 == nullptr || i_numFrames <= 0 || sprite2->i_numFrames <= 0) return false;
    if (xscale1 == 0.0f || yscale1 == 0.0f || xscale2 == 0.0f || yscale2 == 0.0f) return false;
    const float fl = std::max(box1.left, box2.left), ft = std::max(box1.top, box2.top);
    const float fr = std::min(box1.right, box2.right), fb = std::min(box1.bottom, box2.bottom);
    if (std::isnan(fl + ft + fr + fb)) return false;
    const int64_t L = TruncIndex(fl), T = TruncIndex(ft), R = TruncIndex(fr), B = TruncIndex(fb);
    OrigSide a(this, frame1, x1, y1, xscale1, yscale1, angle1);
    OrigSide b(sprite2, frame2, x2, y2, xscale2, yscale2, angle2);
    const bool rotated = Rotated(angle1) || Rotated(angle2);
    const bool scaled = Scaled(xscale1) || Scaled(yscale1) || Scaled(xscale2) || Scaled(yscale2);

    if (!rotated && !scaled) {
        const int64_t pax = RoundedPosition(x1), pay = RoundedPosition(y1);
        const int64_t pbx = RoundedPosition(x2), pby = RoundedPosition(y2);
        for (int64_t X = L; X <= R; ++X) {
            int ua = PlainPixel(X, pax, a.ox, a.width), ub = PlainPixel(X, pbx, b.ox, b.width);
            if (ua < 0 || ub < 0) continue;
            for (int64_t Y = T; Y <= B; ++Y) {
                int va = PlainPixel(Y, pay, a.oy, a.height), vb = PlainPixel(Y, pby, b.oy, b.height);
                if (va >= 0 && vb >= 0 && a.Set(ua, va) && b.Set(ub, vb)) return true;
            }
        }
        return false;
    }

    a.MirrorShift();
    b.MirrorShift();
    if (!rotated) {
        for (int64_t X = L; X <= R; ++X) {
            const float fX = (float)X;
            int ua = TruncPixel(a.ox + (fX - a.x) / a.xscale, a.width);
            int ub = TruncPixel(b.ox + (fX - b.x) / b.xscale, b.width);
            if (ua < 0 || ub < 0) continue;
            for (int64_t Y = T; Y <= B; ++Y) {
                const float fY = (float)Y;
                int va = TruncPixel(a.oy + (fY - a.y) / a.yscale, a.height);
                int vb = TruncPixel(b.oy + (fY - b.y) / b.yscale, b.height);
                if (va >= 0 && vb >= 0 && a.Set(ua, va) && b.Set(ub, vb)) return true;
            }
        }
        return false;
    }

    auto pixel = [](const OrigSide& s, float X, float Y, int& u, int& v) {
        const float dx = X - s.x, dy = Y - s.y;
        u = FloorPixel((s.turn.s * dy + s.turn.c * dx) / s.xscale + s.ox, s.width);
        v = FloorPixel((s.turn.c * dy - s.turn.s * dx) / s.yscale + s.oy, s.height);
        return u >= 0 && v >= 0 && s.Set(u, v);
    };
    for (int64_t X = L; X <= R; ++X)
        for (int64_t Y = T; Y <= B; ++Y) {
            int ua, va, ub, vb;
            if (pixel(a, (float)X, (float)Y, ua, va) && pixel(b, (float)X, (float)Y, ub, vb)) return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// Sprite against a point, rectangle, ellipse and line

namespace {

// A frame as the single-shape tests see it: a room pixel's centre offset
// (dx, dy) from the instance position maps to a frame pixel with floor.
struct Frame {
    const CSprite* sprite;
    const uint8_t* mask;
    float ox, oy, xscale, yscale;
    Turn turn;

    bool SolidAt(float dx, float dy) const {
        int lx = FloorPixel((turn.c * dx + turn.s * dy) / xscale + ox, sprite->i_width);
        int ly = FloorPixel((turn.c * dy - turn.s * dx) / yscale + oy, sprite->i_height);
        return lx >= 0 && ly >= 0 && sprite->ColMaskSet(lx, ly, mask);
    }
    bool SetAt(int64_t lx, int64_t ly) const {
        return lx >= 0 && ly >= 0 && lx < sprite->i_width && ly < sprite->i_height &&
               sprite->ColMaskSet((int)lx, (int)ly, mask);
    }
};

// The start the rectangle, ellipse and line tests share: the frame's mask
// and the integer pixel range (truncated ends, inclusive) of the overlap of
// box and shape. Decided when nothing is to be sampled: true without a mask,
// false without frames or when the bounds are not numbers.
struct ShapeScan {
    Frame f;
    int64_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
    bool decided = false, answer = false;
    bool plain = false; // scales 1 and angle zero
};

ShapeScan BeginShape(const CSprite* s, int frame, const tagOvRECT& box, const tagOvRECT& shape, float xscale,
                     float yscale, float angle) {
    ShapeScan scan = {
        {s, s->GetMaskData(frame), (float)s->i_xOrigin, (float)s->i_yOrigin, xscale, yscale, TurnOf(angle)}};
    const float l = std::max(box.left, shape.left), t = std::max(box.top, shape.top);
    const float r = std::min(box.right, shape.right), b = std::min(box.bottom, shape.bottom);
    if (scan.f.mask == nullptr || s->i_numFrames <= 0 || std::isnan(l + t + r + b)) {
        scan.decided = true;
        scan.answer = scan.f.mask == nullptr;
        return scan;
    }
    scan.plain = xscale == 1.0f && yscale == 1.0f && NearZeroAngle(angle);
    scan.i0 = TruncIndex(l);
    scan.i1 = TruncIndex(r);
    scan.j0 = TruncIndex(t);
    scan.j1 = TruncIndex(b);
    return scan;
}

} // namespace

bool CSprite::PreciseCollisionPoint(int frame, const tagOvRECT&, int x, int y, float xscale, float yscale,
                                    float angle, int px, int py) {
    if (i_numFrames <= 0) return false;
    const float dx = (float)px - (float)x + 0.5f, dy = (float)py - (float)y + 0.5f;
    float fx, fy;
    if (NearZeroAngle(angle)) {
        fx = dx / xscale;
        fy = dy / yscale;
    } else {
        const Turn t = TurnOf(angle);
        fx = (t.c * dx + t.s * dy) / xscale;
        fy = (t.c * dy - t.s * dx) / yscale;
    }
    int lx = FloorPixel((float)i_xOrigin + fx, i_width), ly = FloorPixel((float)i_yOrigin + fy, i_height);
    if (lx < 0 || ly < 0) return false;
    return ColMaskSet(lx, ly, GetMaskData(frame));
}

bool CSprite::PreciseCollisionRectangle(int frame, const tagOvRECT& box, int x, int y, float xscale,
                                        float yscale, float angle, const tagOvRECT& rect) {
    const ShapeScan scan = BeginShape(this, frame, box, rect, xscale, yscale, angle);
    if (scan.decided) return scan.answer;
    const Frame& f = scan.f;
    for (int64_t i = scan.i0; i <= scan.i1; ++i) {
        // Unscaled and unturned, the centre offset truncates toward zero.
        const int64_t lx = TruncIndex((float)i - (float)x + 0.5f + f.ox);
        for (int64_t j = scan.j0; j <= scan.j1; ++j) {
            bool hit = scan.plain ? f.SetAt(lx, TruncIndex((float)j - (float)y + 0.5f + f.oy))
                                  : f.SolidAt((float)i - (float)x + 0.5f, (float)j - (float)y + 0.5f);
            if (hit) return true;
        }
    }
    return false;
}

bool CSprite::PreciseCollisionEllipse(int frame, const tagOvRECT& box, int x, int y, float xscale,
                                      float yscale, float angle, const tagOvRECT& ellipse) {
    const ShapeScan scan = BeginShape(this, frame, box, ellipse, xscale, yscale, angle);
    if (scan.decided) return scan.answer;
    const Frame& f = scan.f;
    const float ecx = (ellipse.left + ellipse.right) / 2.0f, ecy = (ellipse.top + ellipse.bottom) / 2.0f;
    const float rx = (ellipse.right - ellipse.left) / 2.0f, ry = (ellipse.bottom - ellipse.top) / 2.0f;
    for (int64_t i = scan.i0; i <= scan.i1; ++i) {
        const float u = ((float)i - ecx) / rx;
        for (int64_t j = scan.j0; j <= scan.j1; ++j) {
            const float v = ((float)j - ecy) / ry;
            if (!(u * u + v * v <= 1.0f)) continue;
            bool hit = scan.plain ? f.SetAt(i + i_xOrigin - x, j + i_yOrigin - y)
                                  : f.SolidAt((float)i - (float)x + 0.5f, (float)j - (float)y + 0.5f);
            if (hit) return true;
        }
    }
    return false;
}

bool CSprite::PreciseCollisionLine(int frame, const tagOvRECT& box, int x, int y, float xscale, float yscale,
                                   float angle, int x1, int y1, int x2, int y2) {
    const ShapeScan scan = BeginShape(this, frame, box, box, xscale, yscale, angle);
    if (scan.decided) return scan.answer;
    if (x1 == x2 || y1 == y2) {
        const tagOvRECT rect = {(float)x1, (float)std::min(y1, y2), (float)x2, (float)std::max(y1, y2)};
        return PreciseCollisionRectangle(frame, box, x, y, xscale, yscale, angle, rect);
    }
    const Frame& f = scan.f;
    const float bx = (float)x - 0.5f, by = (float)y - 0.5f;
    // One sample per whole step along the segment's major axis, between the
    // box's edges on that axis; the minor coordinate is interpolated.
    auto walk = [&](int major0, int minor0, int major1, int minor1, float lo, float hi, bool steep) {
        const int64_t first = TruncIndex(std::max(lo, (float)major0));
        const int64_t last = TruncIndex(std::min(hi, (float)major1));
        for (int64_t i = first; i <= last; ++i) {
            const float minor = (float)minor0 + ((float)i - (float)major0) * (float)(minor1 - minor0) /
                                                    (float)(major1 - major0);
            const float dx = steep ? minor - bx : (float)i - bx, dy = steep ? (float)i - by : minor - by;
            if (f.SolidAt(dx, dy)) return true;
        }
        return false;
    };
    if (std::abs((int64_t)x1 - x2) < std::abs((int64_t)y1 - y2)) {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        return walk(y1, x1, y2, x2, box.top, box.bottom, true);
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    return walk(x1, y1, x2, y2, box.left, box.right, false);
}

// ---------------------------------------------------------------------------
// Scaled box and skeleton slots

namespace {

// A frame coordinate v through the stretched slices of one axis: borders
// lo and hi of a frame of size src drawn at size drawn.
float ThroughSlices(float v, float lo, float hi, float src, float drawn) {
    const float dl = lo > drawn ? drawn : lo;
    const float dm = lo > drawn || lo + hi > drawn ? 0.0f : drawn - (lo + hi);
    const float sm = src - (lo + hi);
    float mapped;
    if (v <= lo)
        mapped = v;
    else if (v >= src - hi)
        mapped = v - (src - hi) + dm + dl;
    else
        mapped = (v - lo) / sm * dm + dl;
    return std::min(mapped, drawn);
}

} // namespace

tagOvRECT CSprite::GetScaledBoundingBox(float xscale, float yscale) const {
    const float k = g_Collision_Compatibility_Mode ? 1.0f : 0.0f;
    const float sx = fabsf(xscale), sy = fabsf(yscale);
    const float ox = (float)i_xOrigin, oy = (float)i_yOrigin;
    float px = i_bbox.left, py = i_bbox.top, qx = i_bbox.right + 1.0f, qy = i_bbox.bottom + 1.0f;
    const CNineSliceData* ns = i_pNineSlice;
    const float W = (float)i_width, H = (float)i_height;
    const bool fullBox = i_bbox.left == 0.0f && i_bbox.top == 0.0f &&
                         std::trunc(qx) == std::trunc(W - 1.0f + k) &&
                         std::trunc(qy) == std::trunc(H - 1.0f + k);
    if (ns != nullptr && ns->enabled && !fullBox) {
        const float SW = W * sx, SH = H * sy;
        const float l = (float)ns->left, t = (float)ns->top, r = (float)ns->right, b = (float)ns->bottom;
        px = ThroughSlices(px, l, r, W, SW) - ox * sx;
        qx = ThroughSlices(qx, l, r, W, SW) - ox * sx;
        py = ThroughSlices(py, t, b, H, SH) - oy * sy;
        qy = ThroughSlices(qy, t, b, H, SH) - oy * sy;
    } else {
        px = (px - ox) * sx;
        qx = (qx - ox) * sx;
        py = (py - oy) * sy;
        qy = (qy - oy) * sy;
    }
    if (xscale < 0.0f) {
        px = -px;
        qx = -qx;
    }
    if (yscale < 0.0f) {
        py = -py;
        qy = -qy;
    }
    return {std::min(px, qx), std::min(py, qy), std::max(px, qx) - k, std::max(py, qy) - k};
}

bool CSprite::GetSkeletonSlotsAtPoint(CInstance* inst, float x, float y, CDS_List* list) {
    if (i_kind != SPRITE_KIND_SKELETON || inst == nullptr || list == nullptr) return false;
    float frame = inst->i_imageindex;
    const float count = g_GraphicsServices.skeletonFrameCount(inst->SkeletonAnimation(), this, 0);
    if (count > 0.0f) frame = fmodf(fmodf(frame, count) + count, count);
    g_GraphicsServices.skeletonSlotsAtWorldPos(i_pSkeleton, inst, frame, inst->i_x, inst->i_y,
                                               inst->i_imagescalex, inst->i_imagescaley, inst->i_imageangle,
                                               x, y, list);
    return true;
}
