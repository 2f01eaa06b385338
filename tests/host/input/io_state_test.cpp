// The per-step input poll as the program runs it (the frame loop's services
// entry, filled by the host's installer), the clears and the key map.
#include "engine/host/input/io_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/host/app/host.h"
#include "engine/host/engine_services.h"
#include "engine/host/gamepad/gamepad.h"
#include "engine/host/input/input_recording.h"
#include "engine/host/input/virtual_keys.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"
#include "tests/common/temp_save_area.h"

namespace {

std::vector<std::string> g_stubCalls;

class InputState : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_stubCalls.clear();
        g_pStubCallListener = [](const char* fn, const char*) { g_stubCalls.emplace_back(fn); };
    }
    void TearDown() override {
        g_pStubCallListener = nullptr;
        Engine_ResetForTests();
    }
    // One step of the frame loop's input phase, through the program's wiring.
    static void Step() { g_RunnerFrameServices.ioStartStep(); }
    // The view's side of a key going down or up between polls.
    static void HostKey(int key, bool down) {
        (down ? g_mac_keysDownEdge : g_mac_keysUpEdge)[key] = 1;
        g_mac_keysDown[key] = down;
        if (down) g_mac_curkey = g_mac_lastkey = key;
    }
    struct KeyRead {
        bool down, pressed, released;
        bool operator==(const KeyRead&) const = default;
    };
    static KeyRead ReadKey(int key) { return {IO_Key_Down(key), IO_Key_Pressed(key), IO_Key_Released(key)}; }
};

TEST_F(InputState, PollIsWiredAndRunsTheDevicesInOrder) {
    ASSERT_EQ(g_RunnerFrameServices.ioStartStep, IO_Start_Step);
    Step();
    Step();
    EXPECT_EQ(g_IOFrameCount, 2);
    EXPECT_EQ(FrGamePad::msGamePadCount, 4) << "the poll started the gamepad driver";
    EXPECT_TRUE(g_stubCalls.empty()) << "idle sink: neither records nor plays";

    // Recording wins over playing: the sink records this step's frame.
    g_pInputSink->StartRecording(0);
    g_pInputSink->m_playing = true;
    Step();
    EXPECT_EQ(g_pInputSink->m_FrameCounter, 1);
    g_pInputSink->StopRecording();
    Step();
    EXPECT_EQ(g_pInputSink->m_FrameCounter, 1) << "not recording: the sink plays";
}

TEST_F(InputState, ButtonHeldOverThreePollsReadsPressedOnce) {
    g_DoMouseButton = 0x1;
    g_MouseX = 120;
    g_MouseY = 45;
    for (int step = 1; step <= 3; ++step) {
        Step();
        EXPECT_TRUE(IO_Button_Down(1, 0)) << "step " << step;
        EXPECT_EQ(IO_Button_Pressed(1, 0), step == 1) << "step " << step;
        EXPECT_FALSE(IO_Button_Released(1, 0)) << "step " << step;
        EXPECT_EQ(IO_Button_Current_Get(0), 1);
    }
    EXPECT_EQ(g_MousePosX[0], 120);
    EXPECT_EQ(g_MousePosY[0], 45);

    g_DoMouseButton = 0x1 | 0x4; // left and middle
    Step();
    EXPECT_EQ(IO_Button_Current_Get(0), 3);
    EXPECT_EQ(IO_Button_Last_Get(0), 1);
    EXPECT_TRUE(IO_Button_Pressed(3, 0));
    EXPECT_FALSE(IO_Button_Pressed(1, 0));

    g_DoMouseButton = 0;
    Step();
    EXPECT_TRUE(IO_Button_Released(1, 0));
    EXPECT_TRUE(IO_Button_Released(3, 0));
    EXPECT_FALSE(IO_Button_Down(1, 0));
    EXPECT_EQ(IO_Button_Current_Get(0), 0);
    EXPECT_EQ(IO_Button_Last_Get(0), 3);
    Step();
    EXPECT_FALSE(IO_Button_Released(1, 0)) << "a release lasts one step";

    // Out of range reads false or 0 and writes nothing.
    for (auto [button, device] : {std::pair{0, 0}, {6, 0}, {1, -1}, {1, 10}}) {
        EXPECT_FALSE(IO_Button_Down(button, device));
        IO_Button_Current_Set(button, device);
        IO_Button_Clear(button, device);
    }
    EXPECT_EQ(IO_Button_Current_Get(10), 0);
    IO_Button_Current_Set(6, 0);
    EXPECT_EQ(IO_Button_Current_Get(0), 0);
}

TEST_F(InputState, KeyEdgesLastExactlyOneStep) {
    HostKey(65, true);
    Step();
    EXPECT_EQ(ReadKey(65), (KeyRead{true, true, false}));
    EXPECT_EQ(IO_Key_Current_Get(), 65);
    Step();
    EXPECT_EQ(ReadKey(65), (KeyRead{true, false, false}));
    HostKey(65, false);
    g_mac_curkey = 0;
    Step();
    EXPECT_EQ(ReadKey(65), (KeyRead{false, false, true}));
    EXPECT_EQ(IO_Key_Current_Get(), 0);
    EXPECT_EQ(IO_Key_Last_Get(), 65);

    // Pressed and released between two polls: pressed and released, not held.
    HostKey(66, true);
    HostKey(66, false);
    Step();
    EXPECT_EQ(ReadKey(66), (KeyRead{false, true, true}));
    Step();
    EXPECT_EQ(ReadKey(66), (KeyRead{false, false, false}));

    for (int key : {-1, 256}) {
        EXPECT_FALSE(IO_Key_Down(key));
        IO_Key_Clear(key); // writes nothing
    }
}

TEST_F(InputState, ClearWithAHeldLeavesItHeldButNotPressed) {
    HostKey(65, true);
    g_DoMouseButton = 0x1;
    g_mac_IO_String[0] = 'a';
    g_IO_String_Curr = 1;
    Step();
    ASSERT_TRUE(IO_Key_Pressed(65));
    ASSERT_STREQ(IO_String_Get(), "a");

    IO_Clear();
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_EQ(IO_Key_Last_Get(), 0);
    EXPECT_FALSE(IO_Button_Down(1, 0));
    EXPECT_STREQ(IO_String_Get(), "");
    EXPECT_EQ(g_IO_String_Curr, 0);

    Step();
    EXPECT_EQ(ReadKey(65), (KeyRead{true, false, false}));
    EXPECT_TRUE(IO_Button_Down(1, 0));
    EXPECT_FALSE(IO_Button_Pressed(1, 0));
    EXPECT_STREQ(IO_String_Get(), "") << "the host copy was emptied too";
}

TEST_F(InputState, WheelBothWaysReportsUpOnly) {
    struct Case {
        bool up, down;
        bool readUp, readDown;
    };
    for (const Case& c :
         {Case{true, true, true, false}, Case{false, true, false, true}, Case{true, false, true, false}}) {
        g_MouseWheelUp = c.up;
        g_MouseWheelDown = c.down;
        Step();
        EXPECT_EQ(IO_Wheel_Up(0), c.readUp);
        EXPECT_EQ(IO_Wheel_Down(0), c.readDown);
        EXPECT_FALSE(g_MouseWheelUp || g_MouseWheelDown) << "the host flags are consumed";
        Step();
        EXPECT_FALSE(IO_Wheel_Up(0) || IO_Wheel_Down(0));
    }
}

TEST_F(InputState, KeyMap) {
    EXPECT_EQ(IO_Keymap_Get(300), 300);
    EXPECT_EQ(IO_Keymap_Get(-5), -5);
    EXPECT_EQ(IO_Keymap_Get(65), 65);
    IO_Keymap_Set(65, 66);
    IO_Keymap_Set(300, 1); // outside the map: nothing
    EXPECT_EQ(IO_Keymap_Get(65), 66);
    EXPECT_EQ(cIO_Keymap_Get(65), 66);
    EXPECT_EQ(IO_Keymap_Get(300), 300);
    IO_Keymap_Clear();
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(IO_Keymap_Get(k), k);
}

TEST_F(InputState, TypedTextAndLastKeySetters) {
    std::string long_text(2000, 'x');
    IO_String_Set(long_text.c_str());
    EXPECT_EQ(std::string(IO_String_Get()), std::string(1024, 'x'));
    EXPECT_EQ(g_IO_String_Curr, 1024);
    EXPECT_EQ(g_mac_IO_String[1023], 'x');
    EXPECT_EQ(g_mac_IO_String[1024], 0);

    IO_String_Set("h\xC3\xA9\xE2\x82\xAC!"); // h, e-acute, euro sign, !
    EXPECT_EQ(g_IO_String_Curr, 4);
    EXPECT_EQ(_IO_InputString[2], 0x20AC);
    EXPECT_STREQ(IO_String_Get(), "h\xC3\xA9\xE2\x82\xAC!");
    Step(); // the host copy agrees, so the poll keeps the text
    EXPECT_STREQ(IO_String_Get(), "h\xC3\xA9\xE2\x82\xAC!");
    IO_String_Set(nullptr);
    EXPECT_STREQ(IO_String_Get(), "");
    EXPECT_EQ(g_IO_String_Curr, 0);

    g_mac_curkey = 70;
    IO_Key_Last_Set(65);
    EXPECT_EQ(IO_Key_Last_Get(), 65);
    EXPECT_EQ(g_mac_lastkey, 65);
    EXPECT_EQ(g_mac_curkey, 0);
    IO_Char_Last_Set('q');
    EXPECT_EQ(g_mac_lastchar, 'q');
    IO_Key_Current_Set(256);
    EXPECT_EQ(IO_Key_Current_Get(), 0);
}

TEST_F(InputState, InitMakesTheVirtualKeyTableAndQuitFreesIt) {
    IO_Keymap_Set(10, 20);
    IO_Init();
    EXPECT_EQ(FrGamePad::msGamePadCount, 4) << "the gamepad driver started";
    ASSERT_NE(g_pVirtualKeys, nullptr);
    EXPECT_EQ(g_NumSoftwareKeys, 128);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(g_pVirtualKeys[i].index, i);
        ASSERT_EQ(g_pVirtualKeys[i].flags, 0);
    }
    EXPECT_EQ(IO_Keymap_Get(10), 10);
    EXPECT_EQ(g_hIOFile, nullptr) << "no -record or -playback";
    IO_Quit();
    EXPECT_EQ(g_pVirtualKeys, nullptr);
    EXPECT_EQ(FrGamePad::msGamePadCount, 0) << "the gamepad driver stopped";
}

TEST_F(InputState, FrameRecordFileOpensAsTheCommandLineAsks) {
    testsupport::TempSaveArea area("io_record");
    const std::string path = (area.Folder() / "input.rec").string();
    char* name = static_cast<char*>(MemoryManager::Alloc(path.size() + 1, __FILE__, __LINE__, false));
    memcpy(name, path.c_str(), path.size() + 1);
    MemoryManager::Free(g_pIO_RecordFileName);
    g_pIO_RecordFileName = name;

    g_IO_Record = true; // records: the file is made
    IO_Init();
    ASSERT_NE(g_hIOFile, nullptr);
    g_stubCalls.clear();
    g_MouseX = 77;
    Step();
    EXPECT_EQ(g_MousePosX[0], 77) << "live input while recording";
    IO_Quit();
    EXPECT_EQ(g_hIOFile, nullptr);
    EXPECT_EQ(std::filesystem::file_size(path), 5146u) << "one record a step";

    g_IO_Playback = true; // both: plays the file, records nothing
    g_MouseX = 0;
    IO_Init();
    EXPECT_FALSE(g_IO_Record);
    ASSERT_NE(g_hIOFile, nullptr);
    g_stubCalls.clear();
    Step();
    EXPECT_TRUE(g_stubCalls.empty()) << "no live input while playing";
    EXPECT_EQ(g_MouseX, 77);
    IO_Quit();
    EXPECT_EQ(std::filesystem::file_size(path), 5146u) << "played, not written";
}

} // namespace
