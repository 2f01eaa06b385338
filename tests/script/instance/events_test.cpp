// Event dispatch: events loaded from an object chunk run compiled handlers of
// a small fake game module; the room rules, the nesting limit, the walk over
// the room, timeline moments, state after exceptions and the event names.
#include "engine/script/instance/events.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/support/run_globals.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/sequence/timeline.h"
#include "engine/script/script_services.h"
#include "tests/script/instance_fixture.h"
#include "tests/script/written_chunk.h"
#include "tools/datafile/writer.h"

namespace {

struct Run {
    CInstance* self;
    int object, type, number, depth;
    bool relative;
};
std::vector<Run> g_runs;
std::function<void(CInstance*)> g_body; // what a handler does besides recording

void Record(CInstance* self) {
    g_runs.push_back(
        {self, Current_Object, Current_Event_Type, Current_Event_Number, g_EventDepth, Argument_Relative});
    if (g_body) g_body(self);
}

void frl_Object_Handler(CInstance* self, CInstance*) {
    Record(self);
}
OvRValue& frl_Script_scrMoment(CInstance* self, CInstance*, OvRValue& result, int, OvRValue**) {
    Record(self);
    return result;
}

SOvFuncRow g_FRLFuncs[] = {
    {"frl_Object_Handler", reinterpret_cast<OvAnyFn>(frl_Object_Handler), nullptr},
    {"frl_Script_scrMoment", reinterpret_cast<OvAnyFn>(frl_Script_scrMoment), nullptr},
};
void InitLLVM(SLLVMVars* vars) {
    vars->nOvCode = 2;
    vars->pFRLFuncs = g_FRLFuncs;
    vars->ppStackTraceHead = &SOvStackTrace::s_pStart;
}

struct ExitCalled {
    int code;
};

constexpr int kObjA = 0, kObjB = 1;

class EventsTest : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Code_HandOff(InitLLVM);
        // oA has one event of every dispatchable type; oB inherits them and
        // declares its own step.
        std::vector<std::optional<datafile::Object>> slots(2);
        datafile::Object& a = slots[kObjA].emplace();
        a.name = "oA";
        for (int type : {0, 1, 2, 3, 7, 8, 12, 14})
            a.events.push_back({type, 0});
        a.events.push_back({7, 10});
        a.events.push_back({3, 1});
        datafile::Object& b = slots[kObjB].emplace();
        b.name = "oB";
        b.parent = kObjA;
        b.events.push_back({3, 0});
        testchunks::WrittenChunk w(datafile::ObjectsChunk(slots, 9));
        g_wadVersion = 9;
        ASSERT_TRUE(Object_Load(w.Content(), w.ContentSize(), w.Data(), w.Size()));
        Run_Room = &m_room;
        g_runs.clear();
        g_body = nullptr;
        g_fErrorsThrow = true;
        g_fNoErrorWindow = true;
        g_ScriptServices.programExit = [](int code) { throw ExitCalled{code}; };
        Current_Object = -1;
        Current_Event_Type = -7;
        Current_Event_Number = -8;
    }
    void TearDown() override {
        g_body = nullptr;
        Script_Main_items = nullptr; // a test's own script table
        Script_Main_number = 0;
        m_room.Clear();           // the room lets go of its instances before the class is reset
        InstanceTest::TearDown(); // also clears the object table and its events' code
    }

    // An instance of object in the room's list.
    CInstance* InRoom(int object) {
        CInstance* inst = Make(0, 0, object);
        Room_InsertActiveSorted(&m_room, inst);
        return inst;
    }

    CRoom m_room;
};

TEST_F(EventsTest, DispatchRunsTheNearestEventWithItsOwnerAsCurrentObject) {
    CInstance* a = InRoom(kObjA);
    CInstance* b = InRoom(kObjB);
    Argument_Relative = true;
    Perform_Event(a, a, 3, 0);
    Perform_Event(b, b, 3, 0);
    Perform_Event(b, b, 8, 0);  // inherited
    Perform_Event(b, b, 9, 65); // none: nothing runs
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[0].object, kObjA);
    EXPECT_EQ(g_runs[1].object, kObjB);
    EXPECT_EQ(g_runs[2].object, kObjA) << "an inherited event runs as its owner";
    EXPECT_EQ(g_runs[2].self, b);
    EXPECT_EQ(g_runs[2].type, 8);
    EXPECT_EQ(g_runs[0].depth, 1);
    EXPECT_FALSE(g_runs[0].relative);
    // Restored at rest.
    EXPECT_TRUE(Argument_Relative);
    EXPECT_EQ(Current_Object, -1);
    EXPECT_EQ(Current_Event_Type, -7);
    EXPECT_EQ(Current_Event_Number, -8);
    EXPECT_EQ(g_EventDepth, 0);

    int owner = 0;
    EXPECT_EQ(Find_Event(kObjB, 8, 0, &owner), Object_Data(kObjA)->GetEventDirect(8, 0));
    EXPECT_EQ(owner, kObjA);
    EXPECT_EQ(Find_Event(7, 8, 0, &owner), nullptr);
    EXPECT_EQ(owner, 7);
}

TEST_F(EventsTest, TheThirtyThirdNestedEventIsARecursionError) {
    CInstance* a = InRoom(kObjA);
    g_body = [](CInstance* self) { Perform_Event_Object_ASync(self, self, kObjA, 7, 10); };
    try {
        Perform_Event_Object(a, a, kObjA, 7, 10);
        FAIL() << "expected the recursion error";
    } catch (const OvFRLException& e) {
        EXPECT_STREQ(
            e.Message(),
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    }
    ASSERT_EQ(g_runs.size(), 32u);
    EXPECT_EQ(g_runs.back().depth, 32);
    EXPECT_EQ(g_EventDepth, 0);
    EXPECT_EQ(Current_Object, -1);
    EXPECT_EQ(Current_Event_Type, -7);
}

TEST_F(EventsTest, StateIsRestoredWhenAScriptExceptionPassesThrough) {
    CInstance* a = InRoom(kObjA);
    Argument_Relative = true;
    // An outer event (step) runs an inner one (begin step) that raises an error.
    g_body = [](CInstance* self) {
        if (Current_Event_Number == 0)
            Perform_Event_Object(self, self, kObjA, 3, 1);
        else
            OvError("bad %d", 1);
    };
    EXPECT_THROW(Perform_Event_Object(a, a, kObjA, 3, 0), OvFRLException);
    EXPECT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_EventDepth, 0);
    EXPECT_EQ(Current_Object, -1);
    EXPECT_EQ(Current_Event_Type, -7);
    EXPECT_EQ(Current_Event_Number, -8);
    EXPECT_TRUE(Argument_Relative);

    // Perform_Event hands the exception to the last handler, and the state is
    // back before that ends the program.
    g_body = [](CInstance*) { OvError("fatal"); };
    g_ScriptServices.programExit = [](int code) {
        EXPECT_EQ(g_EventDepth, 0);
        EXPECT_EQ(Current_Event_Type, -7);
        throw ExitCalled{code};
    };
    EXPECT_THROW(Perform_Event(a, a, 3, 0), ExitCalled);
    EXPECT_EQ(g_EventDepth, 0);
}

TEST_F(EventsTest, RoomRulesDecideWhatRunsDuringARoomChange) {
    struct Case {
        bool pending, instPersistent, roomPersistent, errorRaised;
        int type;
        bool runs;
    } cases[] = {
        {false, false, false, false, 3, true},  {true, false, false, false, 3, false},
        {true, false, false, false, 12, true},  {true, false, false, true, 12, false},
        {false, false, false, true, 12, false}, {true, true, false, false, 0, true},
        {true, true, false, false, 1, true},    {true, true, false, false, 2, true},
        {true, true, false, false, 7, true},    {true, true, false, false, 14, true},
        {true, true, false, false, 3, false},   {true, true, false, false, 8, false},
        {true, false, true, false, 0, true},    {true, false, true, false, 8, false},
        {true, false, false, false, 0, false},
    };
    CInstance* a = InRoom(kObjA);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.type << " pending " << c.pending << " inst " << c.instPersistent
                     << " room " << c.roomPersistent << " error " << c.errorRaised);
        New_Room = c.pending ? 3 : -1;
        a->m_Instflags = c.instPersistent ? (a->m_Instflags | INSTFLAG_PERSISTENT)
                                          : (a->m_Instflags & ~INSTFLAG_PERSISTENT);
        m_room.m_persistent = c.roomPersistent;
        for (int path = 0; path < 2; ++path) {
            g_runs.clear();
            Code_Error_Occured = c.errorRaised;
            if (path == 0)
                Perform_Event(a, a, c.type, 0);
            else
                Perform_Event_Object(a, a, kObjA, c.type, 0);
            EXPECT_EQ(g_runs.size(), c.runs ? 1u : 0u) << "path " << path;
        }
    }
    // No running room: nothing runs at all.
    New_Room = -1;
    Run_Room = nullptr;
    g_runs.clear();
    Perform_Event(a, a, 3, 0);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(EventsTest, DispatchToANonInstanceIsAnError) {
    RValue s;
    OvSetInstance(&s);
    auto* notInstance = reinterpret_cast<CInstance*>(s.pObj);
    try {
        Perform_Event_Object(notInstance, notInstance, kObjA, 3, 0);
        FAIL() << "expected an error";
    } catch (const OvFRLException& e) {
        EXPECT_STREQ(e.Message(), "Attempt to dispatch event on non-instance object");
    }
    EXPECT_TRUE(g_runs.empty());
    // A null self does nothing.
    Perform_Event(nullptr, nullptr, 3, 0);
    Perform_Event_Object(nullptr, nullptr, kObjA, 3, 0);
    FREE_RValue(&s);
}

TEST_F(EventsTest, EventForAllWalksTheRoomTakingEachSuccessorFirst) {
    CInstance* i1 = InRoom(kObjA);
    CInstance* i2 = InRoom(kObjB);
    CInstance* i3 = InRoom(kObjA);
    CInstance* i4 = InRoom(kObjA);
    i4->m_Instflags |= INSTFLAG_DEACTIVATED;
    // The first takes the second out of the room list (it was already taken as
    // the successor, so it still runs) and destroys the third.
    g_body = [&](CInstance* self) {
        if (self != i1) return;
        Room_UnlinkActive(&m_room, i2);
        i3->m_Instflags |= INSTFLAG_DESTROYED;
    };
    Perform_Event_All(3, 0);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].self, i1);
    EXPECT_EQ(g_runs[1].self, i2);
    EXPECT_EQ(g_runs[1].object, kObjB);

    // After a script error the remaining clean-up events are skipped.
    Room_InsertActiveSorted(&m_room, i2);
    i3->m_Instflags &= ~INSTFLAG_DESTROYED;
    g_runs.clear();
    g_fSuppressErrors = true;
    g_body = [](CInstance*) { OvError("broken"); };
    Perform_Event_All(12, 0);
    EXPECT_EQ(g_runs.size(), 1u);

    // Nothing while a room change is pending.
    g_fSuppressErrors = false;
    g_body = nullptr;
    Code_Error_Occured = false;
    g_runs.clear();
    New_Room = 2;
    Perform_Event_All(0, 0);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(EventsTest, TimelineMomentsRunScriptsAndEvents) {
    CScript scripts[4];
    CScript* items[4] = {nullptr, nullptr, nullptr, &scripts[3]};
    scripts[3].m_pFunc = &g_FRLFuncs[1];
    Script_Main_items = items;
    Script_Main_number = 4;
    int tl = TimeLine_Add("tlIntro");
    TimeLine_Data(tl)->AddScript(30, 3); // entry 7
    TimeLine_Data(tl)->AddEvent(45, Object_Data(kObjA)->GetEventDirect(3, 0));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(TimeLine_Data(tl)->GetEvent(0)), 7u);

    CInstance* a = InRoom(kObjA);
    Perform_Event_TimeLine(a, a, tl, 0);
    Perform_Event_TimeLine(a, a, tl, 1);
    Perform_Event_TimeLine(a, a, tl, 2);     // no such moment
    Perform_Event_TimeLine(a, a, tl + 1, 0); // no such timeline
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].type, EVENT_TIMELINE);
    EXPECT_EQ(g_runs[0].object, tl);
    EXPECT_EQ(g_runs[0].number, 30);
    EXPECT_EQ(g_runs[0].depth, 0) << "moments do not count towards the depth";
    EXPECT_EQ(g_runs[1].number, 45);
    EXPECT_EQ(Current_Event_Type, -7);

    New_Room = 4;
    Perform_Event_TimeLine(a, a, tl, 0);
    EXPECT_EQ(g_runs.size(), 2u);
}

TEST(EventNames, NamesOfEventsAndKeys) {
    Object_Init();
    Object_Add();
    Object_Data(0)->SetName("oWall");
    // Each call reuses the shared buffer, so every text is taken at once.
    auto S = [](const char* t) { return std::string(t); };
    std::vector<std::pair<std::string, std::string>> cases = {
        {S(Get_Event_Name(0, 0)), "Create Event"},
        {S(Get_Event_Name(2, 3)), "Alarm Event for alarm 3"},
        {S(Get_Event_Name(3, 2)), " Step Event2"},
        {S(Get_Event_Name(4, 0)), " Step EventoWall"},
        {S(Get_Event_Name(5, 37)), "Keyboard Event for <Left> Key"},
        {S(Get_Event_Name(6, 61)), "Mouse Event for Mouse Wheel Down"},
        {S(Get_Event_Name(7, 15)), "Other Event: User Defined 5"},
        {S(Get_Event_Name(7, 62)), "Async Event: HTTP"},
        {S(Get_Event_Name(7, 76)), "Async Event: <unknown>"},
        {S(Get_Event_Name(9, 65)), "Key Press Event for A-key Key"},
        {S(Get_Event_Name(10, 97)), "Key Release Event for Keypad-1 Key"},
        {S(Get_Event_Name(11, 0)), "<Unknown Event>"},
        {S(Get_Event_Name(12, 0)), "<Unknown Event>"},
        {S(Get_Event_Name(14, 0)), "PreCreate Event"},
        {S(Get_Event_Name_Short(3, 1)), "BeginStep"},
        {S(Get_Event_Name_Short(3, 2)), "EndStep"},
        {S(Get_Event_Name_Short(3, 0)), "Step"},
        {S(Get_Event_Name_Short(2, 11)), "Alarm 11"},
        {S(Get_Event_Name_Short(4, 0)), "oWall"},
        {S(Get_Event_Name_Short(4, 9)), "<undefined>"},
        {S(Get_Event_Name_Short(7, 72)), "Save-Load"},
        {S(Get_Event_Name_Short(9, 32)), "press <Space>"},
        {S(Get_Event_Name_Short(10, 113)), "release F2"},
        {S(Get_Event_Name_Short(12, 0)), "<Unknown Event>"},
        {S(KeyToStr(65)), "A-key"},
        {S(KeyToStr(48)), "0-key"},
        {S(KeyToStr(113)), "F2"},
        {S(KeyToStr(123)), "F12"},
        {S(KeyToStr(108)), "<unknown>"},
        {S(KeyToStr(106)), "Keypad *"},
        {S(MouseToStr(28)), "Joystick 1 Button 8"},
        {S(MouseToStr(20)), "<unknown>"},
        {S(MouseToStr(-1)), "<unknown>"},
        {S(OtherToStr(47)), "Outside View 7"},
        {S(OtherToStr(58)), "Animation Update"},
        {S(OtherToStr(26)), "<unknown>"},
        {S(WebToStr(64)), "<unknown>"},
        {S(WebToStr(75)), "System Event"},
        {S(StepToStr(5)), ""},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
    FINALIZE_Object_Main();
}

} // namespace
