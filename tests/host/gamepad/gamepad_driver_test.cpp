// The gamepad driver as the program runs it (started and polled by the input
// poll of the frame loop's services), fed by SDL virtual joysticks; and the
// translation of the script's gamepad constants. No display is needed.
#include "engine/host/gamepad/gamepad_driver.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/host/gamepad/gamepad.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "tests/host/gamepad/pad_fixture.h"

namespace {

using namespace padtest;

class GamepadDriver : public PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        // The test's own hold on joysticks, for attaching virtual ones.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        for (SDL_Joystick* stick : sticks_)
            SDL_JoystickClose(stick);
        PadTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); // detaches the virtual devices
    }
    static void Poll() { g_RunnerFrameServices.ioStartStep(); }
    static FrGamePad* Pad(int slot) { return FrGamePad::ms_ppGamePads[slot]; }

    // A virtual game controller with every standard control, or a plain
    // joystick SDL knows no controller mapping for.
    SDL_Joystick* Attach(bool controller = true) {
        const int index =
            controller ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                   SDL_CONTROLLER_BUTTON_MAX, 0)
                       : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 3, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* stick = SDL_JoystickOpen(index);
        sticks_.push_back(stick);
        return stick;
    }
    static void Detach(SDL_Joystick* stick) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(stick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }

    std::vector<SDL_Joystick*> sticks_;
};

TEST_F(GamepadDriver, ProgramStartsTheDriverAtItsFirstPollWithFourIdleSlots) {
    EXPECT_EQ(g_RunnerFrameServices.gamePadRestart, FrGamePad::GamePadRestart);
    Poll();
    ASSERT_EQ(FrGamePad::msGamePadCount, 4);
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_NE(Pad(slot), nullptr);
        EXPECT_FALSE(Pad(slot)->IsConnected());
        EXPECT_EQ(g_PadType[slot], 0);
    }
    EXPECT_TRUE(TakeEvents().empty()) << "slots never connected post nothing";
    EXPECT_NE(std::find(g_lines.begin(), g_lines.end(), "GamepadInitM\n"), g_lines.end());

    GamepadQuitM();
    EXPECT_EQ(FrGamePad::msGamePadCount, 0);
    EXPECT_EQ(FrGamePad::ms_ppGamePads, nullptr);
    EXPECT_EQ(g_lines.back(), "GamepadQuitM\n");
}

TEST_F(GamepadDriver, ControllerConnectsSlotZeroAndIsReadThroughTheTranslations) {
    Poll();
    SDL_Joystick* stick = Attach();
    Poll();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Discovered(0)}));
    FrGamePad* pad = Pad(0);
    ASSERT_TRUE(pad->IsConnected());
    EXPECT_EQ(g_PadType[0], 2);
    EXPECT_EQ(pad->ButtonCount(), 26);
    EXPECT_EQ(pad->AxisCount(), 4);
    EXPECT_STREQ(pad->Description(), "Virtual Controller");

    const int faceButton1 = TranslateGamepadButtonM(0, 32769);
    EXPECT_EQ(faceButton1, 11);
    EXPECT_FALSE(pad->ButtonDown(faceButton1));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768); // stick pushed up
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Poll();
    EXPECT_TRUE(pad->ButtonPressed(faceButton1));
    EXPECT_FLOAT_EQ(pad->ButtonValue(0), 1.0f) << "A's value";
    EXPECT_TRUE(pad->ButtonDown(TranslateGamepadButtonM(0, 32778))) << "start";
    EXPECT_TRUE(pad->ButtonDown(TranslateGamepadButtonM(0, 32783))) << "d-pad left";
    EXPECT_FLOAT_EQ(pad->ButtonValue(9), 1.0f) << "d-pad left's value";
    EXPECT_FALSE(pad->ButtonDown(TranslateGamepadButtonM(0, 32784))) << "d-pad right";
    EXPECT_FLOAT_EQ(pad->ButtonValue(TranslateGamepadButtonM(0, 32776)), 1.0f) << "right trigger";
    EXPECT_FLOAT_EQ(pad->ButtonValue(TranslateGamepadButtonM(0, 32775)), 0.0f) << "left trigger";
    EXPECT_FLOAT_EQ(pad->AxisValue(TranslateGamepadAxisM(0, 32786)), -1.0f) << "up is negative";
    EXPECT_FLOAT_EQ(pad->AxisValue(TranslateGamepadAxisM(0, 32787)), 1.0f);
    EXPECT_FLOAT_EQ(pad->AxisValue(TranslateGamepadAxisM(0, 32785)), 0.0f);
    EXPECT_TRUE(pad->ButtonDown(0x1000 | 0x2000 | 1)) << "left stick's negative y half";

    Poll();
    EXPECT_FALSE(pad->ButtonPressed(faceButton1)) << "a press lasts one poll";
    EXPECT_TRUE(pad->ButtonDown(faceButton1));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    Poll();
    EXPECT_TRUE(pad->ButtonReleased(faceButton1));

    // The game restarts: it hears of the pad again.
    g_RunnerFrameServices.gamePadRestart();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Discovered(0)}));
}

TEST_F(GamepadDriver, DevicesGoingAwayShiftTheFollowingOnesDown) {
    Poll();
    SDL_Joystick* first = Attach();
    Attach(false);
    Poll();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Discovered(0), Discovered(1)}));
    EXPECT_STREQ(Pad(1)->Description(), "Unrecognised Controller");
    EXPECT_EQ(g_PadType[1], 0);
    EXPECT_EQ(TranslateGamepadButtonM(1, 32769), -1) << "an unusable controller has no buttons";

    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_B, 1);
    Poll();
    ASSERT_TRUE(Pad(0)->ButtonDown(12));
    Detach(first);
    Poll();
    // Slot 0 now reads the plain joystick and stays connected; slot 1 is lost.
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Lost(1)}));
    EXPECT_TRUE(Pad(0)->IsConnected());
    EXPECT_EQ(g_PadType[0], 0);
    EXPECT_TRUE(Pad(0)->ButtonReleased(12)) << "the gone controller's button is let go";
    Poll();
    EXPECT_FALSE(Pad(0)->ButtonDown(12));
    EXPECT_FALSE(Pad(0)->ButtonReleased(12));
    EXPECT_FALSE(Pad(1)->IsConnected());
    EXPECT_STREQ(Pad(1)->Description(), "");
    EXPECT_EQ(g_PadType[1], 0);
}

TEST_F(GamepadDriver, TranslationsFollowTheSlotProfile) {
    struct Case {
        int type, pad, constant, button, axis;
    };
    const Case cases[] = {
        {2, 0, 5, 5, 5}, // pad codes pass unchanged
        {0, 0, 0x7FFF, 0x7FFF, 0x7FFF},
        {2, 0, 32769, 11, -1},
        {2, 0, 32772, 14, -1},
        {2, 0, 32775, 21, -1},
        {2, 0, 32776, 22, -1},
        {1, 0, 32775, -1, -1},
        {1, 0, 32776, -1, -1},
        {1, 0, 32773, 15, -1},
        {2, 0, 32777, 25, -1},
        {2, 0, 32778, 6, -1},
        {2, 0, 32779, 24, -1},
        {2, 0, 32780, 23, -1},
        {2, 0, 32781, 17, -1},
        {2, 0, 32784, 20, -1},
        {2, 0, 32785, -1, 0},
        {2, 0, 32788, -1, 3},
        {1, 0, 32785, -1, -1},
        {2, 0, 32789, -1, -1},
        {2, 0, 0x8000, -1, -1},
        {0, 0, 32769, -1, -1},
        {2, 4, 32769, -1, -1},
        {2, -1, 32769, -1, -1},
        {2, -1, 32785, -1, -1},
    };
    for (const Case& c : cases) {
        for (int32_t& type : g_PadType)
            type = c.type;
        EXPECT_EQ(TranslateGamepadButtonM(c.pad, c.constant), c.button)
            << c.type << " " << c.pad << " " << c.constant;
        EXPECT_EQ(TranslateGamepadAxisM(c.pad, c.constant), c.axis)
            << c.type << " " << c.pad << " " << c.constant;
    }
    EXPECT_TRUE(GamepadSupportedM());
}

} // namespace
