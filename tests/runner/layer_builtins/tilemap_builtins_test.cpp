// Tile map, cell and cell-word builtins: their defaults, count messages and
// failure channels, the pixel-to-cell rule, the index checks of the setters,
// resizing and the size limits.
#include <cmath>
#include <limits>

#include "engine/runner/layers/layer_update.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "tests/runner/layer_builtins/tilemap_fixture.h"

namespace {

using tilemaptest::Outcome;

class TilemapBuiltins : public tilemaptest::LayerRoomTest {
protected:
    // A map on the layer made as scripts make it.
    int Create(int width, int height, int tileset = -2) {
        return (int)Num("layer_tilemap_create",
                        {NumArg(layer_->m_id), NumArg(0), NumArg(0),
                         NumArg(tileset == -2 ? tilesetIndex_ : tileset), NumArg(width), NumArg(height)});
    }
    CLayerTilemapElement* Map(int id) { return Element<CLayerTilemapElement>(id); }
    uint32_t& Cell(int id, int cx, int cy) { return Map(id)->m_pTiles[cx + cy * Map(id)->m_width]; }
};

std::vector<OvRValue> Nums(int n, double value = 0) {
    return std::vector<OvRValue>((size_t)n, NumArg(value));
}

TEST_F(TilemapBuiltins, WrongCountsRaiseTheirMessageAndKeepTheDefault) {
    struct Case {
        const char* name;
        int argc;
        double result;
        const char* message;
    };
    const Case cases[] = {
        {"layer_tilemap_get_id", 0, -1, "layer_tilemap_get_id() - wrong number of arguments"},
        {"layer_tilemap_exists", 1, 0, "layer_tilemap_exists() - wrong number of arguments"},
        {"layer_tilemap_create", 5, -1, "layer_tilemap_create() - wrong number of arguments"},
        {"layer_tilemap_destroy", 2, -1, "layer_tilemap_destroy() - wrong number of arguments"},
        {"tilemap_tileset", 1, -1, "tilemap_tileset() - wrong number of arguments"},
        {"tilemap_x", 3, -1, "tilemap_x() - wrong number of arguments"},
        {"tilemap_set", 3, 0, "tilemap_set() - wrong number of arguments\n"},
        {"tilemap_set_at_pixel", 3, 0, "tilemap_set_at_pixel() - wrong number of arguments"},
        {"tilemap_get_tile_width", 0, -1, "tilemap_get_tile_width() - wrong number of arguments"},
        // Registered with one argument, they need two.
        {"tilemap_set_width", 1, -1, "tilemap_set_width() - wrong number of arguments"},
        {"tilemap_set_height", 1, -1, "tilemap_set_height() - wrong number of arguments"},
        {"tilemap_get", 2, -1, "tilemap_get() - wrong number of arguments"},
        {"tilemap_get_at_pixel", 2, -1, "tilemap_get_at_pixel() - wrong number of arguments"},
        {"tilemap_get_cell_x_at_pixel", 4, -1, "tilemap_get_cell_x_at_pixel() - wrong number of arguments"},
        {"tilemap_get_cell_y_at_pixel", 2, -1, "tilemap_get_cell_y_at_pixel() - wrong number of arguments"},
        {"tilemap_clear", 1, -1, "tilemap_clear() - wrong number of arguments"},
        {"tilemap_set_global_mask", 0, -1, "tilemap_set_global_mask() - wrong number of arguments"},
        {"tilemap_set_mask", 1, -1, "tilemap_set_mask() - wrong number of arguments"},
        {"tilemap_get_mask", 0, -1, "tilemap_get_mask() - wrong number of arguments"},
        {"tilemap_get_frame", 2, -1, "tilemap_get_frame() - wrong number of arguments"},
        {"tile_set_empty", 0, -1, "tile_set_empty() - wrong number of arguments"},
        {"tile_set_index", 1, -1, "tile_set_index() - wrong number of arguments"},
        {"tile_set_flip", 1, -1, "tile_set_flip() - wrong number of arguments"},
        {"tile_set_mirror", 3, -1, "tile_set_mirror() - wrong number of arguments"},
        {"tile_set_rotate", 1, -1, "tile_set_rotate() - wrong number of arguments"},
        // The getters' messages carry a prefix their script names lack.
        {"tile_get_empty", 0, -1, "tilemap_tile_get_empty() - wrong number of arguments"},
        {"tile_get_index", 2, -1, "tilemap_tile_get_index() - wrong number of arguments"},
        {"tile_get_flip", 0, -1, "tilemap_tile_get_flip() - wrong number of arguments"},
        {"tile_get_mirror", 0, -1, "tilemap_tile_get_mirror() - wrong number of arguments"},
        {"tile_get_rotate", 0, -1, "tilemap_tile_get_rotate() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.name, Nums(c.argc));
        EXPECT_EQ(o.value, c.result) << c.name;
        EXPECT_EQ(o.error, c.message) << c.name;
        EXPECT_EQ(o.console, "") << c.name;
    }
    // Only the global-mask getter checks no count.
    EXPECT_EQ(Run("tilemap_get_global_mask", Nums(3)).value, 2147483647.0);
}

TEST_F(TilemapBuiltins, MissingMapsGoToTheirChannel) {
    const int sprite = AddSprite();
    struct Case {
        const char* name;
        std::vector<OvRValue> tail; // arguments after the element
        double result;
        const char* console;
    };
    const Case cases[] = {
        {"tilemap_get", Nums(2), -1, "tilemap_get() - couldn't find specified tilemap\n"},
        {"tilemap_get_at_pixel", Nums(2), -1, "tilemap_get_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_get_cell_x_at_pixel", Nums(2), -1,
         "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_get_cell_y_at_pixel", Nums(2), -1,
         "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_set", Nums(3), 0, "tilemap_set() - couldn't find specified tilemap\n"},
        {"tilemap_set_at_pixel", Nums(3), 0, "tilemap_set_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_set_mask", Nums(1), -1, "tilemap_set_mask() - couldn't find specified tilemap\n"},
        {"tilemap_get_frame", {}, -1, "tilemap_get_frame() - couldn't find specified tilemap\n"},
        {"tilemap_get_mask", {}, -1, ""},
        {"tilemap_get_tile_width", {}, -1, ""},
        {"tilemap_get_width", {}, -1, ""},
        {"tilemap_get_x", {}, -1, ""},
        {"tilemap_tileset", Nums(1), -1, ""},
        {"tilemap_clear", Nums(1), -1, ""},
    };
    for (const Case& c : cases)
        for (int id : {sprite, 999}) {
            std::vector<OvRValue> args{NumArg(id)};
            args.insert(args.end(), c.tail.begin(), c.tail.end());
            const Outcome o = Run(c.name, args);
            EXPECT_EQ(o.value, c.result) << c.name << " " << id;
            EXPECT_EQ(o.console, c.console) << c.name << " " << id;
            EXPECT_EQ(o.error, "") << c.name << " " << id;
        }
    // No layer: the layer look-ups write their own lines.
    EXPECT_EQ(Run("layer_tilemap_get_id", {TextArg("nope")}).console,
              "layer_tilemap_get_id() - specified tilemap not found\n");
    EXPECT_EQ(Run("layer_tilemap_exists", {TextArg("nope"), NumArg(0)}).console,
              "layer_tilemap_exists() - specified tilemap not found\n");
    EXPECT_EQ(
        Run("layer_tilemap_create", {TextArg("nope"), NumArg(0), NumArg(0), NumArg(0), NumArg(1), NumArg(1)})
            .error,
        "layer_tilemap_create() - could not find specified layer in current room\n");
}

TEST_F(TilemapBuiltins, PixelToCellOnATwentyByTenMap) {
    const int map = Create(20, 10);
    for (int cy = 0; cy < 10; ++cy)
        for (int cx = 0; cx < 20; ++cx)
            Cell(map, cx, cy) = (uint32_t)(cx + 100 * cy);
    struct Case {
        float x, y;
        double word, column, row;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {319.9f, 159.9f, 919, 19, 9},
        {320, 0, -1, -1, -1},
        {-0.01f, 5, -1, -1, -1},
        {5, -0.5f, -1, -1, -1},
        {40, 20, 102, 2, 1},
        // x inside, y above: the column is -1 too.
        {40, -1, -1, -1, -1},
        {(float)nan, 5, -1, -1, -1},
    };
    for (const Case& c : cases) {
        const std::vector<OvRValue> args{NumArg(map), NumArg(c.x), NumArg(c.y)};
        EXPECT_EQ(Num("tilemap_get_at_pixel", args), c.word) << c.x << "," << c.y;
        EXPECT_EQ(Num("tilemap_get_cell_x_at_pixel", args), c.column) << c.x << "," << c.y;
        EXPECT_EQ(Num("tilemap_get_cell_y_at_pixel", args), c.row) << c.x << "," << c.y;
    }
    // The map's corner and the layer offset move the grid.
    Map(map)->m_x = 100;
    layer_->m_xoffset = 50;
    EXPECT_EQ(Num("tilemap_get_cell_x_at_pixel", {NumArg(map), NumArg(150), NumArg(0)}), 0);
    EXPECT_EQ(Num("tilemap_get_cell_x_at_pixel", {NumArg(map), NumArg(149.5), NumArg(0)}), -1);
}

TEST_F(TilemapBuiltins, FarEdgeOfTwentyFourPixelTilesStaysInTheLastColumn) {
    tileset_.m_tileWidth = tileset_.m_tileHeight = 24;
    const int map = Create(7, 2);
    const float x = 24.0f * 7 - 0.00003f;
    Cell(map, 6, 0) = 5;
    EXPECT_EQ(Num("tilemap_get_at_pixel", {NumArg(map), NumArg(x), NumArg(1)}), 5);
    EXPECT_EQ(Run("tilemap_set_at_pixel", {NumArg(map), NumArg(6), NumArg(x), NumArg(1)}).value, 1);
    EXPECT_EQ(Cell(map, 6, 0), 6u);
    EXPECT_EQ(Cell(map, 0, 1), 0u) << "never the next row";
}

TEST_F(TilemapBuiltins, TileSizeZeroFindsNoCell) {
    tileset_.m_tileWidth = 0;
    const int map = Create(4, 4);
    EXPECT_EQ(Num("tilemap_get_at_pixel", {NumArg(map), NumArg(0), NumArg(0)}), -1);
    EXPECT_EQ(Num("tilemap_get_cell_x_at_pixel", {NumArg(map), NumArg(3), NumArg(3)}), -1);
    const Outcome set = Run("tilemap_set_at_pixel", {NumArg(map), NumArg(1), NumArg(0), NumArg(0)});
    EXPECT_EQ(set.kind, VALUE_BOOL);
    EXPECT_EQ(set.value, 0);
    EXPECT_EQ(set.console, "");
}

TEST_F(TilemapBuiltins, CellWords) {
    const double flagged = (double)(0x80000000u | 0x70000000u | 0x00080000u | 7u);
    struct Case {
        const char* name;
        std::vector<OvRValue> args;
        double result;
    };
    const Case cases[] = {
        {"tile_set_flip", {NumArg(0x20000000), NumArg(0.5)}, 0},
        {"tile_set_flip", {NumArg(0), NumArg(0.51)}, (double)0x20000000},
        {"tile_set_mirror", {NumArg(0), NumArg(1)}, (double)0x10000000},
        {"tile_set_rotate", {NumArg(0x40000001), NumArg(0)}, 1},
        // Signed: a word with bit 31 comes back negative.
        {"tile_set_empty", {NumArg(flagged)}, (double)(int32_t)0xF0080000u},
        {"tile_set_index", {NumArg(flagged), NumArg(5)}, (double)(int32_t)0xF0080005u},
        {"tile_set_index", {NumArg(0), NumArg(0x80000)}, (double)0x80000},
        {"tile_get_empty", {NumArg(0x70080000)}, 1},
        {"tile_get_empty", {NumArg(1)}, 0},
        {"tile_get_index", {NumArg(flagged)}, 0x80007 & 0x7FFFF},
        {"tile_get_flip", {NumArg(0x20000000)}, 1},
        {"tile_get_mirror", {NumArg(0x20000000)}, 0},
        {"tile_get_rotate", {NumArg(0x40000000)}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num(c.name, c.args), c.result) << c.name;
    // The map getter gives the word unsigned.
    const int map = Create(2, 2);
    Cell(map, 1, 1) = 0x80000003u;
    EXPECT_EQ(Num("tilemap_get", {NumArg(map), NumArg(1), NumArg(1)}), 2147483651.0);
    EXPECT_EQ(Num("tilemap_get", {NumArg(map), NumArg(2), NumArg(0)}), -1);
}

TEST_F(TilemapBuiltins, SetChecksTheEffectiveIndexAndStoresTheWordUnmasked) {
    const int map = Create(3, 3);
    Outcome o = Run("tilemap_set", {NumArg(map), NumArg(8), NumArg(1), NumArg(1)});
    EXPECT_EQ(o.console, "tilemap_set() - tile index outside tile set size\n");
    EXPECT_EQ(o.value, 0);
    EXPECT_EQ(Cell(map, 1, 1), 0u);
    o = Run("tilemap_set_at_pixel", {NumArg(map), NumArg(8), NumArg(20), NumArg(20)});
    EXPECT_EQ(o.console, "tilemap_set_at_pixel() - tile index outside tile set count\n");
    // Outside the map: false without a line.
    o = Run("tilemap_set", {NumArg(map), NumArg(1), NumArg(3), NumArg(0)});
    EXPECT_EQ(o.console, "");
    EXPECT_EQ(o.value, 0);
    // The effective index is 0 under this global mask: the word is stored whole.
    Num("tilemap_set_global_mask", {NumArg(0x7FFF0000)});
    EXPECT_EQ(Num("tilemap_get_global_mask", {}), (double)0x7FFF0000);
    o = Run("tilemap_set", {NumArg(map), NumArg(0x10000005), NumArg(1), NumArg(1)});
    EXPECT_EQ(o.kind, VALUE_BOOL);
    EXPECT_EQ(o.value, 1);
    EXPECT_EQ(Cell(map, 1, 1), 0x10000005u);
    // The map mask takes part too; without a tile set nothing is checked.
    Num("tilemap_set_global_mask", {NumArg(0x7FFFFFFF)});
    Num("tilemap_set_mask", {NumArg(map), NumArg(0xFFFFFFF3u)});
    EXPECT_EQ(Num("tilemap_get_mask", {NumArg(map)}), (double)0xFFFFFFF3u);
    EXPECT_EQ(Num("tilemap_set", {NumArg(map), NumArg(19), NumArg(0), NumArg(0)}), 0);
    EXPECT_EQ(Num("tilemap_set", {NumArg(map), NumArg(12), NumArg(0), NumArg(0)}), 1);
    Num("tilemap_tileset", {NumArg(map), NumArg(77)});
    EXPECT_EQ(Num("tilemap_set", {NumArg(map), NumArg(500), NumArg(2), NumArg(2)}), 1);
    EXPECT_EQ(Cell(map, 2, 2), 500u);
    EXPECT_EQ(Run("tilemap_get_tile_width", {NumArg(map)}).error,
              "tilemap_get_tile_width() - could not find tileset for this map");
    EXPECT_EQ(Run("tilemap_get_at_pixel", {NumArg(map), NumArg(0), NumArg(0)}).error,
              "tilemap_get_at_pixel() - could not find tileset for this map");
    EXPECT_EQ(Run("tilemap_set_at_pixel", {NumArg(map), NumArg(0), NumArg(0), NumArg(0)}).error,
              "tilemap_set_at_pixel() - could not find tileset for this map\n");
}

TEST_F(TilemapBuiltins, SizeZeroMapHasNoCells) {
    const int map = Create(0, 5);
    ASSERT_GE(map, 0);
    EXPECT_EQ(Map(map)->m_pTiles, nullptr);
    EXPECT_EQ(Run("tilemap_set", {NumArg(map), NumArg(1), NumArg(0), NumArg(0)}).console,
              "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    EXPECT_EQ(Run("tilemap_get", {NumArg(map), NumArg(0), NumArg(0)}).error,
              "tilemap_get() - tilemap element corrupted");
    EXPECT_EQ(Run("tilemap_clear", {NumArg(map), NumArg(3)}).error,
              "tilemap_clear() - tilemap element corrupted");
    EXPECT_EQ(Run("tilemap_set_at_pixel", {NumArg(map), NumArg(0), NumArg(0), NumArg(0)}).error,
              "tilemap_set_at_pixel() - tilemap element corrupted\n");
    EXPECT_EQ(Run("tilemap_get_cell_y_at_pixel", {NumArg(map), NumArg(0), NumArg(0)}).error,
              "tilemap_get_cell_y_at_pixel() - tilemap element corrupted");
}

TEST_F(TilemapBuiltins, CreateRefusesNegativeAndOversizedMaps) {
    const int before = CLayerManager::m_CurrentElementID;
    for (auto [w, h] : {std::pair{-1, 4}, {4, -1}, {5000, 5000}, {65536, 65536}, {INT32_MAX, 2}}) {
        const Outcome o = Run("layer_tilemap_create",
                              {NumArg(layer_->m_id), NumArg(0), NumArg(0), NumArg(0), NumArg(w), NumArg(h)});
        EXPECT_EQ(o.value, -1) << w << "x" << h;
        EXPECT_EQ(o.error, "layer_tilemap_create() - tilemap size out of range") << w << "x" << h;
    }
    EXPECT_EQ(CLayerManager::m_CurrentElementID, before) << "no element was made";
    EXPECT_EQ(layer_->m_elements.m_Count, 0);
}

TEST_F(TilemapBuiltins, ResizeKeepsCellsByColumnAndRow) {
    const int map = Create(3, 2);
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 3; ++cx)
            Cell(map, cx, cy) = (uint32_t)(10 * cy + cx + 1);
    Num("tilemap_set_width", {NumArg(map), NumArg(0)});
    EXPECT_EQ(Num("tilemap_get_width", {NumArg(map)}), 1);
    EXPECT_EQ(Cell(map, 0, 0), 1u);
    EXPECT_EQ(Cell(map, 0, 1), 11u);
    Num("tilemap_set_width", {NumArg(map), NumArg(3)});
    Num("tilemap_set_height", {NumArg(map), NumArg(3)});
    EXPECT_EQ(Num("tilemap_get_height", {NumArg(map)}), 3);
    EXPECT_EQ(Cell(map, 0, 1), 11u);
    EXPECT_EQ(Cell(map, 1, 0), 0u) << "growing brings back zeros";
    EXPECT_EQ(Cell(map, 2, 2), 0u);
    // Past the cell limit: refused, the map unchanged.
    EXPECT_EQ(Run("tilemap_set_width", {NumArg(map), NumArg(1 << 23)}).error,
              "tilemap_set_width() - tilemap size out of range");
    EXPECT_EQ(Map(map)->m_width, 3);
    EXPECT_EQ(Cell(map, 0, 1), 11u);
    // tilemap_clear writes the word everywhere.
    Num("tilemap_clear", {NumArg(map), NumArg(0x20000001)});
    EXPECT_EQ(Cell(map, 2, 2), 0x20000001u);
}

TEST_F(TilemapBuiltins, LayerLookupsAndDestroy) {
    // A script-made map has no name.
    const int made = Create(2, 2);
    EXPECT_EQ(Num("layer_tilemap_get_id", {TextArg("platform_tiles")}), -1);
    EXPECT_EQ(Num("layer_tilemap_exists", {NumArg(layer_->m_id), NumArg(made)}), 1);
    // A data map carries its layer's name, here in other letter case.
    CLayerTilemapElement* named = CLayerManager::GetNewTilemapElement();
    named->m_pName = "PLATFORM_tiles";
    const int id = CLayerManager::AddNewElement(room_, layer_, named, true);
    EXPECT_EQ(Num("layer_tilemap_get_id", {TextArg("Platform_Tiles")}), id);
    EXPECT_EQ(Num("layer_tilemap_get_id", {NumArg(layer_->m_id)}), id);
    const int sprite = AddSprite();
    EXPECT_EQ(Num("layer_tilemap_exists", {NumArg(layer_->m_id), NumArg(sprite)}), 0);
    // Destroy removes an element of any kind.
    Num("layer_tilemap_destroy", {NumArg(sprite)});
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, sprite), nullptr);
    Num("tilemap_x", {NumArg(made), NumArg(12.5)});
    Num("tilemap_y", {NumArg(made), NumArg(-3)});
    EXPECT_EQ(Num("tilemap_get_x", {NumArg(made)}), 12.5);
    EXPECT_EQ(Num("tilemap_get_y", {NumArg(made)}), -3);
    EXPECT_EQ(Num("tilemap_get_tileset", {NumArg(made)}), tilesetIndex_);
    EXPECT_EQ(Num("tilemap_get_tile_height", {NumArg(made)}), 16);
}

TEST_F(TilemapBuiltins, FrameAdvancesFromTheTileSetsAnimation) {
    // The program's own services: the layer update reads the tile set.
    tileset_.m_framesPerTile = 4;
    tileset_.m_frameLength = 250000; // 4 frames a second
    const int map = Create(1, 1);
    UpdateLayer(layer_, 8.0); // half a frame per step
    EXPECT_EQ(Num("tilemap_get_frame", {NumArg(map)}), 0.5);
    tileset_.m_frameLength = 0;
    UpdateLayer(layer_, 8.0);
    EXPECT_EQ(Num("tilemap_get_frame", {NumArg(map)}), 0.5);
}

} // namespace
