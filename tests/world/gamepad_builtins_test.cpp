// The gamepad builtins over the host's pad slots, the mapping-string parser
// and its text form, the mapping database and the mapped value of a control.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/host/gamepad/gamepad.h"
#include "engine/host/gamepad/gamepad_driver.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/builtin_families.h"
#include "engine/world/gamepad_builtins.h"
#include "engine/world/gamepad_mapping.h"
#include "engine/world/world_builtins.h"
#include "tests/builtins/call_by_name.h"
#include "tests/common/temp_save_area.h"

namespace {

const char* const kPadMapping =
    "030000005e0400008e02000000000000,Test Pad,a:b0,dpup:h0.1,+leftx:+a0,righty:a3~,platform:Mac OS X,";

// Everything the console wrote during the test.
std::string g_console;

class GamepadBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_fErrorsThrow = true;
        g_fInhibitDefaultOutput = true;
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        InitGamepadFunctions();
        g_console.clear();
        g_pConsoleListener = [](bool, const char* text) { g_console += text; };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Engine_ResetForTests();
    }
};

std::string Text(const char* name, std::vector<OvRValue> args) {
    OvRValue r = CallBuiltinByName(name, std::move(args));
    EXPECT_EQ(KindOf(r), (uint32_t)VALUE_STRING) << name;
    return KindOf(r) == VALUE_STRING ? r.pRefString->get() : "";
}

// The mapping's text form, or "<none>".
std::string Form(const char* text) {
    SGamepadMapping* m = SGamepadMapping::CreateFromString(text);
    if (m == nullptr) return "<none>";
    char* form = m->ToString();
    std::string out = form;
    MemoryManager::Free(form);
    delete m;
    return out;
}

// A heap copy of exactly the text and its terminator, so that a read past
// it is caught.
struct ExactText {
    explicit ExactText(const std::string& s) : p(static_cast<char*>(malloc(s.size() + 1))) {
        memcpy(p, s.c_str(), s.size() + 1);
    }
    ~ExactText() { free(p); }
    char* p;
};

TEST_F(GamepadBuiltinsTest, BadDevicesAnswerTheirDefaults) {
    const double count = CallBuiltinNumber("gamepad_get_device_count");
    EXPECT_EQ(count, 4);
    for (double device : {-1.0, count, 99.0}) {
        EXPECT_EQ(CallBuiltinNumber("gamepad_is_connected", {NumArg(device)}), 0);
        EXPECT_EQ(CallBuiltinNumber("gamepad_button_check", {NumArg(device), NumArg(0)}), 0);
        EXPECT_EQ(CallBuiltinNumber("gamepad_get_button_threshold", {NumArg(device)}), 0);
        EXPECT_EQ(Text("gamepad_get_description", {NumArg(device)}), "");
        EXPECT_EQ(Text("gamepad_get_guid", {NumArg(device)}), "device index out of range");
        EXPECT_EQ(Text("gamepad_get_mapping", {NumArg(device)}), "device index out of range");
        EXPECT_EQ(CallBuiltinError("gamepad_set_button_threshold", {NumArg(device), NumArg(5)}),
                  "<no error>");
    }
    EXPECT_EQ(Text("gamepad_get_guid", {NumArg(0)}), "none");
    EXPECT_EQ(Text("gamepad_get_mapping", {NumArg(0)}), "no mapping");
    EXPECT_EQ(CallBuiltinNumber("gamepad_is_supported"), 1);
}

TEST_F(GamepadBuiltinsTest, ThresholdAndDeadZoneRanges) {
    struct Row {
        const char* set;
        const char* get;
        const char* error;
    } rows[] = {
        {"gamepad_set_button_threshold", "gamepad_get_button_threshold",
         "Button threshold is outside the accepted range"},
        {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone",
         "Axis dead zone is outside the accepted range"},
    };
    for (const Row& r : rows) {
        const double before = CallBuiltinNumber(r.get, {NumArg(0)});
        for (double bad : {1.5, -0.1}) {
            EXPECT_NE(CallBuiltinError(r.set, {NumArg(0), NumArg(bad)}).find(r.error), std::string::npos)
                << r.set;
            EXPECT_EQ(CallBuiltinNumber(r.get, {NumArg(0)}), before) << r.set;
        }
        for (double good : {0.0, 1.0, 0.25}) {
            EXPECT_EQ(CallBuiltinError(r.set, {NumArg(0), NumArg(good)}), "<no error>") << r.set;
            EXPECT_EQ(CallBuiltinNumber(r.get, {NumArg(0)}), good) << r.set;
        }
    }
}

TEST_F(GamepadBuiltinsTest, MappingStringsParseAndWriteBack) {
    struct Row {
        const char* text;
        const char* form;
    } rows[] = {
        {"0300,only one comma", "<none>"},
        {"0300,Pad,", "0300,Pad,platform:linux,"},
        {"0300,Pad,platform:Linux,dpup:h0.1", "0300,Pad,platform:linux,dpup:h0.1,"},
        {"0300,Pad,+leftx:+a0,-LEFTX:-a1", "0300,Pad,platform:linux,+leftx:a0,-leftx:a1,"},
        {"0300,Pad,platform:Android,b:b12,unknown:b3,a:", "0300,Pad,platform:android,b:b12,"},
        {"0300,Pad,platform:beos,x:b1,nocolon,y:b2", "0300,Pad,platform:Windows,x:b1,"},
        {"0300,Pad,dpup:h1,dpdown:h", "0300,Pad,platform:linux,dpup:h1.0,dpdown:h0.0,"},
        {"0300,Pad,a:q3,b:b1", "0300,Pad,platform:linux,b:b1,"},
    };
    for (const Row& r : rows) {
        ExactText exact(r.text);
        EXPECT_EQ(Form(exact.p), r.form) << r.text;
    }
    EXPECT_NE(g_console.find("Unable to parse gamepad mapping value - q3"), std::string::npos);
    EXPECT_EQ(SGamepadMapping::CreateFromString(nullptr), nullptr);

    // The inversion mark is looked for right after a one-digit index.
    for (auto [text, inverted] :
         {std::pair{"0300,P,righty:a3~", true}, std::pair{"0300,P,righty:a13~", false},
          std::pair{"0300,P,righty:a3", false}}) {
        ExactText exact(text);
        SGamepadMapping* m = SGamepadMapping::CreateFromString(exact.p);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ((m->m_entries[kGamepadRightY].flags & kGamepadEntryInverted) != 0, inverted) << text;
        delete m;
    }
}

TEST_F(GamepadBuiltinsTest, MappedPadValue) {
    SGamepadMapping* full = SGamepadMapping::CreateFromString("g,P,leftx:a0,a:b1,dpup:h0.1,rightx:a7");
    SGamepadMapping* halves = SGamepadMapping::CreateFromString("g,P,+leftx:+a0,-leftx:-a0");
    ASSERT_NE(full, nullptr);
    ASSERT_NE(halves, nullptr);
    const float buttons[2] = {0.0f, 1.0f};
    const int32_t hats[1] = {1 | 2};
    for (float raw : {-1.0f, 0.0f, 1.0f, -0.5f}) {
        EXPECT_FLOAT_EQ(full->GetMappedPadValue(kGamepadLeftX, &raw, 1, buttons, 2, hats, 1), raw);
        EXPECT_FLOAT_EQ(halves->GetMappedPadValue(kGamepadLeftX, &raw, 1, buttons, 2, hats, 1), raw);
    }
    const float raw = 0.0f;
    EXPECT_FLOAT_EQ(full->GetMappedPadValue(kGamepadA, &raw, 1, buttons, 2, hats, 1), 1.0f);
    EXPECT_FLOAT_EQ(full->GetMappedPadValue(kGamepadDpUp, &raw, 1, buttons, 2, hats, 1), 1.0f);
    EXPECT_FLOAT_EQ(full->GetMappedPadValue(kGamepadB, &raw, 1, buttons, 2, hats, 1), 0.0f);
    // An index beyond the pad's axes reads as the bottom of the range.
    EXPECT_FLOAT_EQ(full->GetMappedPadValue(kGamepadRightX, &raw, 1, buttons, 2, hats, 1), -1.0f);

    bool axes[8], used[2];
    full->GetMappedAxes(axes, 8);
    EXPECT_TRUE(axes[0] && axes[7] && !axes[1]);
    full->GetMappedButtons(used, 2);
    EXPECT_TRUE(used[1] && !used[0]);
    delete full;
    delete halves;
}

TEST_F(GamepadBuiltinsTest, DatabaseFromSdlFilesAndStrings) {
    // Start-up loaded SDL's database, newest (SDL's last) first.
    const int sdlCount = SDL_GameControllerNumMappings();
    ASSERT_GT(sdlCount, 0);
    std::string listed = Text("gamepad_get_hardware_mappings", {});
    int lines = 0;
    for (char c : listed)
        lines += c == '\n';
    EXPECT_EQ(lines, sdlCount);
    char* last = SDL_GameControllerMappingForIndex(sdlCount - 1);
    const std::string guid(last, strchr(last, ',') - last);
    SDL_free(last);
    EXPECT_EQ(listed.compare(0, guid.size(), guid), 0);

    // Found by GUID only for this platform, later mappings first.
    uint8_t bytes[16] = {0x03, 0x00, 0x00, 0x00, 0x5e, 0x04, 0x00, 0x00, 0x8e, 0x02};
    CallBuiltinByName("gamepad_add_hardware_mapping_from_string", {TextArg(kPadMapping)});
    const SGamepadMapping* found = SGamepadMapping::FindFromGUID(bytes);
    EXPECT_TRUE(found == nullptr || strcmp(found->m_pDescription, "Test Pad") != 0) << "another platform's";
    CallBuiltinByName("gamepad_add_hardware_mapping_from_string",
                      {TextArg("030000005E0400008E02000000000000,Mine,a:b3")});
    ASSERT_NE(SGamepadMapping::FindFromGUID(bytes), nullptr);
    EXPECT_STREQ(SGamepadMapping::FindFromGUID(bytes)->m_pDescription, "Mine");
    CallBuiltinByName("gamepad_add_hardware_mapping_from_string", {TextArg("no mapping here")});
    EXPECT_NE(g_console.find("Unable to parse mapping string - no mapping here\n"), std::string::npos);

    testsupport::TempSaveArea area("farolt-pads");
    const std::string file = "# pads\r\n\r\n0a,One,a:b0\rbroken\n0b,Two,b:b1";
    ASSERT_TRUE(LoadSave::WriteFile("pads.txt", file.data(), (int)file.size()));
    EXPECT_EQ(CallBuiltinNumber("gamepad_add_hardware_mapping_from_file", {TextArg("pads.txt")}), 2);
    EXPECT_EQ(CallBuiltinNumber("gamepad_add_hardware_mapping_from_file", {TextArg("missing.txt")}), 0);
    EXPECT_EQ(Text("gamepad_get_hardware_mappings", {}).rfind("0b,Two,platform:linux,b:b1,\n0a,One,", 0), 0u);

    // A mapping file without a terminator is read within its length.
    std::vector<char> exact(file.begin(), file.end());
    EXPECT_EQ(SGamepadMapping::CreateFromFileAsString(exact.data(), (int)exact.size()), 2);
}

TEST_F(GamepadBuiltinsTest, EnvironmentMappingComesLast) {
    SGamepadMapping::ClearDatabase();
    setenv("SDL_GAMECONTROLLERCONFIG", "0c,From Env,a:b2", 1);
    LoadGamepadMappings();
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    ASSERT_NE(SGamepadMapping::DatabaseHead(), nullptr);
    EXPECT_STREQ(SGamepadMapping::DatabaseHead()->m_pDescription, "From Env");
}

TEST_F(GamepadBuiltinsTest, VirtualPadTakesATestMapping) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    GamepadUpdateM();
    EXPECT_EQ(CallBuiltinNumber("gamepad_is_connected", {NumArg(0)}), 1);

    CallBuiltinByName("gamepad_test_mapping", {NumArg(0), TextArg(kPadMapping)});
    EXPECT_EQ(
        Text("gamepad_get_mapping", {NumArg(0)}),
        "030000005e0400008e02000000000000,Test Pad,platform:Mac OS X,a:b0,dpup:h0.1,+leftx:a0,righty:a3,");
    CallBuiltinByName("gamepad_test_mapping", {NumArg(0), TextArg("unparsable")});
    EXPECT_EQ(Text("gamepad_get_mapping", {NumArg(0)}), "no mapping");
    CallBuiltinByName("gamepad_test_mapping", {NumArg(0), TextArg(kPadMapping)});
    CallBuiltinByName("gamepad_remove_mapping", {NumArg(0)});
    EXPECT_EQ(Text("gamepad_get_mapping", {NumArg(0)}), "no mapping");

    // The pad has no named options.
    OvRValue set = CallBuiltinByName("gamepad_set_option", {NumArg(0), TextArg("rumble"), NumArg(1)});
    EXPECT_EQ(KindOf(set), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(set.val, 0);
    OvRValue got = CallBuiltinByName("gamepad_get_option", {NumArg(0), NumArg(3)});
    EXPECT_EQ(KindOf(got), (uint32_t)VALUE_UNDEFINED);
    EXPECT_NE(g_console.find("Failed to set option 'rumble' for gamepad 0.\n"), std::string::npos);
    EXPECT_NE(g_console.find("Could not get option '' for gamepad 0.\n"), std::string::npos);
    SDL_JoystickDetachVirtual(device);
}

} // namespace
