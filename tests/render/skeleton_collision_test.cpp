// Collision shapes of posed skeletons: bounds, the precise tests, the slots
// under a point and the collision drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/render/skeleton_instance.h"
#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/render/skeleton_sprite.h"
#include "engine/script/instance/instance.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_list.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/render/skeleton_sprite_fixture.h"

namespace {

using namespace skeltest;

class SkeletonCollisionTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        spBone_setYDown(1);
    }
    // A sprite and a skeleton instance on it, kept for the test.
    CSkeletonInstance* Make(const char* json) {
        sprites_.emplace_back(MakeSprite(json));
        EXPECT_TRUE(sprites_.back()->HasData()) << g_pLastSpineError;
        instances_.emplace_back(new CSkeletonInstance(sprites_.back().get()));
        return instances_.back().get();
    }
    void TearDown() override {
        instances_.clear();
        sprites_.clear();
        DeviceTest::TearDown();
    }
    std::vector<std::unique_ptr<CSkeletonSprite>> sprites_;
    std::vector<std::unique_ptr<CSkeletonInstance>> instances_;
};

TEST_F(SkeletonCollisionTest, WithoutABoundingBoxEveryTestIsFalse) {
    CSkeletonInstance* s = Make(kPlainSkeleton);
    CSkeletonInstance* other = Make(kBoxSkeleton);
    OvBBox box{1, 2, 3, 4};
    EXPECT_FALSE(s->ComputeBoundingBox(box, 0, 0, 0, 1, 1, 0));
    EXPECT_EQ(box.left, 1) << "untouched";
    float a, b, c, d;
    EXPECT_FALSE(s->GetBoundingBox(a, b, c, d));
    EXPECT_EQ(s->GetNumBoundingBoxAttachments(), 0);
    EXPECT_FALSE(s->PointCollision(0, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(s->LineCollision(0, 0, 0, 1, 1, 0, -50, 0, 50, 0));
    EXPECT_FALSE(s->RectangleCollision(0, 0, 0, 1, 1, 0, -50, -50, 50, 50));
    EXPECT_FALSE(s->EllipseCollision(0, 0, 0, 1, 1, 0, OvBBox{-50, -50, 50, 50}));
    EXPECT_FALSE(s->SkeletonCollision(0, 0, 0, 1, 1, 0, other, 0, 0, 0, 1, 1, 0));
    CSprite solid;
    solid.i_numFrames = 1;
    solid.i_width = solid.i_height = 100;
    EXPECT_FALSE(
        s->SpriteCollision(0, 0, 0, 1, 1, 0, &solid, 0, OvBBox{-50, -50, 50, 50}, -50, -50, 1, 1, 0));
}

TEST_F(SkeletonCollisionTest, SpritesCollideWhereAMaskPixelLiesInAPolygon) {
    CSkeletonInstance* s = Make(kBoxSkeleton);
    // A 4 x 4 sprite without masks is solid; its origin at its centre.
    CSprite solid;
    solid.i_numFrames = 1;
    solid.i_width = solid.i_height = 4;
    solid.i_xOrigin = solid.i_yOrigin = 2;
    struct Case {
        int x;
        float angle;
        bool hit;
    } cases[] = {{110, 0, true}, {114, 0, false}, {111, 45, true}, {130, 45, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const OvBBox box{(float)c.x - 3, 97, (float)c.x + 3, 103};
        EXPECT_EQ(s->SpriteCollision(0, 100, 100, 1, 1, 0, &solid, 0, box, c.x, 100, 1, 1, c.angle), c.hit);
    }
    EXPECT_FALSE(
        s->SpriteCollision(0, 100, 100, 1, 1, 0, nullptr, 0, OvBBox{90, 90, 110, 110}, 100, 100, 1, 1, 0));
}

TEST_F(SkeletonCollisionTest, PointsLinesAndRectanglesNeedAnEdgeOrTheInside) {
    CSkeletonInstance* s = Make(kBoxSkeleton);
    // The box spans 90..110 at (100, 100).
    EXPECT_TRUE(s->PointCollision(0, 100, 100, 1, 1, 0, 100, 100));
    EXPECT_FALSE(s->PointCollision(0, 100, 100, 1, 1, 0, 120, 100));
    float minX, minY, maxX, maxY;
    ASSERT_TRUE(s->GetBoundingBox(minX, minY, maxX, maxY));
    EXPECT_FLOAT_EQ(minX, 90);
    EXPECT_FLOAT_EQ(maxY, 110);
    OvBBox box{};
    EXPECT_TRUE(s->ComputeBoundingBox(box, 0, 200, 50, 2, 1, 0));
    EXPECT_FLOAT_EQ(box.left, 180);
    EXPECT_FLOAT_EQ(box.right, 220);
    EXPECT_FLOAT_EQ(box.top, 40);

    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        bool line, rectangle;
    } cases[] = {
        {"wholly inside", 95, 95, 105, 105, false, false},
        {"across an edge", 80, 100, 100, 100, true, true},
        {"around the box", 80, 80, 120, 120, true, true},
        {"outside", 120, 120, 130, 130, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s->LineCollision(0, 100, 100, 1, 1, 0, c.x1, c.y1, c.x2, c.y2), c.line);
        EXPECT_EQ(s->RectangleCollision(0, 100, 100, 1, 1, 0, c.x1, c.y1, c.x2, c.y2), c.rectangle);
    }
}

TEST_F(SkeletonCollisionTest, SkeletonsCollideOnlyWhenTheirEdgesCross) {
    CSkeletonInstance* a = Make(kBoxSkeleton);
    CSkeletonInstance* b = Make(kBoxSkeleton);
    EXPECT_TRUE(a->SkeletonCollision(0, 100, 100, 1, 1, 0, b, 0, 110, 100, 1, 1, 0));
    EXPECT_FALSE(a->SkeletonCollision(0, 100, 100, 1, 1, 0, b, 0, 140, 100, 1, 1, 0));
    EXPECT_FALSE(a->SkeletonCollision(0, 100, 100, 1, 1, 0, b, 0, 100, 100, 0.5f, 0.5f, 0))
        << "wholly inside";
}

TEST_F(SkeletonCollisionTest, EllipsesTestPixelsOnBothPaths) {
    CSkeletonInstance* s = Make(kBoxSkeleton);
    // An ellipse over the box's right half, and one beside it.
    for (float angle : {0.0f, 0.00005f, 0.0001f, 45.0f}) {
        SCOPED_TRACE(angle);
        EXPECT_TRUE(s->EllipseCollision(0, 100, 100, 1, 1, angle, OvBBox{104, 96, 116, 104}));
        EXPECT_FALSE(s->EllipseCollision(0, 100, 100, 1, 1, angle, OvBBox{130, 96, 140, 104}));
    }
}

TEST_F(SkeletonCollisionTest, SlotsUnderAPointComeTopmostFirst) {
    sprites_.emplace_back(MakeSprite(kDrawSkeleton));
    CSkeletonSprite* sprite = sprites_.back().get();
    CDS_List list;
    auto names = [&list] {
        std::vector<std::string> out;
        for (int i = 0; i < list.Size(); ++i)
            out.push_back(list.GetValue(i)->pRefString->m_thing);
        return out;
    };
    // back covers 16..24, glow 20..24 in x (about y = 20); the triangle
    // bounding box has a corner at the skeleton's position.
    sprite->GetSlotsAtWorldPos(nullptr, nullptr, nullptr, 0, 20, 20, 1, 1, 0, 21, 20.5f, &list);
    EXPECT_EQ(names(), (std::vector<std::string>{"glow", "back"}));
    sprite->GetSlotsAtWorldPos(nullptr, nullptr, nullptr, 0, 20, 20, 1, 1, 0, 17, 19, &list);
    EXPECT_EQ(names(), (std::vector<std::string>{"back"}));
    sprite->GetSlotsAtWorldPos(nullptr, nullptr, nullptr, 0, 20, 20, 1, 1, 0, 16, 19, &list);
    EXPECT_TRUE(names().empty()) << "a point on a region's edge is outside";
}

TEST_F(SkeletonCollisionTest, CollisionDrawingIsTheExtentThenEachPolygon) {
    drawcap::Install();
    sprites_.emplace_back(MakeSprite(kDrawSkeleton));
    sprites_.back()->DrawCollision(nullptr, 0, 20, 20, 1, 1, 0, 0, nullptr);
    int lines = 0;
    for (const drawcap::Batch& b : drawcap::Take())
        if (b.prim == kPrimLineList) lines += b.count / 2;
    EXPECT_EQ(lines, 4 + 3);
    CSkeletonSprite::DrawCollisionBounds(nullptr);
    EXPECT_TRUE(drawcap::Take().empty());
}

} // namespace
