// The game-state snapshot: a running game saved into a buffer or a file and
// loaded back at the next step (rooms, layers with every saved element kind,
// legacy tiles, views, active and deactivated instances, run globals), the
// load queue's refusals, and damaged snapshots that must change nothing.
#include "engine/runner/frame/game_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/world/physics.h"
#include "tests/common/temp_save_area.h"
#include "tests/runner/lifecycle_fixture.h"

namespace {

using lifecycle_test::LifecycleTest;

class GameStateTest : public LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        StartOneRoom();
    }
    // The game: one room of three instances of one object, in the newer
    // runner mode (instances live on layers).
    void StartOneRoom() {
        g_isTarsel = true;
        obj_ = Object({});
        CreateDummyObject();
        room_ = Room({obj_, obj_, obj_}, false, &ids_);
        Order({room_});
        StartGame();
        ASSERT_NE(Run_Room, nullptr);
    }

    // Fills the running room with one of everything the snapshot keeps.
    void Furnish() {
        CRoom* room = Run_Room;
        CLayer* layer = CLayerManager::AddLayer(room, 100, "Things");
        auto* bg = CLayerManager::GetNewBackgroundElement();
        bg->m_pBackground = static_cast<CBackFr2*>(OV_CALLOC(sizeof(CBackFr2)));
        bg->m_pBackground->m_index = 4;
        bg->m_pBackground->m_alpha = 0.5f;
        bg->m_pBackground->m_htiled = true;
        auto* map = CLayerManager::GetNewTilemapElement();
        map->m_tilesetIndex = 2;
        map->m_pName = "ground";
        map->m_width = 3;
        map->m_height = 2;
        map->m_pTiles = static_cast<uint32_t*>(OV_CALLOC(6 * sizeof(uint32_t)));
        for (uint32_t i = 0; i < 6; ++i)
            map->m_pTiles[i] = (i + 1) | (i == 5 ? 0x10000000u : 0);
        map->m_mask = 0x7FFFF;
        auto* sprite = CLayerManager::GetNewSpriteElement();
        sprite->m_spriteIndex = 7;
        sprite->m_imageIndex = 2.5f;
        sprite->m_x = 12.0f;
        sprite->m_blend = 0xFF00FF00;
        auto* tile = CLayerManager::GetNewTileElement();
        tile->m_visible = true;
        tile->m_spriteIndex = 3;
        tile->m_left = 16;
        tile->m_spare = 9.0f;
        for (CLayerElementBase* e : std::initializer_list<CLayerElementBase*>{bg, map, sprite, tile})
            elementIds_.push_back(CLayerManager::AddNewElement(room, layer, e, true));

        RTile legacy;
        legacy.x = 5.0f;
        legacy.depth = 10.0f;
        legacy.visible = true;
        room->AddTile(&legacy);
        room->AddTile(&legacy);
        room->m_tiles[0].id = 4000;
        Room_Set_maxtileid(4242);

        room->m_enableViews = true;
        room->m_Views[1].m_visible = true;
        room->m_Views[1].m_xview = 10.75f;
        room->m_Views[1].m_yview = -3.5f;
        room->m_Views[1].m_wview = 320.9f;

        CInstance* last = Instance_Find(ids_[2]);
        last->m_Instflags |= INSTFLAG_DEACTIVATED;
        room->UpdateActive();
        CInstance* first = Instance_Find(ids_[0]);
        first->SetPosition(77.0f, first->i_y);
        // Boxes are current, as after a step's collision phase, so that a
        // loaded game (whose boxes the collision rebuild recomputes) saves
        // the same bytes.
        for (int i = 0; i < 2; ++i)
            Instance_Find(ids_[i])->Compute_BoundingBox(false);

        Score = 1250;
        Lives = 3;
        Health = 42.5;
        Draw_Automatic = false;
    }

    // The snapshot of the running game, as bytes.
    static std::vector<uint8_t> Save() {
        const int index = CreateBuffer(64, eBuffer_Format_Grow, 1);
        EXPECT_TRUE(Command_SaveGame(index));
        IBuffer* buffer = GetIBuffer(index);
        std::vector<uint8_t> bytes(buffer->GetData(), buffer->GetData() + buffer->GetCursor());
        FreeIBuffer(index);
        return bytes;
    }
    // Queues bytes as a script buffer; its index.
    static int Queue(const std::vector<uint8_t>& bytes) {
        const int index = CreateBuffer((int)bytes.size(), eBuffer_Format_Fixed, 1);
        if (!bytes.empty()) memcpy(GetIBuffer(index)->GetData(), bytes.data(), bytes.size());
        EXPECT_TRUE(Command_LoadGame(index));
        return index;
    }
    // The step's load, as the program has it installed; a script error it
    // raises becomes its message.
    static bool Step(std::string* error = nullptr) {
        try {
            return g_RunnerFrameServices.checkLoadGameState();
        } catch (const OvFRLException& e) {
            if (error != nullptr) *error = e.Message();
            return false;
        }
    }
    static int LayerCount() { return CLayerManager::GetNumLayersInRoom(Run_Room); }

    int obj_ = -1;
    int room_ = -1;
    std::vector<int> ids_;
    std::vector<int> elementIds_;
};

TEST_F(GameStateTest, RoundTripRestoresTheRunningGameAtTheNextStep) {
    Furnish();
    const std::vector<uint8_t> saved = Save();
    const int oldMaxTileId = Room_Get_maxtileid();

    // Play on: everything changes, then the load is queued.
    Score = 0;
    Draw_Automatic = true;
    Instance_Find(ids_[0])->i_x = 1.0f;
    Run_Room->ClearTiles();
    Room_Set_maxtileid(9000);
    CLayerManager::RemoveLayer(Run_Room, CLayerManager::GetLayerFromName(Run_Room, "Things")->m_id, false);
    const int index = Queue(saved);
    EXPECT_EQ(Score, 0) << "a load waits for the next step";

    ASSERT_TRUE(Step());
    EXPECT_EQ(GameState_QueuedBuffer(), -1);
    EXPECT_NE(GetIBuffer(index), nullptr) << "the script keeps its buffer";
    FreeIBuffer(index);

    ASSERT_NE(Run_Room, nullptr);
    EXPECT_EQ(Run_Room, Run_Room_List.m_pArray[room_]);
    EXPECT_EQ(Score, 1250);
    EXPECT_EQ(Lives, 3);
    EXPECT_EQ(Health, 42.5);
    EXPECT_FALSE(Draw_Automatic);

    // Views: the rectangle comes back truncated toward zero.
    const CViewFr& view = Run_Room->m_Views[1];
    EXPECT_TRUE(Run_Room->m_enableViews);
    EXPECT_EQ(view.m_xview, 10.0f);
    EXPECT_EQ(view.m_yview, -3.0f);
    EXPECT_EQ(view.m_wview, 320.0f);

    // Legacy tiles keep their ids; the tile counter ends at the saved value.
    ASSERT_EQ(Run_Room->m_numTiles, 2);
    EXPECT_EQ(Run_Room->m_tiles[0].id, 4000);
    EXPECT_EQ(Run_Room->m_tiles[1].x, 5.0f);
    EXPECT_EQ(Room_Get_maxtileid(), oldMaxTileId);

    // The layer and its elements, in their saved order, under new ids.
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, "Things");
    ASSERT_NE(layer, nullptr);
    std::vector<int> kinds;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_type != eLayerElementType_Instance) {
            kinds.push_back(e->m_type);
            EXPECT_TRUE(e->m_runtimeDataBuilt);
        }
    EXPECT_EQ(kinds, (std::vector<int>{eLayerElementType_Background, eLayerElementType_Tilemap,
                                       eLayerElementType_Sprite, eLayerElementType_Tile}));
    for (int old : elementIds_)
        EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, old), nullptr) << "old element id " << old;
    auto* bg = static_cast<CLayerBackgroundElement*>(layer->m_elements.m_pFirst);
    for (; bg->m_type != eLayerElementType_Background;
         bg = static_cast<CLayerBackgroundElement*>(bg->m_pNext)) {
    }
    EXPECT_EQ(bg->m_pBackground->m_index, 4);
    EXPECT_EQ(bg->m_pBackground->m_alpha, 0.5f);
    auto* map = static_cast<CLayerTilemapElement*>(bg->m_pNext);
    EXPECT_STREQ(map->m_pName, "ground");
    ASSERT_EQ(map->m_width * map->m_height, 6);
    EXPECT_EQ(map->m_pTiles[5], 6u | 0x10000000u);
    EXPECT_EQ(map->m_mask, 0x7FFFFu);
    auto* sprite = static_cast<CLayerSpriteElement*>(map->m_pNext);
    EXPECT_EQ(sprite->m_spriteIndex, 7);
    EXPECT_EQ(sprite->m_imageIndex, 0.0f) << "the image index is not saved";
    EXPECT_EQ(sprite->m_blend, 0xFF00FF00u);
    auto* tile = static_cast<CLayerTileElement*>(sprite->m_pNext);
    EXPECT_EQ(tile->m_left, 16);
    EXPECT_EQ(tile->m_spare, 9.0f);

    // Instances: the active ones are found by id, are on their layer and in
    // their object's list; the deactivated one is in the deactivated list.
    EXPECT_EQ(ActiveIds(), (std::vector<int>{ids_[0], ids_[1]}));
    EXPECT_EQ(Instance_Find(ids_[0])->i_x, 77.0f);
    EXPECT_NE(Instance_Find(ids_[0])->m_Instflags & INSTFLAG_ON_LAYER, 0u);
    EXPECT_EQ(Object_Data(obj_)->m_Instances.m_Count, 2);
    ASSERT_EQ(Run_Room->m_InactiveCount, 1);
    EXPECT_EQ(Run_Room->m_pFirstInactive->i_id, ids_[2]);
    EXPECT_NE(Run_Room->m_pFirstInactive->m_Instflags & INSTFLAG_IN_INACTIVE_LIST, 0u);
    EXPECT_EQ(Instance_Find(ids_[2]), Run_Room->m_pFirstInactive);

    EXPECT_EQ(Save(), saved) << "a loaded game saves the same snapshot";
}

TEST_F(GameStateTest, SnapshotWithoutRunningRoomsLeavesNoCurrentRoom) {
    RoomLifecycle_FreeRunningRooms();
    const std::vector<uint8_t> saved = Save();
    StartRoom(room_, false);
    ASSERT_NE(Run_Room, nullptr);
    const int index = Queue(saved);
    EXPECT_TRUE(Step());
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(Run_Room_List.m_length, 0u);
    EXPECT_EQ(Instance_Find(ids_[0]), nullptr);
    FreeIBuffer(index);
}

// What a refused load must leave: the furnished game as it was.
class GameStateDamageTest : public GameStateTest {
protected:
    void SetUp() override {
        GameStateTest::SetUp();
        Furnish();
        saved_ = Save();
        maxTileId_ = Room_Get_maxtileid();
        layers_ = LayerCount();
    }
    void ExpectUnchanged(const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Score, 1250);
        EXPECT_EQ(ActiveIds(), (std::vector<int>{ids_[0], ids_[1]}));
        EXPECT_EQ(Instance_Find(ids_[2]), Run_Room->m_pFirstInactive);
        EXPECT_EQ(LayerCount(), layers_);
        EXPECT_EQ(Run_Room->m_numTiles, 2);
        EXPECT_EQ(Room_Get_maxtileid(), maxTileId_);
        EXPECT_EQ(GameState_QueuedBuffer(), -1);
        EXPECT_EQ(GameState_FileLoadBuffer(), -1);
    }
    // Position of a text in the snapshot.
    size_t Find(const char* text) const {
        const std::string bytes(saved_.begin(), saved_.end());
        const size_t at = bytes.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        return at;
    }
    std::vector<uint8_t> With(size_t at, std::initializer_list<int32_t> words) const {
        std::vector<uint8_t> bytes = saved_;
        for (int32_t w : words) {
            memcpy(&bytes[at], &w, 4);
            at += 4;
        }
        return bytes;
    }

    std::vector<uint8_t> saved_;
    int maxTileId_ = 0;
    int layers_ = 0;
};

TEST_F(GameStateDamageTest, CutOrCorruptSnapshotChangesNothing) {
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"version 851", With(0, {851})},
        {"layer count past the end", With(Find("Things") - 8, {0x7FFFFFFF})},
        {"negative layer count", With(Find("Things") - 8, {-2})},
        // 65536 x 65536 cells is 0 in 32 bits; the cells cannot be there.
        {"tile map of 2^32 cells", With(Find("ground") + 7 + 8, {65536, 65536})},
        {"tile map of the largest size", With(Find("ground") + 7 + 8, {0x7FFFFFFF, 0x7FFFFFFF})},
    };
    const size_t step = saved_.size() / 97 + 1;
    for (size_t n = 0; n < saved_.size(); n += step)
        cases.push_back({"cut at " + std::to_string(n), {saved_.begin(), saved_.begin() + (long)n}});
    for (const Case& c : cases) {
        const int index = Queue(c.bytes);
        EXPECT_FALSE(Step()) << c.what;
        FreeIBuffer(index);
        ExpectUnchanged(c.what);
    }
    // And the intact snapshot still loads.
    const int index = Queue(saved_);
    EXPECT_TRUE(Step());
    FreeIBuffer(index);
}

// Reported on the console, not raised: the game runs on.
TEST_F(GameStateDamageTest, GlobalCountOfAnotherGameIsRefused) {
    const int index = Queue(saved_);
    ++g_nGlobalVariables;
    std::string error;
    EXPECT_FALSE(Step(&error));
    --g_nGlobalVariables;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(Logged("Save game format has changed"));
    FreeIBuffer(index);
    ExpectUnchanged("globals");
}

TEST_F(GameStateDamageTest, BufferFreedBeforeTheStepIsNotRead) {
    FreeIBuffer(Queue(saved_));
    EXPECT_FALSE(Step());
    EXPECT_TRUE(Logged("WARNING: No buffer available for"));
    ExpectUnchanged("freed");
}

TEST_F(GameStateDamageTest, FileSaveAndLoadThroughTheSaveArea) {
    testsupport::TempSaveArea area("game_state");
    Command_SaveGame("slot1.sav");
    Score = 7;
    Command_SaveGame("slot2.sav");
    Score = 0;

    Command_LoadGame(static_cast<const char*>(nullptr));
    EXPECT_TRUE(Logged("WARNING: Game load failed, null filename passed"));
    Command_LoadGame("missing.sav");
    EXPECT_TRUE(Logged("WARNING: Game load failed, "));
    EXPECT_EQ(GameState_QueuedBuffer(), -1);

    // Two loads in one step: the second is refused, the first applied.
    Command_LoadGame("slot1.sav");
    const int fileBuffer = GameState_FileLoadBuffer();
    ASSERT_NE(fileBuffer, -1);
    Command_LoadGame("slot2.sav");
    EXPECT_TRUE(Logged("WARNING: Load game being ignored due to load game already queued"));
    EXPECT_FALSE(Command_LoadGame(CreateBuffer(4, eBuffer_Format_Grow, 1)));
    EXPECT_EQ(GameState_FileLoadBuffer(), fileBuffer);

    EXPECT_TRUE(Step());
    EXPECT_EQ(Score, 1250);
    EXPECT_EQ(GetIBuffer(fileBuffer), nullptr) << "the file's buffer is released";
    EXPECT_EQ(GameState_FileLoadBuffer(), -1);
    ExpectUnchanged("loaded");
}

// With the collector on, instances are collector roots: a refused load drops
// the instances it read, an applied one roots the new ones. The collector is
// set up as the loader leaves it (the root container in generation 4).
class GameStateCollectorTest : public GameStateTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        g_fGarbageCollection = true;
        g_UseMultithreadedGC = false;
        g_NewObjGCgen = 4;
        g_pGCObjectContainer = new GCObjectContainer();
        g_GCGens[4].AddRoot(g_pGCObjectContainer);
        g_NewObjGCgen = 0;
        StartOneRoom();
    }
    void TearDown() override {
        // The engine's reset deletes the object definitions before its last
        // collection: the instances (the camera manager's script instance
        // among them) are collected here first, while their objects exist.
        RoomLifecycle_FreeRunningRooms();
        g_CM.EndRoom();
        g_GCGens[4].RemoveRoot(g_pGCObjectContainer);
        DoFullGC();
        GameStateTest::TearDown();
    }
};

TEST_F(GameStateCollectorTest, LoadsAndRefusalsKeepTheRoots) {
    Furnish();
    const std::vector<uint8_t> saved = Save();
    std::vector<uint8_t> cut(saved.begin(), saved.begin() + (long)saved.size() / 2);
    int index = Queue(cut);
    EXPECT_FALSE(Step());
    FreeIBuffer(index);
    DoGenerationalGC(4);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{ids_[0], ids_[1]}));

    index = Queue(saved);
    EXPECT_TRUE(Step());
    FreeIBuffer(index);
    DoGenerationalGC(4);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{ids_[0], ids_[1]}));
    EXPECT_EQ(Instance_Find(ids_[0])->i_x, 77.0f);
    EXPECT_EQ(Save(), saved);
}

TEST_F(GameStateTest, PhysicsRoomIsNotSaved) {
    Run_Room->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
    const int index = CreateBuffer(64, eBuffer_Format_Grow, 1);
    std::string error;
    try {
        Command_SaveGame(index);
    } catch (const OvFRLException& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, "ERROR: game_save unavailable for rooms using physics");
    FreeIBuffer(index);
}

} // namespace
