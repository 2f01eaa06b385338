// One instance's animation of a skeleton sprite: posing, tracks, skins and
// polygon tests. Main thread only.
#pragma once

#include <cstdint>

#include "engine/render/skeleton_sprite.h"

class CSprite;
struct OvBBox;

// One instance's animation of a skeleton sprite.
class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* data);
    CSkeletonInstance(const CSkeletonInstance& other) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    ~CSkeletonInstance() = default;

    // Frame count of the animation on a track, as f32.
    float FrameCount(CSprite* sprite, int track) const;
    // Writes the extent of the bounding-box attachments when posed at the
    // given frame and transform; false when the skeleton has none.
    bool ComputeBoundingBox(OvBBox& box, int frame, float x, float y, float xscale, float yscale,
                            float angle);

    // Polygon tests of the posed skeleton (skeleton_collision.cpp): true on
    // contact with a point, rectangle, ellipse, line, another skeleton or a
    // sprite's mask.
    bool PointCollision(int frame, float x, float y, float xscale, float yscale, float angle, float px,
                        float py);
    bool RectangleCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                            float y1, float x2, float y2);
    bool EllipseCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                          const OvBBox& rect);
    bool LineCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                       float y1, float x2, float y2);
    bool SkeletonCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                           CSkeletonInstance* other, int otherFrame, float ox, float oy, float oxscale,
                           float oyscale, float oangle);
    bool SpriteCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                         CSprite* sprite, int spriteFrame, const OvBBox& box, int sx, int sy, float sxscale,
                         float syscale, float sangle);

    CSkeletonSprite* m_pData;
    float m_framePosition = 0.0f; // current frame of the animation
};
