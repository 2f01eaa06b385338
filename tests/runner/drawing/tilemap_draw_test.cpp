// Tile map drawing: the corner table of the eight mirror / flip / rotate
// cases, culling to the view, chunked reservations, colours, masks, tile
// sets that cannot draw, and the two builtins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/render/background.h"
#include "engine/runner/drawing/element_draw.h"
#include "engine/runner/drawing/tilemap_draw.h"
#include "engine/runner/drawing/tilemap_draw_builtins.h"
#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/script/value/conversions.h"
#include "engine/support/console.h"
#include "engine/script/value/rvalue.h"
#include "tests/runner/drawing/element_draw_fixture.h"

namespace {

using elemdraw::Vertex24;

// A tile set of four 16 x 16 image tiles side by side on the 64 x 16 page
// (image tile t covers u = t / 4 .. (t + 1) / 4); tile index i shows image
// tile i.
class TilemapDraw : public elemdraw::ElementDrawTest {
protected:
    void SetUp() override {
        ElementDrawTest::SetUp();
        whole_ = {0, 0, 64, 16, 0, 0, 64, 16, 64, 16, (int16_t)page_};
        tileset_.m_pTexture = &whole_;
        tileset_.m_width = 64;
        tileset_.m_height = 16;
        tileset_.m_tileWidth = tileset_.m_tileHeight = 16;
        tileset_.m_tileColumns = 4;
        tileset_.m_framesPerTile = 1;
        tileset_.m_tileCount = 4;
        tileset_.m_pTileIds = ids_;
        tilesetIndex_ = Background_Add(&tileset_);
        map_.m_tilesetIndex = tilesetIndex_;
    }
    void TearDown() override {
        map_.m_pTiles = nullptr;
        ElementDrawTest::TearDown();
    }
    void Cells(int w, int h, uint32_t word) {
        cells_.assign((size_t)w * h, word);
        map_.m_width = w;
        map_.m_height = h;
        map_.m_pTiles = cells_.data();
    }
    void DrawMap(tagOvRECT view) { DrawLayerTilemapElement(&view, &layer_, &map_, 0, 0, 0); }

    OvTPageEntry whole_{};
    const uint32_t ids_[4] = {0, 1, 2, 3};
    CBackground tileset_;
    int tilesetIndex_ = -1;
    CLayerTilemapElement map_;
    CLayer layer_;
    std::vector<uint32_t> cells_;
};

TEST_F(TilemapDraw, MirrorFlipAndRotateChooseTheCorners) {
    // Corners TL, TR, BL, BR as (uR?, vB?) per M F R.
    const char* table[8] = {"LT RT LB RB", "RT LT RB LB", "LB RB LT RT", "RB LB RT LT",
                            "LB LT RB RT", "RB RT LB LT", "LT LB RT RB", "RT RB LT LB"};
    for (int bits = 0; bits < 8; ++bits) {
        const uint32_t word = 2 | (bits & 1 ? TILE_MIRROR_BIT : 0) | (bits & 2 ? TILE_FLIP_BIT : 0) |
                              (bits & 4 ? TILE_ROTATE_BIT : 0);
        Cells(1, 1, word);
        DrawMap({0, 0, 64, 48});
        const std::vector<Vertex24> v = Drawn();
        ASSERT_EQ(v.size(), 6u);
        std::string got;
        for (int i : {0, 1, 2, 5}) { // TL, TR, BL, BR
            if (!got.empty()) got += ' ';
            got += v[i].u == 0.75f ? 'R' : v[i].u == 0.5f ? 'L' : '?';
            got += v[i].v == 1.0f ? 'B' : v[i].v == 0.0f ? 'T' : '?';
        }
        EXPECT_EQ(got, table[bits]) << "M F R = " << bits;
        EXPECT_EQ(v[3].u, v[2].u); // the second triangle repeats BL and TR
        EXPECT_EQ(v[4].v, v[1].v);
        EXPECT_EQ(v[5].x - v[0].x, 16);
    }
}

TEST_F(TilemapDraw, MapsAreCulledToTheViewFromTheirTruncatedCorner) {
    Cells(10, 2, 1);
    map_.m_x = 0.7f;
    DrawMap({15.5f, 0, 40, 8});
    std::vector<Vertex24> v = Drawn();
    ASSERT_FALSE(v.empty());
    EXPECT_FLOAT_EQ(v[0].x, 0.7f); // (15.5 - 0) / 16 truncates to column 0
    EXPECT_EQ(v.size(), 6u * 3);   // columns 0..2 (end (40 + 16) / 16) of row 0
    DrawMap({16.0f, 0, 40, 8});
    v = Drawn();
    ASSERT_FALSE(v.empty());
    EXPECT_FLOAT_EQ(v[0].x, 16.7f);

    // Entirely left of or above the map: nothing, nothing reserved.
    const int pending = g_CurrentVertexCount;
    DrawMap({-100, 0, -20, 8});
    DrawMap({0, -100, 40, -20});
    EXPECT_EQ(g_CurrentVertexCount, pending);
    EXPECT_TRUE(Drawn().empty());

    // With a layer the offset moves the map; without, (x, y) replaces its
    // own position.
    layer_.m_xoffset = 5;
    DrawMap({0, 0, 64, 48});
    EXPECT_FLOAT_EQ(Drawn()[0].x, 5.7f);
    tagOvRECT view{0, 0, 64, 48};
    DrawLayerTilemapElement(&view, nullptr, &map_, 2, 3, 7);
    v = Drawn();
    EXPECT_FLOAT_EQ(v[0].x, 2);
    EXPECT_FLOAT_EQ(v[0].y, 3);
    EXPECT_FLOAT_EQ(v[0].z, 7);
}

TEST_F(TilemapDraw, LargeMapsAreReservedInChunksAndTheUnusedTailGoesBack) {
    Cells(100, 100, 1);
    cells_.back() = 0; // the last cell is empty
    DrawMap({0, 0, 1600, 1600});
    const std::vector<drawcap::Batch> batches = drawcap::Take();
    int total = 0;
    for (const drawcap::Batch& b : batches) {
        EXPECT_LE(b.count, 2730 * 6);
        total += b.count;
        for (int i = 0; i < b.count; ++i)
            ASSERT_EQ(b.At<Vertex24>(i).colour, 0xFFFFFFFFu) << "vertex " << i;
    }
    EXPECT_EQ(total, (100 * 100 - 1) * 6);
    EXPECT_EQ(batches.front().count, 2730 * 6);
}

TEST_F(TilemapDraw, MapQuadsAreWhiteAndSingleTilesTakeTheDrawingColour) {
    Cells(1, 1, 1);
    OvFRL_draw_set_alpha(0.5f);
    OvFRL_draw_set_colour(0x0000FF);
    DrawMap({0, 0, 64, 48});
    EXPECT_EQ(Drawn()[0].colour, 0xFFFFFFFFu);
    tagOvRECT view{0, 0, 64, 48};
    DrawTile(&view, &tileset_, 3, 0, 10, 20, 4);
    const std::vector<Vertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, 0x7F0000FFu);
    EXPECT_FLOAT_EQ(v[0].u, 0.75f);
    EXPECT_FLOAT_EQ(v[5].x, 26);
    EXPECT_FLOAT_EQ(v[5].y, 36);
    EXPECT_FLOAT_EQ(v[0].z, 4);
}

TEST_F(TilemapDraw, TheGlobalMaskAppliesToMapsAndTilesAndEmptyCellsDrawNothing) {
    CLayerManager::m_TiledataMask = 0x7FFFFFFF & ~TILE_MIRROR_BIT;
    Cells(1, 1, 1 | TILE_MIRROR_BIT);
    DrawMap({0, 0, 64, 48});
    EXPECT_FLOAT_EQ(Drawn()[0].u, 0.25f); // left edge on the left: unmirrored
    tagOvRECT view{0, 0, 64, 48};
    DrawTile(&view, &tileset_, 1 | TILE_MIRROR_BIT, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(Drawn()[0].u, 0.25f);
    CLayerManager::m_TiledataMask = 0x7FFFFFFF;
    // The map's own mask too.
    map_.m_mask = 0x7FFFFFFF & ~TILE_MIRROR_BIT;
    DrawMap({0, 0, 64, 48});
    EXPECT_FLOAT_EQ(Drawn()[0].u, 0.25f);
    // Index 0 and image tile 0 draw nothing.
    Cells(2, 1, 0);
    DrawMap({0, 0, 64, 48});
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(TilemapDraw, TileSetsWithoutFramesOrTileSizeDrawNothing) {
    Cells(2, 2, 1);
    tagOvRECT view{0, 0, 64, 48};
    tileset_.m_framesPerTile = 0;
    DrawTile(&view, &tileset_, 1, 3, 0, 0, 0);
    DrawMap(view);
    tileset_.m_framesPerTile = 1;
    tileset_.m_tileWidth = 0;
    DrawTile(&view, &tileset_, 1, 0, 0, 0, 0);
    DrawMap(view);
    EXPECT_TRUE(Drawn().empty());
    // A tile index past the tile set's count reads nothing past its table.
    tileset_.m_tileWidth = 16;
    Cells(1, 1, 9);
    DrawMap(view);
    EXPECT_TRUE(Drawn().empty());
}

std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

TEST_F(TilemapDraw, TheBuiltinsReportWhatTheyCannotDraw) {
    Lines().clear();
    g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
    RValue result{};
    RValue args[5]{};
    for (RValue& a : args)
        InitReal(a, 0);
    F_DrawTilemap(result, nullptr, nullptr, 3, args); // no room, no element
    EXPECT_EQ(OvGetReal(&result, 0), -1.0);
    InitReal(args[0], tilesetIndex_);
    InitReal(args[1], 4); // index 4 of a four-tile set
    F_DrawTile(result, nullptr, nullptr, 5, args);
    InitReal(args[0], 99);
    F_DrawTile(result, nullptr, nullptr, 5, args);
    EXPECT_EQ(OvGetReal(&result, 0), -1.0);
    const std::vector<std::string> expected = {"draw_tilemap() - couldn't find specified tilemap\n",
                                               "draw_tile() - tile index outside tile set count\n",
                                               "draw_tile() - couldn't find specified tilemap\n"};
    std::vector<std::string> got;
    for (const std::string& line : Lines())
        if (line.rfind("draw_", 0) == 0) got.push_back(line);
    EXPECT_EQ(got, expected);
    g_pConsoleListener = nullptr;

    // A tile drawn through the builtin at the room extents.
    GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
    InitReal(args[0], tilesetIndex_);
    InitReal(args[1], 2);
    InitReal(args[3], 8);
    F_DrawTile(result, nullptr, nullptr, 5, args);
    const std::vector<Vertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 8);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);

    g_fErrorsThrow = true;
    EXPECT_THROW(F_DrawTile(result, nullptr, nullptr, 4, args), OvFRLException);
    EXPECT_THROW(F_DrawTilemap(result, nullptr, nullptr, 2, args), OvFRLException);
}

} // namespace
