// The gamepad slots on their own: button and axis-half edges, dead zones,
// the connection events, options and identity.
#include "engine/host/gamepad/gamepad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/script/value/ref_string.h"
#include "tests/host/gamepad/pad_fixture.h"

namespace {

using namespace padtest;

class GamePadSlot : public PadTest {
protected:
    // Feeds one poll of button 0 and axis 0.
    static void Feed(FrGamePad& pad, float button, float axis) {
        float buttons[2] = {button, 0.0f};
        float axes[2] = {axis, 0.0f};
        pad.Update(buttons, axes);
    }
    struct Edges {
        float value;
        bool down, pressed, released;
        bool operator==(const Edges&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Edges& e) {
            return out << e.value << (e.down ? " down" : "") << (e.pressed ? " pressed" : "")
                       << (e.released ? " released" : "");
        }
    };
    static Edges Read(const FrGamePad& pad, int code) {
        return {pad.ButtonValue(code), pad.ButtonDown(code), pad.ButtonPressed(code),
                pad.ButtonReleased(code)};
    }
};

TEST_F(GamePadSlot, ButtonAndAxisHalfEdgesFollowTheThreshold) {
    constexpr int kPos = 0x1000;          // axis 0, positive half
    constexpr int kNeg = 0x1000 | 0x2000; // axis 0, negative half
    constexpr int kFull = 0x1000 | 0x4000;
    struct Case {
        float before, now; // button 0 and axis 0 alike
        int code;
        float deadZone;
        Edges expected;
    };
    const Case cases[] = {
        {0.3f, 0.6f, 0, 0.0f, {0.6f, true, true, false}},
        {0.6f, 0.6f, 0, 0.0f, {0.6f, true, false, false}},
        {0.6f, 0.4f, 0, 0.0f, {0.4f, false, false, true}},
        {0.0f, -0.7f, kNeg, 0.0f, {0.7f, true, true, false}},
        {0.0f, 0.7f, kNeg, 0.0f, {0.0f, false, false, false}},
        {0.7f, 0.2f, kPos, 0.0f, {0.2f, false, false, true}},
        {0.0f, 0.7f, kFull, 0.0f, {0.7f, true, true, false}},
        {0.0f, -0.7f, kFull, 0.0f, {0.0f, false, false, false}},
        {0.0f, 0.15f, kPos, 0.2f, {0.0f, false, false, false}},
        {0.0f, -0.15f, kNeg, 0.2f, {0.0f, false, false, false}},
        {0.0f, 0.55f, kPos, 0.2f, {0.55f, true, true, false}}, // a half is cut, not rescaled
    };
    for (const Case& c : cases) {
        FrGamePad pad(2, 2);
        pad.m_axisDeadZone = c.deadZone;
        Feed(pad, c.before, c.before);
        Feed(pad, c.now, c.now);
        EXPECT_EQ(Read(pad, c.code), c.expected)
            << c.before << " -> " << c.now << " code " << std::hex << c.code;
    }

    // Codes that name nothing read as nothing, even with a threshold of 0.
    FrGamePad pad(2, 2);
    pad.m_buttonThreshold = 0.0f;
    Feed(pad, 1.0f, 1.0f);
    for (int code : {-1, 2, 0x1002, 0x1000 | 0x2000 | 0x4000, 0x1000 | 0x8000, 0x800})
        EXPECT_EQ(Read(pad, code), (Edges{0.0f, false, false, false})) << std::hex << code;
}

TEST_F(GamePadSlot, AxisValueAppliesTheDeadZoneAndTheNegateBit) {
    struct Case {
        float deadZone, v;
        int code;
        float expected;
    };
    const Case cases[] = {
        {0.2f, 0.1f, 0, 0.0f},       {0.2f, 0.6f, 0, 0.5f},   {0.2f, -1.0f, 0, -1.0f},
        {0.2f, 0.6f, 0x8000, -0.5f}, {0.2f, -0.2f, 0, -0.0f}, {0.0f, 0.1f, 0, 0.1f},
        {1.0f, 1.0f, 0x8000, -1.0f}, {1.0f, -1.0f, 0, -1.0f}, // d >= 1: the sign
        {0.2f, 0.6f, 1, 0.0f},       {0.2f, 0.6f, 2, 0.0f},   // axis 1 holds 0; axis 2 does not exist
        {0.0f, 0.6f, -1, 0.0f},
    };
    for (const Case& c : cases) {
        FrGamePad pad(2, 2);
        pad.m_axisDeadZone = c.deadZone;
        Feed(pad, 0.0f, c.v);
        EXPECT_FLOAT_EQ(pad.AxisValue(c.code), c.expected) << c.deadZone << " " << c.v << " " << c.code;
    }
    FrGamePad pad(2, 2);
    Feed(pad, 0.75f, 0.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(0x1000), 0.75f) << "a button read as an axis";
    EXPECT_FLOAT_EQ(pad.AxisValue(0x1002), 0.0f);
}

TEST_F(GamePadSlot, ConnectingPostsEventsWithTheSlotIndex) {
    FrGamePad::SetGamePadCount(4);
    EXPECT_EQ(g_lines.back(), "Attempting to set gamepadcount to 4\n");
    for (int i = 0; i < 4; ++i)
        FrGamePad::ms_ppGamePads[i] = new FrGamePad(2, 2);
    FrGamePad* pad = FrGamePad::ms_ppGamePads[2];
    pad->SetConnected(true);
    pad->SetConnected(true); // no change, no event
    FrGamePad::ms_ppGamePads[0]->SetConnected(true);
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Discovered(2), Discovered(0)}));

    // Slot 2 off then on; values do not survive the disconnection.
    Feed(*pad, 1.0f, 1.0f);
    EXPECT_EQ(pad->ButtonCount(), 2);
    pad->SetConnected(false);
    EXPECT_EQ(pad->ButtonCount(), 0);
    EXPECT_EQ(pad->AxisCount(), 0);
    EXPECT_EQ(pad->HatCount(), 0);
    pad->SetConnected(true);
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Lost(2), Discovered(2)}));
    EXPECT_EQ(pad->ButtonValue(0), 0.0f);
    EXPECT_EQ(pad->AxisValue(0), 0.0f);
    EXPECT_FALSE(pad->ButtonReleased(0)) << "the previous values were cleared too";

    // A restarted game hears of every connected pad again; forgetting them
    // loses the connected ones only.
    FrGamePad::GamePadRestart();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Discovered(0), Discovered(2)}));
    FrGamePad::ForgetAllGamePads();
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Lost(0), Lost(2)}));

    FrGamePad outside(1, 1);
    outside.SetConnected(true);
    EXPECT_EQ(TakeEvents(), (std::vector<PadEvent>{Discovered(-1)}));

    // A smaller table drops slots without destroying them; a negative size is none.
    FrGamePad* kept = FrGamePad::ms_ppGamePads[3];
    FrGamePad::SetGamePadCount(3);
    EXPECT_EQ(FrGamePad::msGamePadCount, 3);
    delete kept;
    for (int i = 0; i < 3; ++i)
        delete FrGamePad::ms_ppGamePads[i];
    FrGamePad::SetGamePadCount(-2);
    EXPECT_EQ(FrGamePad::msGamePadCount, 0);
    EXPECT_EQ(g_lines.back(), "Attempting to set gamepadcount to -2\n");
}

TEST_F(GamePadSlot, HatsAndCountChangesKeepWhatTheyCan) {
    FrGamePad pad(2, 1);
    pad.UpdateCounts(2, 1, 2);
    const int32_t hats[2] = {1, 8};
    pad.Update(nullptr, nullptr, hats);
    EXPECT_EQ(pad.HatValue(1), 8);
    pad.Update(nullptr, nullptr, nullptr); // no hat values: they hold still
    EXPECT_EQ(pad.HatValue(1), 8);
    EXPECT_EQ(pad.HatValue(2), 0);
    EXPECT_EQ(pad.HatValue(-1), 0);

    Feed(pad, 0.9f, 0.4f);
    pad.UpdateCounts(4, 1, 2); // grows: kept values stay, new ones are 0
    EXPECT_FLOAT_EQ(pad.ButtonValue(0), 0.9f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(3), 0.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(0), 0.4f);

    pad.SetMotorSpeeds(-1.0f, 2.5f);
    EXPECT_EQ(pad.m_leftMotor, 0.0f);
    EXPECT_EQ(pad.m_rightMotor, 1.0f);
}

TEST_F(GamePadSlot, OptionsFillFreeRecordsAndAreEmptiedOnClear) {
    FrGamePad pad(1, 1, 3);
    pad.InitOptionBool("Rumble", true);
    pad.InitOptionInt64("serial", 1LL << 40);
    pad.InitOptionString("layout", "abxy");
    pad.InitOptionDouble("full", 1.5); // no free record left
    ASSERT_NE(pad.GetOption("RUMBLE"), nullptr) << "names match case-insensitively";
    EXPECT_EQ(KindOf(pad.GetOption("rumble")->value), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(pad.GetOption("serial")->value.v64, 1LL << 40);
    EXPECT_STREQ(pad.GetOption("layout")->value.pRefString->get(), "abxy");
    EXPECT_EQ(pad.GetOption("full"), nullptr);
    EXPECT_EQ(pad.SelectNextUninitializedOption("more"), nullptr);

    RValue text;
    OvSetString(&text, "xyab");
    EXPECT_TRUE(pad.SetOption("Layout", &text));
    EXPECT_EQ(pad.GetOption("layout")->value.pRefString, text.pRefString) << "strings share their record";
    EXPECT_FALSE(pad.SetOption("missing", &text));
    FREE_RValue(&text);
    EXPECT_STREQ(pad.GetOption("layout")->value.pRefString->get(), "xyab");

    pad.UpdateOptionCount(2); // drops "layout"
    EXPECT_EQ(pad.GetOption("layout"), nullptr);
    EXPECT_NE(pad.GetOption("serial"), nullptr);
    pad.Clear();
    EXPECT_EQ(pad.GetOption("serial"), nullptr);
    EXPECT_EQ(pad.OptionCount(), 2);
    ASSERT_NE(pad.SelectNextUninitializedOption("again"), nullptr);
    EXPECT_TRUE(pad.GetOption("again")->set);
}

TEST_F(GamePadSlot, IdentityAndMapping) {
    FrGamePad pad(1, 1);
    EXPECT_STREQ(pad.Description(), "");
    pad.SetDeviceId(std::string(600, 'x').c_str());
    EXPECT_EQ(std::string(pad.Description()), std::string(511, 'x'));
    pad.SetDeviceId(nullptr);
    EXPECT_EQ(strlen(pad.Description()), 511u);

    const uint8_t guid[16] = {0x03, 0x00, 0xAB, 0xcd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0xFF};
    pad.FindMappingFromGUID(guid);
    EXPECT_STREQ(pad.GetGuid(), "0300abcd0000000000000000000010ff");
    EXPECT_EQ(g_lines.back(), "No gamepad mapping found for GUID 0300abcd0000000000000000000010ff\n");
    EXPECT_EQ(pad.GetMappingString(), nullptr);
    EXPECT_EQ(pad.AddMapping("not a mapping"), nullptr);
    pad.SetGuid(nullptr);
    EXPECT_EQ(pad.GetGuid(), nullptr);
}

} // namespace
