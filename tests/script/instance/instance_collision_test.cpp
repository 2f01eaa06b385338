// Instance collision tests: edge rules of points, rectangles, ellipses and
// lines in both modes, instance pairs, destroyed instances, the rotated-box
// stage and the precise mask stage.
#include <vector>

#include "engine/script/instance/instance_collision.h"
#include "tests/graphics/sprite/mask_fixture.h"
#include "tests/script/instance_fixture.h"

using instfixture::InstanceTest;

namespace {

class CollisionTest : public InstanceTest {
protected:
    // An instance at (x, y) whose sprite is a 16 x 16 box with origin (0, 0).
    CInstance* Box(float x, float y, int sprite = -1) {
        if (sprite < 0) sprite = Sprite(0, 0, 15, 15);
        CInstance* inst = Make(x, y, Object(OBJ_FLAG_DEFAULT | OBJ_FLAG_VISIBLE, sprite));
        inst->Compute_BoundingBox(false);
        return inst;
    }
};

} // namespace

TEST_F(CollisionTest, PointEdgeRules) {
    struct Case {
        bool compat;
        float x, y;
        bool inside;
    };
    // Box (10, 20, 26, 36) outside compat mode, (10, 20, 25, 35) in it.
    const Case cases[] = {
        {false, 10.0f, 20.0f, true},  {false, 25.99f, 35.99f, true}, {false, 26.0f, 25.0f, false},
        {false, 20.0f, 36.0f, false}, {false, 9.99f, 25.0f, false},  {true, 25.0f, 35.0f, true},
        {true, 25.9f, 25.0f, true},   {true, 26.0f, 25.0f, false},   {true, 20.0f, 36.0f, false},
    };
    for (const Case& c : cases) {
        g_Collision_Compatibility_Mode = c.compat;
        CInstance* inst = Box(10, 20);
        EXPECT_EQ(inst->Collision_Point(c.x, c.y, false), c.inside)
            << "compat " << c.compat << " point (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(CollisionTest, RightEdgeStaysExclusiveFarFromTheOrigin) {
    CInstance* inst = Box(100000, 0);
    EXPECT_FALSE(inst->Collision_Point(100016.0f, 5.0f, false));
    EXPECT_TRUE(inst->Collision_Point(100015.0f, 5.0f, false));
}

TEST_F(CollisionTest, RectangleNeedsToCoverAPixelCentre) {
    CInstance* inst = Box(10, 20); // (10, 20, 26, 36)
    EXPECT_FALSE(inst->Collision_Rectangle(0, 0, 10, 40, false)) << "touching the left edge";
    EXPECT_FALSE(inst->Collision_Rectangle(26, 0, 40, 40, false)) << "touching the right edge";
    EXPECT_FALSE(inst->Collision_Rectangle(0, 0, 10.3f, 40, false)) << "0.3 overlap, no pixel centre";
    EXPECT_TRUE(inst->Collision_Rectangle(0, 0, 10.6f, 40, false));
    EXPECT_TRUE(inst->Collision_Rectangle(40, 40, 12, 22, false)) << "corners in any order";
    EXPECT_FALSE(inst->Collision_Rectangle(30, 0, 40, 40, false));

    g_Collision_Compatibility_Mode = true;
    CInstance* compat = Box(10, 20); // (10, 20, 25, 35)
    EXPECT_TRUE(compat->Collision_Rectangle(0, 0, 10.3f, 40, false))
        << "compat mode has no pixel-centre rule";
    EXPECT_TRUE(compat->Collision_Rectangle(25.5f, 0, 40, 40, false));
    EXPECT_FALSE(compat->Collision_Rectangle(26, 0, 40, 40, false));
}

TEST_F(CollisionTest, EllipseFlatAfterRoundingIsARectangle) {
    CInstance* inst = Box(10, 20);
    // A flat horizontal ellipse covers no pixel centre vertically, as a rectangle.
    EXPECT_FALSE(inst->Collision_Ellipse(0, 25, 30, 25, false));
    EXPECT_EQ(inst->Collision_Ellipse(0, 25, 30, 25.2f, false),
              inst->Collision_Rectangle(0, 25, 30, 25.2f, false));
    EXPECT_TRUE(inst->Collision_Ellipse(0, 24, 30, 26, false));
    // Only a bounding-box corner can reach an ellipse whose centre lies
    // diagonally off the box: the box (10, 20, 26, 36) against one to its lower right.
    EXPECT_TRUE(inst->Collision_Ellipse(20, 30, 40, 50, false)) << "corner (26, 36) inside";
    EXPECT_FALSE(inst->Collision_Ellipse(24, 34, 44, 54, false)) << "corner region outside the ellipse";
}

TEST_F(CollisionTest, LineClippingAndExtents) {
    CInstance* inst = Box(10, 20);
    EXPECT_TRUE(inst->Collision_Line(0, 28, 40, 28, false)) << "straight through";
    EXPECT_TRUE(inst->Collision_Line(0, 10, 40, 50, false)) << "diagonal through";
    EXPECT_FALSE(inst->Collision_Line(0, 10, 40, 19, false)) << "above the box between its edges";
    EXPECT_FALSE(inst->Collision_Line(0, 0, 40, 19.9f, false)) << "clipped ends both above";
    EXPECT_FALSE(inst->Collision_Line(0, 40, 30, 36, false)) << "clipped ends at or below the bottom";
    EXPECT_FALSE(inst->Collision_Line(26, 0, 26, 40, false)) << "on the exclusive right edge";
}

TEST_F(CollisionTest, InstancePairs) {
    CInstance* a = Box(10, 20);
    CInstance* touching = Box(26, 20);
    CInstance* sliver = Box(25.7f, 20); // overlaps by 0.3 without a pixel centre
    CInstance* overlapping = Box(20, 30);
    EXPECT_FALSE(a->Collision_Instance(touching, true));
    EXPECT_FALSE(a->Collision_Instance(sliver, true));
    EXPECT_TRUE(a->Collision_Instance(overlapping, true));
    EXPECT_TRUE(overlapping->Collision_Instance(a, true));
    EXPECT_FALSE(a->Collision_Instance(a, true));
    EXPECT_FALSE(a->Collision_Instance(nullptr, true));

    // A stale box is refreshed only when asked.
    overlapping->SetPosition(60, 60);
    EXPECT_FALSE(a->Collision_Instance(overlapping, true));

    g_Collision_Compatibility_Mode = true;
    CInstance* c1 = Box(10, 20);
    CInstance* c2 = Box(26, 20);
    CInstance* c3 = Box(25.4f, 20);
    EXPECT_FALSE(c1->Collision_Instance(c2, true));
    EXPECT_TRUE(c1->Collision_Instance(c3, true)) << "whole-pixel boxes share column 25";
}

TEST_F(CollisionTest, DestroyedInstancesCollideWithNothing) {
    for (uint32_t flag : {INSTFLAG_DESTROYED, INSTFLAG_PROVISIONALLY_DEAD}) {
        CInstance* gone = Box(10, 20);
        CInstance* other = Box(12, 22);
        gone->m_Instflags |= flag;
        EXPECT_FALSE(gone->Collision_Point(15, 25, false));
        EXPECT_FALSE(gone->Collision_Rectangle(0, 0, 40, 40, false));
        EXPECT_FALSE(gone->Collision_Ellipse(0, 0, 40, 40, false));
        EXPECT_FALSE(gone->Collision_Line(0, 25, 40, 25, false));
        EXPECT_FALSE(gone->Collision_Instance(other, true));
        EXPECT_FALSE(other->Collision_Instance(gone, true));
    }
}

TEST_F(CollisionTest, MissingOrEmptyMaskSpriteCollidesWithNothing) {
    CInstance* noSprite = Make(10, 20);
    EXPECT_FALSE(noSprite->Collision_Point(10, 20, false));
    int empty = Sprite(0, 0, 15, 15, 0, 0, 0);
    CInstance* noFrames = Box(10, 20, empty);
    EXPECT_FALSE(noFrames->Collision_Point(15, 25, false));
    EXPECT_FALSE(noFrames->Collision_Rectangle(0, 0, 40, 40, false));
}

TEST_F(CollisionTest, RotatedBoxStage) {
    int sprite = Sprite(0, 0, 9, 9, 5, 5);
    Sprite_Data(sprite)->i_rotatedRect = true;
    CInstance* diamond = Box(50.5f, 50.5f, sprite);
    diamond->SetImageAngle(45);
    diamond->Compute_BoundingBox(false);
    // Corners of the diamond: (50 +- 7.07, 50) and (50, 50 +- 7.07).
    EXPECT_TRUE(diamond->Collision_Point(50, 50, false));
    EXPECT_FALSE(diamond->Collision_Point(44, 44, false)) << "inside the box, outside the diamond";
    EXPECT_FALSE(diamond->Collision_Rectangle(43, 43, 45, 45, false));
    EXPECT_TRUE(diamond->Collision_Rectangle(48, 48, 52, 52, false));
    EXPECT_FALSE(diamond->Collision_Line(43, 47, 47, 43, false)) << "crosses the box corner only";
    EXPECT_TRUE(diamond->Collision_Line(40, 50, 60, 50, false));
    EXPECT_FALSE(diamond->Collision_Ellipse(42, 42, 45, 45, false));
    EXPECT_TRUE(diamond->Collision_Ellipse(46, 46, 54, 54, false));

    // A point on an edge of a rotated box is outside.
    OvSACorners corners;
    getPoints(diamond, corners);
    OvSAPoint mid = {(corners.p[0].x + corners.p[1].x) / 2, (corners.p[0].y + corners.p[1].y) / 2};
    OvSAPoint centre = {(corners.p[0].x + corners.p[2].x) / 2, (corners.p[0].y + corners.p[2].y) / 2};
    OvSAPoint inward = {mid.x + (centre.x - mid.x) * 0.01f, mid.y + (centre.y - mid.y) * 0.01f};
    EXPECT_TRUE(sa_checkCollisionPoint(corners, centre));
    EXPECT_FALSE(sa_checkCollisionPoint(corners, corners.p[0]));
    EXPECT_TRUE(sa_checkCollisionPoint(corners, inward));
}

TEST_F(CollisionTest, SeparatingAxisBoxesTouchingAlongAnEdgeAreApart) {
    // Two unit squares rotated by 30 degrees, sharing an edge exactly.
    auto square = [](float ox, float oy) {
        const float c = 0.8660254f, s = 0.5f;
        OvSACorners q;
        const float local[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
        for (int i = 0; i < 4; ++i)
            q.p[i] = {ox + local[i][0] * c - local[i][1] * s, oy + local[i][0] * s + local[i][1] * c};
        return q;
    };
    OvSACorners a = square(0, 0);
    OvSACorners b = a;
    for (OvSAPoint& p : b.p) {
        p.x += a.p[1].x - a.p[0].x;
        p.y += a.p[1].y - a.p[0].y;
    }
    EXPECT_FALSE(sa_checkCollision(a, b));
    for (OvSAPoint& p : b.p)
        p.x -= 0.1f;
    EXPECT_TRUE(sa_checkCollision(a, b));
}

TEST_F(CollisionTest, SeparatingAxisStandaloneForms) {
    int sprite = Sprite(0, 0, 9, 9);
    CInstance* inst = Box(10.5f, 10.5f, sprite); // corners (10, 10) - (20, 20)
    EXPECT_TRUE(SeparatingAxisCollisionPoint(inst, 15, 15));
    EXPECT_FALSE(SeparatingAxisCollisionPoint(inst, 20, 15));
    EXPECT_TRUE(SeparatingAxisCollisionLine(inst, 0, 0, 30, 30));
    EXPECT_FALSE(SeparatingAxisCollisionLine(inst, 0, 25, 30, 25));
    EXPECT_TRUE(SeparatingAxisCollisionBox(inst, 18, 18, 30, 30));
    EXPECT_TRUE(SeparatingAxisCollisionEllipse(inst, 18, 18, 30, 30));
    EXPECT_FALSE(SeparatingAxisCollisionEllipse(inst, 21, 12, 31, 18));
    // A zero-radius ellipse is flat: tested as the box (no area, so apart),
    // not scaled by an infinite factor that would make it touch everything.
    EXPECT_FALSE(SeparatingAxisCollisionEllipse(inst, 30, 0, 30, 40));
    EXPECT_FALSE(SeparatingAxisCollisionPoint(Make(0, 0), 0, 0)) << "no mask sprite";

    OvBBox rect = {0, 0, 10, 20};
    EXPECT_TRUE(InEll(rect, 5, 10));
    EXPECT_TRUE(InEll(rect, 10, 10));
    EXPECT_FALSE(InEll(rect, 9, 19));
}

TEST_F(CollisionTest, PreciseStageUsesTheMask) {
    // 4 x 4 frame with only its top-left and bottom-right pixels set.
    int sprite = Sprite(0, 0, 3, 3);
    Sprite_Data(sprite)->i_precise = true;
    maskfixture::SetMaskPixels(Sprite_Data(sprite), {{0, 0}, {3, 3}});
    CInstance* a = Box(10, 10, sprite);
    EXPECT_TRUE(a->m_Instflags & INSTFLAG_PRECISE);
    EXPECT_TRUE(a->Collision_Point(10, 10, true));
    EXPECT_FALSE(a->Collision_Point(11, 12, true));
    EXPECT_TRUE(a->Collision_Point(11, 12, false)) << "imprecise test stops at the box";
    EXPECT_FALSE(a->Collision_Rectangle(11, 11, 12.4f, 12.4f, true));
    EXPECT_TRUE(a->Collision_Rectangle(12, 12, 13.6f, 13.6f, true));
    EXPECT_FALSE(a->Collision_Line(10.6f, 13.4f, 13.4f, 10.6f, true)) << "the other diagonal misses";
    EXPECT_TRUE(a->Collision_Line(9, 9, 15, 15, true));

    // Two precise instances whose boxes overlap but whose set pixels do not.
    CInstance* b = Box(12, 11, sprite); // pixels (12, 11) and (15, 14)
    EXPECT_FALSE(a->Collision_Instance(b, true));
    CInstance* c = Box(13, 13, sprite); // pixel (13, 13) meets a's (13, 13)
    EXPECT_TRUE(a->Collision_Instance(c, true));
    g_Collision_Compatibility_Mode = true;
    c->Compute_BoundingBox(false);
    a->Compute_BoundingBox(false);
    EXPECT_TRUE(a->Collision_Instance(c, true));
}
