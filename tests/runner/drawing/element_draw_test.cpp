// Layer element drawing: where sprite, tile and legacy tile elements land
// with their layer's offset and how they are culled, backgrounds tiled,
// stretched and filled, the nine-slice refusal, and which instances a layer
// draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/sprite/nine_slice.h"
#include "engine/runner/drawing/element_draw.h"
#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/instance/instance.h"
#include "tests/runner/drawing/element_draw_fixture.h"

namespace {

using elemdraw::Vertex16;
using elemdraw::Vertex24;

struct Box {
    float left, top, right, bottom;
};
Box BoundsOf(const std::vector<Vertex24>& v) {
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const Vertex24& p : v) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

class LayerElementDraw : public elemdraw::ElementDrawTest {
protected:
    void SetUp() override {
        ElementDrawTest::SetUp();
        layer_.m_xoffset = 3;
        layer_.m_yoffset = 4;
    }
    void TearDown() override {
        Run_Room = nullptr;
        delete room_;
        ElementDrawTest::TearDown();
    }

    CLayer layer_;
    tagOvRECT view_{0, 0, 64, 48};
    CRoom* room_ = nullptr;
};

TEST_F(LayerElementDraw, SpriteElementsDrawAtTheirPositionPlusTheLayerOffset) {
    CLayerSpriteElement e;
    e.m_spriteIndex = sprite_->i_index;
    e.m_x = 20;
    e.m_y = 10;
    e.m_imageIndex = 2;
    DrawLayerSpriteElement(&view_, &layer_, &e);
    const std::vector<Vertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    const Box b = BoundsOf(v);
    EXPECT_FLOAT_EQ(b.left, 20 + 3 - 8);
    EXPECT_FLOAT_EQ(b.top, 10 + 4 - 8);
    EXPECT_EQ((int)std::lround(v[0].u * 4), 2);

    // No sprite: nothing, silently.
    e.m_spriteIndex = 99;
    DrawLayerSpriteElement(&view_, &layer_, &e);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(LayerElementDraw, TilesAreCulledByTheirOwnBoxAndDrawnWithTheLayerOffset) {
    CLayerTileElement e;
    e.m_visible = true;
    e.m_spriteIndex = sprite_->i_index;
    e.m_left = 4;
    e.m_top = 2;
    e.m_width = 8;
    e.m_height = 6;
    e.m_blend = 0x00FF00;
    e.m_alpha = 0.5f;

    struct Case {
        float x, xscale;
        float offset;
        bool drawn;
    };
    const Case cases[] = {
        {10, 1, 3, true},
        // Just left of the view: the layer offset would bring it in, but the
        // test uses the tile's own box.
        {-8.5f, 1, 100, false},
        // Mirrored: x = -40, width 32 spans -72..-40 (here width 8: -48..-40).
        {-40, -1, 0, false},
        {0.0f, -1, 0, true},
    };
    for (const Case& c : cases) {
        e.m_x = c.x;
        e.m_xscale = c.xscale;
        layer_.m_xoffset = c.offset;
        DrawLayerTileElement(&view_, &layer_, &e);
        const std::vector<Vertex24> v = Drawn();
        EXPECT_EQ(!v.empty(), c.drawn) << c.x << " " << c.offset;
        if (v.empty() || !c.drawn) continue;
        const Box b = BoundsOf(v);
        EXPECT_FLOAT_EQ(std::min(b.left, b.right), std::min(c.x + c.offset, c.x + c.offset + 8 * c.xscale));
        EXPECT_FLOAT_EQ(b.top, 0 + 4);
        EXPECT_EQ(v[0].colour, 0x7F00FF00u); // blend with alpha 0.5
    }

    // Invisible tiles and missing sprites draw nothing.
    e.m_x = 10;
    e.m_visible = false;
    DrawLayerTileElement(&view_, &layer_, &e);
    e.m_visible = true;
    e.m_spriteIndex = -1;
    DrawLayerTileElement(&view_, &layer_, &e);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(LayerElementDraw, LegacyTileSetsDrawTheUsedVisibleTilesOfEachSlab) {
    CLayerOldTilemapElement e;
    CTileSlab slabs[2];
    for (CTileSlab& s : slabs) {
        e.m_slabs.InsertLast(&s);
        for (RTile& t : s.m_tiles)
            t = RTile{0, 0, sprite_->i_index, 0, 0, 16, 16, 0, 0, 1, 1, 0xFFFFFF, 1, true};
    }
    slabs[0].m_count = 3;
    slabs[0].m_tiles[1].visible = false;
    // x = -40, width 16, xscale -1 spans -56..-40: outside a view starting at -39.
    slabs[0].m_tiles[2] = RTile{-40, 0, sprite_->i_index, 0, 0, 16, 16, 0, 0, -1, 1, 0xFFFFFF, 1, true};
    slabs[1].m_count = 1;
    slabs[1].m_tiles[0].x = 30;
    tagOvRECT view{-39, 0, 64, 48};
    DrawLayerOldTilemapElement(&view, &layer_, &e);
    EXPECT_EQ(Drawn().size(), 12u); // slab 0 tile 0 and slab 1 tile 0
    view.left = -40;
    DrawLayerOldTilemapElement(&view, &layer_, &e);
    const std::vector<Vertex24> v = Drawn();
    EXPECT_EQ(v.size(), 18u);
    EXPECT_FLOAT_EQ(BoundsOf(v).left, -56 + 3);
    e.m_slabs.Clear();
}

TEST_F(LayerElementDraw, BackgroundsTileFromTheLayerOffsetIgnoringTheOrigin) {
    CBackFr2 back;
    back.m_visible = true;
    back.m_index = sprite_->i_index;
    back.m_blend = 0xFFFFFF;
    back.m_alpha = 1;
    back.m_imageIndex = 1.7f;
    CLayerBackgroundElement e;
    e.m_pBackground = &back;

    // One copy at the offset, origin (8, 8) ignored, and the origin kept.
    DrawLayerBackgroundElement(&view_, &layer_, &e);
    std::vector<Vertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    Box b = BoundsOf(v);
    EXPECT_FLOAT_EQ(b.left, 3);
    EXPECT_FLOAT_EQ(b.top, 4);
    EXPECT_FLOAT_EQ(b.right, 19);
    EXPECT_EQ((int)std::lround(v[0].u * 4), 1);
    EXPECT_EQ(sprite_->i_xOrigin, 8);
    EXPECT_EQ(sprite_->i_yOrigin, 8);

    // Tiled both ways over the 64 x 48 view.
    back.m_htiled = back.m_vtiled = true;
    DrawLayerBackgroundElement(&view_, &layer_, &e);
    v = Drawn();
    b = BoundsOf(v);
    EXPECT_LE(b.left, 0);
    EXPECT_LE(b.top, 0);
    EXPECT_GE(b.right, 64);
    EXPECT_GE(b.bottom, 48);

    // Stretched to the room, whatever its own scales.
    back.m_htiled = back.m_vtiled = false;
    back.m_stretch = true;
    back.m_xscale = 7;
    room_ = new CRoom();
    room_->m_width = 64;
    room_->m_height = 32;
    Run_Room = room_;
    DrawLayerBackgroundElement(&view_, &layer_, &e);
    b = BoundsOf(Drawn());
    EXPECT_FLOAT_EQ(b.right - b.left, 64);
    EXPECT_FLOAT_EQ(b.bottom - b.top, 32);

    // Invisible: nothing.
    back.m_visible = false;
    DrawLayerBackgroundElement(&view_, &layer_, &e);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(LayerElementDraw, ANineSliceBackgroundRaisesTheErrorAndDrawsNothing) {
    CNineSliceData* nine = new CNineSliceData();
    nine->enabled = true;
    sprite_->Set_NineSliceData(nine);
    CBackFr2 back;
    back.m_visible = true;
    back.m_index = sprite_->i_index;
    back.m_alpha = 1;
    CLayerBackgroundElement e;
    e.m_pBackground = &back;
    g_fErrorsThrow = true;
    std::string message;
    try {
        DrawLayerBackgroundElement(&view_, &layer_, &e);
    } catch (const OvFRLException& ex) {
        message = ex.Message();
    }
    EXPECT_EQ(message, "Background can't draw sprites that have nine-slice drawing enabled\n");
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(sprite_->i_xOrigin, 8);
    EXPECT_EQ(sprite_->i_yOrigin, 8);
}

TEST_F(LayerElementDraw, ABackgroundWithoutSpriteFillsTheWholeTarget) {
    CBackFr2 back;
    back.m_visible = true;
    back.m_index = -1;
    back.m_blend = 0x0000FF; // red
    back.m_alpha = 0.5f;
    CLayerBackgroundElement e;
    e.m_pBackground = &back;
    const ovMatrix world = World();
    const int depth = g_States.Depth();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    layer_.m_xoffset = 1000; // ignored, as is the view
    tagOvRECT far{5000, 5000, 5001, 5001};
    DrawLayerBackgroundElement(&far, &layer_, &e);
    const std::vector<drawcap::Batch> batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].format, 16);
    EXPECT_EQ(batches[0].prim, kPrimTriangleStrip);
    ASSERT_EQ(batches[0].count, 4);
    for (int i = 0; i < 4; ++i) {
        const Vertex16 p = batches[0].At<Vertex16>(i);
        EXPECT_EQ(p.colour, 0x7F0000FFu);
        EXPECT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_EQ(p.z, 1.0f);
    }
    // Every corner of the target is half red.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{0, 47}}) {
        uint8_t px[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_NEAR(px[0], 127, 2);
        EXPECT_EQ(px[1], 0);
    }
    EXPECT_TRUE(SameMatrix(World(), world));
    EXPECT_EQ(g_States.Depth(), depth);
    EXPECT_EQ(g_States.GetRenderState(eRS_CullMode), 0u);
}

TEST_F(LayerElementDraw, InstancesDrawUnlessHiddenAndOnlyDeactivatedOnesStopTheWalk) {
    struct Case {
        uint32_t flags;
        bool drawn, stop;
    };
    const Case cases[] = {
        {INSTFLAG_VISIBLE, true, false},
        {0, false, false},
        {INSTFLAG_VISIBLE | INSTFLAG_DESTROYED, false, false},
        {INSTFLAG_VISIBLE | INSTFLAG_DEACTIVATED, false, true},
        {INSTFLAG_DEACTIVATED, false, true},
        {INSTFLAG_VISIBLE | INSTFLAG_PROVISIONALLY_DEAD, false, false},
        {INSTFLAG_VISIBLE | INSTFLAG_SEQUENCE_CREATED | INSTFLAG_SEQUENCE_DRAWN, false, false},
        {INSTFLAG_VISIBLE | INSTFLAG_SEQUENCE_CREATED, true, false},
        {INSTFLAG_VISIBLE | INSTFLAG_SEQUENCE_DRAWN, true, false},
    };
    CInstance* inst = CInstance::Alloc(20, 20, 100000, -1, false);
    Instance_IDTable()->Insert(100000, inst);
    inst->i_spriteindex = sprite_->i_index;
    CLayerInstanceElement e;
    e.m_pInstance = inst;
    for (const Case& c : cases) {
        inst->m_Instflags = c.flags | INSTFLAG_UNTRANSFORMED;
        EXPECT_EQ(DrawLayerInstanceElement(nullptr, nullptr, &e), c.stop) << std::hex << c.flags;
        EXPECT_EQ(!Drawn().empty(), c.drawn) << std::hex << c.flags;
    }
    // Transformed instances take the full sprite path.
    inst->m_Instflags = INSTFLAG_VISIBLE;
    inst->i_imagescalex = 2;
    EXPECT_FALSE(DrawLayerInstanceElement(nullptr, nullptr, &e));
    const Box b = BoundsOf(Drawn());
    EXPECT_FLOAT_EQ(b.right - b.left, 32);
    e.m_pInstance = nullptr;
    EXPECT_FALSE(DrawLayerInstanceElement(nullptr, nullptr, &e));
}

} // namespace
