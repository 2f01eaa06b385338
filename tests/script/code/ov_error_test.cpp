// Script errors: report texts by event kind, the error struct, the error window
// layout, the uncaught-exception path and the in-memory console.
#include "engine/script/code/ov_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/support/run_globals.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/sequence/timeline.h"
#include "engine/host/engine_services.h"
#include "engine/script/script_services.h"
#include "tests/script/written_chunk.h"

namespace {

struct ExitCalled {
    int code;
};

std::vector<std::string> g_shown;

class ErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_fNoErrorWindow = true;
        Current_Event_Type = 3;
        Current_Event_Number = 0;
        Current_Action_Index = 0;
        Current_Object = 4;
        // Object 4 is "oPlayer"; the headline names it and the step event.
        // Timeline 4 ("tlIntro") is named when the event is a timeline moment.
        Object_Init();
        for (int i = 0; i < 5; ++i) {
            Object_Add();
            TimeLine_Add(i == 4 ? "tlIntro" : "");
        }
        Object_Data(4)->SetName("oPlayer");
        LoadRooms();
        g_ScriptServices.programExit = [](int code) { throw ExitCalled{code}; };
        g_ScriptServices.showMessage = [](const char* text) { g_shown.push_back(text); };
        g_shown.clear();
    }
    void TearDown() override { Engine_ResetForTests(); }

    // Room 0 is "rmStart", named by the headline of room creation code errors.
    static void LoadRooms() {
        datafile::Room room;
        room.name = "rmStart";
        testchunks::WrittenChunk rooms(datafile::RoomsChunk({room}));
        const int version = g_wadVersion;
        const bool tarsel = g_isTarsel;
        g_wadVersion = 15;
        g_isTarsel = false;
        g_pWADBaseAddress = rooms.Data();
        g_pWADEndAddress = rooms.Data() + rooms.Size();
        Room_Init();
        EXPECT_TRUE(Room_Load(rooms.Content(), rooms.ContentSize(), rooms.Data(), rooms.Size()));
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
        g_wadVersion = version;
        g_isTarsel = tarsel;
        Current_Room = 0;
    }

    // Runs the last handler and answers its exit code.
    static int ExitCodeOf(const OvFRLException& e) {
        try {
            OvCatchFRLException(e);
        } catch (const ExitCalled& exit) {
            return exit.code;
        }
        return -1000;
    }

    static const RValue* Field(const RValue& v, const char* name) {
        return v.pObj->InternalReadOvVar(Code_Variable_Find_Slot_From_Name(v.pObj, name));
    }
    static std::string Text(const RValue* v) {
        return (v && v->kind == VALUE_STRING && v->pRefString->get()) ? v->pRefString->get()
                                                                      : "<not a string>";
    }
};

TEST_F(ErrorTest, HeadlineByEventKind) {
    struct Case {
        int type;
        bool fragment;
        const char* expected;
    } cases[] = {
        {100000, false, "ERROR in\naction number 1\nat time step7\nof time line tlIntro:\n\n\nbad thing\n"},
        {-1, true, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: shWater\n\n\nbad thing\n\n"},
        {-1, false, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: shWater\n\n\nbad thing\n\n"},
        {-2, false, "FATAL ERROR in Room Creation Code for room rmStart\n\n\nbad thing\n\n"},
        {3, false, "ERROR in\naction number 1\nof  Step Event7\nfor object oPlayer:\n\n\nbad thing\n"},
    };
    for (const Case& c : cases) {
        aborterror = false;
        Current_Event_Type = c.type;
        Current_Event_Number = 7;
        g_ShaderVorP = c.fragment;
        g_ShaderErrorName = "shWater";
        OvError("bad %s", "thing");
        EXPECT_EQ(std::string(Error_LastShown()), c.expected) << c.type;
        EXPECT_TRUE(aborterror) << "a shown error ends the game";
        EXPECT_EQ(New_Room, -400);
    }
    g_ShaderVorP = false;
}

TEST_F(ErrorTest, ThrownErrorStructCarriesStackInnermostFirst) {
    g_fErrorsThrow = true;
    try {
        SOvStackTrace event("frl_Object_oPlayer_Step_0", 12);
        SOvStackTrace outer("frl_Script_scrMove", 30);
        SOvStackTrace inner("frl_Script_scrClamp", 4);
        OvError("value %d too large", 9);
        FAIL() << "expected a script exception";
    } catch (const OvFRLException& e) {
        const RValue& v = e.m_value;
        ASSERT_EQ(v.kind, VALUE_OBJECT);
        EXPECT_STREQ(v.pObj->m_pClassName, "OvFRLException");
        ASSERT_NE(v.pObj->m_pPrototype, nullptr);
        EXPECT_STREQ(v.pObj->m_pPrototype->m_pClassName, "[[OvFRLException]]");
        EXPECT_EQ(Text(Field(v, "message")), "value 9 too large");
        EXPECT_STREQ(e.Message(), "value 9 too large");
        EXPECT_EQ(Text(Field(v, "script")), "frl_Script_scrClamp");
        EXPECT_EQ(Field(v, "line")->val, 0.0);
        EXPECT_EQ(Text(Field(v, "longMessage")),
                  "ERROR in\naction number 1\nof  Step Event0\nfor object oPlayer:\n\n\nvalue 9 too large\n");
        const RValue* stack = Field(v, "stacktrace");
        ASSERT_EQ(stack->kind, VALUE_ARRAY);
        ASSERT_EQ(Array_GetLength(stack->pRefArray), 3);
        EXPECT_EQ(Text(Array_GetEntry(stack->pRefArray, 0)), "frl_Script_scrClamp (line 4)");
        EXPECT_EQ(Text(Array_GetEntry(stack->pRefArray, 1)), "frl_Script_scrMove (line 30)");
        EXPECT_EQ(Text(Array_GetEntry(stack->pRefArray, 2)), "frl_Object_oPlayer_Step_0 (line 12)");
    }
    EXPECT_EQ(SOvStackTrace::s_pStart, nullptr) << "frames unwind with the exception";
    EXPECT_FALSE(aborterror) << "a thrown error is not shown";

    // No compiled body running: the stack is the number 0, the script "unknown".
    try {
        OvErrorC("plain");
    } catch (const OvFRLException& e) {
        EXPECT_EQ(Field(e.m_value, "stacktrace")->kind, VALUE_REAL);
        EXPECT_EQ(Text(Field(e.m_value, "script")), "unknown");
    }
}

// Messages are texts, never formats: "%s" and "%n" come out as written on every path.
TEST_F(ErrorTest, MessagesAreNeverFormats) {
    const char* nasty = "100%s done %n %d";
    std::vector<std::string> lines;
    static std::vector<std::string>* sink;
    sink = &lines;
    g_pConsoleListener = [](bool, const char* text) { sink->push_back(text); };
    OvErrorC(nasty);
    g_pConsoleListener = nullptr;
    EXPECT_STREQ(Error_LastMessage(), nasty);
    EXPECT_NE(std::string(Error_LastShown()).find(nasty), std::string::npos);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(std::string("ERROR!!! :: ")), std::string::npos);
    EXPECT_NE(lines.back().find(nasty), std::string::npos);

    g_fErrorsThrow = true;
    try {
        OvErrorC(nasty);
    } catch (const OvFRLException& e) {
        EXPECT_STREQ(e.Message(), nasty);
    }
}

TEST_F(ErrorTest, SuppressedErrorsOnlyFlag) {
    g_fSuppressErrors = true;
    Code_Error_Occured = false;
    OvError("ignored");
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_FALSE(aborterror);
}

TEST_F(ErrorTest, ErrorWindowLayout) {
    ShowForm("one\ntwo\r\nthree\n\nfour\tx", true);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0],
              "\r\n___________________________________________\r\none\r\ntwo\r\nthree\r\nfour       x");
    EXPECT_TRUE(ErrorForm.m_canContinue);
}

TEST_F(ErrorTest, ShownErrorEndsGameEvenWithDebuggerConnected) {
    static std::string handed;
    g_fNoErrorWindow = false;
    g_ScriptServices.debuggerIsConnected = [] { return true; };
    g_ScriptServices.debuggerStopOnError = [](const char* text) { handed = text; };
    OvErrorC("stop here");
    EXPECT_NE(handed.find("stop here"), std::string::npos);
    EXPECT_TRUE(g_shown.empty()) << "the debugger takes the text instead of the window";
    EXPECT_TRUE(aborterror);
    EXPECT_EQ(New_Room, -400);
}

TEST_F(ErrorTest, UncaughtExceptionTextAndExitCode) {
    // The error struct: hash rules, long message, stack lines.
    g_fErrorsThrow = true;
    try {
        SOvStackTrace frame("frl_Script_scrA", 2);
        OvErrorC("broken");
    } catch (const OvFRLException& e) {
        g_fErrorsThrow = false;
        EXPECT_EQ(ExitCodeOf(e), 1);
        std::string hashes(92, '#');
        EXPECT_EQ(std::string(Error_LastShown()), hashes + "\n" + Text(Field(e.m_value, "longMessage")) +
                                                      hashes + "\nfrl_Script_scrA (line 2)\n");
    }
    EXPECT_EQ(g_ReturnCode, 1);

    // A thrown string: its text and a line feed.
    aborterror = false;
    RValue s = {{0}, 0, VALUE_UNSET};
    OvSetString(&s, "just text");
    EXPECT_EQ(ExitCodeOf(OvFRLException(s)), 1);
    FREE_RValue(&s);
    EXPECT_STREQ(Error_LastShown(), "just text\n");

    // An engine error object: "name: message".
    aborterror = false;
    RValue err;
    OvSetInstance(&err);
    err.pObj->Add("name", "TypeError", 7);
    err.pObj->Add("message", "not a function", 7);
    EXPECT_EQ(ExitCodeOf(OvFRLException(err)), 1);
    EXPECT_STREQ(Error_LastShown(), "TypeError: not a function\n");
}

OvRValue& HandlerReturning3(CInstance*, CInstance*, OvRValue& result, int argc, OvRValue** args) {
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(args[0]->kind, VALUE_STRING);
    result = 3;
    return result;
}

TEST_F(ErrorTest, UnhandledExceptionHandlerDecidesExitCode) {
    OvSetScriptRef(&g_unhandledException, HandlerReturning3, nullptr);
    RValue s = {{0}, 0, VALUE_UNSET};
    OvSetString(&s, "thrown");
    EXPECT_EQ(ExitCodeOf(OvFRLException(s)), 3);
    FREE_RValue(&s);
    EXPECT_EQ(g_ReturnCode, 3);
    EXPECT_TRUE(g_fSuppressErrors);
    EXPECT_FALSE(aborterror) << "nothing is shown";
}

TEST_F(ErrorTest, ConsoleGrowsAndKeepsText) {
    TErrStreamConsole con;
    EXPECT_EQ(con.m_capacity, 102400u);
    EXPECT_STREQ(con.Text(), "");
    std::string chunk(10000, 'a');
    std::string expected;
    for (int i = 0; i < 11; ++i) {
        chunk[0] = static_cast<char>('A' + i);
        con.Output("%s", chunk.c_str());
        expected += chunk;
    }
    // 100000 + 10000 + 2 reaches 102400: grown by 10000 + 1024 before the 11th piece.
    EXPECT_EQ(con.m_capacity, 102400u + 10000u + 1024u);
    EXPECT_EQ(std::string(con.Text()), expected);
    // A piece longer than the shared formatting buffer is cut to it.
    TErrStreamConsole small;
    std::string big(20000, 'b');
    small.Output("%s", big.c_str());
    EXPECT_EQ(std::string(small.Text()).size(), 16383u);
}

TEST_F(ErrorTest, CompileErrorText) {
    CCode program(0, false);
    program.m_pText = "a = 1;\r\nb = ;\nc = 3;";
    Code_Error_Occured = false;
    Code_Report_Error(&program, 12, "unexpected ';'");
    EXPECT_STREQ(Code_Error_String->get(),
                 "Error in code at line 2:\n   b = ;\n\nat position 5: unexpected ';'");
    // Only the first error of a run is kept.
    Code_Report_Error(&program, 0, "second");
    EXPECT_NE(std::string(Code_Error_String->get()).find("unexpected"), std::string::npos);

    CCode expression(0, true);
    expression.m_pText = "x +";
    Code_Error_Occured = false;
    Code_Report_Error(&expression, 99, "missing operand");
    EXPECT_STREQ(Code_Error_String->get(), "Error in expression: x +\n position 4: missing operand");
    Code_Error_Occured = false;
}

TEST(OvItoa, Radixes) {
    char buffer[40];
    EXPECT_STREQ(ovitoa(255, buffer, 16), "ff");
    EXPECT_STREQ(ovitoa(-10, buffer, 2), "-1010");
    EXPECT_STREQ(ovitoa(-2147483647 - 1, buffer, 10), "-2147483648");
    EXPECT_STREQ(ovitoa(35, buffer, 36), "z");
    EXPECT_STREQ(ovitoa(5, buffer, 1), "");
}

} // namespace
