// Instance collision tests: bounding box, rotated mask box, then the precise
// pixel or skeleton stage.
#include "engine/script/instance/instance_collision.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/sprite/sprite.h"
#include "engine/render/skeleton.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/support/ov_assert.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kPointAllowance = -0.00001;

// The allowance for points, ellipses, lines and the skeleton test. The edge
// comparisons run in double so that the exclusive right edge holds at any
// room coordinate, not only where a float can resolve 0.00001.
double PointEdge() {
    return g_Collision_Compatibility_Mode ? 1.0 : kPointAllowance;
}
double BoxEdge() {
    return g_Collision_Compatibility_Mode ? 1.0 : 0.0;
}

bool Destroyed(const CInstance* instance) {
    return (instance->m_Instflags & INSTFLAG_NO_COLLISION) != 0;
}

int Round(float v) {
    return (int)lrintf(v);
}

int Frame(const CInstance* instance) {
    return (int)instance->i_imageindex;
}

// An instance box as the sprite tests take it.
tagOvRECT Rect(const OvBBox& box) {
    return {box.left, box.top, box.right, box.bottom};
}

CSprite* MaskSprite(const CInstance* instance) {
    return Sprite_Data(instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex);
}

// The mask sprite when it exists and has frames, else null.
CSprite* UsableMask(const CInstance* instance) {
    CSprite* sprite = MaskSprite(instance);
    return sprite != nullptr && sprite->i_numFrames > 0 ? sprite : nullptr;
}

// Poses a skeleton for the instance and takes its box when it has one.
void PoseSkeleton(CInstance* instance) {
    Instance_PoseSkeletonBox(instance);
}

void RefreshBox(CInstance* instance) {
    if (instance->m_Instflags & INSTFLAG_BBOX_DIRTY) instance->Compute_BoundingBox(true);
}

// The start of every test on an instance.
void CommonStart(CInstance* instance) {
    PoseSkeleton(instance);
    RefreshBox(instance);
}

// Outside compatibility mode an overlap counts only when it covers a pixel
// centre on both axes.
bool CoversPixelCentre(float lo, float hi) {
    return floorf(lo + 0.5f) != floorf(hi + 0.5f);
}

bool OverlapCoversPixelCentres(const OvBBox& a, const OvBBox& b) {
    return CoversPixelCentre(std::max(a.left, b.left), std::min(a.right, b.right)) &&
           CoversPixelCentre(std::max(a.top, b.top), std::min(a.bottom, b.bottom));
}

// The extent test of a shape's bounding rectangle against the box.
bool ExtentsApart(const OvBBox& box, double minx, double miny, double maxx, double maxy, double e) {
    return minx >= box.right + e || box.left > maxx || miny >= box.bottom + e || box.top > maxy;
}

void RectCorners(float x1, float y1, float x2, float y2, OvSACorners& corners) {
    corners.p[0] = {x1, y1};
    corners.p[1] = {x2, y1};
    corners.p[2] = {x1, y2};
    corners.p[3] = {x2, y2};
}

float Dot(OvSAPoint a, OvSAPoint b) {
    return a.x * b.x + a.y * b.y;
}

OvSAPoint UnitNormal(OvSAPoint from, OvSAPoint to) {
    float dx = to.x - from.x, dy = to.y - from.y;
    float length = sqrtf(dx * dx + dy * dy);
    if (length == 0.0f) return {0.0f, 0.0f};
    return {-dy / length, dx / length};
}

} // namespace

// ---------------------------------------------------------------------------
// Separating-axis geometry

void getPoints(CInstance* instance, OvSACorners& corners) {
    CSprite* sprite = MaskSprite(instance);
    float sx = instance->i_imagescalex, sy = instance->i_imagescaley;
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    if (sprite != nullptr) {
        if (sprite->i_pNineSlice != nullptr && sprite->i_pNineSlice->enabled) {
            tagOvRECT box = sprite->GetScaledBoundingBox(sx, sy);
            l = box.left;
            t = box.top;
            r = box.right;
            b = box.bottom;
        } else {
            float ox = (float)sprite->i_xOrigin, oy = (float)sprite->i_yOrigin;
            l = (std::min(sprite->i_bbox.left, sprite->i_bbox.right) - ox) * sx;
            r = (std::max(sprite->i_bbox.left, sprite->i_bbox.right) - ox + 1.0f) * sx;
            t = (std::min(sprite->i_bbox.top, sprite->i_bbox.bottom) - oy) * sy;
            b = (std::max(sprite->i_bbox.top, sprite->i_bbox.bottom) - oy + 1.0f) * sy;
        }
    }
    float a = -instance->i_imageangle * kPi / 180.0f;
    float c = cosf(a), s = sinf(a);
    float rx = instance->i_x - 0.5f, ry = instance->i_y - 0.5f;
    const OvSAPoint local[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (int i = 0; i < 4; ++i)
        corners.p[i] = {rx + local[i].x * c - local[i].y * s, ry + local[i].x * s + local[i].y * c};
}

void getPointsLine(float x1, float y1, float x2, float y2, OvSALine& line) {
    line = {x1, y1, x2, y2};
}

void sa_getAxes(const OvSACorners& corners, OvSAPoint axes[2]) {
    axes[0] = UnitNormal(corners.p[0], corners.p[1]);
    axes[1] = UnitNormal(corners.p[1], corners.p[2]);
}

OvSAProjection sa_getProjection(const OvSACorners& corners, OvSAPoint axis) {
    float first = Dot(corners.p[0], axis);
    OvSAProjection proj = {first, first};
    for (int i = 1; i < 4; ++i) {
        float d = Dot(corners.p[i], axis);
        proj.min = std::min(proj.min, d);
        proj.max = std::max(proj.max, d);
    }
    return proj;
}

void sa_getAxisLine(const OvSALine& line, OvSAPoint& axis) {
    axis = UnitNormal({line.x1, line.y1}, {line.x2, line.y2});
}

OvSAProjection sa_getProjectionLine(const OvSALine& line, OvSAPoint axis) {
    float a = Dot({line.x1, line.y1}, axis), b = Dot({line.x2, line.y2}, axis);
    return {std::min(a, b), std::max(a, b)};
}

bool sa_checkCollision(const OvSACorners& a, const OvSACorners& b) {
    OvSAPoint axes[4];
    sa_getAxes(a, axes);
    sa_getAxes(b, axes + 2);
    for (const OvSAPoint& axis : axes) {
        OvSAProjection pa = sa_getProjection(a, axis), pb = sa_getProjection(b, axis);
        if (pb.min >= pa.max || pa.min >= pb.max) return false;
    }
    return true;
}

bool sa_checkCollisionPoint(const OvSACorners& corners, OvSAPoint point) {
    OvSAPoint axes[2];
    sa_getAxes(corners, axes);
    for (const OvSAPoint& axis : axes) {
        OvSAProjection box = sa_getProjection(corners, axis);
        float t = Dot(point, axis);
        if (!(box.min < t && t < box.max)) return false;
    }
    return true;
}

bool sa_checkCollisionLine(const OvSACorners& corners, const OvSALine& line) {
    OvSAPoint axes[2];
    sa_getAxes(corners, axes);
    for (const OvSAPoint& axis : axes) {
        OvSAProjection seg = sa_getProjectionLine(line, axis), box = sa_getProjection(corners, axis);
        if (seg.min >= box.max || box.min >= seg.max) return false;
    }
    OvSAPoint normal;
    sa_getAxisLine(line, normal);
    float v = Dot({line.x1, line.y1}, normal);
    OvSAProjection box = sa_getProjection(corners, normal);
    return box.min < v && v < box.max;
}

bool sa_checkCollisionEllipse(OvSACorners& corners, OvSAPoint centre, float rx, float ry) {
    float scale = fabsf(ry / rx);
    float radius = fabsf(ry);
    for (OvSAPoint& p : corners.p)
        p.x *= scale;
    centre.x *= scale;
    OvSAPoint axes[2];
    sa_getAxes(corners, axes);
    for (const OvSAPoint& axis : axes) {
        OvSAProjection box = sa_getProjection(corners, axis);
        float v = Dot(centre, axis);
        if (v - radius >= box.max || box.min >= v + radius) return false;
    }
    return true;
}

bool InEll(const OvBBox& rectangle, double x, double y) {
    float cx = (rectangle.left + rectangle.right) / 2.0f;
    float cy = (rectangle.top + rectangle.bottom) / 2.0f;
    float rx = (rectangle.right - rectangle.left) / 2.0f;
    float ry = (rectangle.bottom - rectangle.top) / 2.0f;
    double ex = (x - cx) / rx, ey = (y - cy) / ry;
    return ex * ex + ey * ey <= 1.0;
}

// ---------------------------------------------------------------------------
// Standalone rotated-box forms

bool SeparatingAxisCollision(CInstance* a, CInstance* b) {
    if (MaskSprite(a) == nullptr || MaskSprite(b) == nullptr) return false;
    OvSACorners ca, cb;
    getPoints(a, ca);
    getPoints(b, cb);
    return sa_checkCollision(ca, cb);
}

bool SeparatingAxisCollisionPoint(CInstance* instance, float x, float y) {
    if (MaskSprite(instance) == nullptr) return false;
    OvSACorners corners;
    getPoints(instance, corners);
    return sa_checkCollisionPoint(corners, {x, y});
}

bool SeparatingAxisCollisionLine(CInstance* instance, float x1, float y1, float x2, float y2) {
    if (MaskSprite(instance) == nullptr) return false;
    OvSACorners corners;
    getPoints(instance, corners);
    OvSALine line;
    getPointsLine(x1, y1, x2, y2, line);
    return sa_checkCollisionLine(corners, line);
}

bool SeparatingAxisCollisionEllipse(CInstance* instance, float x1, float y1, float x2, float y2) {
    if (MaskSprite(instance) == nullptr) return false;
    float rx = fabsf(x1 - x2) / 2.0f, ry = fabsf(y1 - y2) / 2.0f;
    if (rx == 0.0f || ry == 0.0f) return SeparatingAxisCollisionBox(instance, x1, y1, x2, y2);
    OvSACorners corners;
    getPoints(instance, corners);
    return sa_checkCollisionEllipse(corners, {(x1 + x2) / 2.0f, (y1 + y2) / 2.0f}, rx, ry);
}

bool SeparatingAxisCollisionBox(CInstance* instance, float x1, float y1, float x2, float y2) {
    if (MaskSprite(instance) == nullptr) return false;
    OvSACorners corners, rect;
    getPoints(instance, corners);
    RectCorners(x1, y1, x2, y2, rect);
    return sa_checkCollision(corners, rect);
}

// ---------------------------------------------------------------------------
// The tests

bool CInstance::Collision_Point(float x, float y, bool precise) {
    CommonStart(this);
    double e = PointEdge();
    if (!(i_bbox.left <= x && x < i_bbox.right + e && i_bbox.top <= y && y < i_bbox.bottom + e)) return false;
    if (Destroyed(this)) return false;
    CSprite* sprite = UsableMask(this);
    if (sprite == nullptr) return false;
    if (sprite->i_rotatedRect) {
        OvSACorners corners;
        getPoints(this, corners);
        if (!sa_checkCollisionPoint(corners, {x, y})) return false;
    }
    if (!precise || !sprite->i_precise) return true;
    if (m_pSkeletonAnimation != nullptr)
        return m_pSkeletonAnimation->PointCollision(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley,
                                                    i_imageangle, x, y);
    return sprite->PreciseCollisionPoint(Frame(this), Rect(i_bbox), Round(i_x), Round(i_y), i_imagescalex,
                                         i_imagescaley, i_imageangle, Round(x), Round(y));
}

bool CInstance::Collision_Rectangle(float x1, float y1, float x2, float y2, bool precise) {
    CommonStart(this);
    float minx = std::min(x1, x2), miny = std::min(y1, y2), maxx = std::max(x1, x2), maxy = std::max(y1, y2);
    if (ExtentsApart(i_bbox, minx, miny, maxx, maxy, BoxEdge()) || Destroyed(this)) return false;
    CSprite* sprite = UsableMask(this);
    if (sprite == nullptr) return false;
    if (sprite->i_rotatedRect) {
        OvSACorners corners, rect;
        getPoints(this, corners);
        RectCorners(x1, y1, x2, y2, rect);
        if (!sa_checkCollision(corners, rect)) return false;
    }
    if (precise && (m_Instflags & INSTFLAG_PRECISE)) {
        tagOvRECT rect = {minx, miny, maxx, maxy};
        if (g_Collision_Compatibility_Mode)
            rect = {(float)Round(minx), (float)Round(miny), (float)Round(maxx), (float)Round(maxy)};
        if (m_pSkeletonAnimation != nullptr)
            return m_pSkeletonAnimation->RectangleCollision(Frame(this), i_x, i_y, i_imagescalex,
                                                            i_imagescaley, i_imageangle, x1, y1, x2, y2);
        return sprite->PreciseCollisionRectangle(Frame(this), Rect(i_bbox), Round(i_x), Round(i_y),
                                                 i_imagescalex, i_imagescaley, i_imageangle, rect);
    }
    if (g_Collision_Compatibility_Mode) return true;
    return OverlapCoversPixelCentres(i_bbox, {minx, miny, maxx, maxy});
}

bool CInstance::Collision_Ellipse(float x1, float y1, float x2, float y2, bool precise) {
    CommonStart(this);
    float minx = std::min(x1, x2), miny = std::min(y1, y2), maxx = std::max(x1, x2), maxy = std::max(y1, y2);
    if (ExtentsApart(i_bbox, minx, miny, maxx, maxy, PointEdge()) || Destroyed(this)) return false;
    // An ellipse flat in either direction after rounding is a rectangle.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return Collision_Rectangle(x1, y1, x2, y2, precise);
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    OvBBox rounded = {(float)Round(minx), (float)Round(miny), (float)Round(maxx), (float)Round(maxy)};
    bool centreAligned =
        (i_bbox.left <= cx && cx <= i_bbox.right) || (i_bbox.top <= cy && cy <= i_bbox.bottom);
    if (!centreAligned && !InEll(rounded, i_bbox.left, i_bbox.top) &&
        !InEll(rounded, i_bbox.right, i_bbox.top) && !InEll(rounded, i_bbox.left, i_bbox.bottom) &&
        !InEll(rounded, i_bbox.right, i_bbox.bottom))
        return false;
    CSprite* sprite = UsableMask(this);
    if (sprite == nullptr) return false;
    if (sprite->i_rotatedRect) {
        OvSACorners corners;
        getPoints(this, corners);
        if (!sa_checkCollisionEllipse(corners, {cx, cy}, fabsf(x1 - x2) / 2.0f, fabsf(y1 - y2) / 2.0f))
            return false;
    }
    if (!precise || !(m_Instflags & INSTFLAG_PRECISE)) return true;
    if (m_pSkeletonAnimation != nullptr)
        return m_pSkeletonAnimation->EllipseCollision(Frame(this), (float)Round(i_x), (float)Round(i_y),
                                                      i_imagescalex, i_imagescaley, i_imageangle, rounded);
    return sprite->PreciseCollisionEllipse(Frame(this), Rect(i_bbox), Round(i_x), Round(i_y), i_imagescalex,
                                           i_imagescaley, i_imageangle, Rect(rounded));
}

bool CInstance::Collision_Line(float x1, float y1, float x2, float y2, bool precise) {
    CommonStart(this);
    double e = PointEdge();
    float minx = std::min(x1, x2), miny = std::min(y1, y2), maxx = std::max(x1, x2), maxy = std::max(y1, y2);
    if (ExtentsApart(i_bbox, minx, miny, maxx, maxy, e) || Destroyed(this)) return false;
    // Clip the segment to the box's columns. The extent test guarantees the
    // segment is not vertical wherever an end has to move.
    float xa = x1, ya = y1, xb = x2, yb = y2;
    if (xa > xb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    float rightEdge = (float)(i_bbox.right + e);
    if (xa < i_bbox.left && xb != xa) {
        ya += (yb - ya) * (i_bbox.left - xa) / (xb - xa);
        xa = i_bbox.left;
    }
    if (xb > rightEdge && xb != xa) {
        yb = ya + (yb - ya) * (rightEdge - xa) / (xb - xa);
        xb = rightEdge;
    }
    double bottomEdge = i_bbox.bottom + e;
    if ((ya < i_bbox.top && yb < i_bbox.top) || (ya >= bottomEdge && yb >= bottomEdge)) return false;
    CSprite* sprite = UsableMask(this);
    if (sprite == nullptr) return false;
    if (sprite->i_rotatedRect) {
        OvSACorners corners;
        getPoints(this, corners);
        OvSALine line;
        getPointsLine(xa, ya, xb, yb, line);
        if (!sa_checkCollisionLine(corners, line)) return false;
    }
    if (!precise || !(m_Instflags & INSTFLAG_PRECISE)) return true;
    if (m_pSkeletonAnimation != nullptr)
        return m_pSkeletonAnimation->LineCollision(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley,
                                                   i_imageangle, xa, ya, xb, yb);
    return sprite->PreciseCollisionLine(Frame(this), Rect(i_bbox), Round(i_x), Round(i_y), i_imagescalex,
                                        i_imagescaley, i_imageangle, Round(xa), Round(ya), Round(xb),
                                        Round(yb));
}

bool Instance_PoseSkeletonBox(CInstance* instance) {
    CSkeletonInstance* skeleton = instance->m_pSkeletonAnimation;
    if (skeleton == nullptr) return false;
    CInstance* saved = CSkeletonSprite::ms_drawInstance;
    CSkeletonSprite::ms_drawInstance = instance;
    OvBBox box;
    bool posed = skeleton->ComputeBoundingBox(box, Frame(instance), instance->i_x, instance->i_y,
                                              instance->i_imagescalex, instance->i_imagescaley,
                                              instance->i_imageangle);
    CSkeletonSprite::ms_drawInstance = saved;
    if (posed) {
        instance->i_bbox = box;
        instance->m_Instflags = (instance->m_Instflags & ~INSTFLAG_BBOX_DIRTY) | INSTFLAG_PRECISE;
    }
    return posed;
}

int Instance_MaskFrames(const CInstance* instance) {
    CSprite* sprite = MaskSprite(instance);
    return sprite != nullptr ? sprite->i_numFrames : -1;
}

bool CInstance::Collision_Instance(CInstance* other, bool updateBoxes) {
    if (other == nullptr || other == this || Destroyed(this) || Destroyed(other)) return false;
    if (m_pSkeletonAnimation != nullptr && i_maskindex < 0) return Collision_Skeleton(other, true);
    if (other->m_pSkeletonAnimation != nullptr && other->i_maskindex < 0)
        return other->Collision_Skeleton(this, true);
    if (updateBoxes) {
        RefreshBox(other);
        RefreshBox(this);
    }
    double e = BoxEdge();
    const OvBBox& a = i_bbox;
    const OvBBox& b = other->i_bbox;
    if (b.left >= a.right + e || a.left >= b.right + e || b.top >= a.bottom + e || a.top >= b.bottom + e)
        return false;
    CSprite* mine = UsableMask(this);
    CSprite* theirs = UsableMask(other);
    if (mine == nullptr || theirs == nullptr) return false;
    if (mine->i_rotatedRect || theirs->i_rotatedRect) {
        OvSACorners ca, cb;
        getPoints(this, ca);
        getPoints(other, cb);
        if (!sa_checkCollision(ca, cb)) return false;
    }
    if (mine->i_precise || theirs->i_precise) {
        auto test =
            g_Collision_Compatibility_Mode ? &CSprite::OrigPreciseCollision : &CSprite::PreciseCollision;
        return (mine->*test)(Frame(this), Rect(a), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle,
                             theirs, Frame(other), Rect(b), other->i_x, other->i_y, other->i_imagescalex,
                             other->i_imagescaley, other->i_imageangle);
    }
    if (g_Collision_Compatibility_Mode) return true;
    return OverlapCoversPixelCentres(a, b);
}

bool CInstance::Collision_Skeleton(CInstance* other, bool precise) {
    OV_ASSERT_NAMED(m_pSkeletonAnimation != nullptr, "m_pSkeletonAnimation != NULL",
                    "Files/Instance/Instance_Class", 0);
    if (m_pSkeletonAnimation == nullptr || other == nullptr) return false;
    PoseSkeleton(this);
    PoseSkeleton(other);
    RefreshBox(this);
    RefreshBox(other);
    double e = PointEdge();
    const OvBBox& a = i_bbox;
    const OvBBox& b = other->i_bbox;
    if (b.left >= a.right + e || a.left >= b.right + 1.0 || b.top >= a.bottom + e || a.top >= b.bottom + 1.0)
        return false;
    CSprite* theirs = UsableMask(other);
    if (theirs == nullptr) return false;
    if (!precise) return true;
    CSprite* mine = Sprite_Data(i_spriteindex);
    if (!(mine != nullptr && mine->i_precise) && !theirs->i_precise) return true;
    if (other->m_pSkeletonAnimation != nullptr)
        return m_pSkeletonAnimation->SkeletonCollision(
            Frame(this), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, other->m_pSkeletonAnimation,
            Frame(other), other->i_x, other->i_y, other->i_imagescalex, other->i_imagescaley,
            other->i_imageangle);
    return m_pSkeletonAnimation->SpriteCollision(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley,
                                                 i_imageangle, theirs, Frame(other), b, Round(other->i_x),
                                                 Round(other->i_y), other->i_imagescalex,
                                                 other->i_imagescaley, other->i_imageangle);
}
