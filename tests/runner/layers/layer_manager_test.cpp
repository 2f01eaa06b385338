// Layer manager: pools, ids, layer ordering and merging, element placement,
// lookup and removal.
#include "engine/runner/layers/layer_manager.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/instance/instance.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/host/engine_services.h"
#include "engine/runner/rooms/runner_data_services.h"

namespace {

class LayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        room_ = new CRoom();
    }
    void TearDown() override {
        delete room_;
        Engine_ResetForTests();
    }

    // An instance in the id table (the table frees it); parked instances are
    // deactivated and in the room's deactivated list.
    CInstance* Instance(bool parked = false) {
        CInstance* inst = CInstance::Alloc(0, 0, nextId_, -1, false);
        Instance_IDTable()->Insert(nextId_++, inst);
        if (parked) inst->m_Instflags |= INSTFLAG_DEACTIVATED | INSTFLAG_IN_INACTIVE_LIST;
        return inst;
    }
    // An instance element holding the instance, added to the layer as the
    // instance placement does: a parked instance's element goes to the end.
    CLayerInstanceElement* AddInstanceElement(CLayer* layer, CInstance* inst) {
        CLayerInstanceElement* e = CLayerManager::GetNewInstanceElement();
        e->m_id = CLayerManager::m_CurrentElementID++;
        e->m_instanceID = inst->i_id;
        e->m_pInstance = inst;
        inst->m_Instflags |= INSTFLAG_ON_LAYER;
        inst->m_nLayerID = layer->m_id;
        CLayerManager::AddElementToLayer(room_, layer, e,
                                         (inst->m_Instflags & INSTFLAG_IN_INACTIVE_LIST) != 0);
        return e;
    }
    void RemoveAllLayers() {
        while (CLayer* l = room_->m_layerList.m_pFirst)
            CLayerManager::RemoveLayer(room_, l->m_id, false);
    }
    CLayerSpriteElement* AddSprite(CLayer* layer) {
        CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
        CLayerManager::AddNewElement(room_, layer, e, false);
        return e;
    }
    // Layer names front to back, "?" for an unnamed layer.
    std::string Order() const {
        std::string out;
        for (CLayer* l = room_->m_layerList.m_pFirst; l != nullptr; l = l->m_pNext)
            out += l->m_pName != nullptr ? l->m_pName : "?";
        return out;
    }
    static std::vector<CLayerElementBase*> Elements(CLayer* layer) {
        std::vector<CLayerElementBase*> out;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
            out.push_back(e);
        return out;
    }

    CRoom* room_ = nullptr;
    int nextId_ = 100000;
};

// --- pools ----------------------------------------------------------------------------------

TEST_F(LayerManagerTest, InitFillsEveryPoolWithItsFirstBatchOnce) {
    CLayerManager::Init();
    const std::pair<const char*, int> batches[] = {
        {"layer", CLayerManager::FreeLayerCount()},
        {"background", CLayerManager::FreeElementCount(eLayerElementType_Background)},
        {"instance", CLayerManager::FreeElementCount(eLayerElementType_Instance)},
        {"legacy tile set", CLayerManager::FreeElementCount(eLayerElementType_OldTilemap)},
        {"sprite", CLayerManager::FreeElementCount(eLayerElementType_Sprite)},
        {"tile map", CLayerManager::FreeElementCount(eLayerElementType_Tilemap)},
        {"particle", CLayerManager::FreeElementCount(eLayerElementType_ParticleSystem)},
        {"tile", CLayerManager::FreeElementCount(eLayerElementType_Tile)},
        {"sequence", CLayerManager::FreeElementCount(eLayerElementType_Sequence)},
        {"slab", CLayerManager::FreeTileSlabCount()},
    };
    const int expected[] = {32, 32, 256, 32, 64, 32, 32, 1024, 32, 32};
    for (size_t i = 0; i < std::size(batches); ++i)
        EXPECT_EQ(batches[i].second, expected[i]) << batches[i].first;

    // A second Init leaves the pools alone but resets the global tile mask.
    CLayerSpriteElement* taken = CLayerManager::GetNewSpriteElement();
    CLayerManager::m_TiledataMask = 0xFF;
    CLayerManager::Init();
    EXPECT_EQ(CLayerManager::FreeElementCount(eLayerElementType_Sprite), 63);
    EXPECT_EQ(CLayerManager::m_TiledataMask, 0x7FFFFFFFu);
    CLayerManager::RemoveSpriteElement(nullptr, taken);
}

TEST_F(LayerManagerTest, PoolsAreReadyWithoutInit) {
    // No room with layers ever called Init: the first request still gets a
    // default object, and the pool starts at its stated batch.
    ASSERT_FALSE(CLayerManager::m_bInitialised);
    CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(CLayerManager::m_bInitialised);
    EXPECT_EQ(sprite->m_type, eLayerElementType_Sprite);
    EXPECT_EQ(CLayerManager::FreeElementCount(eLayerElementType_Sprite), 63);
    CLayer* layer = CLayerManager::AddLayer(nullptr, 0, nullptr);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(CLayerManager::FreeLayerCount(), 31);
    CLayerManager::FreeLayer(layer);
    CLayerManager::RemoveSpriteElement(nullptr, sprite);
}

TEST_F(LayerManagerTest, LayerPoolRefillsInDoublingBatches) {
    CLayerManager::Init();
    std::vector<CLayer*> taken;
    std::vector<int> refills;
    for (int i = 0; i < 32 + 32 + 64 + 128 + 256 + 1; ++i) {
        const bool empty = CLayerManager::FreeLayerCount() == 0;
        taken.push_back(CLayerManager::GetNewLayer());
        if (empty) refills.push_back(CLayerManager::FreeLayerCount() + 1);
    }
    EXPECT_EQ(refills, (std::vector<int>{32, 64, 128, 256, 512}));
    for (CLayer* l : taken)
        CLayerManager::FreeLayer(l);
}

TEST_F(LayerManagerTest, ElementsComeBackLastInFirstOutAtTheirDefaults) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "L");

    CLayerSpriteElement* sprite = AddSprite(layer);
    sprite->m_blend = 0x123456;
    sprite->m_xscale = 3.0f;
    sprite->m_yscale = -2.0f;
    CLayerTileElement* tile = CLayerManager::GetNewTileElement();
    tile->m_visible = true;
    tile->m_blend = 0;
    CLayerManager::AddNewElement(room_, layer, tile, false);

    CLayerManager::RemoveElement(room_, layer, sprite, false);
    CLayerManager::RemoveElement(room_, layer, tile, false);
    EXPECT_TRUE(layer->m_elements.Empty());

    CLayerSpriteElement* sprite2 = CLayerManager::GetNewSpriteElement();
    CLayerTileElement* tile2 = CLayerManager::GetNewTileElement();
    EXPECT_EQ(sprite2, sprite);
    EXPECT_EQ(tile2, tile);
    EXPECT_EQ(sprite2->m_blend, 0xFFFFFFFFu);
    EXPECT_EQ(sprite2->m_xscale, 1.0f);
    EXPECT_EQ(sprite2->m_yscale, 1.0f);
    EXPECT_EQ(sprite2->m_id, -1);
    EXPECT_EQ(sprite2->m_pLayer, nullptr);
    EXPECT_FALSE(tile2->m_visible);
    EXPECT_EQ(tile2->m_blend, 0xFFFFFFFFu);
    CLayerManager::RemoveSpriteElement(nullptr, sprite2);
    CLayerManager::RemoveTileElement(nullptr, tile2);
}

TEST_F(LayerManagerTest, TileSlabsComeOnePerThirtyTwoTilesZeroed) {
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
    for (auto [tiles, slabs] : cases) {
        LinkedList<CTileSlab> list;
        CLayerManager::GetTilesFromPool(tiles, &list);
        EXPECT_EQ(list.m_Count, slabs) << tiles << " tiles";
        if (CTileSlab* s = list.m_pFirst) {
            s->m_count = 5;
            s->m_tiles[3].x = 9.0f;
        }
        CLayerManager::FreeTilesToPool(&list);
        EXPECT_TRUE(list.Empty());
    }
    // The last returned slab is the next one taken, zeroed.
    LinkedList<CTileSlab> list;
    CLayerManager::GetTilesFromPool(1, &list);
    EXPECT_EQ(list.m_pFirst->m_count, 0);
    EXPECT_EQ(list.m_pFirst->m_tiles[3].x, 0.0f);
    CLayerManager::FreeTilesToPool(&list);
}

// --- ids and layer lookups -------------------------------------------------------------------

TEST_F(LayerManagerTest, RuntimeLayerIdsStayAboveDataIds) {
    for (int id : {5, 2, 9}) {
        CLayer* data = CLayerManager::GetNewLayer();
        data->m_id = id;
        CLayerManager::InsertLayerIntoActiveList(room_, data);
        if (id > CLayerManager::m_LayerIDWatermark) CLayerManager::SetLayerIndexWatermark(id);
    }
    EXPECT_EQ(CLayerManager::AddLayer(room_, 0, nullptr)->m_id, 10);
    EXPECT_EQ(CLayerManager::AddDynamicLayer(room_, 0)->m_id, 11);
    // A later, higher watermark wins over the run-time counter.
    CLayerManager::SetLayerIndexWatermark(40);
    EXPECT_EQ(CLayerManager::AddLayer(room_, 0, nullptr)->m_id, 41);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, 41)->m_id, 41);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, 3), nullptr);
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(room_), 6);
}

TEST_F(LayerManagerTest, NewLayersGoBehindLayersOfEqualDepth) {
    CLayerManager::AddLayer(room_, 100, "A");
    CLayerManager::AddLayer(room_, 0, "B");
    CLayerManager::AddLayer(room_, 100, "C");
    CLayer* dyn = CLayerManager::AddDynamicLayer(room_, 100);
    CLayerManager::AddLayer(room_, -50, "E");
    EXPECT_EQ(Order(), "EBAC?");
    EXPECT_TRUE(dyn->m_dynamic);
    EXPECT_EQ(dyn->m_pName, nullptr);
    EXPECT_TRUE(CLayerManager::IsLayerListInOrder(room_));

    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room_, 0)->m_pName, std::string("E"));
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room_, 4), dyn);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room_, 5), nullptr);
    EXPECT_EQ(CLayerManager::GetNthLayerInRoom(room_, -1), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(room_, 100, false)->m_pName, std::string("A"));
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(room_, 100, true), dyn);
    EXPECT_EQ(CLayerManager::GetLayerWithDepth(room_, 7, false), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerDepth(room_, dyn->m_id), 100);
    EXPECT_EQ(CLayerManager::GetLayerDepth(room_, 999), -1);
    EXPECT_EQ(CLayerManager::GetLayerDepth(nullptr, dyn->m_id), -1);
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(nullptr), 0);

    // A layer made for no room is placed nowhere and stays the caller's.
    CLayer* loose = CLayerManager::AddLayer(nullptr, 100, "X");
    EXPECT_EQ(Order(), "EBAC?");
    CLayerManager::FreeLayer(loose);
}

TEST_F(LayerManagerTest, LayerNamesMatchIgnoringCaseFromTheFront) {
    CLayerManager::AddDynamicLayer(room_, -10);
    CLayer* first = CLayerManager::AddLayer(room_, 0, "Walls");
    CLayerManager::AddLayer(room_, 10, "walls");
    EXPECT_EQ(CLayerManager::GetLayerFromName(room_, "WALLS"), first);
    EXPECT_EQ(CLayerManager::GetLayerFromName(room_, "floor"), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromName(room_, nullptr), nullptr);

    // Renaming copies the text, also when given the layer's own name.
    CLayerManager::RenameLayer(first, first->m_pName);
    EXPECT_EQ(first->m_pName, std::string("Walls"));
    std::string name = "Floor";
    CLayerManager::RenameLayer(first, name.c_str());
    name[0] = 'X';
    EXPECT_EQ(CLayerManager::GetLayerFromName(room_, "floor"), first);
    CLayerManager::RenameLayer(first, nullptr);
    EXPECT_EQ(first->m_pName, nullptr);
}

// --- depth changes and merges ----------------------------------------------------------------

struct DepthCase {
    const char* what;
    std::vector<std::pair<int, bool>> layers; // depth, dynamic; named A, B, C, ...
    int move;                                 // index of the layer moved
    int depth;
    bool merge;
    const char* order; // afterwards, front to back
};

TEST_F(LayerManagerTest, ChangeLayerDepthOrdersAndMerges) {
    const DepthCase cases[] = {
        {"to the front: in front of equal depths",
         {{0, false}, {100, false}, {100, false}, {200, false}},
         0,
         100,
         false,
         "BCAD"},
        {"to the back: behind equal depths",
         {{0, false}, {100, false}, {100, false}, {200, false}},
         3,
         100,
         false,
         "ADBC"},
        {"same depth changes nothing",
         {{0, false}, {100, false}, {100, false}, {200, false}},
         1,
         100,
         false,
         "ABCD"},
        {"still between its neighbours", {{50, false}, {100, false}, {150, false}}, 1, 120, false, "ABC"},
        {"past the front", {{0, false}, {100, false}, {200, false}}, 2, -5, false, "CAB"},
        {"past the end", {{0, false}, {100, false}, {200, false}}, 0, 500, false, "BCA"},
        {"merge towards the front", {{100, true}, {150, false}, {200, true}}, 2, 100, true, "AB"},
        {"merge towards the back", {{100, true}, {150, false}, {200, true}}, 0, 200, true, "BC"},
        {"no merge without the flag", {{100, true}, {200, true}}, 1, 100, false, "BA"},
        {"no merge into a named layer", {{100, false}, {200, true}}, 1, 100, true, "BA"},
        {"a named layer never merges", {{100, true}, {200, false}}, 1, 100, true, "BA"},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveAllLayers();
        std::vector<CLayer*> layers;
        for (size_t i = 0; i < c.layers.size(); ++i) {
            const char name[2] = {(char)('A' + i), 0};
            CLayer* l = CLayerManager::AddLayer(room_, c.layers[i].first, name);
            l->m_dynamic = c.layers[i].second;
            layers.push_back(l);
        }
        const int movedID = layers[c.move]->m_id;
        CLayerManager::ChangeLayerDepth(room_, movedID, c.depth, c.merge);
        EXPECT_EQ(Order(), c.order);
        EXPECT_TRUE(CLayerManager::IsLayerListInOrder(room_));
        const bool merged = Order().find((char)('A' + c.move)) == std::string::npos;
        EXPECT_EQ(CLayerManager::GetLayerFromID(room_, movedID) == nullptr, merged);
        EXPECT_EQ(CLayerManager::GetNumLayersInRoom(room_), (int)c.layers.size() - (merged ? 1 : 0));
    }
}

// The layer list as the plain walks keep it: each layer's id, depth, kind
// and element count, front to back.
struct LayerWalkOracle {
    struct Entry {
        int id;
        int depth;
        bool dynamic;
        int elements;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> list;

    // From the front, before the first deeper layer.
    void Insert(const Entry& e) {
        size_t at = 0;
        while (at < list.size() && list[at].depth <= e.depth)
            ++at;
        list.insert(list.begin() + (std::ptrdiff_t)at, e);
    }
    size_t IndexOf(int id) const {
        size_t i = 0;
        while (list[i].id != id)
            ++i;
        return i;
    }
    // First layer of the depth from the front (dynamic when asked), or -1.
    int Find(int depth, bool dynamicOnly) const {
        for (const Entry& e : list)
            if (e.depth == depth && (!dynamicOnly || e.dynamic)) return e.id;
        return -1;
    }
    // The walk from the layer's old place towards its new depth, merging
    // into the first dynamic layer of that depth it meets when allowed.
    void ChangeDepth(int id, int depth, bool merge) {
        size_t i = IndexOf(id);
        Entry moved = list[i];
        if (moved.depth == depth) return;
        const bool canMerge = merge && moved.dynamic;
        const bool front = depth < moved.depth;
        moved.depth = depth;
        std::ptrdiff_t step = front ? -1 : 1;
        std::ptrdiff_t j = (std::ptrdiff_t)i + step;
        for (; j >= 0 && j < (std::ptrdiff_t)list.size() &&
               (front ? list[j].depth >= depth : list[j].depth <= depth);
             j += step) {
            if (canMerge && list[j].dynamic && list[j].depth == depth) {
                list[j].elements += moved.elements;
                list.erase(list.begin() + (std::ptrdiff_t)i);
                return;
            }
        }
        list.erase(list.begin() + (std::ptrdiff_t)i);
        // Towards the front behind the stop (j), towards the end before it.
        std::ptrdiff_t at = front ? j + 1 : j - 1;
        list.insert(list.begin() + at, moved);
    }
};

TEST_F(LayerManagerTest, LayerOrderMatchesTheWalksOnRandomSequences) {
    auto actual = [this] {
        std::vector<LayerWalkOracle::Entry> out;
        for (CLayer* l = room_->m_layerList.m_pFirst; l != nullptr; l = l->m_pNext)
            out.push_back({l->m_id, l->m_depth, l->m_dynamic, l->m_elements.m_Count});
        return out;
    };
    for (unsigned seed : {7u, 8u, 9u}) {
        std::mt19937 rng(seed);
        RemoveAllLayers();
        LayerWalkOracle oracle;
        // Few depths, so that layers of equal depth are common.
        auto depth = [&] { return (int)(rng() % 7) - 3; };
        for (int step = 0; step < 2000; ++step) {
            const unsigned op = rng() % 10;
            if (oracle.list.empty() || (op < 3 && oracle.list.size() < 40)) {
                const int d = depth();
                const bool dynamic = rng() % 3 != 0;
                CLayer* l = dynamic ? CLayerManager::AddDynamicLayer(room_, d)
                                    : CLayerManager::AddLayer(room_, d, "named");
                CLayerManager::AddNewElement(room_, l, CLayerManager::GetNewSpriteElement(), false);
                oracle.Insert({l->m_id, d, dynamic, 1});
            } else if (op < 7) {
                const int id = oracle.list[rng() % oracle.list.size()].id;
                const int d = depth();
                const bool merge = rng() % 2 != 0;
                oracle.ChangeDepth(id, d, merge);
                CLayerManager::ChangeLayerDepth(room_, id, d, merge);
            } else if (op < 8) {
                // An element placed by depth: the first layer of that depth,
                // else (dynamic only) a new dynamic layer.
                const int d = depth();
                const bool dynamicOnly = rng() % 2 != 0;
                const int found = oracle.Find(d, dynamicOnly);
                CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
                const int placed = CLayerManager::AddNewElementAtDepth(room_, d, e, false, dynamicOnly);
                if (found != -1)
                    ++oracle.list[oracle.IndexOf(found)].elements;
                else if (dynamicOnly)
                    oracle.Insert({e->m_pLayer->m_id, d, true, 1});
                else
                    CLayerManager::RemoveSpriteElement(nullptr, e);
                EXPECT_EQ(placed == -1, found == -1 && !dynamicOnly);
            } else {
                const size_t i = rng() % oracle.list.size();
                CLayerManager::RemoveLayer(room_, oracle.list[i].id, false);
                oracle.list.erase(oracle.list.begin() + (std::ptrdiff_t)i);
            }
            ASSERT_EQ(actual(), oracle.list) << "seed " << seed << ", step " << step;
            const int d = depth();
            const bool dynamicOnly = rng() % 2 != 0;
            CLayer* found = CLayerManager::GetLayerWithDepth(room_, d, dynamicOnly);
            ASSERT_EQ(found != nullptr ? found->m_id : -1, oracle.Find(d, dynamicOnly));
        }
    }
}

TEST_F(LayerManagerTest, MergeKeepsLiveInstancesFirstAndParkedLast) {
    CLayer* target = CLayerManager::AddDynamicLayer(room_, 100);
    CLayer* source = CLayerManager::AddDynamicLayer(room_, 200);
    CInstance* tLive = Instance();
    CInstance* tParked = Instance(true);
    CInstance* sLive = Instance();
    CInstance* sParked = Instance(true);
    AddSprite(target);
    AddInstanceElement(target, tParked);
    AddInstanceElement(target, tLive);
    CLayerSpriteElement* sSprite = AddSprite(source);
    AddInstanceElement(source, sParked);
    AddInstanceElement(source, sLive);
    const std::vector<CLayerElementBase*> t0 = Elements(target);
    const std::vector<CLayerElementBase*> s0 = Elements(source);
    const int sourceID = source->m_id;

    CLayerManager::ChangeLayerDepth(room_, source, 100, true);

    // S's live instance, T's live instance, S's sprite, T's sprite, S's parked, T's parked.
    EXPECT_EQ(Elements(target), (std::vector<CLayerElementBase*>{s0[0], t0[0], s0[1], t0[1], s0[2], t0[2]}));
    EXPECT_EQ(target->m_elements.m_Count, 6);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, sourceID), nullptr);
    EXPECT_EQ(sLive->m_nLayerID, target->m_id);
    EXPECT_EQ(sParked->m_nLayerID, target->m_id);
    CLayer* found = nullptr;
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, sSprite->m_id, &found), sSprite);
    EXPECT_EQ(found, target);
    EXPECT_FALSE(CLayerManager::ElementsHaveLoop(&target->m_elements));
}

TEST_F(LayerManagerTest, MergeIntoAnEmptyLayer) {
    CLayer* target = CLayerManager::AddDynamicLayer(room_, 100);
    CLayer* source = CLayerManager::AddDynamicLayer(room_, 200);
    CLayerSpriteElement* sprite = AddSprite(source);
    CLayerInstanceElement* inst = AddInstanceElement(source, Instance());
    CLayerManager::ChangeLayerDepth(room_, source, 100, true);
    EXPECT_EQ(Elements(target), (std::vector<CLayerElementBase*>{inst, sprite}));
    EXPECT_EQ(sprite->m_pLayer, target);
}

// --- element placement and lookup ------------------------------------------------------------

TEST_F(LayerManagerTest, NonInstanceElementsGoBehindLiveInstances) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "L");
    CInstance* i3 = Instance();
    CLayerInstanceElement* e3 = AddInstanceElement(layer, i3);
    CLayerInstanceElement* e2 = AddInstanceElement(layer, Instance());
    CLayerInstanceElement* e1 = AddInstanceElement(layer, Instance());
    i3->m_Instflags |= INSTFLAG_DEACTIVATED;
    CLayerSpriteElement* s = AddSprite(layer);
    EXPECT_EQ(Elements(layer), (std::vector<CLayerElementBase*>{e1, e2, s, e3}));

    // With no live instance each new element goes to the front; at end appends.
    CLayer* plain = CLayerManager::AddLayer(room_, 10, "P");
    CLayerSpriteElement* s1 = AddSprite(plain);
    CLayerSpriteElement* s2 = AddSprite(plain);
    CLayerSpriteElement* s3 = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddElementToLayer(room_, plain, s3, true);
    EXPECT_EQ(Elements(plain), (std::vector<CLayerElementBase*>{s2, s1, s3}));

    // Every element is in the room's maps.
    EXPECT_EQ(*room_->m_elementMap.Find(s2->m_id), s2);
    EXPECT_EQ(*room_->m_instanceElementMap.Find(i3->i_id), e3);
    EXPECT_EQ(s2->m_id, s1->m_id + 1);
}

TEST_F(LayerManagerTest, AddNewElementRejectsMissingArgumentsAndMarksBuilt) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "L");
    CLayerSpriteElement* sprite = CLayerManager::GetNewSpriteElement();
    EXPECT_EQ(CLayerManager::AddNewElement(nullptr, layer, sprite, true), -1);
    EXPECT_EQ(CLayerManager::AddNewElement(room_, nullptr, sprite, true), -1);
    EXPECT_EQ(CLayerManager::AddNewElement(room_, layer, nullptr, true), -1);
    EXPECT_EQ(sprite->m_id, -1);
    const int id = CLayerManager::AddNewElement(room_, layer, sprite, true);
    EXPECT_EQ(id, sprite->m_id);
    EXPECT_TRUE(sprite->m_runtimeDataBuilt);
}

TEST_F(LayerManagerTest, AddNewElementAtDepth) {
    CLayer* named = CLayerManager::AddLayer(room_, 50, "N");
    CLayerManager::AddLayer(room_, 60, "M");

    CLayerSpriteElement* a = CLayerManager::GetNewSpriteElement();
    EXPECT_NE(CLayerManager::AddNewElementAtDepth(room_, 50, a, false, false), -1);
    EXPECT_EQ(a->m_pLayer, named);

    CLayerSpriteElement* b = CLayerManager::GetNewSpriteElement();
    EXPECT_NE(CLayerManager::AddNewElementAtDepth(room_, 50, b, false, true), -1);
    ASSERT_NE(b->m_pLayer, named);
    EXPECT_TRUE(b->m_pLayer->m_dynamic);
    EXPECT_EQ(b->m_pLayer->m_depth, 50);
    EXPECT_EQ(Order(), "N?M");

    // A second dynamic request reuses that dynamic layer.
    CLayerSpriteElement* c = CLayerManager::GetNewSpriteElement();
    CLayerManager::AddNewElementAtDepth(room_, 50, c, false, true);
    EXPECT_EQ(c->m_pLayer, b->m_pLayer);

    // No layer of the depth and no dynamic one asked for: the caller keeps it.
    CLayerSpriteElement* d = CLayerManager::GetNewSpriteElement();
    EXPECT_EQ(CLayerManager::AddNewElementAtDepth(room_, 55, d, false, false), -1);
    EXPECT_EQ(d->m_pLayer, nullptr);
    CLayerManager::RemoveSpriteElement(nullptr, d);
}

TEST_F(LayerManagerTest, LookupsByIdAndName) {
    CLayer* a = CLayerManager::AddLayer(room_, 0, "A");
    CLayer* b = CLayerManager::AddLayer(room_, 10, "B");
    CLayerSpriteElement* s = AddSprite(a);
    CLayerSpriteElement* t = AddSprite(b);
    s->m_pName = "hero";
    t->m_pName = "Hero";

    CLayer* out = nullptr;
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, t->m_id, &out), t);
    EXPECT_EQ(out, b);
    EXPECT_EQ(room_->m_pLastElement, t);
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, t->m_id), t); // from the cache
    out = a;
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, 12345, &out), nullptr);
    EXPECT_EQ(out, a) << "untouched when not found";
    EXPECT_EQ(CLayerManager::GetElementFromID(static_cast<CRoom*>(nullptr), t->m_id), nullptr);
    EXPECT_EQ(CLayerManager::GetElementFromID(b, t->m_id), t);
    EXPECT_EQ(CLayerManager::GetElementFromID(a, t->m_id), nullptr);

    out = nullptr;
    EXPECT_EQ(CLayerManager::GetElementFromName(room_, "HERO", &out), s);
    EXPECT_EQ(out, a);
    EXPECT_EQ(CLayerManager::GetElementFromName(b, "hero"), t);
    EXPECT_EQ(CLayerManager::GetElementFromName(room_, "villain"), nullptr);
}

// --- removal ---------------------------------------------------------------------------------

TEST_F(LayerManagerTest, RemoveElementByIdClearsTheCacheAndEmptiedDynamicLayers) {
    CLayer* keep = CLayerManager::AddDynamicLayer(room_, 10);
    CLayer* drop = CLayerManager::AddDynamicLayer(room_, 20);
    const int dropID = drop->m_id;
    CLayerSpriteElement* k = AddSprite(keep);
    CLayerSpriteElement* d = AddSprite(drop);
    const int kid = k->m_id;
    const int did = d->m_id;

    ASSERT_EQ(CLayerManager::GetElementFromID(room_, kid), k); // cached
    CLayerManager::RemoveElement(room_, kid, false, false);
    EXPECT_EQ(room_->m_pLastElement, nullptr);
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, kid), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, keep->m_id), keep) << "empty dynamic layer kept";

    CLayerManager::RemoveElement(room_, did, true, false);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, dropID), nullptr);
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(room_), 1);

    CLayerManager::RemoveElement(room_, did, true, false); // gone: nothing
    CLayerManager::RemoveElement(nullptr, kid, true, false);
}

// The destroy itself, with its events, is checked on a running room
// (layer_destroy_test.cpp); here only which instances it reaches.
TEST_F(LayerManagerTest, RemovingInstanceElementsDestroysOnRequest) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "L");
    CInstance* kept = Instance();
    CInstance* killed = Instance();
    CInstance* asleep = Instance();
    CLayerInstanceElement* ek = AddInstanceElement(layer, kept);
    CLayerInstanceElement* ed = AddInstanceElement(layer, killed);
    CLayerInstanceElement* ea = AddInstanceElement(layer, asleep);
    asleep->m_Instflags |= INSTFLAG_DEACTIVATED;

    CLayerManager::RemoveElement(room_, layer, ek, false);
    CLayerManager::RemoveElement(room_, layer, ed, true);
    CLayerManager::RemoveElement(room_, layer, ea, true);
    auto destroyed = [](CInstance* inst) {
        return (inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_DESTROY_PERFORMED)) != 0;
    };
    EXPECT_FALSE(destroyed(kept));
    EXPECT_TRUE(destroyed(killed));
    EXPECT_FALSE(destroyed(asleep)) << "deactivated instances are left alone";
    for (CInstance* inst : {kept, killed, asleep}) {
        EXPECT_EQ(inst->m_Instflags & INSTFLAG_ON_LAYER, 0u);
        EXPECT_EQ(inst->m_nLayerID, -1);
        EXPECT_EQ(room_->m_instanceElementMap.Find(inst->i_id), nullptr);
    }
    EXPECT_TRUE(layer->m_elements.Empty());
}

TEST_F(LayerManagerTest, RemoveLayerDestroysItsInstances) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "L");
    const int layerID = layer->m_id;
    CInstance* a = Instance();
    CInstance* b = Instance();
    AddInstanceElement(layer, a);
    AddInstanceElement(layer, b);
    CLayerBackgroundElement* back = CLayerManager::GetNewBackgroundElement();
    back->m_pBackground = static_cast<CBackFr2*>(OV_CALLOC(sizeof(CBackFr2)));
    CLayerManager::AddNewElement(room_, layer, back, false);

    CLayerManager::RemoveLayer(room_, layerID, false);
    for (CInstance* inst : {a, b}) {
        EXPECT_TRUE(inst->m_Instflags & INSTFLAG_DESTROYED);
        EXPECT_TRUE(inst->m_Instflags & INSTFLAG_DESTROY_PERFORMED);
    }
    EXPECT_EQ(CLayerManager::GetLayerFromID(room_, layerID), nullptr);
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(room_), 0);
    EXPECT_EQ(room_->m_elementMap.Find(back->m_id), nullptr);
    CLayerManager::RemoveLayer(room_, layerID, false); // already gone
}

// --- moving elements -------------------------------------------------------------------------

TEST_F(LayerManagerTest, MoveElementKeepsLayerAndElementInAgreement) {
    CLayer* from = CLayerManager::AddLayer(room_, 0, "F");
    CLayer* to = CLayerManager::AddLayer(room_, 10, "T");
    CInstance* inst = Instance();
    CLayerInstanceElement* e = AddInstanceElement(from, inst);
    CLayerSpriteElement* s = AddSprite(to);
    const int id = e->m_id;

    CLayerManager::MoveElement(room_, e, from); // already there
    EXPECT_EQ(Elements(from), std::vector<CLayerElementBase*>{e});

    CLayerManager::MoveElement(room_, e, to);
    EXPECT_EQ(e->m_id, id);
    EXPECT_EQ(e->m_pLayer, to);
    EXPECT_EQ(inst->m_nLayerID, to->m_id);
    EXPECT_NE(inst->m_Instflags & INSTFLAG_ON_LAYER, 0u);
    EXPECT_EQ(Elements(to), (std::vector<CLayerElementBase*>{e, s}));
    EXPECT_TRUE(from->m_elements.Empty());
    EXPECT_EQ(*room_->m_instanceElementMap.Find(inst->i_id), e);
    CLayer* found = nullptr;
    EXPECT_EQ(CLayerManager::GetElementFromID(room_, id, &found), e);
    EXPECT_EQ(found, to);

    // Removing it later through its old layer still unlinks it from the layer
    // that holds it.
    CLayerManager::RemoveElement(room_, from, e, false);
    EXPECT_EQ(Elements(to), std::vector<CLayerElementBase*>{s});
    EXPECT_EQ(inst->m_nLayerID, -1);
}

// --- layer settings --------------------------------------------------------------------------

TEST_F(LayerManagerTest, LayerScriptsAcceptOnlyScriptReferences) {
    CLayer* layer = CLayerManager::AddLayer(room_, 0, "L");
    EXPECT_EQ(layer->m_beginScript.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(layer->m_beginScript.val, -1.0);
    EXPECT_EQ(layer->m_effect.kind, (uint32_t)VALUE_UNDEFINED);

    RValue script{};
    script.kind = VALUE_INT32;
    script.v32 = 100003;
    layer->SetBeginScript(script);
    EXPECT_EQ(layer->m_beginScript.kind, (uint32_t)VALUE_INT32);
    EXPECT_EQ(layer->m_beginScript.v32, 100003);

    RValue bad{};
    bad.kind = VALUE_UNDEFINED;
    g_fErrorsThrow = true;
    EXPECT_THROW(layer->SetEndScript(bad), OvFRLException);
    g_fErrorsThrow = false;
    EXPECT_EQ(layer->m_endScript.kind, (uint32_t)VALUE_REAL) << "old script kept";
}

TEST_F(LayerManagerTest, TargetRoomAndForcedDepth) {
    CRoom running;
    Run_Room = &running;
    CLayerManager::m_nTargetRoom = 12345; // no such room
    EXPECT_EQ(CLayerManager::GetTargetRoomObj(), &running);
    CLayerManager::m_nTargetRoom = -1;
    EXPECT_EQ(CLayerManager::GetTargetRoomObj(), &running);
    Run_Room = nullptr;

    const std::pair<float, float> depths[] = {
        {0.0f, 0.0f}, {-20000.0f, -16000.0f}, {16000.5f, 16000.0f}, {12.5f, 12.5f}};
    for (auto [in, out] : depths) {
        CLayerManager::SetForcedDepth(in);
        EXPECT_EQ(CLayerManager::m_ForcedDepth, out);
    }
}

TEST_F(LayerManagerTest, EffectInfoCopiesAreDeep) {
    CLayerEffectInfo info;
    info.m_pType = OvStrDup("blur");
    info.AllocParams(2);
    info.m_pParams[0].m_pName = OvStrDup("radius");
    info.m_pParams[0].m_valueType = eFXParam_Float;
    info.m_pParams[0].m_count = 2;
    info.m_pParams[0].m_pValues = OV_CALLOC(2 * sizeof(float));
    static_cast<float*>(info.m_pParams[0].m_pValues)[1] = 4.5f;
    info.m_pParams[1].m_pName = OvStrDup("tex");
    info.m_pParams[1].m_valueType = eFXParam_Sampler;
    info.m_pParams[1].m_count = 1;
    info.m_pParams[1].m_pValues = OV_CALLOC(sizeof(char*));
    static_cast<char**>(info.m_pParams[1].m_pValues)[0] = OvStrDup("spr_noise");

    CLayer* layer = CLayerManager::AddLayer(room_, 0, "L");
    layer->m_pEffectInfo = new CLayerEffectInfo(info);
    const CLayerEffectInfo& copy = *layer->m_pEffectInfo;
    EXPECT_NE(copy.m_pType, info.m_pType);
    EXPECT_EQ(std::string(copy.m_pType), "blur");
    ASSERT_EQ(copy.m_numParams, 2);
    EXPECT_NE(copy.m_pParams[0].m_pValues, info.m_pParams[0].m_pValues);
    EXPECT_EQ(static_cast<float*>(copy.m_pParams[0].m_pValues)[1], 4.5f);
    char* copiedText = static_cast<char**>(copy.m_pParams[1].m_pValues)[0];
    EXPECT_NE(copiedText, static_cast<char**>(info.m_pParams[1].m_pValues)[0]);
    EXPECT_EQ(std::string(copiedText), "spr_noise");
    // The layer frees its copy when it goes; the original is untouched.
    CLayerManager::RemoveLayer(room_, layer->m_id, false);
    EXPECT_EQ(std::string(static_cast<char**>(info.m_pParams[1].m_pValues)[0]), "spr_noise");
}

} // namespace
