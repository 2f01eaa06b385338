// The platform's builtins: the clipboard (in memory without SDL video, SDL's
// with it), injected key presses and the context handle.
#include "engine/host/os/platform_builtins.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/host/engine_services.h"
#include "engine/host/input/host_input.h"
#include "engine/host/os/clipboard.h"
#include "engine/host/view/gl_view.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"

namespace {

class PlatformBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }
};

// Calls a builtin with the arguments; the result as a value (released by the caller).
RValue Call(void (*builtin)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args = {}) {
    RValue result;
    InitUndefined(result);
    builtin(result, nullptr, nullptr, (int)args.size(), args.data());
    for (RValue& arg : args)
        FREE_RValue(&arg);
    return result;
}

RValue Text(const char* text) {
    RValue value;
    InitUndefined(value);
    OvCreateString(&value, text);
    return value;
}

RValue Number(double x) {
    RValue value;
    InitReal(value, x);
    return value;
}

// Runs the clipboard builtins through a set and a get.
void ClipboardRoundTrip(const char* text) {
    RValue set = Call(F_ClipboardSetText, {Text(text)});
    EXPECT_EQ(KindOf(set), (uint32_t)VALUE_REAL);
    EXPECT_EQ(set.val, 0);
    RValue has = Call(F_ClipboardHasText);
    EXPECT_EQ(has.val, 1);
    RValue got = Call(F_ClipboardGetText);
    ASSERT_EQ(KindOf(got), (uint32_t)VALUE_STRING);
    EXPECT_STREQ(got.pRefString->get(), text);
    FREE_RValue(&got);
}

TEST_F(PlatformBuiltinsTest, ClipboardInMemoryWithoutVideo) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    RValue has = Call(F_ClipboardHasText);
    EXPECT_EQ(KindOf(has), (uint32_t)VALUE_BOOL);
    EXPECT_EQ(has.val, 0);
    RValue none = Call(F_ClipboardGetText);
    EXPECT_EQ(KindOf(none), (uint32_t)VALUE_UNDEFINED) << "without text the result stays as it was";
    ClipboardRoundTrip("héllo, clipboard");
    Clipboard_Reset();
    EXPECT_FALSE(Clipboard_HasText());
}

TEST_F(PlatformBuiltinsTest, ClipboardThroughSdlWithVideo) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    ClipboardRoundTrip("from the game");
    Clipboard_Reset();
    EXPECT_TRUE(Clipboard_HasText()) << "SDL's clipboard, not the memory one";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_FALSE(Clipboard_HasText());
}

TEST_F(PlatformBuiltinsTest, KeyPressReachesTheViewAndDeviceIsTheContext) {
    OvGLView view(nullptr, 8, 8);
    Call(F_KeyboardKeyPress, {Number(65)});
    EXPECT_EQ(g_mac_keysDown[65], 1);
    Call(F_KeyboardKeyRelease, {Number(65)});
    EXPECT_EQ(g_mac_keysDown[65], 0);

    RValue device = Call(F_WindowD3DDevice);
    EXPECT_EQ(KindOf(device), (uint32_t)VALUE_PTR);
    EXPECT_EQ(device.ptr, (void*)GetOglContext());
}

} // namespace
