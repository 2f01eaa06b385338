// Room layers read from writer-built room records, copied into running rooms,
// and their runtime data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_layers_data.h"
#include "engine/host/engine_services.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "tools/datafile/writer.h"

namespace {

using namespace datafile;

std::vector<std::string> g_lines;

class RoomLayersData : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
    void TearDown() override { Engine_ResetForTests(); }

    // Writes one room with these layers and returns the file offset of its layer list.
    uint32_t Write(const std::vector<RoomLayer>& layers) {
        Room room;
        room.layers = layers;
        GameDataFile file;
        file.Add(RoomsChunk({room}));
        image_ = file.Build();
        Attach();
        uint32_t at = 8;
        while (memcmp(&image_[at], "ROOM", 4) != 0)
            at += 8 + U32(at + 4);
        return U32(U32(at + 12) + 0x58);
    }
    void Attach() {
        g_pWADBaseAddress = image_.data();
        g_pWADEndAddress = image_.data() + image_.size();
    }
    uint32_t U32(uint32_t at) const { return Wad_ReadU32(&image_[at]); }
    OvRoomLayers* List(uint32_t at) { return reinterpret_cast<OvRoomLayers*>(&image_[at]); }

    std::vector<uint8_t> image_;
};

std::vector<CLayer*> Layers(CRoom& room) {
    std::vector<CLayer*> v;
    for (CLayer* l = room.m_layerList.m_pFirst; l != nullptr; l = l->m_pNext)
        v.push_back(l);
    return v;
}
std::vector<CLayerElementBase*> Elements(CLayer* layer) {
    std::vector<CLayerElementBase*> v;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        v.push_back(e);
    return v;
}

RoomLayer AssetLayer() {
    RoomLayer l;
    l.name = "Assets";
    l.id = 7;
    l.type = kLayerAssets;
    RoomTile t1, t2;
    t1.x = 10, t1.background = 3, t1.colour = 0x80112233;
    t2.x = 20, t2.background = 4;
    l.tiles = {t1, t2};
    LayerAsset s1;
    s1.name = "spr";
    s1.index = 5;
    s1.frame = 2.0f;
    s1.speed = 0.5f;
    l.sprites = {s1};
    return l;
}

TEST_F(RoomLayersData, LayersOfEveryTypeComeFromTheirRecords) {
    RoomLayer bg;
    bg.name = "Back";
    bg.id = 3;
    bg.type = kLayerBackground;
    bg.depth = 100;
    bg.hspeed = 1.5f;
    bg.background.sprite = 9;
    bg.background.htiled = true;
    bg.background.colour = 0x7F00FF00;
    bg.background.image_speed = 0.25f;
    bg.background.speed_type = 1;
    RoomLayer inst;
    inst.id = 4;
    inst.type = kLayerInstances;
    inst.instances = {100001, 100002};
    RoomLayer tiles;
    tiles.name = "Tiles";
    tiles.id = 12;
    tiles.type = kLayerTilemap;
    tiles.depth = 100;
    tiles.tilemap = {2, 2, 1, {0x11, 0x22}};
    RoomLayer noMap;
    noMap.id = 5;
    noMap.type = kLayerTilemap;
    noMap.depth = 50;
    noMap.tilemap = {-1, 2, 1, {1, 2}};
    RoomLayer fx;
    fx.id = 6;
    fx.type = kLayerEffect;
    fx.depth = 60;
    fx.effect_type = "blur";
    fx.params = {{0, "size", "2"}};
    RoomLayer seq;
    seq.id = 8;
    seq.type = kLayerAssets;
    seq.depth = 70;
    LayerAsset s;
    s.name = "cutscene";
    s.index = 2;
    s.frame = 3.0f;
    s.speed = 2.0f;
    seq.sequences = {s};

    const uint32_t list = Write({bg, inst, tiles, noMap, fx, seq});
    CRoom room;
    const int firstId = CLayerManager::m_CurrentElementID;
    CLayerManager::BuildRoomLayers(&room, List(list));

    // Depths 100, 0, 100, 50, 60, 70: equal depths stay in record order.
    std::vector<int> ids;
    for (CLayer* l : Layers(room))
        ids.push_back(l->m_id);
    EXPECT_EQ(ids, (std::vector<int>{4, 5, 6, 8, 3, 12}));
    EXPECT_GE(CLayerManager::m_LayerIDWatermark, 12);
    EXPECT_EQ(CLayerManager::m_CurrentElementID, firstId + 5);

    CLayer* back = CLayerManager::GetLayerFromID(&room, 3);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->m_pName, "Back");
    EXPECT_TRUE(MemoryInWad(back->m_pName));
    EXPECT_FLOAT_EQ(back->m_hspeed, 1.5f);
    ASSERT_EQ(Elements(back).size(), 1u);
    auto* be = static_cast<CLayerBackgroundElement*>(Elements(back)[0]);
    ASSERT_NE(be->m_pBackground, nullptr);
    EXPECT_EQ(be->m_pName, back->m_pName);
    EXPECT_EQ(be->m_pBackground->m_index, 9);
    EXPECT_TRUE(be->m_pBackground->m_htiled);
    EXPECT_EQ(be->m_pBackground->m_blend, 0x00FF00);
    EXPECT_FLOAT_EQ(be->m_pBackground->m_alpha, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(be->m_pBackground->m_imageSpeed, 0.25f);
    EXPECT_EQ(be->m_pBackground->m_speedType, 1);
    EXPECT_FLOAT_EQ(be->m_pBackground->m_xscale, 1.0f);

    // Elements go to the front as they are read: the list is in reverse.
    auto ie = Elements(CLayerManager::GetLayerFromID(&room, 4));
    ASSERT_EQ(ie.size(), 2u);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(ie[0])->m_instanceID, 100002);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(ie[1])->m_instanceID, 100001);

    auto te = Elements(CLayerManager::GetLayerFromID(&room, 12));
    ASSERT_EQ(te.size(), 1u);
    auto* map = static_cast<CLayerTilemapElement*>(te[0]);
    EXPECT_EQ(map->m_tilesetIndex, 2);
    EXPECT_EQ(map->m_width, 2);
    EXPECT_TRUE(MemoryInWad(map->m_pTiles));
    EXPECT_EQ(map->m_pTiles[1], 0x22u);

    EXPECT_TRUE(Elements(CLayerManager::GetLayerFromID(&room, 5)).empty());
    CLayer* fxLayer = CLayerManager::GetLayerFromID(&room, 6);
    ASSERT_NE(fxLayer->m_pEffectInfo, nullptr);
    EXPECT_STREQ(fxLayer->m_pEffectInfo->m_pType, "blur");
    EXPECT_FALSE(fxLayer->m_pEffectInfo->m_affectsSingleLayer);

    auto se = Elements(CLayerManager::GetLayerFromID(&room, 8));
    ASSERT_EQ(se.size(), 1u);
    auto* sq = static_cast<CLayerSequenceElement*>(se[0]);
    EXPECT_STREQ(sq->m_pName, "cutscene");
    EXPECT_EQ(sq->m_sequenceIndex, 2);
    EXPECT_FLOAT_EQ(sq->m_headPosition, 3.0f);
    EXPECT_FLOAT_EQ(sq->m_speedScale, 2.0f);
}

TEST_F(RoomLayersData, AssetsAreReversedInTheDataRoomAndRestoredInACopy) {
    const uint32_t list = Write({AssetLayer()});
    CRoom data, live;
    CLayerManager::BuildRoomLayers(&data, List(list));
    auto de = Elements(Layers(data)[0]);
    ASSERT_EQ(de.size(), 3u);
    EXPECT_EQ(de[0]->m_type, eLayerElementType_Sprite);
    auto* sprite = static_cast<CLayerSpriteElement*>(de[0]);
    EXPECT_FLOAT_EQ(sprite->m_imageIndex, 2.0f);
    EXPECT_FLOAT_EQ(sprite->m_sequencePos, 2.0f);
    auto* t1 = static_cast<CLayerTileElement*>(de[2]);
    EXPECT_FLOAT_EQ(t1->m_x, 10.0f);
    EXPECT_EQ(t1->m_spriteIndex, 3);
    EXPECT_TRUE(t1->m_visible);
    EXPECT_EQ(t1->m_pName, nullptr);
    EXPECT_EQ(t1->m_blend, 0x112233u);
    EXPECT_FLOAT_EQ(t1->m_alpha, 128.0f / 255.0f);

    CLayerManager::DuplicateRoomLayers(&live, &data);
    auto le = Elements(Layers(live)[0]);
    ASSERT_EQ(le.size(), 3u);
    EXPECT_EQ(le[0]->m_id, de[2]->m_id); // T1, T2, S1: ids kept
    EXPECT_EQ(le[1]->m_id, de[1]->m_id);
    EXPECT_EQ(le[2]->m_id, de[0]->m_id);
    EXPECT_EQ(CLayerManager::GetElementFromID(&live, de[0]->m_id), le[2]);
    EXPECT_EQ(Layers(live)[0]->m_pName, Layers(data)[0]->m_pName); // name in the file: shared
}

// Nothing in the file keeps a layer list 4-aligned: its words are read bytewise.
TEST_F(RoomLayersData, LayerListAtAnUnalignedOffsetIsRead) {
    const uint32_t list = Write({AssetLayer()});
    const std::vector<uint8_t> copy(image_.begin() + list, image_.begin() + list + 4 + 4 * U32(list));
    image_.resize((image_.size() + 3) / 4 * 4 + 1);
    const uint32_t odd = (uint32_t)image_.size();
    image_.insert(image_.end(), copy.begin(), copy.end());
    Attach();
    CRoom room;
    CLayerManager::BuildRoomLayers(&room, List(odd));
    ASSERT_EQ(Layers(room).size(), 1u);
    EXPECT_EQ(Elements(Layers(room)[0]).size(), 3u);
}

TEST_F(RoomLayersData, CopiedTileMapsOwnTheirCellsAndSurviveTheSource) {
    RoomLayer l;
    l.name = "Map";
    l.type = kLayerTilemap;
    l.tilemap = {1, 3, 1, {5, 6, 7}};
    const uint32_t list = Write({l});
    CRoom data, live;
    CLayerManager::BuildRoomLayers(&data, List(list));
    CLayerManager::DuplicateRoomLayers(&live, &data);
    auto* copy = static_cast<CLayerTilemapElement*>(Elements(Layers(live)[0])[0]);
    EXPECT_FALSE(MemoryInWad(copy->m_pTiles));
    EXPECT_EQ(copy->m_mask, 0x7FFFFFFFu);
    copy->m_pTiles[0] = 9;
    EXPECT_EQ(static_cast<CLayerTilemapElement*>(Elements(Layers(data)[0])[0])->m_pTiles[0], 5u);

    // Cleaning leaves the maps usable: a second duplication works on the same room.
    CLayerManager::CleanRoomLayers(&live);
    EXPECT_TRUE(Layers(live).empty());
    CLayerManager::DuplicateRoomLayers(&live, &data);
    EXPECT_EQ(Layers(live).size(), 1u);
}

struct ParamCase {
    const char* what;
    std::vector<LayerEffectParam> records;
    // name, then its float values
    std::vector<std::pair<std::string, std::vector<float>>> expected;
};

TEST_F(RoomLayersData, EffectParametersGroupRunsAndSkipImages) {
    const std::vector<ParamCase> cases = {
        {"colour and number",
         {{1, "tint", "#FF0000FF"}, {0, "mix", "0.5"}},
         {{"tint", {1, 0, 0, 1}}, {"mix", {0.5f}}}},
        {"array", {{0, "w", "1"}, {0, "w", "2"}, {0, "w", "3"}}, {{"w", {1, 2, 3}}}},
        {"images skipped", {{0, "a", "x.png"}, {0, "b", "y.jpg.bak"}, {0, "c", "4"}}, {{"c", {4}}}},
        {"missing value skipped", {{0, "a", std::nullopt}, {0, "b", "1"}}, {{"b", {1}}}},
        // A name that comes back after another run, or whose first record was
        // skipped, still gets its own slot.
        {"name returns", {{0, "a", "1"}, {0, "b", "2"}, {0, "a", "3"}}, {{"a", {1}}, {"b", {2}}, {"a", {3}}}},
        {"skipped first", {{0, "a", "x.png"}, {0, "a", "5"}}, {{"a", {5}}}},
        {"colour without #", {{1, "c", "red"}}, {{"c", {0, 0, 0, 0}}}},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.what);
        RoomLayer l;
        l.type = 99; // no elements: the type data is still skipped
        l.effect_type = "fx";
        l.params = c.records;
        CRoom room;
        CLayerManager::BuildRoomLayers(&room, List(Write({l})));
        CLayerEffectInfo* info = Layers(room)[0]->m_pEffectInfo;
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->m_affectsSingleLayer);
        ASSERT_EQ(info->m_numParams, (int)c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const CLayerEffectParam& p = info->m_pParams[i];
            EXPECT_STREQ(p.m_pName, c.expected[i].first.c_str());
            EXPECT_EQ(p.m_valueType, eFXParam_Float);
            ASSERT_EQ(p.m_count, (int)c.expected[i].second.size());
            for (int k = 0; k < p.m_count; ++k)
                EXPECT_FLOAT_EQ(static_cast<float*>(p.m_pValues)[k], c.expected[i].second[(size_t)k]);
        }
    }
}

TEST_F(RoomLayersData, SamplerParametersAreCopiedTexts) {
    RoomLayer l;
    l.effect_type = "fx";
    l.params = {{2, "tex", "sprWater"}};
    l.instances = {};
    CRoom room;
    CLayerManager::BuildRoomLayers(&room, List(Write({l})));
    const CLayerEffectParam& p = Layers(room)[0]->m_pEffectInfo->m_pParams[0];
    EXPECT_EQ(p.m_valueType, eFXParam_Sampler);
    char* text = static_cast<char**>(p.m_pValues)[0];
    EXPECT_STREQ(text, "sprWater");
    EXPECT_FALSE(MemoryInWad(text));
    int bytes = 0, per = 0;
    EXPECT_EQ(ConvertFileEffectParamType(1, &bytes, &per), eFXParam_Float);
    EXPECT_EQ(per, 4);
    EXPECT_EQ(ConvertFileEffectParamType(7, &bytes, &per), 0);
    EXPECT_EQ(per, 0);
}

TEST_F(RoomLayersData, CorruptLayerRecordsBuildNothingAndSayWhere) {
    RoomLayer a = AssetLayer();
    LayerAsset seq;
    seq.name = "seq";
    a.sequences = {seq};
    RoomLayer m;
    m.type = kLayerTilemap;
    m.tilemap = {0, 2, 2, {1, 2, 3, 4}};
    const uint32_t list = Write({a, m});
    const uint32_t mapRecord = U32(list + 8);
    const uint32_t mapData = mapRecord + 0x30;
    // The first entry of the asset layer's tile, sprite and sequence lists.
    const uint32_t assetData = U32(list + 4) + 0x30;
    const uint32_t tileEntry = U32(assetData) + 4;
    const uint32_t spriteEntry = U32(assetData + 4) + 4;
    const uint32_t sequenceEntry = U32(assetData + 8) + 4;
    struct Patch {
        const char* what;
        uint32_t at;
        uint32_t value;
    };
    const std::vector<Patch> patches = {
        {"layer count", list, 0x40000000},
        {"layer offset", list + 4, 0xFFFFFFF0},
        {"parameter count", mapRecord + 0x2C, 0x20000000},
        {"name offset", mapRecord, (uint32_t)image_.size() + 4},
        {"tile map height", mapData + 8, 0x7FFFFFFF},
        {"negative width", mapData + 4, 0xFFFFFFFF},
        {"asset list offset", U32(list + 4) + 0x30, (uint32_t)image_.size() - 2},
        {"tile record offset", tileEntry, 0xFFFFFF00},
        {"sprite record offset", spriteEntry, (uint32_t)image_.size() - 40},
        {"sequence record offset", sequenceEntry, 0xFFFFFFF0},
        {"missing sprite record", spriteEntry, 0},
    };
    const std::vector<uint8_t> good = image_;
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.what);
        image_ = good;
        memcpy(&image_[p.at], &p.value, 4);
        Attach();
        const char* what = nullptr;
        uint32_t where = 0;
        EXPECT_FALSE(RoomLayers_Check(image_.data(), (uint32_t)image_.size(), list, &what, &where));
        EXPECT_NE(what, nullptr);
        EXPECT_EQ(where, p.at) << what;
        g_lines.clear();
        CRoom room;
        const int ids = CLayerManager::m_CurrentElementID;
        CLayerManager::BuildRoomLayers(&room, List(list));
        EXPECT_TRUE(Layers(room).empty());
        EXPECT_EQ(CLayerManager::m_CurrentElementID, ids);
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_NE(g_lines[0].find("Corrupt game data: chunk ROOM"), std::string::npos) << g_lines[0];
    }
    image_ = good;
    EXPECT_TRUE(RoomLayers_Check(image_.data(), (uint32_t)image_.size(), list, nullptr, nullptr));
}

TEST_F(RoomLayersData, LegacyTileSetSlabsAreBuiltCopiedAndReturned) {
    // No data record makes this kind; build one by hand: 40 tiles over two slabs.
    constexpr int n = 40;
    std::vector<uint8_t> records((size_t)n * 48, 0);
    std::vector<const uint8_t*> data(1 + n);
    int32_t count = n;
    memcpy(&data[0], &count, 4);
    for (int i = 0; i < n; ++i) {
        int32_t x = i * 16, depth = 5;
        uint32_t colour = 0xFF000000 | (uint32_t)i;
        memcpy(&records[(size_t)i * 48 + 0x00], &x, 4);
        memcpy(&records[(size_t)i * 48 + 0x1C], &depth, 4);
        memcpy(&records[(size_t)i * 48 + 0x2C], &colour, 4);
        data[1 + (size_t)i] = &records[(size_t)i * 48];
    }
    CRoom data0, live;
    CLayer* layer = CLayerManager::AddLayer(&data0, 0, "legacy");
    CLayerOldTilemapElement* e = CLayerManager::GetNewOldTilemapElement();
    e->m_pTileData = data.data();
    CLayerManager::AddNewElement(&data0, layer, e, false);
    CLayerManager::BuildElementRuntimeData(&data0, layer, e);
    ASSERT_TRUE(e->m_runtimeDataBuilt);
    EXPECT_EQ(e->m_tileCount, n);
    ASSERT_EQ(e->m_slabs.m_Count, 2);
    EXPECT_EQ(e->m_slabs.m_pFirst->m_count, 32);
    EXPECT_EQ(e->m_slabs.m_pLast->m_count, 8);
    const RTile& t = e->m_slabs.m_pLast->m_tiles[1]; // tile 33
    EXPECT_FLOAT_EQ(t.x, 33 * 16.0f);
    EXPECT_FLOAT_EQ(t.depth, 5.0f);
    EXPECT_EQ(t.blend, 33u);
    EXPECT_FLOAT_EQ(t.alpha, 1.0f);
    EXPECT_TRUE(t.visible);

    CLayerManager::DuplicateRoomLayers(&live, &data0);
    auto* copy = static_cast<CLayerOldTilemapElement*>(Elements(Layers(live)[0])[0]);
    EXPECT_TRUE(copy->m_runtimeDataBuilt);
    ASSERT_EQ(copy->m_slabs.m_Count, 2);
    EXPECT_NE(copy->m_slabs.m_pFirst, e->m_slabs.m_pFirst);
    EXPECT_FLOAT_EQ(copy->m_slabs.m_pLast->m_tiles[1].x, 33 * 16.0f);
    EXPECT_NE(copy->m_pTileData, e->m_pTileData);

    CLayerManager::CleanElementRuntimeData(&live, copy);
    EXPECT_FALSE(copy->m_runtimeDataBuilt);
    EXPECT_TRUE(copy->m_slabs.Empty());
    e->m_pTileData = nullptr; // the test owns these records
    CLayerManager::CleanRoomLayers(&data0);
}

TEST_F(RoomLayersData, SequenceElementsWithoutAPlayerStayUnbuilt) {
    CRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, "seq");
    CLayerSequenceElement* e = CLayerManager::GetNewSequenceElement();
    e->m_sequenceIndex = 3;
    CLayerManager::AddNewElement(&room, layer, e, false);
    CLayerManager::BuildElementRuntimeData(&room, layer, e);
    EXPECT_FALSE(e->m_runtimeDataBuilt);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back(), "Couldn't create new sequence instance for layer element\n");

    static int freed;
    freed = -1;
    g_RunnerDataServices.createSequenceInstance = [](int seq, float head, float) {
        return seq * 10 + (int)head;
    };
    g_RunnerDataServices.freeSequenceInstance = [](int id) { freed = id; };
    e->m_headPosition = 2.0f;
    CLayerManager::BuildElementRuntimeData(&room, layer, e);
    EXPECT_TRUE(e->m_runtimeDataBuilt);
    EXPECT_EQ(e->m_instanceID, 32);
    ASSERT_EQ(room.m_numSeqInstanceIDs, 1);
    EXPECT_EQ(room.m_seqInstanceIDs[0], e->m_id);
    CLayerManager::CleanElementRuntimeData(&room, e);
    EXPECT_EQ(freed, 32);
    EXPECT_EQ(room.m_numSeqInstanceIDs, 0);
}

} // namespace
