// Keyboard and mouse phases driven from a set input state over several steps.
#include "engine/runner/frame/input_events.h"

#include <gtest/gtest.h>

#include "engine/graphics/display_state.h"
#include "engine/host/app/host.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "tests/runner/input_events_fixture.h"

namespace {

using Events = std::vector<std::pair<int, int>>;

class InputEventsTest : public eventrec::EventRoomTest {
protected:
    void SetUp() override {
        EventRoomTest::SetUp();
        m_window = {640, 480, true};
        g_pMainWindow = &m_window;
        g_MousePosX[0] = g_MousePosY[0] = 0;
    }
    void TearDown() override {
        g_pMainWindow = nullptr; // the window is the test's own
        EventRoomTest::TearDown();
    }
    // One step's state of a button of device 0.
    static void Button(int button, bool down, bool pressed, bool released) {
        _IO_ButtonDown[button - 1] = down;
        _IO_ButtonPressed[button - 1] = pressed;
        _IO_ButtonReleased[button - 1] = released;
    }
    static void Key(int key, bool down, bool pressed, bool released) {
        _IO_KeyDown[key] = down;
        _IO_KeyPressed[key] = pressed;
        _IO_KeyReleased[key] = released;
    }
    static void MouseAt(int x, int y) {
        g_MousePosX[0] = x;
        g_MousePosY[0] = y;
    }
    HostWindow m_window{};
};

TEST_F(InputEventsTest, KeyboardEventsFollowAKeyThroughPressHoldAndRelease) {
    LoadObjects({{{5, 0}, {5, 1}, {5, 65}, {9, 0}, {9, 1}, {9, 65}, {10, 0}, {10, 1}, {10, 65}}});
    InRoom(0);
    struct Step {
        bool down, pressed, released;
        Events expected;
    };
    const Step steps[] = {
        {true, true, false, {{5, 65}, {9, 65}, {5, 1}, {9, 1}, {10, 0}}},
        {true, false, false, {{5, 65}, {5, 1}, {9, 0}, {10, 0}}},
        {false, false, true, {{10, 65}, {5, 0}, {9, 0}, {10, 1}}},
        {false, false, false, {{5, 0}, {9, 0}, {10, 0}}}, // no key: the three "no key" events
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        Key(65, steps[i].down, steps[i].pressed, steps[i].released);
        HandleKeyboard();
        EXPECT_EQ(Take(), steps[i].expected) << "step " << i + 1;
    }
    // A special key counts as "any key".
    _IO_AnySpecialKeysPressed = true;
    HandleKeyboard();
    EXPECT_EQ(Take(), (Events{{5, 1}, {9, 1}, {10, 0}}));
}

class InputMouseButtonsTest : public InputEventsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InputMouseButtonsTest, HoldingTheLeftButtonForThreeStepsThenReleasing) {
    g_isTarsel = GetParam();
    int sprite = Sprite(0, 0, 9, 9);
    std::vector<std::pair<int, int>> events;
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 50, 51, 52, 53, 54, 55, 56, 57, 58})
        events.emplace_back(6, n);
    LoadObjects({events});
    Object_Data(0)->m_SpriteIndex = sprite;
    CInstance* under = InRoom(0, 0, 0);
    CInstance* away = InRoom(0, 100, 100);
    MouseAt(5, 5);

    Events held = {{6, 0}, {6, 50}};
    Events pressed = {{6, 4}, {6, 12}, {6, 53}};
    Events first = g_isTarsel ? pressed : held;
    first.insert(first.end(), (g_isTarsel ? held : pressed).begin(), (g_isTarsel ? held : pressed).end());

    Button(1, true, true, false);
    HandleMouse();
    Events awayGets = {{6, 50}, {6, 12}, {6, 53}};
    if (g_isTarsel) awayGets = {{6, 12}, {6, 53}, {6, 50}};
    std::vector<std::pair<int, int>> all;
    for (auto& [self, type, number] : eventrec::Runs())
        if (self == away) all.emplace_back(type, number);
    EXPECT_EQ(all, awayGets) << "global events reach instances away from the mouse";
    EXPECT_EQ(Take(under), first);
    for (int step = 2; step <= 3; ++step) {
        Button(1, true, false, false);
        HandleMouse();
        EXPECT_EQ(Take(under), held) << "step " << step;
    }
    Button(1, false, false, true);
    HandleMouse();
    EXPECT_EQ(Take(under), (Events{{6, 3}, {6, 7}, {6, 13}, {6, 56}}));

    // Left and right pressed together: "any press" twice.
    Button(1, true, true, false);
    Button(2, true, true, false);
    HandleMouse();
    int anyPress = 0;
    for (auto& [type, number] : Take(under))
        anyPress += number == 12;
    EXPECT_EQ(anyPress, 2);
}
INSTANTIATE_TEST_SUITE_P(RunnerModes, InputMouseButtonsTest, ::testing::Values(false, true));

TEST_F(InputEventsTest, EnterAndLeaveFireOnEachChange) {
    int sprite = Sprite(0, 0, 9, 9);
    LoadObjects({{{6, 10}, {6, 11}}});
    Object_Data(0)->m_SpriteIndex = sprite;
    CInstance* a = InRoom(0, 0, 0);
    CInstance* b = InRoom(0, 50, 0);
    struct Step {
        int mouseX;
        Events a, b;
    };
    const Step steps[] = {
        {5, {{6, 10}}, {}}, // a new instance starts as not under the mouse
        {5, {}, {}},        // nothing changed
        {55, {{6, 11}}, {{6, 10}}},
        {300, {}, {{6, 11}}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        MouseAt(steps[i].mouseX, 5);
        HandleMouse();
        auto runs = eventrec::Runs();
        EXPECT_EQ(Take(a), steps[i].a) << "step " << i + 1;
        eventrec::Runs() = runs;
        EXPECT_EQ(Take(b), steps[i].b) << "step " << i + 1;
    }
}

TEST_F(InputEventsTest, WheelAndHiddenWindow) {
    LoadObjects({{{6, 3}, {6, 60}, {6, 61}, {6, 10}, {6, 11}}});
    InRoom(0, 0, 0);
    MouseAt(500, 500);
    _IO_WheelUp[0] = 1;
    m_window.visible = false;
    int gestures = 0;
    static int* s_gestures;
    s_gestures = &gestures;
    g_RunnerFrameServices.handleGestures = [] { ++*s_gestures; };
    g_isTarsel = true;
    HandleMouse();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(gestures, 0);
    m_window.visible = true;
    HandleMouse();
    EXPECT_EQ(Take(), (Events{{6, 60}})); // no gesture events: no gesture step either
    EXPECT_EQ(gestures, 0);
}

} // namespace
