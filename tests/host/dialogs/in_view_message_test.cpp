// The in-view message window: its rectangle and button layout, the buttons'
// presses with each slot's own record, the text entry's keys and caret, the
// answers given at once when nothing can be shown, and the high-score entry.
// Rectangles and text (the default font's glyph boxes) are read from the
// batches drawn on a headless context; the texture routine is a stand-in
// that reports its arguments.
#include "engine/host/dialogs/in_view_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/host/dialogs/message_windows.h"
#include "engine/host/input/host_input.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/script/object/object_base.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/host/dialogs/dialog_fixture.h"

namespace {

using testdialogs::DialogTest;

struct Box {
    float x1, y1, x2, y2;
    bool operator==(const Box& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

class InViewMessage : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        context_.emplace(64, 48);
        ASSERT_TRUE(context_->ok()) << "no headless OpenGL context";
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
        drawcap::Install();
        g_DeviceWidth = 800;
        g_DeviceHeight = 600;
    }
    void TearDown() override {
        DialogTest::TearDown();
        context_.reset();
    }
    // The rectangles drawn, outlined (the buttons' frames: a line strip whose
    // corners carry the 0.01 fix) or filled (a fan covering the last column
    // and row), as the corners the window asked for.
    static std::vector<Box> Rects(bool outline) {
        std::vector<Box> boxes;
        for (const drawcap::Batch& b : drawcap::Take()) {
            if (b.format != 24 || b.count != 5 || b.prim != (outline ? 3 : 6)) continue;
            const gltest::Vertex24 tl = b.At<gltest::Vertex24>(0), br = b.At<gltest::Vertex24>(2);
            const float cover = outline ? 0.0f : 1.0f;
            boxes.push_back({(float)std::lround(tl.x), (float)std::lround(tl.y),
                             (float)std::lround(br.x) - cover, (float)std::lround(br.y) - cover});
        }
        return boxes;
    }
    // The glyph boxes of the text drawn in the default font: its triangle
    // lists, six vertices a visible character.
    static int GlyphBoxes(const std::vector<drawcap::Batch>& batches) {
        int vertices = 0;
        for (const drawcap::Batch& b : batches)
            if (b.prim == 4 && b.format == 24) vertices += b.count;
        return vertices / 6;
    }
    // One frame of the window with the mouse at (x, y), button held or not.
    void Frame(int x, int y, bool down) {
        testdialogs::Calls().clear();
        drawcap::Batches().clear();
        g_MouseX = x;
        g_MouseY = y;
        g_DoMouseButton = down ? 1 : 0;
        d_.updateRenderMessageWindow();
    }
    void OpenMessage(const char* b1, const char* b2, const char* b3) {
        d_.releaseOldMessageData();
        d_.windowMessage.message = "Save?";
        d_.windowMessage.buttons[0].label = b1;
        d_.windowMessage.buttons[1].label = b2;
        d_.windowMessage.buttons[2].label = b3;
        d_.enterMessageWindowMode(0);
    }

    std::optional<gltest::GLTestContext> context_;
};

TEST_F(InViewMessage, WindowRectangleDefaultsToTheMiddleOfTheView) {
    struct Case {
        int x, y, w, h;
        MessageWindowRect expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {200, 150, 400, 300}},
        {10, 0, 0, 90, {10, 150, 400, 90}},
        {0, 20, 300, 0, {200, 20, 300, 300}},
    };
    for (const Case& c : cases) {
        d_.windowMessage.x = c.x;
        d_.windowMessage.y = c.y;
        d_.windowMessage.w = c.w;
        d_.windowMessage.h = c.h;
        MessageWindowRect r = d_.getMesageWindowRect();
        EXPECT_EQ((std::vector<float>{r.x, r.y, r.w, r.h}),
                  (std::vector<float>{c.expected.x, c.expected.y, c.expected.w, c.expected.h}));
    }
}

TEST_F(InViewMessage, ButtonLayout) {
    struct Case {
        int kind, buttons, width;
        int gap, buttonWidth;
        std::vector<int> centres;
    };
    const Case cases[] = {
        {0, 1, 400, 100, 200, {200}},
        {0, 2, 400, 133, 99, {133, 266}},
        {0, 3, 400, 100, 75, {100, 200, 300}},
        {1, 1, 400, 100, 200, {300}}, // a text entry's button stands at three quarters
    };
    for (const Case& c : cases) {
        d_.windowMessage.kind = c.kind;
        const int gap = d_.messageGetInterButtonDist(c.buttons, c.width);
        EXPECT_EQ(gap, c.gap);
        EXPECT_EQ(d_.messageGetButtonWidth(c.buttons, c.width, gap), c.buttonWidth)
            << c.buttons << " buttons";
        for (int i = 0; i < c.buttons; ++i)
            EXPECT_EQ(d_.messageGetButtonCentreX(i, c.buttons, c.width), c.centres[i]);
    }
    EXPECT_EQ(d_.messageGetButtonHeight(), 20);
    CSprite sprite;
    sprite.i_width = 64;
    sprite.i_height = 32;
    d_.windowMessage.buttonSprite = &sprite;
    EXPECT_EQ(d_.messageGetButtonWidth(2, 400, 133), 64);
    EXPECT_EQ(d_.messageGetButtonHeight(), 32);
}

TEST_F(InViewMessage, TwoButtonsInSlotsZeroAndTwoAnswerWithTheirOwnRecords) {
    OpenMessage("Yes", "", "No");
    EXPECT_TRUE(Run_Paused);
    // Window (200, 150, 400, 300): two buttons 99 x 20 with tops at 410,
    // centred at 200 + 133 and 200 + 266.
    Frame(0, 0, false);
    Graphics::Flush();
    EXPECT_EQ(GlyphBoxes(drawcap::Batches()), 10) << "the message and two labels: Save? Yes No";
    const std::vector<Box> buttons = {{284, 410, 383, 430}, {417, 410, 516, 430}};
    EXPECT_EQ(Rects(true), buttons);

    Frame(420, 415, true); // down on the second button (slot 2)
    EXPECT_TRUE(d_.windowMessage.active);
    EXPECT_TRUE(d_.windowMessage.buttons[0].wasDown && d_.windowMessage.buttons[2].wasDown);
    EXPECT_FALSE(d_.windowMessage.buttons[1].wasDown) << "slot 1 has no button";
    Frame(420, 415, false); // up inside it
    EXPECT_FALSE(d_.windowMessage.active);
    EXPECT_EQ(d_.windowMessage.pressed, 2);
    EXPECT_FALSE(Run_Paused);

    // A release outside every button presses nothing.
    OpenMessage("Yes", "", "No");
    Frame(290, 415, true);
    Frame(10, 10, false);
    EXPECT_TRUE(d_.windowMessage.active);
}

TEST_F(InViewMessage, TextEntryTakesLettersDigitsBlankAndDelete) {
    const int request = Pending(kDialogInput);
    g_idDialog = request;
    d_.releaseOldMessageData();
    d_.windowMessage.message = "Name?";
    d_.windowMessage.text = "X";
    d_.windowMessage.buttons[0].label = "Ok";
    d_.windowMessage.answersInput = true;
    d_.enterMessageWindowMode(1);

    for (int k : {'A', 'B', '1', ' ', '%'})
        g_mac_keysDownEdge[k] = 1;
    Frame(0, 0, false);
    EXPECT_EQ(d_.windowMessage.text, "XAB1 ");
    Frame(0, 0, false);
    EXPECT_EQ(d_.windowMessage.text, "XAB1 ") << "a key press counts once, not on every frame";
    g_mac_keysDownEdge[46] = 1;
    Frame(0, 0, false);
    EXPECT_EQ(d_.windowMessage.text, "XAB1");
    EXPECT_EQ(Answer(request), "<pending>");

    g_mac_keysDownEdge[13] = 1;
    Frame(0, 0, false);
    EXPECT_FALSE(d_.windowMessage.active);
    EXPECT_EQ(Answer(request), "status=1 text=XAB1 bytes=4");
}

TEST_F(InViewMessage, CaretShowsOnEveryThirdFrame) {
    d_.releaseOldMessageData();
    d_.windowMessage.buttons[0].label = "Ok";
    d_.enterMessageWindowMode(1);
    std::vector<int> shown;
    for (int frame = 0; frame < 6; ++frame) {
        Frame(0, 0, false);
        for (const Box& b : Rects(false))
            if (b.x2 - b.x1 == 2 && b.y2 - b.y1 == 16) shown.push_back(frame);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 3}));
}

TEST_F(InViewMessage, AnswersAtOnceWhenNothingCanBeShown) {
    // No view (and headless): nothing waits.
    Run_Running = true;
    EXPECT_EQ(Message_ShowMessage("hello", "A", "", ""), 0);
    EXPECT_FALSE(d_.windowMessage.active);
    EXPECT_FALSE(Run_Paused);
    EXPECT_TRUE(Logged("Message: hello"));

    struct Case {
        const char* def;
        int capacity;
        const char* out;
    };
    const Case cases[] = {
        {"Hello", 64, "Hello"},        {"Hello", 4, "Hel"}, {"a\xC3\xA9", 3, "a"}, // no half character
        {"a\xC3\xA9", 4, "a\xC3\xA9"}, {nullptr, 8, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        memset(out, '#', sizeof out);
        Message_GetString("Name?", c.def, out, c.capacity);
        EXPECT_STREQ(out, c.out);
    }
    char untouched[4] = "abc";
    Message_GetString("Name?", "Hello", untouched, 0);
    EXPECT_STREQ(untouched, "abc");

    Run_Running = false;
    EXPECT_EQ(Message_ShowMessage("late", nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(Logged("Messages are disabled whilst game is quitting on Mac (late)"));
}

TEST_F(InViewMessage, HighScoreEntryTakesKeyCodes) {
    const int32_t start[] = {'A', 'B', 0};
    memcpy(_IO_InputString, start, sizeof start);
    g_mac_keysDownEdge['C'] = 1;
    g_mac_keysDownEdge[46] = 1; // taken first (lower code): removes the B
    g_mac_keysDownEdge[27] = 1; // below the range: stays
    processHighScoreChars();
    EXPECT_EQ(_IO_InputString[0], 'A');
    EXPECT_EQ(_IO_InputString[1], 'C');
    EXPECT_EQ(_IO_InputString[2], 0);
    EXPECT_EQ(g_mac_keysDownEdge['C'] + g_mac_keysDownEdge[46], 0);
    EXPECT_EQ(g_mac_keysDownEdge[27], 1);

    // The text takes characters while it has at most 1023.
    for (int i = 0; i < 1023; ++i)
        _IO_InputString[i] = 'x';
    _IO_InputString[1023] = 0;
    for (int round = 0; round < 2; ++round) {
        g_mac_keysDownEdge['Z'] = 1;
        processHighScoreChars();
    }
    EXPECT_EQ(_IO_InputString[1023], 'Z');
    EXPECT_EQ(_IO_InputString[1024], 0);
}

} // namespace
