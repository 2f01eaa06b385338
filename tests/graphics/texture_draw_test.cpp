// Texture-page drawing on a headless context: where each routine puts its
// corners (origins, trims, clipping of parts, rotation thresholds, tiling
// grids), the texture coordinates and colours of its vertices as the batcher
// draws them, the repairs of broken entries and slots, and one frame read
// back from the pbuffer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"
#include "engine/graphics/world_transform.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/support/containers/matrix.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace {

using drawcap::Batch;
using gltest::Vertex24;
using Points = std::vector<std::pair<float, float>>;

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// A 16 x 16 page in four 8 x 8 quadrants (red, green / blue, white) and the
// trimmed 64 x 64 frame of the examples on it: xoff 8, yoff 4, cropw 40,
// croph 50, its image the page's green quadrant.
class TextureDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        std::vector<uint32_t> pixels(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[y * 16 + x] = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? 0xFFFF0000u : 0xFFFFFFFFu);
        page_ =
            GR_Texture_Create_And_Fill(16, 16, reinterpret_cast<const unsigned char*>(pixels.data()), 1024);
        ASSERT_GE(page_, 0);
        texture_ = GR_Texture_Get_NoLoad(page_)->texture;
        frame_ = {8, 0, 8, 8, 8, 4, 40, 50, 64, 64, (int16_t)page_};
    }
    void TearDown() override {
        g_isTarsel = false;
        DeviceTest::TearDown();
    }

    // Every vertex position of every batch drawn since the last call.
    static Points Positions(const std::vector<Batch>& batches) {
        Points out;
        for (const Batch& b : batches)
            for (int i = 0; i < b.count; ++i)
                out.emplace_back(b.At<Vertex24>(i).x, b.At<Vertex24>(i).y);
        return out;
    }
    static std::vector<Vertex24> Vertices(const std::vector<Batch>& batches) {
        std::vector<Vertex24> out;
        for (const Batch& b : batches)
            for (int i = 0; i < b.count; ++i)
                out.push_back(b.At<Vertex24>(i));
        return out;
    }
    // The one six-vertex triangle list a quad routine drew.
    std::vector<Vertex24> OneQuad() {
        const std::vector<Batch> batches = drawcap::Take();
        EXPECT_EQ(batches.size(), 1u);
        if (batches.size() != 1) return {};
        EXPECT_EQ(batches[0].prim, 4);
        EXPECT_EQ(batches[0].format, 24);
        EXPECT_EQ(batches[0].count, 6);
        EXPECT_EQ(batches[0].texture, texture_);
        return Vertices(batches);
    }

    int page_ = -1;
    Texture* texture_ = nullptr;
    OvTPageEntry frame_{};
};

void ExpectNear(const Points& got, const Points& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-3) << "vertex " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-3) << "vertex " << i;
    }
}

Points Of(const std::vector<Vertex24>& v) {
    Points out;
    for (const Vertex24& p : v)
        out.emplace_back(p.x, p.y);
    return out;
}

TEST_F(TextureDraw, FramePlacedWithinItsTrimAboutTheOrigin) {
    GR_Depth = 3.0f;
    ASSERT_TRUE(GR_Texture_Draw(&frame_, 32, 32, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    const std::vector<Vertex24> v = OneQuad();
    ExpectNear(Of(v), {{76, 72}, {116, 72}, {116, 122}, {116, 122}, {76, 122}, {76, 72}});
    EXPECT_EQ(v[0].z, 3.0f);
    // The entry's page rectangle: x 8..16, y 0..8 of 16.
    EXPECT_EQ(std::make_pair(v[0].u, v[0].v), std::make_pair(0.5f, 0.0f));
    EXPECT_EQ(std::make_pair(v[2].u, v[2].v), std::make_pair(1.0f, 0.5f));
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);

    // Turned a quarter (counter-clockwise on screen) about the draw position:
    // (px, py) from it goes to (py, -px).
    ASSERT_TRUE(GR_Texture_Draw(&frame_, 32, 32, 100, 100, 1, 1, (float)M_PI / 2, 0xFFFFFF, 1));
    ExpectNear(Of(OneQuad()), {{72, 124}, {72, 84}, {122, 84}, {122, 84}, {122, 124}, {72, 124}});
    // Scaled by 2 and below the turning threshold.
    ASSERT_TRUE(GR_Texture_Draw(&frame_, 32, 32, 100, 100, 2, 2, 0.0009f, 0xFFFFFF, 1));
    ExpectNear(Of(OneQuad()), {{52, 44}, {132, 44}, {132, 144}, {132, 144}, {52, 144}, {52, 44}});

    // A zero crop is repaired to 1 in the entry itself.
    OvTPageEntry broken = frame_;
    broken.cropw = 0;
    broken.croph = 0;
    ASSERT_TRUE(GR_Texture_Draw(&broken, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(broken.cropw, 1);
    EXPECT_EQ(broken.croph, 1);
    ExpectNear(Of(OneQuad()), {{8, 4}, {9, 4}, {9, 5}, {9, 5}, {8, 5}, {8, 4}});

    // No entry, or no page slot: false and nothing drawn.
    OvTPageEntry orphan = frame_;
    orphan.tp = 999;
    EXPECT_FALSE(GR_Texture_Draw(nullptr, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw(&orphan, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw_Simple(&orphan, 0, 0));
    EXPECT_FALSE(GR_Texture_Draw_Part(&orphan, 0, 0, 64, 64, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw_Tiled(&orphan, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 9, 9, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw(999, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw_Simple(-1, 0, 0));
    EXPECT_FALSE(GR_Texture_Draw_Tiled(999, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 9, 9, 0xFFFFFF, 1));
    EXPECT_TRUE(drawcap::Take().empty());
}

TEST_F(TextureDraw, WholeTexturesByIdAndCornerForms) {
    OvFRL_draw_set_alpha(0.5f);
    struct Case {
        const char* name;
        std::function<bool()> draw;
        Points corners; // TL, TR, BR, BL
        uint32_t colour;
    };
    const Case cases[] = {
        {"simple by id",
         [&] { return GR_Texture_Draw_Simple(page_, 5, 6); },
         {{5, 6}, {21, 6}, {21, 22}, {5, 22}},
         0x7FFFFFFF},
        {"simple by entry",
         [&] { return GR_Texture_Draw_Simple(&frame_, 5, 6); },
         {{13, 10}, {53, 10}, {53, 60}, {13, 60}},
         0x7FFFFFFF},
        {"stretched",
         [&] { return GR_Texture_Draw_Stretched(page_, 5, 6, 30, 10, 0x123456, 0.5f); },
         {{5, 6}, {35, 6}, {35, 16}, {5, 16}},
         0x7F123456},
        {"general by id",
         [&] { return GR_Texture_Draw(page_, 8, 8, 50, 50, 2, 1, 0, 0x123456, 0.5f); },
         {{34, 42}, {66, 42}, {66, 58}, {34, 58}},
         0x7F123456},
        {"by corners",
         [&] { return GR_Texture_Draw_Pos(&frame_, 1, 2, 30, 3, 31, 40, 0, 41, 0x123456, 0.5f); },
         {{1, 2}, {30, 3}, {31, 40}, {0, 41}},
         0x7F123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.draw());
        const std::vector<Vertex24> v = OneQuad();
        const Points& k = c.corners;
        ExpectNear(Of(v), {k[0], k[1], k[2], k[2], k[3], k[0]});
        for (const Vertex24& p : v)
            EXPECT_EQ(p.colour, c.colour);
    }

    // A slot of no size draws as an 8 x 8 texture and is left so.
    RTexture* slot = GR_Texture_Get_NoLoad(page_);
    slot->width = 0;
    ASSERT_TRUE(GR_Texture_Draw(page_, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const std::vector<Vertex24> v = OneQuad();
    ExpectNear(Of(v), {{0, 0}, {8, 0}, {8, 8}, {8, 8}, {0, 8}, {0, 0}});
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(slot->width, 8);
    EXPECT_EQ(slot->pageHeight, 8);
    EXPECT_EQ(slot->texelW, 0.125f);

    // The surface copy's quad: coordinates and colours as given.
    DrawIt_Color(texture_, 0, 0, 4, 0, 4, 4, 0, 4, 0.25f, 0.5f, 0.75f, 1.0f, 1, 2, 3, 4);
    const std::vector<Vertex24> q = OneQuad();
    const uint32_t colours[] = {1, 2, 3, 3, 4, 1};
    const std::pair<float, float> uv[] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 1},
                                          {0.75f, 1},    {0.25f, 1},    {0.25f, 0.5f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(q[i].colour, colours[i]) << i;
        EXPECT_EQ(std::make_pair(q[i].u, q[i].v), uv[i]) << i;
    }
}

TEST_F(TextureDraw, PartsByEntryAreClippedToTheTrimmedImage) {
    struct Case {
        float left, top, width, height;
        Points corners; // TL, TR, BR, BL; none when clipped away
        float u0, v0, u1, v1;
    };
    // Drawn at (100, 100); the image lies at x 8..48, y 4..54 of the frame.
    const Case cases[] = {
        {0, 0, 16, 64, {{108, 104}, {116, 104}, {116, 154}, {108, 154}}, 0.5f, 0, 0.5f + 0.1f, 0.5f},
        {0, 0, 8, 64, {}, 0, 0, 0, 0},   // left of the image
        {48, 0, 10, 64, {}, 0, 0, 0, 0}, // right of it
        {0, 54, 64, 10, {}, 0, 0, 0, 0}, // below it
        {28, 14, 100, 100, {{100, 100}, {120, 100}, {120, 140}, {100, 140}}, 0.75f, 0.1f, 1, 0.5f},
        {-50, -50, 500, 500, {{158, 154}, {198, 154}, {198, 204}, {158, 204}}, 0.5f, 0, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
        ASSERT_TRUE(
            GR_Texture_Draw_Part(&frame_, c.left, c.top, c.width, c.height, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
        if (c.corners.empty()) {
            EXPECT_TRUE(drawcap::Take().empty());
            continue;
        }
        const std::vector<Vertex24> v = OneQuad();
        const Points& k = c.corners;
        ExpectNear(Of(v), {k[0], k[1], k[3], k[1], k[2], k[3]});
        // Never outside the entry's rectangle on the page (u 0.5..1, v 0..0.5).
        EXPECT_NEAR(v[0].u, c.u0, 1e-6);
        EXPECT_NEAR(v[0].v, c.v0, 1e-6);
        EXPECT_NEAR(v[4].u, c.u1, 1e-6);
        EXPECT_NEAR(v[4].v, c.v1, 1e-6);
    }
}

TEST_F(TextureDraw, PartOfTheWholeFrameLiesWhereTheFrameDoesWhenTurnedAndScaled) {
    // With unequal scales and a turn, clipping the empty border must move the
    // draw position along the turned axes at each axis's own scale.
    const float angle = 0.7f;
    ASSERT_TRUE(GR_Texture_Draw(&frame_, 0, 0, 100, 100, 2, 0.5f, angle, 0xFFFFFF, 1));
    const std::vector<Vertex24> whole = OneQuad();
    ASSERT_TRUE(GR_Texture_Draw_Part(&frame_, 0, 0, 64, 64, 100, 100, 2, 0.5f, angle, 0xFFFFFF, 1));
    const std::vector<Vertex24> part = OneQuad();
    // whole: TL TR BR BR BL TL; part: TL TR BL TR BR BL.
    ExpectNear(Of(part), {{whole[0].x, whole[0].y},
                          {whole[1].x, whole[1].y},
                          {whole[4].x, whole[4].y},
                          {whole[1].x, whole[1].y},
                          {whole[2].x, whole[2].y},
                          {whole[4].x, whole[4].y}});
}

TEST_F(TextureDraw, ColouredPartsTurnFromASmallerAngleAndKeepTheirCornerColours) {
    // 0.0005 turns a coloured part but not a plain one, by id and by entry.
    ASSERT_TRUE(GR_Texture_Draw_Part(&frame_, 8, 4, 40, 50, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1));
    EXPECT_EQ(OneQuad()[1].y, 0.0f);
    ASSERT_TRUE(GR_Texture_Draw_Part(page_, 0, 0, 16, 16, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1));
    EXPECT_EQ(OneQuad()[1].y, 0.0f);
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(&frame_, 8, 4, 40, 50, 0, 0, 1, 1, 0.0005f, 1, 2, 3, 4, 1));
    EXPECT_NEAR(OneQuad()[1].y, -40 * sinf(0.0005f), 1e-6);
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(page_, 0, 0, 16, 16, 0, 0, 1, 1, 0.0005f, 1, 2, 3, 4, 1));
    EXPECT_NEAR(OneQuad()[1].y, -16 * sinf(0.0005f), 1e-6);

    // By entry every vertex takes its own corner's colour (order TL TR BL TR
    // BR BL), the alpha rounded; by id the alpha is truncated.
    ASSERT_TRUE(
        GR_Texture_Draw_Part_Color(&frame_, 0, 0, 64, 64, 0, 0, 1, 1, 0, 0x11, 0x22, 0x33, 0x44, 0.5f));
    std::vector<uint32_t> colours;
    for (const Vertex24& v : OneQuad())
        colours.push_back(v.colour);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0x80000011, 0x80000022, 0x80000044, 0x80000022, 0x80000033,
                                              0x80000044}));
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(page_, 0, 0, 16, 16, 0, 0, 1, 1, 0, 0x11, 0x22, 0x33, 0x44, 0.5f));
    colours.clear();
    for (const Vertex24& v : OneQuad())
        colours.push_back(v.colour);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0x7F000011, 0x7F000022, 0x7F000033, 0x7F000033, 0x7F000044,
                                              0x7F000011}));

    // Corner marks: the corner index in bit 0 and bit 16, whatever the colour's.
    g_MarkVerts = true;
    ASSERT_TRUE(
        GR_Texture_Draw_Part_Color(&frame_, 0, 0, 64, 64, 0, 0, 1, 1, 0, 0x010001, 0x010001, 0, 0, 1));
    colours.clear();
    for (const Vertex24& v : OneQuad())
        colours.push_back(v.colour & 0x10001u);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0, 1, 0x10001, 1, 0x10000, 0x10001}));
    g_MarkVerts = false;
}

TEST_F(TextureDraw, RedReachesTheLowByteFromEveryRoutine) {
    const std::function<bool()> draws[] = {
        [&] { return GR_Texture_Draw_Stretched(page_, 0, 0, 9, 9, 0x0000FF, 1); },
        [&] { return GR_Texture_Draw(page_, 0, 0, 0, 0, 1, 1, 0, 0x0000FF, 1); },
        [&] { return GR_Texture_Draw(&frame_, 0, 0, 0, 0, 1, 1, 0, 0x0000FF, 1); },
        [&] { return GR_Texture_Draw_Pos(&frame_, 0, 0, 9, 0, 9, 9, 0, 9, 0x0000FF, 1); },
        [&] { return GR_Texture_Draw_Part(page_, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0x0000FF, 1); },
        [&] { return GR_Texture_Draw_Part(&frame_, 0, 0, 64, 64, 0, 0, 1, 1, 0, 0x0000FF, 1); },
        [&] {
            return GR_Texture_Draw_Part_Color(page_, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1);
        },
        [&] {
            return GR_Texture_Draw_Part_Color(&frame_, 0, 0, 64, 64, 0, 0, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                              1);
        },
        [&] { return GR_Texture_Draw_Tiled(page_, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 40, 40, 0x0000FF, 1); },
        [&] { return GR_Texture_Draw_Tiled(&frame_, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0x0000FF, 1); },
    };
    g_roomExtents = {0, 0, 64, 48};
    int routine = 0;
    for (const auto& draw : draws) {
        ASSERT_TRUE(draw()) << routine;
        const std::vector<Vertex24> v = Vertices(drawcap::Take());
        ASSERT_FALSE(v.empty()) << routine;
        for (const Vertex24& p : v)
            ASSERT_EQ(p.colour, kRed) << routine;
        ++routine;
    }
}

TEST_F(TextureDraw, TilesByIdLieOnTheGridThroughThePosition) {
    struct Case {
        const char* name;
        float x, y, xs;
        bool htiled, vtiled;
        float left, width;
        std::vector<float> columns; // left edges of the tiles
        int rows;
    };
    // A 16-pixel tile (8 with xs 0.5), origin (2, 0); the area's top 0,
    // height 20.
    const Case cases[] = {
        {"tiled", 5.4f, 0, 1, true, false, 0, 40, {-13, 3, 19, 35}, 1},
        {"negative position", -5, 0, 1, true, false, 0, 40, {-7, 9, 25}, 1},
        {"area left of the grid's start", 5, 0, 1, true, false, -40, 40, {-45, -29, -13}, 1},
        {"not tiled", 5.6f, 0, 1, false, true, 0, 40, {4}, 2},
        {"not tiled past the area", 41, 0, 1, false, false, 0, 40, {}, 1},
        {"scaled", 5, 0, 0.5f, true, false, 0, 16, {-4, 4, 12}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(GR_Texture_Draw_Tiled(page_, 2, 0, c.x, c.y, c.xs, 1, c.htiled, c.vtiled, c.left, 0,
                                          c.width, 20, 0xFFFFFF, 0.5f));
        const std::vector<Batch> batches = drawcap::Take();
        ASSERT_EQ(batches.size(), c.columns.size() * c.rows);
        std::vector<float> columns;
        for (const Batch& b : batches) {
            ASSERT_EQ(b.prim, 6);
            ASSERT_EQ(b.count, 4);
            const Vertex24 tl = b.At<Vertex24>(0), br = b.At<Vertex24>(2);
            if (columns.empty() || columns.back() != tl.x) columns.push_back(tl.x);
            EXPECT_EQ(br.x - tl.x, 16 * c.xs);
            EXPECT_EQ(tl.colour, 0x80FFFFFFu) << "alpha rounded";
            EXPECT_EQ(std::make_pair(br.u, br.v), std::make_pair(1.0f, 1.0f));
        }
        EXPECT_EQ(columns, c.columns);
    }
    // Rows: vertically tiled from y 3 over top 0, height 20 -> -13, 3, 19.
    ASSERT_TRUE(GR_Texture_Draw_Tiled(page_, 0, 0, 0, 3, 1, 1, false, true, 0, 0, 40, 20, 0xFFFFFF, 1));
    Points tops;
    for (const Batch& b : drawcap::Take())
        tops.emplace_back(b.At<Vertex24>(0).x, b.At<Vertex24>(0).y);
    EXPECT_EQ(tops, (Points{{0, -13}, {0, 3}, {0, 19}}));
    // Tiles below one pixel draw nothing.
    EXPECT_TRUE(GR_Texture_Draw_Tiled(page_, 0, 0, 0, 0, 0.05f, 1, true, true, 0, 0, 40, 40, 0xFFFFFF, 1));
    EXPECT_TRUE(drawcap::Take().empty());
}

TEST_F(TextureDraw, TilesByEntryCoverTheRoomExtents) {
    // A 32 x 32 frame whose image is 16 x 16 at (4, 2); extents 10..74 x 0..40.
    OvTPageEntry small = {8, 0, 8, 8, 4, 2, 16, 16, 32, 32, (int16_t)page_};
    g_roomExtents = {10, 0, 74, 40};
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&small, 5, 5, 20, 7, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    // x: fmod(20 - 10, 32) + 10 - 32 = -12; (31 + 64) / 32 + 2 = 4 columns; one row at y 7.
    const std::vector<Batch> batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].count, 24);
    const std::vector<Vertex24> v = Vertices(batches);
    for (int tile = 0; tile < 4; ++tile) {
        const float x = -12 + 4 + 32 * tile, y = 7 + 2;
        SCOPED_TRACE(tile);
        ExpectNear(Of({v.begin() + 6 * tile, v.begin() + 6 * tile + 6}),
                   {{x, y + 16}, {x, y}, {x + 16, y}, {x + 16, y}, {x + 16, y + 16}, {x, y + 16}});
        EXPECT_EQ(v[6 * tile + 1].u, 0.5f);
        EXPECT_EQ(v[6 * tile + 4].v, 0.5f);
    }

    // Neither direction, or tiny scales.
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&small, 5, 5, 20, 7, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    ExpectNear(Of(OneQuad()), {{19, 4}, {35, 4}, {35, 20}, {35, 20}, {19, 20}, {19, 4}});
    EXPECT_FALSE(GR_Texture_Draw_Tiled(&small, 0, 0, 0, 0, 0.00005f, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw_Tiled(nullptr, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    // A frame of no size draws nothing rather than tiling without end.
    OvTPageEntry empty = small;
    empty.ow = 0;
    EXPECT_TRUE(GR_Texture_Draw_Tiled(&empty, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(drawcap::Take().empty());

    // Under a 3D camera of the newer runtime the frame is drawn once, as
    // GR_Texture_Draw places it.
    g_isTarsel = true;
    CCamera* camera = g_CM.CreateCamera();
    ovMatrix projection;
    ovMatrix::PerspectiveLH(projection, 1.0f, -1.0f, 1.0f, 32000.0f);
    camera->SetProjMat(projection);
    ASSERT_FALSE(camera->Is2D());
    g_CM.SetActiveCamera(camera->GetID());
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&small, 5, 5, 20, 7, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    ExpectNear(Of(OneQuad()), {{19, 4}, {35, 4}, {35, 20}, {35, 20}, {19, 20}, {19, 4}});
}

TEST_F(TextureDraw, ManyTilesByEntrySplitAtTheDynamicVertexLimit) {
    // 16 x 16 tiles over 1000 x 1000: 65 x 65 tiles, 25350 vertices.
    OvTPageEntry tile = {0, 0, 8, 8, 0, 0, 16, 16, 16, 16, (int16_t)page_};
    g_roomExtents = {0, 0, 1000, 1000};
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&tile, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    const std::vector<Batch> batches = drawcap::Take();
    std::vector<int> counts;
    for (const Batch& b : batches)
        counts.push_back(b.count);
    ASSERT_EQ(Graphics::GetMaxDynamicVertexCount(), 16384);
    EXPECT_EQ(counts, (std::vector<int>{16380, 25350 - 16380}));
    // Row by row: the last tile of the first run and the first of the next.
    const Vertex24 last = batches[0].At<Vertex24>(16380 - 5), next = batches[1].At<Vertex24>(1);
    const int index = 16380 / 6; // 2730 = row 42, column 0
    EXPECT_EQ(std::make_pair(last.x, last.y),
              std::make_pair(-16.0f + 16 * ((index - 1) % 65), -16.0f + 16 * ((index - 1) / 65)));
    EXPECT_EQ(std::make_pair(next.x, next.y),
              std::make_pair(-16.0f + 16 * (index % 65), -16.0f + 16 * (index / 65)));
}

TEST_F(TextureDraw, TrimmedFrameLandsOnThePbuffer) {
    // The green quadrant, frame offset (8, 4), drawn scaled by 0.25 x 0.125
    // at (20, 10): x 22..32, y 10.5..16.75.
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear(kBlack);
    ASSERT_TRUE(GR_Texture_Draw(&frame_, 0, 0, 20, 10, 0.25f, 0.125f, 0, 0xFFFFFF, 1));
    ASSERT_TRUE(GR_Texture_Draw_Simple(page_, 40, 20));
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_EQ(GR_D3D_GetPixel(27, 13), kGreen);
    EXPECT_EQ(GR_D3D_GetPixel(20, 13), kBlack);
    EXPECT_EQ(GR_D3D_GetPixel(33, 13), kBlack);
    EXPECT_EQ(GR_D3D_GetPixel(27, 18), kBlack);
    // The whole page at (40, 20): red top-left, white bottom-right.
    EXPECT_EQ(GR_D3D_GetPixel(42, 22), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(53, 34), 0xFFFFFFFFu);
    EXPECT_EQ(GR_D3D_GetPixel(57, 38), kBlack);
}

} // namespace
