// Room lifecycle: event order at game and room start, persistent instances
// carried between rooms, persistent rooms kept between visits, game end,
// restart, a goto from the first room's create events, and the start-up
// failures that end the game before any room.
#include "engine/runner/frame/room_lifecycle.h"

#include <gtest/gtest.h>

#include "engine/runner/frame/run_state.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/collision/instance_commands.h"
#include "tests/runner/lifecycle_fixture.h"

namespace {

using lifecycle_test::Fired;
using lifecycle_test::LifecycleTest;
using lifecycle_test::Rec;

constexpr int kPreCreate = EVENT_PRE_CREATE, kCreate = EVENT_CREATE, kOther = EVENT_OTHER;
constexpr int kGameStart = 2, kGameEnd = 3, kRoomStart = 4, kRoomEnd = 5;

class RoomLifecycleTest : public LifecycleTest {
protected:
    // Every lifecycle event on one object; persistent when asked.
    int Tracked(bool persistent = false) {
        int obj = Object({{kPreCreate, 0},
                          {kCreate, 0},
                          {kOther, kGameStart},
                          {kOther, kGameEnd},
                          {kOther, kRoomStart},
                          {kOther, kRoomEnd},
                          {EVENT_CLEANUP, 0}},
                         OBJ_FLAG_DEFAULT | (persistent ? OBJ_FLAG_PERSISTENT : 0));
        return obj;
    }
};

TEST_F(RoomLifecycleTest, GameStartRunsCreationThenGameStartRoomCodeAndRoomStart) {
    int obj = Tracked();
    std::vector<int> ids;
    int room = Room({obj, obj}, false, &ids);
    RoomCode(room);
    Order({room});
    Current_Event_Type = 33;

    StartGame();

    ASSERT_NE(Run_Room, nullptr);
    EXPECT_EQ(Current_Room, room);
    int a = ids[0], b = ids[1];
    std::vector<Fired> expected = {{a, kPreCreate, 0}, {a, kCreate, 0},         {b, kPreCreate, 0},
                                   {b, kCreate, 0},    {a, kOther, kGameStart}, {b, kOther, kGameStart},
                                   {-1, -2, -1},       {a, kOther, kRoomStart}, {b, kOther, kRoomStart}};
    EXPECT_EQ(Rec().fired, expected);
    EXPECT_EQ(Instance_Find(a)->m_Instflags & 0x4u, 0x4u) << "created flag";
    EXPECT_EQ(Current_Event_Type, 33) << "restored after the room's creation code";
    EXPECT_TRUE(Logged("About to startroom"));
}

TEST_F(RoomLifecycleTest, PersistentInstanceIsCarriedAndNotCreatedAgain) {
    int keep = Tracked(true);
    int plain = Tracked();
    std::vector<int> ids;
    int first = Room({keep, plain}, false, &ids);
    int second = Room({});
    Order({first, second});
    StartGame();
    CInstance* carried = Instance_Find(ids[0]);
    ASSERT_NE(carried, nullptr);
    Rec().fired.clear();

    SwitchRoom(second);

    EXPECT_EQ(Current_Room, second);
    EXPECT_EQ(ActiveIds(), std::vector<int>{ids[0]});
    EXPECT_EQ(Instance_Find(ids[0]), carried) << "the same instance, entered in the id table";
    EXPECT_EQ(Instance_Find(ids[1]), nullptr);
    EXPECT_EQ(Run_Room_List.m_pArray[first], nullptr) << "a room that is not persistent is destroyed";
    EXPECT_EQ(IdsOf(kOther, kRoomEnd), (std::vector<int>{ids[0], ids[1]}));
    EXPECT_EQ(IdsOf(kOther, kRoomStart), std::vector<int>{ids[0]});
    EXPECT_TRUE(IdsOf(kCreate, 0).empty());
    EXPECT_EQ(persnumb, 0);
    EXPECT_EQ(carried->m_pObject->m_Instances.m_Count, 1) << "back in its object's instance list";

    // Back in the first room, whose records hold the carried id: only the
    // other record makes a new instance.
    Rec().fired.clear();
    SwitchRoom(first);
    EXPECT_EQ(IdsOf(kCreate, 0), std::vector<int>{ids[1]});
    EXPECT_EQ(Instance_Find(ids[0]), carried);
    EXPECT_EQ(Object_Data(keep)->m_Instances.m_Count, 1);
}

TEST_F(RoomLifecycleTest, PersistentRoomIsReenteredAsItWasLeft) {
    int obj = Tracked();
    std::vector<int> ids;
    int kept = Room({obj}, true, &ids);
    RoomCode(kept);
    int other = Room({});
    Order({kept, other});
    StartGame();
    CInstance* inst = Instance_Find(ids[0]);
    inst->i_x = 77.0f;

    SwitchRoom(other);
    CRoom* keptCopy = Run_Room_List.m_pArray[kept];
    ASSERT_NE(keptCopy, nullptr);
    EXPECT_EQ(keptCopy->m_pFirstActive, inst);
    EXPECT_EQ(Instance_Find(ids[0]), nullptr) << "unlinked from the id table while away";
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 0);

    Rec().fired.clear();
    SwitchRoom(kept);
    EXPECT_EQ(Run_Room, keptCopy);
    EXPECT_EQ(Instance_Find(ids[0]), inst);
    EXPECT_EQ(inst->i_x, 77.0f);
    EXPECT_EQ(Object_Data(obj)->m_Instances.m_Count, 1);
    std::vector<Fired> expected = {{ids[0], kOther, kRoomStart}};
    EXPECT_EQ(Rec().fired, expected) << "no create events and no room creation code on a second visit";
}

TEST_F(RoomLifecycleTest, GameEndRunsOnEveryInstanceThenPersistentCleanUp) {
    int keep = Tracked(true);
    int plain = Tracked();
    std::vector<int> ids;
    int room = Room({keep, plain}, false, &ids);
    Order({room});
    StartGame();
    Rec().fired.clear();
    New_Room = -100; // ending: the events still run

    Run_EndGame();

    std::vector<Fired> expected = {{ids[0], kOther, kRoomEnd},
                                   {ids[1], kOther, kRoomEnd},
                                   {ids[0], kOther, kGameEnd},
                                   {ids[1], kOther, kGameEnd},
                                   {ids[0], EVENT_CLEANUP, 0}};
    EXPECT_EQ(Rec().fired, expected);
    EXPECT_EQ(New_Room, -100) << "the pending change is restored";
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(Run_Room_List.m_length, 0u);
}

TEST_F(RoomLifecycleTest, RestartStartsTheFirstRoomAgainWithoutCarriedInstances) {
    int keep = Tracked(true);
    std::vector<int> ids;
    int first = Room({keep}, false, &ids);
    int second = Room({});
    Order({first, second});
    StartGame();
    SwitchRoom(second);
    Run_EndGame();
    ASSERT_GT(persnumb, 0) << "the game end leaves the persistent instance carried";
    Rec().fired.clear();

    New_Room = -200;
    StartGame();

    EXPECT_EQ(Current_Room, first);
    EXPECT_EQ(persnumb, 0);
    EXPECT_TRUE(Logged("Doing Persistent Instances"));
    EXPECT_EQ(IdsOf(kOther, kGameStart).size(), 1u) << "one fresh instance of the first room's record";
    EXPECT_EQ(IdsOf(kCreate, 0).size(), 1u);
}

TEST_F(RoomLifecycleTest, GotoInFirstRoomCreateSwitchesAtOnce) {
    int second = -1;
    int obj = Tracked();
    int first = Room({obj});
    second = Room({obj});
    Order({first, second});
    Rec().bodies[{kCreate, 0}] = [&](CInstance*) {
        if (Current_Room == first) New_Room = second;
    };

    StartGame();

    EXPECT_EQ(Current_Room, second);
    EXPECT_EQ(New_Room, -1);
    EXPECT_EQ(IdsOf(kCreate, 0).size(), 2u);
}

TEST_F(RoomLifecycleTest, StartWithoutARoomToRunEndsTheGame) {
    struct Case {
        int newRoom;
        bool order;
        const char* line;
    };
    const Case cases[] = {
        {-100, true, "Game ended before loading first room"},
        {-400, true, "Game ended before loading first room"},
        {-1, false, "no room to start"},          // empty room order
        {42, true, "Unexisting room number: 42"}, // a chosen room that does not exist
    };
    int room = Room({Tracked()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newRoom);
        Rec().lines.clear();
        Run_Running = true;
        if (c.order)
            Order({room});
        else
            Order({});
        New_Room = c.newRoom;
        StartGame();
        EXPECT_EQ(Run_Room, nullptr);
        EXPECT_TRUE(Logged(c.line));
        EXPECT_TRUE(!Run_Running || New_Room == -400) << "the game ends";
    }
}

TEST_F(RoomLifecycleTest, FailedExtensionStartLeavesNoRoom) {
    Order({Room({Tracked()})});
    g_RunnerFrameServices.extensionInitialize = [] { return false; };
    StartGame();
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_FALSE(Run_Running);
    EXPECT_TRUE(Rec().fired.empty());
}

TEST_F(RoomLifecycleTest, EndRoomWithoutRoomDoesNothing) {
    EndRoom(true);
    EXPECT_TRUE(Rec().fired.empty());
    EXPECT_EQ(persnumb, 0);
}

TEST_F(RoomLifecycleTest, CarriedInstanceKeepsNamedLayerButNotADynamicOne) {
    g_isTarsel = true;
    int keep = Tracked(true);
    std::vector<int> ids;
    int first = Room({keep, keep}, false, &ids);
    int second = Room({});
    Order({first, second});
    StartGame();
    CInstance* named = Instance_Find(ids[0]);
    CInstance* dynamic = Instance_Find(ids[1]);
    ASSERT_TRUE(dynamic->m_Instflags & INSTFLAG_ON_LAYER);
    ASSERT_TRUE(CLayerManager::GetLayerFromID(Run_Room, dynamic->m_nLayerID)->m_dynamic);
    CLayer* walls = CLayerManager::AddLayer(Run_Room, 50, "Walls");
    CLayerManager::RemoveInstance(Run_Room, named);
    CLayerManager::AddInstanceToLayer(Run_Room, walls, named);

    SwitchRoom(second);

    CLayer* arrived = CLayerManager::GetLayerFromID(Run_Room, named->m_nLayerID);
    ASSERT_NE(arrived, nullptr);
    EXPECT_STREQ(arrived->m_pName, "Walls");
    EXPECT_FALSE(arrived->m_dynamic);
    CLayer* byDepth = CLayerManager::GetLayerFromID(Run_Room, dynamic->m_nLayerID);
    ASSERT_NE(byDepth, nullptr);
    EXPECT_TRUE(byDepth->m_dynamic) << "placed by its depth";
    EXPECT_EQ(ActiveIds().size(), 2u);
}

// Leaving a room that is not persistent destroys it: each instance's clean-up
// event runs with the destroy-performed flag already set, so a destroy asked
// for from that event runs no destroy event (newer mode).
TEST_F(RoomLifecycleTest, DestroyedRoomsInstancesCleanUpAsBeingDestroyed) {
    g_isTarsel = true;
    int obj = Object({{EVENT_DESTROY, 0}, {EVENT_CLEANUP, 0}});
    std::vector<int> ids;
    int first = Room({obj, obj}, false, &ids);
    int second = Room({});
    Order({first, second});
    StartGame();
    static std::vector<bool> flagged;
    flagged.clear();
    Rec().bodies[{EVENT_CLEANUP, 0}] = [](CInstance* self) {
        flagged.push_back((self->m_Instflags & INSTFLAG_DESTROY_PERFORMED) != 0);
        Command_Destroy(self);
    };
    Rec().fired.clear();

    SwitchRoom(second);

    EXPECT_EQ(IdsOf(EVENT_CLEANUP, 0), ids);
    EXPECT_TRUE(IdsOf(EVENT_DESTROY, 0).empty());
    EXPECT_EQ(flagged, (std::vector<bool>{true, true}));
}

TEST_F(RoomLifecycleTest, GamePrepareResetsRunSettings) {
    Score = 12;
    Lives = 3;
    Cursor_Sprite = 4;
    Cursor_Subimage = 7;
    Transition_Kind = 2;
    static int cursor = 99;
    g_RunnerFrameServices.setWindowCursor = [](int c) { cursor = c; };
    Game_Prepare();
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(Lives, -1);
    EXPECT_EQ(Cursor_Sprite, -1);
    EXPECT_EQ(Cursor_Subimage, 0);
    EXPECT_EQ(Transition_Kind, 0);
    EXPECT_EQ(cursor, option_showcursor ? 0 : -1);
}

} // namespace
