// Legacy tiles, background scrolling and the per-step layer update.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "engine/graphics/sprite/sprite.h"
#include "engine/render/background.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/layers/layer_update.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"
#include "engine/host/engine_services.h"
#include "engine/runner/rooms/runner_data_services.h"

namespace {

class LayerUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        auto* s = new CSprite();
        s->i_numFrames = 10;
        sprite_ = Sprite_Add(s);
        tileset_ = Background_Add(&background_);
        g_RunnerDataServices.spritePlayback = [](int, float* speed, int* type) {
            *speed = s_speed;
            *type = s_speedType;
            return true;
        };
        g_RunnerDataServices.tilesetAnimation = [](int, int* frames, int64_t* length) {
            *frames = s_frames;
            *length = s_frameLength;
            return true;
        };
        layer_ = CLayerManager::GetNewLayer();
    }
    void TearDown() override {
        while (CLayerElementBase* e = layer_->m_elements.RemoveFirst()) {
            if (e->m_type == eLayerElementType_Background) {
                auto* b = static_cast<CLayerBackgroundElement*>(e);
                OV_FREE(b->m_pBackground);
                b->m_pBackground = nullptr;
            }
        }
        CLayerManager::FreeLayer(layer_);
        Engine_ResetForTests();
    }
    template <typename T> T* Add(T* e) {
        layer_->m_elements.InsertLast(e);
        return e;
    }
    CLayerBackgroundElement* AddBackground(float index, float speed, int type) {
        auto* e = Add(CLayerManager::GetNewBackgroundElement());
        e->m_pBackground = new (OV_CALLOC(sizeof(CBackFr2))) CBackFr2();
        e->m_pBackground->m_index = sprite_;
        e->m_pBackground->m_imageIndex = index;
        e->m_pBackground->m_imageSpeed = speed;
        e->m_pBackground->m_speedType = type;
        return e;
    }

    static inline float s_speed = 1.0f;
    static inline int s_speedType = 1;
    static inline int s_frames = 4;
    static inline int64_t s_frameLength = 100000;
    int sprite_ = -1;
    int tileset_ = -1;
    CBackground background_;
    CLayer* layer_ = nullptr;
};

TEST_F(LayerUpdate, BackgroundFramesAdvanceAndWrapOnce) {
    struct Case {
        float index, speed;
        int type;
        double fps;
        float expected;
    };
    const std::vector<Case> cases = {
        {0.0f, 0.5f, 1, 60.0, 0.5f},    // frames per game frame: a frame every two steps
        {0.0f, 0.5f, 0, 2.0, 0.25f},    // frames per second
        {9.5f, 1.0f, 1, 60.0, 0.5f},    // wraps at the frame count
        {0.75f, -1.0f, 1, 60.0, 9.75f}, // and below 0
        {1.0f, 25.0f, 1, 60.0, 16.0f},  // only one wrap per step
        {3.0f, 1.0f, 0, 0.0, 3.0f},     // no frame rate: unchanged
    };
    for (const Case& c : cases) {
        CLayerBackgroundElement* e = AddBackground(c.index, c.speed, c.type);
        UpdateLayer(layer_, c.fps);
        EXPECT_FLOAT_EQ(e->m_pBackground->m_imageIndex, c.expected) << c.index << " + " << c.speed;
        layer_->m_elements.Remove(e);
        CLayerManager::RemoveBackgroundElement(nullptr, e); // frees the background too
    }
}

TEST_F(LayerUpdate, LayerScrollsAndSpritesAnimateUnlessTheirSpriteIsMissing) {
    layer_->m_hspeed = 2.0f;
    layer_->m_vspeed = -1.0f;
    auto* ok = Add(CLayerManager::GetNewSpriteElement());
    ok->m_spriteIndex = sprite_;
    ok->m_imageSpeed = 2.0f;
    auto* missing = Add(CLayerManager::GetNewSpriteElement());
    missing->m_spriteIndex = 999;
    missing->m_imageIndex = 4.0f;
    auto* none = Add(CLayerManager::GetNewSpriteElement()); // sprite -1
    none->m_imageIndex = 1.0f;
    auto* bgNoRecord = Add(CLayerManager::GetNewBackgroundElement());

    s_speed = 1.5f;
    s_speedType = 1;
    UpdateLayer(layer_, 60.0);
    UpdateLayer(layer_, 60.0);
    EXPECT_FLOAT_EQ(layer_->m_xoffset, 4.0f);
    EXPECT_FLOAT_EQ(layer_->m_yoffset, -2.0f);
    EXPECT_FLOAT_EQ(ok->m_imageIndex, 6.0f);
    EXPECT_FLOAT_EQ(missing->m_imageIndex, 4.0f);
    EXPECT_FLOAT_EQ(none->m_imageIndex, 1.0f);
    EXPECT_EQ(bgNoRecord->m_pBackground, nullptr);

    // Frames per second with no frame rate: unchanged, not divided by zero.
    s_speedType = 0;
    UpdateLayer(layer_, 0.0);
    EXPECT_FLOAT_EQ(ok->m_imageIndex, 6.0f);
    UpdateLayer(layer_, 3.0);
    EXPECT_FLOAT_EQ(ok->m_imageIndex, 7.0f);
}

TEST_F(LayerUpdate, TileMapsAdvanceByFrameLengthAndGuardZeroes) {
    auto* map = Add(CLayerManager::GetNewTilemapElement());
    map->m_tilesetIndex = tileset_;
    auto* orphan = Add(CLayerManager::GetNewTilemapElement()); // no tile set
    orphan->m_tilesetIndex = 77;
    orphan->m_frame = 1.0f;

    s_frames = 4;
    s_frameLength = 100000;
    for (int i = 0; i < 6; ++i)
        UpdateLayer(layer_, 60.0);
    EXPECT_NEAR(map->m_frame, 1.0f, 1e-5f); // 10 frames a second at 60 steps a second
    for (int i = 0; i < 18; ++i)
        UpdateLayer(layer_, 60.0);
    EXPECT_NEAR(map->m_frame, 0.0f, 1e-4f); // wrapped at 4 (or just below it)
    EXPECT_LT(map->m_frame, 4.0f);
    EXPECT_FLOAT_EQ(orphan->m_frame, 1.0f);

    map->m_frame = 2.0f;
    struct Zero {
        int frames;
        int64_t length;
        double fps;
    };
    for (const Zero& z :
         {Zero{0, 100000, 60.0}, Zero{4, 0, 60.0}, Zero{4, 100000, 0.0}, Zero{-1, -5, 60.0}}) {
        s_frames = z.frames;
        s_frameLength = z.length;
        UpdateLayer(layer_, z.fps);
        EXPECT_FLOAT_EQ(map->m_frame, 2.0f) << z.frames << " " << z.length << " " << z.fps;
    }
    s_frames = 4;
    s_frameLength = 100000;
}

TEST_F(LayerUpdate, RoomUpdateRunsOnlyInTheNewerModeAndSpritesFrameCount) {
    CRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, "moving");
    layer->m_hspeed = 1.0f;
    const bool mode = g_isTarsel;
    g_isTarsel = false;
    room.UpdateLayers();
    EXPECT_FLOAT_EQ(layer->m_xoffset, 0.0f);
    g_isTarsel = true;
    room.UpdateLayers();
    EXPECT_FLOAT_EQ(layer->m_xoffset, 1.0f);
    g_isTarsel = mode;

    EXPECT_EQ(_GetSpriteFrames(sprite_), 10);
    EXPECT_EQ(_GetSpriteFrames(-1), 0);
    EXPECT_EQ(_GetSpriteFrames(12345), 0);
}

RTile Tile(float x, float y, float depth, int w = 10, int h = 10, float xs = 1.0f, float ys = 1.0f) {
    RTile t;
    t.visible = true;
    t.x = x, t.y = y, t.depth = depth, t.width = w, t.height = h, t.xscale = xs, t.yscale = ys;
    return t;
}

std::vector<float> Xs(const CRoom& room) {
    std::vector<float> v;
    for (int i = 0; i < room.m_numTiles; ++i)
        v.push_back(room.m_tiles[i].x);
    return v;
}

TEST(LegacyTiles, AddGrowsByTenAndTakesIdsFromTheCounter) {
    CRoom room;
    Room_Set_maxtileid(500);
    for (int i = 0; i < 11; ++i) {
        RTile t = Tile((float)i, 0, 0);
        t.id = 7;
        EXPECT_EQ(room.AddTile(&t), i);
        EXPECT_EQ(room.m_tilesCapacity, i < 10 ? 10 : 20);
    }
    EXPECT_EQ(room.m_tiles[10].id, 511);
    EXPECT_EQ(Room_Get_maxtileid(), 511);
    EXPECT_EQ(room.m_lastTileIndex, 10);
    EXPECT_EQ(room.FindTile(503), 2);
    EXPECT_EQ(room.m_lastTileIndex, 2);
    EXPECT_EQ(room.FindTile(9999), -1);

    room.DeleteTile(0);
    room.DeleteTile(-1);
    room.DeleteTile(10);
    EXPECT_EQ(room.m_numTiles, 10);
    EXPECT_FLOAT_EQ(room.m_tiles[0].x, 1.0f);
    room.ClearTiles();
    EXPECT_EQ(room.m_numTiles, 0);
    EXPECT_EQ(room.m_lastTileIndex, -1);

    // A counter restored at its limit (a damaged save) wraps.
    Room_Set_maxtileid(INT32_MAX);
    RTile t = Tile(0, 0, 0);
    room.AddTile(&t);
    EXPECT_EQ(room.m_tiles[0].id, INT32_MIN);
}

TEST(LegacyTiles, SortIsDeepestFirstAndStable) {
    CRoom room;
    for (RTile t : {Tile(1, 0, 5), Tile(2, 0, 10), Tile(3, 0, 5), Tile(4, 0, 10), Tile(5, 0, -1)})
        room.AddTile(&t);
    room.SortTiles();
    EXPECT_EQ(Xs(room), (std::vector<float>{2, 4, 1, 3, 5}));
    room.SortTiles();
    EXPECT_EQ(Xs(room), (std::vector<float>{2, 4, 1, 3, 5}));
}

TEST(LegacyTiles, DepthOperationsAndPointQueries) {
    CRoom room;
    // At depth 1: a plain tile, one mirrored by a negative scale and an
    // overlapping one whose centre is nearer to (12, 5); one at depth 2.
    for (RTile t :
         {Tile(0, 0, 1, 20, 10), Tile(30, 0, 1, 10, 10, -1.0f), Tile(8, 0, 1, 8, 10), Tile(0, 0, 2)})
        room.AddTile(&t);
    EXPECT_EQ(room.FindTileAtDepth(1, 12, 5), 2);
    EXPECT_EQ(room.FindTileAtDepth(1, 25, 5), 1);  // 20..30 through the negative scale
    EXPECT_EQ(room.FindTileAtDepth(1, 30, 5), -1); // max edge excluded
    EXPECT_EQ(room.FindTileAtDepth(3, 1, 1), -1);

    room.HideTilesDepth(1);
    EXPECT_FALSE(room.m_tiles[0].visible);
    EXPECT_TRUE(room.m_tiles[3].visible);
    room.ShowTilesDepth(1);
    EXPECT_TRUE(room.m_tiles[0].visible);
    room.ShiftTilesDepth(2, 5, 6);
    EXPECT_FLOAT_EQ(room.m_tiles[3].x, 5.0f);
    EXPECT_FLOAT_EQ(room.m_tiles[3].y, 6.0f);

    room.DeleteTilesAtDepth(1, 12, 5); // tiles 0 and 2
    EXPECT_EQ(Xs(room), (std::vector<float>{30, 5}));
    room.ChangeTilesDepth(2, 1);
    room.DeleteTilesDepth(1);
    EXPECT_EQ(room.m_numTiles, 0);
    EXPECT_EQ(room.m_tiles, nullptr);
}

TEST(LegacyBackgrounds, ScrollingMovesSlotsWithoutWrapping) {
    CRoom room;
    room.m_width = 100;
    room.m_Backgrounds[0].m_hspeed = 1.0f;
    room.m_Backgrounds[3].m_vspeed = -2.5f;
    for (int i = 0; i < 250; ++i)
        room.ScrollBackground();
    EXPECT_FLOAT_EQ(room.m_Backgrounds[0].m_x, 250.0f);
    EXPECT_FLOAT_EQ(room.m_Backgrounds[3].m_y, -625.0f);
    EXPECT_FLOAT_EQ(room.m_Backgrounds[1].m_x, 0.0f);
}

} // namespace
