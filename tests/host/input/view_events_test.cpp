// The view's keyboard and mouse handlers fed with SDL events made by hand:
// the key tables, typed text, modifier keys, fake keys, mouse buttons, wheel
// and position. No display is needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/host/app/app_delegate.h"
#include "engine/graphics/display_state.h"
#include "engine/host/engine_services.h"
#include "engine/host/input/host_input.h"
#include "engine/host/input/key_table.h"
#include "engine/host/view/gl_view.h"

namespace {

SDL_Event Key(bool down, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

SDL_Event Button(bool down, int button, int x = 10, int y = 10) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = (Uint8)button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Motion(int x, int y, Uint32 held = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = held;
    return e;
}

SDL_Event Wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.preciseY = (float)y;
    return e;
}

std::string TypedText() {
    std::string text;
    for (int i = 0; g_mac_IO_String[i] != 0; ++i)
        text += (char)g_mac_IO_String[i];
    return text;
}

// The host arrays back to their start (the input poll's reset does not
// clear them yet).
void ResetHostInput() {
    memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
    memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
    memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
    memset(g_mac_IO_String, 0, sizeof g_mac_IO_String);
    g_mac_curkey = g_mac_lastkey = g_mac_lastchar = g_IO_String_Curr = 0;
    g_DoMouseButton = g_DoMouseButton_Last = g_MouseX = g_MouseY = 0;
    g_MouseWheelUp = g_MouseWheelDown = false;
    memset(g_InputEvents, 0, sizeof g_InputEvents);
}

class ViewEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        ResetHostInput();
        SDL_SetModState(KMOD_NONE);
        view_ = new OvGLView(nullptr, 1024, 768);
    }
    void TearDown() override {
        delete view_;
        SDL_SetModState(KMOD_NONE);
        unsetenv("OvMacUseRetina");
        g_backingScaleFactor = 1.0;
    }
    void Send(const SDL_Event& e) { EXPECT_TRUE(view_->handleEvent(e)); }
    // A key press with its text, as SDL delivers a typing key.
    void Type(SDL_Scancode scancode, const char* text, Uint16 mod = KMOD_NONE, bool repeat = false) {
        Send(Key(true, scancode, mod, repeat));
        Send(Text(text));
    }
    OvGLView* view_ = nullptr;
};

TEST_F(ViewEventsTest, KeysTranslateFromScancodesThroughThePlatformTable) {
    struct Case {
        SDL_Scancode scancode;
        int platform, engine;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 0, 65},        {SDL_SCANCODE_BACKSPACE, 51, 8}, {SDL_SCANCODE_DELETE, 117, 46},
        {SDL_SCANCODE_INSERT, 114, 45}, {SDL_SCANCODE_KP_ENTER, 76, 13}, {SDL_SCANCODE_MINUS, 27, 109},
        {SDL_SCANCODE_EQUALS, 24, 24},  {SDL_SCANCODE_F1, 122, 112},     {SDL_SCANCODE_F11, 103, 128},
        {SDL_SCANCODE_F12, 111, 129},   {SDL_SCANCODE_F13, 105, 73},     {SDL_SCANCODE_LEFT, 123, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        EXPECT_EQ(SDLScancodeToPlatformKey(c.scancode), c.platform);
        EXPECT_EQ(getVirtualKeyEquivalent(c.platform), c.engine);
        ResetHostInput();
        Send(Key(true, c.scancode));
        view_->updateEvents(); // no text followed: the press is handled now
        EXPECT_EQ(g_mac_keysDown[c.engine], 1);
        EXPECT_EQ(g_mac_keysDownEdge[c.engine], 1);
        EXPECT_EQ(g_mac_curkey, c.engine);
        Send(Key(false, c.scancode));
        EXPECT_EQ(g_mac_keysDown[c.engine], 0);
        EXPECT_EQ(g_mac_keysUpEdge[c.engine], 1);
        EXPECT_EQ(g_mac_curkey, 0);
        EXPECT_EQ(g_mac_lastkey, c.engine);
    }
    // Keys the platform keyboard lacks press nothing; codes beyond the table answer -1.
    EXPECT_EQ(SDLScancodeToPlatformKey(SDL_SCANCODE_AC_BACK), -1);
    EXPECT_EQ(getVirtualKeyEquivalent(256), -1);
    EXPECT_EQ(getVirtualKeyEquivalent(-1), -1);
    int table[256];
    createSimpleKeyLookUps(table);
    EXPECT_EQ(table[97], 65);
    EXPECT_EQ(table[200], 200);
}

TEST_F(ViewEventsTest, RepeatingKeyGivesOneEdgeAndOneCharacter) {
    Type(SDL_SCANCODE_A, "a");
    EXPECT_EQ(g_mac_keysDownEdge[65], 1);
    EXPECT_EQ(TypedText(), "a");
    EXPECT_EQ(g_mac_lastchar, 'a');
    memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge); // the poll consumed the edge
    for (int i = 0; i < 3; ++i)
        Type(SDL_SCANCODE_A, "a", KMOD_NONE, true);
    EXPECT_EQ(g_mac_keysDownEdge[65], 0);
    EXPECT_EQ(g_mac_keysDown[65], 1);
    EXPECT_EQ(TypedText(), "a");
    Send(Key(false, SDL_SCANCODE_A));
    EXPECT_EQ(g_mac_keysUpEdge[65], 1);
    EXPECT_EQ(g_mac_curkey, 0);

    // The text decides the character: Shift types a capital; of a composed
    // text only the first character is typed.
    Send(Key(true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
    Type(SDL_SCANCODE_A, "A", KMOD_LSHIFT);
    Send(Key(false, SDL_SCANCODE_A, KMOD_LSHIFT));
    Send(Key(false, SDL_SCANCODE_LSHIFT));
    Type(SDL_SCANCODE_E, "\xC3\xA9x");
    EXPECT_EQ(g_IO_String_Curr, 3);
    EXPECT_EQ(g_mac_IO_String[1], 'A');
    EXPECT_EQ(g_mac_IO_String[2], 0xE9);
    // Text with no key before it types nothing.
    Send(Text("z"));
    EXPECT_EQ(g_IO_String_Curr, 3);
    // Other events are not input: a press still takes the text after them.
    Send(Key(true, SDL_SCANCODE_B));
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    EXPECT_FALSE(view_->handleEvent(window));
    Send(Text("b"));
    EXPECT_EQ(g_mac_IO_String[3], 'b');
}

TEST_F(ViewEventsTest, KeysThatTypeNoTextStillPress) {
    Type(SDL_SCANCODE_H, "h");
    Type(SDL_SCANCODE_I, "i");
    Send(Key(true, SDL_SCANCODE_RETURN));
    Send(Key(true, SDL_SCANCODE_BACKSPACE)); // deletes, though SDL gives it no text
    Send(Key(true, SDL_SCANCODE_C, KMOD_LCTRL));
    view_->updateEvents();
    EXPECT_EQ(g_mac_keysDown[13], 1);
    EXPECT_EQ(g_mac_keysDown[8], 1);
    EXPECT_EQ(g_mac_keysDown[67], 1);
    EXPECT_EQ(TypedText(), "h");
    EXPECT_EQ(g_mac_lastchar, 0);
}

TEST_F(ViewEventsTest, ModifierKeysPressGenericAndSideCodes) {
    Send(Key(true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
    EXPECT_EQ(g_mac_keysDownEdge[16], 1);
    EXPECT_EQ(g_mac_keysDownEdge[160], 1);
    EXPECT_EQ(g_mac_curkey, 160);
    EXPECT_EQ(g_mac_lastkey, 160);
    Send(Key(false, SDL_SCANCODE_LSHIFT, KMOD_NONE));
    EXPECT_EQ(g_mac_keysUpEdge[16], 1);
    EXPECT_EQ(g_mac_keysUpEdge[160], 1);
    EXPECT_EQ(g_mac_keysDown[16] + g_mac_keysDown[160], 0);
    EXPECT_EQ(g_mac_curkey, 0);

    // Releasing one Shift while the other is held: the Shift flag is still
    // set, so the released side stays held.
    Send(Key(true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
    Send(Key(true, SDL_SCANCODE_RSHIFT, KMOD_LSHIFT | KMOD_RSHIFT));
    Send(Key(false, SDL_SCANCODE_LSHIFT, KMOD_RSHIFT));
    EXPECT_EQ(g_mac_keysDown[160], 1);
    EXPECT_EQ(g_mac_keysDown[161], 1);
    EXPECT_EQ(g_mac_keysDown[16], 1);

    struct Case {
        SDL_Scancode scancode;
        Uint16 mod;
        int generic, side;
    };
    const Case cases[] = {
        {SDL_SCANCODE_LCTRL, KMOD_LCTRL, 17, 162}, {SDL_SCANCODE_RCTRL, KMOD_RCTRL, 17, 163},
        {SDL_SCANCODE_LALT, KMOD_LALT, 18, 164},   {SDL_SCANCODE_RALT, KMOD_RALT, 18, 165},
        {SDL_SCANCODE_LGUI, KMOD_LGUI, -1, 92},    {SDL_SCANCODE_RGUI, KMOD_RGUI, -1, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        ResetHostInput();
        Send(Key(true, c.scancode, c.mod));
        EXPECT_EQ(g_mac_keysDown[c.side], 1);
        EXPECT_EQ(g_mac_curkey, c.side);
        if (c.generic >= 0) {
            EXPECT_EQ(g_mac_keysDownEdge[c.generic], 1);
        }
        Send(Key(false, c.scancode, KMOD_NONE));
        EXPECT_EQ(g_mac_keysDown[c.side], 0);
        EXPECT_EQ(g_mac_keysUpEdge[c.side], 1);
        EXPECT_EQ(g_mac_curkey, 0);
    }
    // Caps Lock changes no key.
    ResetHostInput();
    Send(Key(true, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS));
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(g_mac_keysDown[k], 0) << k;
}

TEST_F(ViewEventsTest, TypedTextEdits) {
    // Backspace on empty text does nothing; '(' is an ordinary character.
    view_->appendToIOString(127);
    EXPECT_EQ(g_IO_String_Curr, 0);
    EXPECT_EQ(g_mac_IO_String[0], 0);
    view_->appendToIOString('(');
    EXPECT_EQ(TypedText(), "(");
    view_->appendToIOString(127);
    EXPECT_EQ(TypedText(), "");
    EXPECT_EQ(g_IO_String_Curr, 0);
    // Control characters and characters beyond 255 type nothing and clear the last character.
    for (int c : {9, 13, 31, 256, 0xF700}) {
        view_->appendToIOString('q');
        view_->appendToIOString(c);
        EXPECT_EQ(g_mac_lastchar, 0) << c;
    }
    EXPECT_EQ(TypedText(), "qqqqq");

    // The text stops at 1023 characters; a full text still deletes.
    ResetHostInput();
    for (int i = 0; i < 1023; ++i)
        view_->appendToIOString('x');
    view_->appendToIOString('y');
    EXPECT_EQ(g_IO_String_Curr, 1023);
    EXPECT_EQ(g_mac_IO_String[1022], 'x');
    EXPECT_EQ(g_mac_IO_String[1023], 0);
    EXPECT_EQ(g_mac_lastchar, 'y');
    view_->appendToIOString(127);
    EXPECT_EQ(g_IO_String_Curr, 1022);
    EXPECT_EQ(g_mac_IO_String[1022], 0);
    // A text of 1024 characters set by a script takes no more either.
    g_IO_String_Curr = 1024;
    view_->appendToIOString('z');
    EXPECT_EQ(g_IO_String_Curr, 1024);
    EXPECT_EQ(g_mac_IO_String[1024], 0);
}

TEST_F(ViewEventsTest, FakeKeysAndCodesOutsideTheArrays) {
    view_->fakeKeyDown(65);
    EXPECT_EQ(g_mac_keysDown[65], 1);
    EXPECT_EQ(g_mac_keysDownEdge[65], 1);
    EXPECT_EQ(g_mac_curkey, 65);
    EXPECT_EQ(TypedText(), "");
    view_->fakeKeyUp(66); // not held: still an up edge
    EXPECT_EQ(g_mac_keysUpEdge[66], 1);
    FakeKeyUp(65); // the entry point reaches the main view; the current key stays
    EXPECT_EQ(g_mac_keysDown[65], 0);
    EXPECT_EQ(g_mac_curkey, 65);

    ResetHostInput();
    for (int code : {256, 300, -1, 100000})
        view_->fakeKeyDown(code), view_->fakeKeyUp(code);
    FakeKeyDown(0x80000000u);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(g_mac_keysDown[k] + g_mac_keysDownEdge[k] + g_mac_keysUpEdge[k], 0) << k;
    EXPECT_EQ(g_mac_curkey, 0);

    view_->fakeKeyDown(70);
    view_->clearKeys();
    EXPECT_EQ(g_mac_keysDown[70] + g_mac_keysDownEdge[70], 0);
}

TEST_F(ViewEventsTest, MouseButtonsAndTheMouseContact) {
    Send(Button(true, SDL_BUTTON_LEFT));
    EXPECT_EQ(g_DoMouseButton, 0x1);
    view_->updateEvents();
    EXPECT_EQ((uint32_t)g_InputEvents[0].state, 0x80000003u);
    view_->updateEvents();
    EXPECT_EQ((uint32_t)g_InputEvents[0].state, 0x80000002u);
    Send(Button(false, SDL_BUTTON_LEFT));
    view_->updateEvents();
    EXPECT_EQ(g_DoMouseButton, 0);
    EXPECT_EQ(g_InputEvents[0].state, 0);

    struct Case {
        int button, bit;
    };
    for (Case c : {Case{SDL_BUTTON_RIGHT, 0x2}, Case{SDL_BUTTON_MIDDLE, 0x4}, Case{SDL_BUTTON_X1, 0x8},
                   Case{SDL_BUTTON_X2, 0x10}}) {
        Send(Button(true, c.button));
        EXPECT_EQ(g_DoMouseButton, c.bit) << c.button;
        EXPECT_TRUE(view_->bNewMouseDown);
        Send(Button(false, c.button));
        EXPECT_EQ(g_DoMouseButton, 0) << c.button;
        EXPECT_FALSE(view_->bNewMouseDown);
    }

    // A Control-click is the right button on press and release, and stays so
    // through a drag when Control is let go first.
    SDL_SetModState(KMOD_LCTRL);
    Send(Button(true, SDL_BUTTON_LEFT));
    EXPECT_EQ(g_DoMouseButton, 0x2);
    Send(Button(false, SDL_BUTTON_LEFT));
    EXPECT_EQ(g_DoMouseButton, 0);
    Send(Button(true, SDL_BUTTON_LEFT));
    SDL_SetModState(KMOD_NONE);
    Send(Motion(20, 20, SDL_BUTTON_LMASK));
    EXPECT_EQ(g_DoMouseButton, 0x2);
    Send(Button(false, SDL_BUTTON_LEFT));
    EXPECT_EQ(g_DoMouseButton, 0);
}

TEST_F(ViewEventsTest, WheelTurnsSetTheirFlags) {
    Send(Wheel(0));
    EXPECT_FALSE(g_MouseWheelUp || g_MouseWheelDown);
    Send(Wheel(1));
    Send(Wheel(-2));
    EXPECT_TRUE(g_MouseWheelUp);
    EXPECT_TRUE(g_MouseWheelDown);
}

TEST_F(ViewEventsTest, MousePositionIsInDevicePixelsFromTheTopLeft) {
    struct Case {
        bool retina;
        int x, y, mouseX, mouseY;
    };
    const Case cases[] = {
        {true, 1024, 768, 2048, 1536}, {true, 0, 0, 0, 0},        {true, 512, 100, 1024, 200},
        {false, 1024, 768, 1024, 768}, {false, 300, 10, 300, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.retina ? "2x " : "1x ") << c.x << "," << c.y);
        delete view_;
        view_ = nullptr;
        if (c.retina)
            setenv("OvMacUseRetina", "1", 1);
        else
            unsetenv("OvMacUseRetina");
        g_backingScaleFactor = 2.0;
        view_ = new OvGLView(nullptr, 1024, 768);
        if (view_->getContext() == nullptr) GTEST_SKIP() << "no headless GL context: no device size";
        Send(Motion(c.x, c.y));
        EXPECT_EQ(g_MouseX, c.mouseX);
        EXPECT_EQ(g_MouseY, c.mouseY);
        view_->updateEvents();
        EXPECT_EQ(g_InputEvents[0].x, c.mouseX);
        EXPECT_EQ(g_InputEvents[0].y, c.mouseY);
    }
}

} // namespace
