// Pixel tests of sprite collision masks: a room point is mapped back into the
// frame through the instance's position, scales and angle, and the shapes are
// sampled one room pixel at a time.
#include <algorithm>
#include <cmath>

#include "engine/graphics/sprite/sprite.h"
#include "engine/script/instance/instance.h"

namespace {

constexpr float kPi = 3.1415927f;

// Room pixels sampled by one shape test at most; a box larger than this is
// scanned with a coarser step so that a huge scale cannot stall a frame.
constexpr int64_t kMaxSamples = 1 << 20;

} // namespace

bool CSprite::MaskPixel(int frame, int px, int py) const {
    if (px < 0 || py < 0 || px >= i_width || py >= i_height || i_numFrames <= 0) return false;
    if (m_pMasks == nullptr) return true;
    // An image index past the last frame wraps, as drawing does.
    int f = ((frame % i_numFrames) + i_numFrames) % i_numFrames;
    return m_pMasks[((int64_t)f * i_height + py) * i_width + px] != 0;
}

bool CSprite::SolidAt(int frame, int x, int y, float xscale, float yscale, float angle, float px,
                      float py) const {
    if (xscale == 0.0f || yscale == 0.0f) return false;
    // Drawing rotates the scaled frame by -angle (counter-clockwise on a
    // y-down screen); undo that rotation, then the scales.
    float a = -angle * kPi / 180.0f;
    float c = cosf(a), s = sinf(a);
    float dx = px - (float)x, dy = py - (float)y;
    float u = (dx * c + dy * s) / xscale + (float)i_xOrigin;
    float v = (-dx * s + dy * c) / yscale + (float)i_yOrigin;
    return MaskPixel(frame, (int)floorf(u), (int)floorf(v));
}

namespace {

// Calls test(px, py) for the room pixels of the integer range, stopping at the
// first true answer.
template <typename Test> bool AnyPixel(int x0, int y0, int x1, int y1, Test test) {
    if (x1 < x0 || y1 < y0) return false;
    int64_t count = ((int64_t)x1 - x0 + 1) * ((int64_t)y1 - y0 + 1);
    int step = 1;
    while (count / ((int64_t)step * step) > kMaxSamples)
        step *= 2;
    for (int64_t py = y0; py <= y1; py += step)
        for (int64_t px = x0; px <= x1; px += step)
            if (test((int)px, (int)py)) return true;
    return false;
}

int Lo(float a, float b) {
    return (int)floorf(std::max(a, b));
}
int Hi(float a, float b) {
    return (int)floorf(std::min(a, b));
}

} // namespace

bool CSprite::PreciseCollisionPoint(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                                    float angle, int px, int py) const {
    (void)box;
    return SolidAt(frame, x, y, xscale, yscale, angle, (float)px, (float)py);
}

bool CSprite::PreciseCollisionRectangle(int frame, const OvBBox& box, int x, int y, float xscale,
                                        float yscale, float angle, const OvBBox& rect) const {
    return AnyPixel(Lo(rect.left, box.left), Lo(rect.top, box.top), Hi(rect.right, box.right),
                    Hi(rect.bottom, box.bottom), [&](int px, int py) {
                        return SolidAt(frame, x, y, xscale, yscale, angle, (float)px, (float)py);
                    });
}

bool CSprite::PreciseCollisionEllipse(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                                      float angle, const OvBBox& rect) const {
    float cx = (rect.left + rect.right) / 2.0f, cy = (rect.top + rect.bottom) / 2.0f;
    float rx = fabsf(rect.right - rect.left) / 2.0f, ry = fabsf(rect.bottom - rect.top) / 2.0f;
    if (rx == 0.0f || ry == 0.0f)
        return PreciseCollisionRectangle(frame, box, x, y, xscale, yscale, angle, rect);
    return AnyPixel(Lo(rect.left, box.left), Lo(rect.top, box.top), Hi(rect.right, box.right),
                    Hi(rect.bottom, box.bottom), [&](int px, int py) {
                        double ex = (px - cx) / rx, ey = (py - cy) / ry;
                        return ex * ex + ey * ey <= 1.0 &&
                               SolidAt(frame, x, y, xscale, yscale, angle, (float)px, (float)py);
                    });
}

bool CSprite::PreciseCollisionLine(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                                   float angle, int x1, int y1, int x2, int y2) const {
    (void)box;
    int64_t dx = (int64_t)x2 - x1, dy = (int64_t)y2 - y1;
    int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    int64_t step = n / kMaxSamples + 1;
    for (int64_t i = 0; i <= n; i += step) {
        double t = n == 0 ? 0.0 : (double)i / (double)n;
        float px = (float)std::nearbyint(x1 + t * (double)dx);
        float py = (float)std::nearbyint(y1 + t * (double)dy);
        if (SolidAt(frame, x, y, xscale, yscale, angle, px, py)) return true;
    }
    return false;
}

bool CSprite::PreciseCollision(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                               float angle, const CSprite* other, int otherFrame, const OvBBox& otherBox,
                               int ox, int oy, float oxscale, float oyscale, float oangle) const {
    if (other == nullptr) return false;
    return AnyPixel(Lo(box.left, otherBox.left), Lo(box.top, otherBox.top), Hi(box.right, otherBox.right),
                    Hi(box.bottom, otherBox.bottom), [&](int px, int py) {
                        return SolidAt(frame, x, y, xscale, yscale, angle, (float)px, (float)py) &&
                               other->SolidAt(otherFrame, ox, oy, oxscale, oyscale, oangle, (float)px,
                                              (float)py);
                    });
}

bool CSprite::OrigPreciseCollision(int frame, const OvBBox& box, int x, int y, float xscale, float yscale,
                                   float angle, const CSprite* other, int otherFrame, const OvBBox& otherBox,
                                   int ox, int oy, float oxscale, float oyscale, float oangle) const {
    // Compatibility boxes hold the last pixel column and row inclusively,
    // which the shared scan already covers.
    return PreciseCollision(frame, box, x, y, xscale, yscale, angle, other, otherFrame, otherBox, ox, oy,
                            oxscale, oyscale, oangle);
}
