// Sprite collision masks and pixel tests: mask layout and selection, the
// run-time builders (precise, ellipse, diamond, rectangle, tolerance), both
// sprite-against-sprite rules, the single-shape tests, the scaled box and
// the skeleton slot query.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/graphics_services.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/skeleton.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/sprite/mask_fixture.h"
#include "tests/script/instance_fixture.h"

using maskfixture::SetMaskPixels;

namespace {

class SpriteCollisionTest : public instfixture::InstanceTest {
protected:
    void TearDown() override {
        for (CSprite* s : sprites_)
            delete s;
        InstanceTest::TearDown();
    }

    // A w x h sprite of `frames` frames, box the whole frame, origin (ox, oy).
    CSprite* NewSprite(int w, int h, int frames = 1, int ox = 0, int oy = 0) {
        auto* s = new CSprite();
        s->i_width = w;
        s->i_height = h;
        s->i_numFrames = frames;
        s->i_xOrigin = ox;
        s->i_yOrigin = oy;
        s->i_bbox = {0, 0, (float)(w - 1), (float)(h - 1)};
        sprites_.push_back(s);
        return s;
    }

    // Gives the sprite one transparent frame bitmap per frame.
    static void GiveBitmaps(CSprite* s) {
        s->i_bitmaps.arr = static_cast<CBitmap32**>(
            MemoryManager::Alloc(sizeof(CBitmap32*) * s->i_numFrames, __FILE__, __LINE__, true));
        s->i_bitmaps.length = s->i_numFrames;
        for (int i = 0; i < s->i_numFrames; ++i) {
            s->i_bitmaps.arr[i] = new CBitmap32(s->i_width, s->i_height, 0xFFFFFFu);
            SetAlpha(s, i, -1, -1, 0);
        }
    }

    // Alpha of pixel (x, y) of frame bitmap i; (-1, -1) sets every pixel.
    static void SetAlpha(CSprite* s, int frame, int x, int y, uint32_t alpha) {
        CBitmap32* bm = s->i_bitmaps.arr[frame];
        for (int py = 0; py < bm->i_height; ++py)
            for (int px = 0; px < bm->i_width; ++px)
                if ((x < 0 && y < 0) || (px == x && py == y)) {
                    uint32_t& p = bm->Pixels()[py * bm->i_width + px];
                    p = (p & 0x00FFFFFFu) | (alpha << 24);
                }
    }

    static bool Pixel(CSprite* s, int frame, int x, int y) {
        return s->ColMaskSet(x, y, s->GetMaskData(frame));
    }

    std::vector<CSprite*> sprites_;
};

} // namespace

TEST_F(SpriteCollisionTest, MasksFromPixelsUseWholeBytesPerRow) {
    CSprite* s = NewSprite(10, 2);
    GiveBitmaps(s);
    SetAlpha(s, 0, -1, -1, 255);
    SetAlpha(s, 0, 3, 1, 0);
    s->CreateMask();
    ASSERT_TRUE(s->i_ownsMasks);
    ASSERT_EQ(s->i_masks.length, 1);
    EXPECT_EQ(s->i_masks.arr[0].length, 4) << "10 wide: 2 bytes a row";
    const uint8_t* bits = s->GetMaskData(0);
    EXPECT_EQ(bits[0], 0xFF);
    EXPECT_EQ(bits[1], 0xC0) << "columns 10..15 stay clear";
    EXPECT_EQ(bits[2], 0xEF) << "pixel (3, 1) has alpha 0";
    EXPECT_EQ(bits[3], 0xC0);

    // No run-time masks for sprites that are not precise or draw from game-data entries.
    s->i_precise = false;
    s->CreateMask();
    EXPECT_FALSE(s->i_ownsMasks);
    EXPECT_EQ(s->GetMaskData(0), nullptr);
}

TEST_F(SpriteCollisionTest, MaskSelectionWrapsFrames) {
    // Run-time masks: three frames, pixel (f, 0) set in mask f.
    CSprite* s = NewSprite(8, 1, 3);
    GiveBitmaps(s);
    for (int f = 0; f < 3; ++f)
        SetAlpha(s, f, f, 0, 255);
    s->CreateMask();
    struct Case {
        bool separate;
        int frame, mask;
    };
    const Case cases[] = {{true, 4, 1}, {true, -1, 2}, {true, 0, 0}, {false, 2, 0}, {false, -1, 0}};
    for (const Case& c : cases) {
        s->i_sepMasks = c.separate;
        EXPECT_EQ(s->GetMaskData(c.frame), s->i_masks.arr[c.mask].arr)
            << "separate " << c.separate << " frame " << c.frame;
    }

    // Game-data masks lie back to back, bpr x height bytes each.
    CSprite* g = NewSprite(10, 2, 3);
    static const uint8_t kData[12] = {};
    g->i_pMaskData = kData;
    g->i_numMasks = 3;
    EXPECT_EQ(g->GetMaskData(4), kData + 4);
    EXPECT_EQ(g->GetMaskData(-1), kData + 8);
    g->i_sepMasks = false;
    EXPECT_EQ(g->GetMaskData(2), kData);
    g->i_sepMasks = true;
    g->i_numMasks = 0;
    EXPECT_EQ(g->GetMaskData(1), nullptr) << "no count to wrap onto";
}

TEST_F(SpriteCollisionTest, ComputeMaskToleranceMovesOnlyTheBox) {
    CSprite* s = NewSprite(6, 6);
    GiveBitmaps(s);
    SetAlpha(s, 0, 1, 1, 128);
    SetAlpha(s, 0, 4, 3, 129);
    s->ComputeMask(true, SPRITE_BBOX_AUTOMATIC, {0, 0, 0, 0}, 0, (int)(128u << 24));
    EXPECT_EQ(s->i_bbox.left, 4.0f);
    EXPECT_EQ(s->i_bbox.top, 3.0f);
    EXPECT_EQ(s->i_bbox.right, 4.0f);
    EXPECT_EQ(s->i_bbox.bottom, 3.0f);
    EXPECT_TRUE(Pixel(s, 0, 1, 1));
    EXPECT_TRUE(Pixel(s, 0, 4, 3));
    EXPECT_FALSE(Pixel(s, 0, 2, 2));

    // Nothing above the tolerance: the box collapses to (0, 0, 0, 0).
    s->ComputeMask(true, SPRITE_BBOX_AUTOMATIC, {0, 0, 0, 0}, 0, (int)(200u << 24));
    EXPECT_EQ(s->i_bbox.right, 0.0f);
    EXPECT_EQ(s->i_bbox.bottom, 0.0f);

    // A manual box is clamped to the frame; a full box is the frame.
    s->ComputeMask(true, SPRITE_BBOX_MANUAL, {-3, 2, 9, 4}, 0, 0);
    EXPECT_EQ(s->i_bbox.left, 0.0f);
    EXPECT_EQ(s->i_bbox.right, 5.0f);
    EXPECT_EQ(s->i_bbox.top, 2.0f);
    s->ComputeMask(true, SPRITE_BBOX_FULL, {0, 0, 0, 0}, 0, 0);
    EXPECT_EQ(s->i_bbox.bottom, 5.0f);
    EXPECT_EQ(s->i_bboxMode, SPRITE_BBOX_FULL);
}

TEST_F(SpriteCollisionTest, ComputeMaskTrimsLocalEntriesAndSparesGameData) {
    CSprite* s = NewSprite(6, 6, 2);
    GiveBitmaps(s);
    SetAlpha(s, 0, 1, 2, 10);
    SetAlpha(s, 0, 3, 4, 10);
    s->InitLocalTPE();
    s->ComputeMask(true, SPRITE_BBOX_AUTOMATIC, {0, 0, 0, 0}, 0, (int)(200u << 24));
    const OvTPageEntry* e0 = s->i_ppTPE[0];
    EXPECT_EQ(e0->xoff, 1);
    EXPECT_EQ(e0->y, 2);
    EXPECT_EQ(e0->cropw, 3);
    EXPECT_EQ(e0->h, 3);
    const OvTPageEntry* e1 = s->i_ppTPE[1];
    EXPECT_EQ(e1->cropw, 1) << "a frame without pixels";
    EXPECT_EQ(e1->w, 6);

    // A sprite drawing from game-data entries only loses its run-time masks.
    CSprite* g = NewSprite(6, 6);
    GiveBitmaps(g);
    g->ComputeMask(true, SPRITE_BBOX_FULL, {0, 0, 0, 0}, 2, 0);
    ASSERT_TRUE(g->i_ownsMasks);
    // The entry array is the sprite's (it frees it); the entry is not.
    static OvTPageEntry entry = {};
    g->i_ppTPE =
        static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
    g->i_ppTPE[0] = &entry;
    g->i_bbox = {1, 1, 2, 2};
    g->ComputeMask(true, SPRITE_BBOX_FULL, {0, 0, 0, 0}, 2, 0);
    EXPECT_FALSE(g->i_ownsMasks);
    EXPECT_EQ(g->i_bbox.right, 2.0f);
}

TEST_F(SpriteCollisionTest, ComputeMaskShapes) {
    CSprite* s = NewSprite(10, 10, 2);
    GiveBitmaps(s);
    s->ComputeMask(true, SPRITE_BBOX_FULL, {0, 0, 0, 0}, 2, 0);
    // Centre (4.5, 4.5), half sizes 5.
    EXPECT_TRUE(Pixel(s, 0, 0, 4)) << "0.82 inside the ellipse";
    EXPECT_FALSE(Pixel(s, 0, 0, 0)) << "1.62 outside";
    EXPECT_TRUE(Pixel(s, 1, 9, 5));

    s->ComputeMask(true, SPRITE_BBOX_FULL, {0, 0, 0, 0}, 3, 0);
    EXPECT_TRUE(Pixel(s, 0, 4, 1));
    EXPECT_FALSE(Pixel(s, 0, 1, 1));
    EXPECT_TRUE(Pixel(s, 0, 2, 4));

    // Kind 1: no masks, every frame solid.
    s->ComputeMask(true, SPRITE_BBOX_FULL, {0, 0, 0, 0}, 1, 0);
    EXPECT_FALSE(s->i_ownsMasks);
    EXPECT_EQ(s->GetMaskData(0), nullptr);

    // Shared masks: frame i's shape or'ed with mask 0.
    SetAlpha(s, 0, 1, 1, 255);
    SetAlpha(s, 1, 7, 8, 255);
    s->ComputeMask(false, SPRITE_BBOX_FULL, {0, 0, 0, 0}, 0, 0);
    EXPECT_TRUE(Pixel(s, 1, 1, 1));
    EXPECT_TRUE(Pixel(s, 1, 7, 8));
    EXPECT_FALSE(Pixel(s, 0, 7, 8));

    // A box reaching outside the frame (kept by an unknown mode) sets only
    // pixels of the frame, never bytes of a neighbouring row or outside the mask.
    s->i_bbox = {-20, -20, 29, 29};
    s->ComputeMask(true, 7, {0, 0, 0, 0}, 3, 0);
    EXPECT_TRUE(Pixel(s, 0, 4, 4));
    EXPECT_EQ(s->i_masks.arr[0].arr[1] & 0x3F, 0) << "no bits past column 9";

    // Vector sprites are left alone.
    s->i_kind = SPRITE_KIND_VECTOR;
    s->ComputeMask(true, SPRITE_BBOX_FULL, {0, 0, 0, 0}, 0, 0);
    EXPECT_TRUE(s->i_ownsMasks);
}

TEST_F(SpriteCollisionTest, CurrentRuleSamplesPixelCentresOfTheOverlap) {
    // Column 10 of a is solid, column 0 of b.
    CSprite* a = NewSprite(11, 4);
    CSprite* b = NewSprite(4, 4);
    SetMaskPixels(a, {{10, 0}, {10, 1}, {10, 2}, {10, 3}});
    SetMaskPixels(b, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    struct Case {
        float right1;
        bool hit;
    };
    // ceil(right) decides whether the centre 10.5 of the one column is sampled.
    for (const Case& c : {Case{10.2f, true}, Case{10.0f, false}, Case{10.9f, true}}) {
        tagOvRECT box1 = {0, 0, c.right1, 4}, box2 = {10, 0, 14, 4};
        EXPECT_EQ(a->PreciseCollision(0, box1, 0, 0, 1, 1, 0, b, 0, box2, 10, 0, 1, 1, 0), c.hit)
            << "right1 " << c.right1;
    }
    tagOvRECT box1 = {0, 0, 11, 4}, box2 = {10, 0, 14, 4};
    EXPECT_FALSE(a->PreciseCollision(0, box1, 0, 0, 1, 1, 0, b, 0, box2, 10.6f, 0, 1, 1, 0))
        << "b's frame starts right of the sampled centre";
    EXPECT_FALSE(a->PreciseCollision(0, box1, 0, 0, 1, 1, 0, b, 0, box2, 10, 0, 0, 1, 0)) << "zero scale";
    EXPECT_FALSE(a->PreciseCollision(0, box1, 0, 0, 1, 1, 0, nullptr, 0, box2, 10, 0, 1, 1, 0));

    // Only one mask: the other sprite is solid over its acceptance area.
    CSprite* plain = NewSprite(4, 4);
    plain->i_bbox = {1, 0, 3, 3};
    EXPECT_TRUE(a->PreciseCollision(0, box1, 0, 0, 1, 1, 0, plain, 0, box2, 9, 0, 1, 1, 0));
    EXPECT_FALSE(a->PreciseCollision(0, box1, 0, 0, 1, 1, 0, plain, 0, box2, 10, 0, 1, 1, 0))
        << "column 0 of plain is outside its box";
    EXPECT_TRUE(plain->PreciseCollision(0, box2, 9, 0, 1, 1, 0, a, 0, box1, 0, 0, 1, 1, 0));

    // An overlap taller than the cached rows reads each row directly.
    CSprite* tall1 = NewSprite(1, 2000);
    CSprite* tall2 = NewSprite(1, 2000);
    SetMaskPixels(tall1, {{0, 1500}});
    const tagOvRECT t1 = {0, 0, 1, 2000}, t2 = {0, 100, 1, 2100};
    SetMaskPixels(tall2, {{0, 1400}});
    EXPECT_TRUE(tall1->PreciseCollision(0, t1, 0, 0, 1, 1, 0, tall2, 0, t2, 0, 100, 1, 1, 0));
    SetMaskPixels(tall2, {{0, 1401}});
    EXPECT_FALSE(tall1->PreciseCollision(0, t1, 0, 0, 1, 1, 0, tall2, 0, t2, 0, 100, 1, 1, 0));
}

TEST_F(SpriteCollisionTest, RotatedPairsUnderBothRules) {
    // A solid 4 x 1 bar turned by 90 degrees points up from its position.
    CSprite* bar = NewSprite(4, 1);
    SetMaskPixels(bar, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    CSprite* dot = NewSprite(1, 1);
    SetMaskPixels(dot, {{0, 0}});
    const tagOvRECT barBox = {8, 4, 13, 12};
    struct Case {
        float dx, dy;
        bool current, compat;
    };
    // Current rule: pixel centres map to room column 10, rows 6..9; the
    // whole-pixel rule maps room pixels 10, 7..10.
    const Case cases[] = {
        {10, 6, true, false},  {10, 9, true, true},  {10, 10, false, true},
        {11, 8, false, false}, {9, 8, false, false},
    };
    for (const Case& c : cases) {
        tagOvRECT dotBox = {c.dx, c.dy, c.dx + 1, c.dy + 1};
        EXPECT_EQ(bar->PreciseCollision(0, barBox, 10, 10, 1, 1, 90, dot, 0, dotBox, c.dx, c.dy, 1, 1, 0),
                  c.current)
            << "current (" << c.dx << ", " << c.dy << ")";
        tagOvRECT compatBox = {c.dx, c.dy, c.dx, c.dy};
        EXPECT_EQ(
            bar->OrigPreciseCollision(0, barBox, 10, 10, 1, 1, 90, dot, 0, compatBox, c.dx, c.dy, 1, 1, 0),
            c.compat)
            << "compat (" << c.dx << ", " << c.dy << ")";
    }
}

TEST_F(SpriteCollisionTest, CompatibilityRuleWholePixels) {
    // Pixel 0 of a 4 x 1 strip; a mirrored strip is drawn one pixel left.
    CSprite* strip = NewSprite(4, 1);
    SetMaskPixels(strip, {{0, 0}});
    CSprite* dot = NewSprite(1, 1);
    const tagOvRECT box = {0, 0, 20, 0};
    auto hits = [&](float x, float xscale, float dotX) {
        tagOvRECT dotBox = {dotX, 0, dotX, 0};
        tagOvRECT stripBox = box;
        return strip->OrigPreciseCollision(0, stripBox, x, 0, xscale, 1, 0, dot, 0, dotBox, dotX, 0, 1, 1, 0);
    };
    EXPECT_TRUE(hits(10.4f, 1, 10)) << "positions round to the nearest integer";
    EXPECT_TRUE(hits(10.5f, 1, 10)) << "halves round to even";
    EXPECT_FALSE(hits(11.5f, 1, 11));
    EXPECT_TRUE(hits(10, -1, 9));
    EXPECT_FALSE(hits(10, -1, 10));
    EXPECT_TRUE(hits(10, -2, 10)) << "trunc(-0.5) is column 0";
    EXPECT_FALSE(hits(10, 0, 10)) << "zero scale";
    CSprite* empty = NewSprite(1, 1, 0);
    tagOvRECT dotBox = {10, 0, 10, 0};
    EXPECT_FALSE(strip->OrigPreciseCollision(0, box, 10, 0, 1, 1, 0, empty, 0, dotBox, 10, 0, 1, 1, 0));
}

TEST_F(SpriteCollisionTest, ShapeTests) {
    // 16 x 16, origin (8, 8), only pixel (8, 8) set.
    CSprite* s = NewSprite(16, 16, 1, 8, 8);
    SetMaskPixels(s, {{8, 8}});
    const tagOvRECT box = {92, 92, 108, 108};
    EXPECT_TRUE(s->PreciseCollisionPoint(0, box, 100, 100, 1, 1, 0, 100, 100));
    EXPECT_FALSE(s->PreciseCollisionPoint(0, box, 100, 100, 1, 1, 0, 101, 100));
    EXPECT_FALSE(s->PreciseCollisionPoint(0, box, 100, 100, 1, 1, 90, 100, 100)) << "reads pixel (7, 8)";
    EXPECT_TRUE(s->PreciseCollisionPoint(0, box, 100, 100, 1, 1, 90, 100, 99));
    EXPECT_TRUE(s->PreciseCollisionPoint(0, box, 100, 100, 2, 2, 0, 101, 101)) << "scaled pixel covers 2 x 2";
    EXPECT_FALSE(s->PreciseCollisionPoint(0, box, 100, 100, 0, 1, 0, 100, 100)) << "zero scale";

    EXPECT_TRUE(s->PreciseCollisionRectangle(0, box, 100, 100, 1, 1, 0, {99, 99, 101, 101}));
    EXPECT_FALSE(s->PreciseCollisionRectangle(0, box, 100, 100, 1, 1, 0, {101, 92, 108, 108}));
    EXPECT_TRUE(s->PreciseCollisionRectangle(0, box, 100, 100, 1, 1, 45, {99, 99, 101, 101}));
    // The corner pixels of the rectangle lie outside its ellipse.
    EXPECT_TRUE(s->PreciseCollisionRectangle(0, box, 100, 100, 1, 1, 0, {100, 100, 104, 104}));
    EXPECT_FALSE(s->PreciseCollisionEllipse(0, box, 100, 100, 1, 1, 0, {100, 100, 104, 104}));
    EXPECT_TRUE(s->PreciseCollisionEllipse(0, box, 102, 102, 1, 1, 0, {100, 100, 104, 104}));
    EXPECT_TRUE(s->PreciseCollisionEllipse(0, box, 102, 102, 1.5f, 1, 0, {100, 100, 104, 104}));

    // Lines: steep, shallow, and vertical (tested as its rectangle).
    EXPECT_TRUE(s->PreciseCollisionLine(0, box, 100, 100, 1, 1, 0, 98, 96, 102, 104));
    EXPECT_FALSE(s->PreciseCollisionLine(0, box, 100, 100, 1, 1, 0, 98, 98, 106, 102));
    EXPECT_TRUE(s->PreciseCollisionLine(0, box, 100, 100, 1, 1, 0, 96, 102, 104, 98));
    EXPECT_TRUE(s->PreciseCollisionLine(0, box, 100, 100, 1, 1, 0, 100, 104, 100, 95));
    EXPECT_EQ(s->PreciseCollisionLine(0, box, 100, 100, 1, 1, 0, 101, 104, 101, 95),
              s->PreciseCollisionRectangle(0, box, 100, 100, 1, 1, 0, {101, 95, 101, 104}));

    // Without a mask the frame is solid: the shape tests answer at once, the
    // point test inside the frame only.
    CSprite* solid = NewSprite(16, 16, 1, 8, 8);
    EXPECT_TRUE(solid->PreciseCollisionRectangle(0, box, 100, 100, 1, 1, 0, {0, 0, 1, 1}));
    EXPECT_TRUE(solid->PreciseCollisionLine(0, box, 100, 100, 1, 1, 0, 0, 0, 1, 5));
    EXPECT_TRUE(solid->PreciseCollisionPoint(0, box, 100, 100, 1, 1, 0, 107, 92));
    EXPECT_FALSE(solid->PreciseCollisionPoint(0, box, 100, 100, 1, 1, 0, 108, 92));
}

TEST_F(SpriteCollisionTest, ScaledBoundingBox) {
    CSprite* s = NewSprite(16, 16, 1, 8, 8);
    struct Case {
        bool compat;
        tagOvRECT bbox;
        float xscale, yscale;
        bool nineSlice;
        tagOvRECT expected;
    };
    const Case cases[] = {
        {false, {0, 0, 15, 15}, -2, 1, false, {-16, -8, 16, 8}},
        {true, {0, 0, 15, 15}, -2, 1, false, {-16, -8, 15, 7}},
        // Nine-slice, borders 4, drawn at twice the size (32 x 32), origin 8 -> 16.
        {false, {2, 2, 13, 13}, 2, 2, true, {-14, -14, 14, 14}},
        {false, {2, 2, 8, 8}, 2, 2, true, {-14, -14, 3, 3}},
        {false, {0, 0, 14, 14}, 2, 2, true, {-16, -16, 14, 14}}, // plain scaling
        {false, {0, 0, 15, 15}, 2, 2, true, {-16, -16, 16, 16}},
        {true, {0, 0, 15, 15}, 2, 2, true, {-16, -16, 15, 15}},
    };
    auto* slices = new CNineSliceData();
    slices->left = slices->top = slices->right = slices->bottom = 4;
    s->Set_NineSliceData(slices);
    for (const Case& c : cases) {
        g_Collision_Compatibility_Mode = c.compat;
        s->i_bbox = c.bbox;
        slices->enabled = c.nineSlice;
        tagOvRECT r = s->GetScaledBoundingBox(c.xscale, c.yscale);
        EXPECT_EQ(r.left, c.expected.left) << "compat " << c.compat << " right " << c.bbox.right;
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right) << "compat " << c.compat << " right " << c.bbox.right;
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(SpriteCollisionTest, SkeletonSlotsWrapTheFrame) {
    static float seenFrame;
    g_GraphicsServices.skeletonSlotsAtWorldPos = [](CSkeletonSprite*, CInstance*, float frame, float, float,
                                                    float, float, float, float, float,
                                                    CDS_List*) { seenFrame = frame; };
    CSprite* s = NewSprite(1, 1);
    CInstance* inst = Make(5, 5);
    CDS_List list;
    EXPECT_FALSE(s->GetSkeletonSlotsAtPoint(inst, 5, 5, &list)) << "not a skeleton sprite";
    s->i_kind = SPRITE_KIND_SKELETON;
    EXPECT_FALSE(s->GetSkeletonSlotsAtPoint(inst, 5, 5, nullptr));
    g_GraphicsServices.skeletonFrameCount = [](CSkeletonInstance*, CSprite*, int) { return 5.0f; };
    CSkeletonSprite data;
    CSkeletonInstance animation(&data);
    inst->m_pSkeletonAnimation = &animation;
    inst->i_imageindex = -1;
    seenFrame = -100;
    EXPECT_TRUE(s->GetSkeletonSlotsAtPoint(inst, 5, 5, &list));
    EXPECT_EQ(seenFrame, 4.0f);
    inst->m_pSkeletonAnimation = nullptr;
}
