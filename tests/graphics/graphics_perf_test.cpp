// The performance overlay on a headless device: the printer's glyphs, tabs
// and widths, outlined and wrapped text, timing blocks with their limits, the
// timing bars, the tap sequences, menu and "CLOSE", and a whole frame's
// overlay read back from the screen.
#include "engine/graphics/graphics_perf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/window_glue.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/rooms/room.h"
#include "engine/support/threads/timing.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/graphics/overlay_text.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

int64_t s_now = 0;

// The shared headless device, with the built-in images in place for the
// font and a drawing region larger than the device, so that the grid, the
// menu and "CLOSE" have room.
class Overlay : public gltest::DeviceTest {
protected:
    static constexpr int kRegionW = 320, kRegionH = 200;

    void SetUp() override {
        DeviceTest::SetUp();
        RomDisk::Init(g_RomDisk);
        GraphicsPerf_Reset();
        GraphicsPerf::Init();
        wind_regionwidth = kRegionW;
        wind_regionheight = kRegionH;
        GraphicsPerf::ms_DisplayFlags = 0;
        s_now = 1000;
        Timing_SetClock([] { return s_now; });
        drawcap::Install();
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        Run_Paused = false;
        DeviceTest::TearDown();
    }

    // A mouse-button-1 release at the centre of grid cell (column, row), or at
    // a raw position.
    static void ReleaseAt(int x, int y) {
        g_MousePosX[0] = x;
        g_MousePosY[0] = y;
        _IO_ButtonReleased[0] = 1;
        GraphicsPerf::HandleInput();
        _IO_ButtonReleased[0] = 0;
    }
    static void Tap(int column, int row) { ReleaseAt(column * kRegionW / 10 + 16, row * kRegionH / 10 + 10); }
    static void TapAll(const PerfTapStep* steps, int count) {
        for (int i = 0; i < count; ++i)
            Tap(steps[i].column, steps[i].row);
    }
};

// The vertices of the recorded batches in drawing order (the batcher may
// split one print's vertices while its store grows).
std::vector<gltest::Vertex24> Vertices(const std::vector<drawcap::Batch>& batches) {
    std::vector<gltest::Vertex24> out;
    for (const drawcap::Batch& b : batches)
        for (int i = 0; i < b.count; ++i)
            out.push_back(b.At<gltest::Vertex24>(i));
    return out;
}

// --- text -------------------------------------------------------------------------------------------------

TEST_F(Overlay, TheFontMeasuresAndTabsAsTheTableSays) {
    EXPECT_EQ(GraphicsPerf::ms_heightFont, 15.0f) << "the height of '@' + 2";
    EXPECT_EQ(GraphicsPerf::strwidth("AA", 1), 11);
    EXPECT_EQ(GraphicsPerf::strwidth("AA", 2), 22);
    EXPECT_EQ(GraphicsPerf::strwidth("AA", 99), 22) << "stops at the end";
    EXPECT_EQ(GraphicsPerf::strwidth(nullptr, 3), 0);
    struct Case {
        float x;
        const char* text;
        int width;
    } cases[] = {
        {10, "\t", 54},      // pen 10 -> 64
        {64, "\t", 0},       // already on a multiple of 64
        {0, "A\t\tB", 75},   // two tabs after a short text advance once
        {0, "A A", 29},      // a space advances by its width, 7
        {0, "\x01\n", 0},    // other control characters: nothing
        {0, "\xC3\xA9", 14}, // codes past the table advance like a space
        {3.9f, "A", 10},     // the pen starts at (int)x; width is (int)(pen - x)
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsPerf::Print(c.x, 0, 1, 1, kWhite, c.text, 100), c.width) << c.text;
    EXPECT_EQ(GraphicsPerf::strwidth("A\t\tB", 4), 75) << "measured as printed from 0";
    EXPECT_EQ(GraphicsPerf::Print(0, 0, 2, 1, kWhite, "A", 1), 22) << "x scale";
    EXPECT_EQ(GraphicsPerf::Print(0, 0, 1, 1, kWhite, "AAAA", 2), 22) << "at most maxChars";
}

TEST_F(Overlay, PrintDrawsOneTexturedQuadPerGlyphAndGivesBackTheRest) {
    drawcap::Take();
    GraphicsPerf::Print(5.7f, 3.2f, 1, 2, 0xFF00FF00u, "A a", 10);
    const std::vector<drawcap::Batch> batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    const drawcap::Batch& b = batches[0];
    EXPECT_EQ(b.prim, 4);
    EXPECT_EQ(b.format, 24);
    EXPECT_EQ(b.texture, g_pDebugFont);
    ASSERT_EQ(b.count, 12) << "the space's six vertices went back";
    const auto v0 = b.At<gltest::Vertex24>(0), v2 = b.At<gltest::Vertex24>(2);
    EXPECT_EQ(v0.x, 5.0f);
    EXPECT_EQ(v0.y, 3.0f);
    EXPECT_EQ(v0.z, 0.7f);
    EXPECT_EQ(v0.colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(v0.u, 14.0f / 256);
    EXPECT_FLOAT_EQ(v0.v, 32.0f / 128);
    EXPECT_EQ(v2.x, 16.0f);
    EXPECT_EQ(v2.y, 3.0f + 26.0f) << "height 13 at y scale 2";
    EXPECT_FLOAT_EQ(v2.u, 25.0f / 256);
    EXPECT_FLOAT_EQ(v2.v, 45.0f / 128);
    const auto a = b.At<gltest::Vertex24>(6);
    EXPECT_EQ(a.x, 5.0f + 11 + 7) << "after 'A' and the space";
    EXPECT_FLOAT_EQ(a.u, 11.0f / 256);
    EXPECT_FLOAT_EQ(a.v, 65.0f / 128);
}

TEST_F(Overlay, OutlinedTextIsFourOutlinesAndTheTextAndLongTextIsCut) {
    drawcap::Take();
    EXPECT_EQ(GraphicsPerf::oprintf(20, 20, kBlack, kWhite, nullptr), 0);
    EXPECT_TRUE(drawcap::Take().empty()) << "a null format prints nothing";

    EXPECT_EQ(GraphicsPerf::oprintf(20, 20, kBlack, kWhite, "%s%s", "A", "A"), 22 + 2);
    std::vector<drawcap::Batch> batches = drawcap::Take();
    EXPECT_EQ(overlaytext::Texts(batches, kBlack), (std::vector<std::string>{"AA", "AA", "AA", "AA"}));
    EXPECT_EQ(overlaytext::Texts(batches, kWhite), (std::vector<std::string>{"AA"}));
    std::vector<gltest::Vertex24> v24 = Vertices(batches);
    ASSERT_EQ(v24.size(), 60u);
    const float corners[5][2] = {{19, 19}, {21, 19}, {19, 21}, {21, 21}, {20, 20}};
    for (int i = 0; i < 5; ++i) {
        const gltest::Vertex24& v = v24[i * 12];
        EXPECT_EQ(v.x, corners[i][0]) << i;
        EXPECT_EQ(v.y, corners[i][1]) << i;
    }

    // Formatted text past the 2048-byte buffer is cut to 2047 characters.
    const std::string longText(5000, 'A');
    EXPECT_EQ(GraphicsPerf::oprintf(0, 0, kBlack, kWhite, "%s", longText.c_str()), 2047 * 11 + 2);
    EXPECT_EQ(GraphicsPerf::printf(0, 0, kWhite, "%s", longText.c_str()), 2047 * 11);
    drawcap::Take();

    // Centred: (width + 1 - text width) / 2.
    GraphicsPerf::cprintf(7, 100, kWhite, "AA");
    GraphicsPerf::coprintf(9, kBlack, kWhite, "%d");
    batches = drawcap::Take();
    v24 = Vertices(batches);
    ASSERT_EQ(v24.size(), 72u);
    EXPECT_EQ(v24[0].x, 39.0f);
    EXPECT_EQ(overlaytext::Texts(batches, kWhite), (std::vector<std::string>{"AA", "%d"}))
        << "coprintf prints its text as given";
    EXPECT_EQ(v24[12 + 4 * 12].x, float((kWidth + 1 - GraphicsPerf::strwidth("%d", 2)) / 2));
}

TEST_F(Overlay, WrappedTextBreaksAtSpacesNewlinesAndOverflow) {
    g_DeviceWidth = 64; // wrap width 60
    drawcap::Take();
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        int lastWidth;
    } cases[] = {
        {"AAAA AAAA", {"AAAA", "AAAA"}, 44},  // "AAAA A" would be 62 wide
        {"  AA\n\n AA", {"AA", "AA"}, 22},    // leading blanks and empty lines skipped
        {"AAAAAAAAA", {"AAAAA", "AAAA"}, 44}, // no space: the run breaks where it overflows
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GraphicsPerf::oprintf_wrap(0, 0, 0, kWhite, "%s", c.text), c.lastWidth) << c.text;
        const std::vector<drawcap::Batch> batches = drawcap::Take();
        EXPECT_EQ(overlaytext::Texts(batches, kWhite), c.lines) << c.text;
        const std::vector<gltest::Vertex24> v24 = Vertices(batches);
        ASSERT_FALSE(v24.empty());
        EXPECT_EQ(v24[v24.size() - 6].y, 15.0f * (c.lines.size() - 1)) << "a line is the height of '@' + 2";
    }

    // Centred lines, the outline at four places, and the scrambled form.
    std::string scrambled = "AA %s";
    for (char& ch : scrambled)
        ch = (char)(ch ^ kPerfScrambleMask);
    g_Called = 0;
    EXPECT_EQ(GraphicsPerf::oprintf_wrap_decode(kPerfCentreX, 0, kBlack, kWhite, scrambled.c_str(), "AAAA"),
              44);
    const std::vector<drawcap::Batch> batches = drawcap::Take();
    EXPECT_EQ(overlaytext::Texts(batches, kWhite), (std::vector<std::string>{"AA", "AAAA"}));
    EXPECT_EQ(overlaytext::Texts(batches, kBlack).size(), 8u);
    EXPECT_EQ(g_Called, 2);
    EXPECT_EQ(Vertices(batches)[4 * 12].x, float((60 - 22) / 2));

    // A glyph wider than the wrap width still makes progress, one a line.
    g_DeviceWidth = 10;
    EXPECT_EQ(GraphicsPerf::oprintf_wrap(0, 0, 0, kWhite, "AAA"), 11);
    EXPECT_EQ(overlaytext::Texts(drawcap::Take(), kWhite), (std::vector<std::string>{"A", "A", "A"}));
    g_DeviceWidth = 3;
    EXPECT_EQ(GraphicsPerf::oprintf_wrap(0, 0, 0, kWhite, "AAA"), 0);
    EXPECT_TRUE(drawcap::Take().empty()) << "nothing below a device width of 4";
}

// --- timing -----------------------------------------------------------------------------------------------

TEST_F(Overlay, BlocksNestAndTheFrameRateComesFromTotal) {
    GraphicsPerf::BeginFrame();
    s_now = 1100;
    GraphicsPerf::Push(0xFF0000FFu, "Step");
    s_now = 1200;
    GraphicsPerf::Push(0xFF00FF00u, "Draw");
    s_now = 1300;
    GraphicsPerf::Pop();
    s_now = 1400;
    GraphicsPerf::Pop();
    GraphicsPerf::Pop(); // closes "Total"
    GraphicsPerf::Pop(); // nothing is open: ignored
    ASSERT_EQ(GraphicsPerf::ms_BlockCount, 3);
    EXPECT_STREQ(GraphicsPerf::ms_Blocks[0].name, "Total");
    EXPECT_EQ(GraphicsPerf::ms_Blocks[0].colour, 0xFF000080u);
    const int64_t ends[3] = {1400, 1400, 1300}, starts[3] = {1000, 1100, 1200};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GraphicsPerf::ms_Blocks[i].start, starts[i]) << i;
        EXPECT_EQ(GraphicsPerf::ms_Blocks[i].end, ends[i]) << i;
    }
    s_now = 5000;
    GraphicsPerf::EndFrame();
    EXPECT_EQ(g_curRoomFPS, 2500.0f) << "1e6 / 400 microseconds";
    EXPECT_EQ(GraphicsPerf::ms_frameCount, 1);
    EXPECT_FALSE(GraphicsPerf::ms_FrameStarted);

    // A Push outside a frame starts one; an open block ends with the frame;
    // a frame of no measurable time does not divide by zero.
    GraphicsPerf::Push(0xFF0000FFu, "Late");
    EXPECT_TRUE(GraphicsPerf::ms_FrameStarted);
    EXPECT_EQ(GraphicsPerf::ms_BlockCount, 2);
    GraphicsPerf::EndFrame();
    EXPECT_EQ(GraphicsPerf::ms_Blocks[1].end, 5000);
    EXPECT_EQ(g_curRoomFPS, 1000000.0f);
}

TEST_F(Overlay, PushesPastTheLimitsAreIgnoredWithTheirPops) {
    GraphicsPerf::BeginFrame();
    for (int i = 0; i < 30; ++i) {
        s_now = 2000 + i;
        GraphicsPerf::Push(0xFF0000FFu, "deep");
    }
    EXPECT_EQ(GraphicsPerf::ms_StackPointer, kPerfStackDepth);
    EXPECT_EQ(GraphicsPerf::ms_BlockCount, kPerfStackDepth) << "\"Total\" and 19 more";
    for (int i = 0; i < 30; ++i) {
        s_now = 3000 + i;
        GraphicsPerf::Pop();
    }
    EXPECT_EQ(GraphicsPerf::ms_Blocks[19].end, 3011) << "the 11 ignored pushes took their pops";
    EXPECT_EQ(GraphicsPerf::ms_Blocks[1].end, 3029);
    EXPECT_EQ(GraphicsPerf::ms_Blocks[0].end, 1000) << "\"Total\" is still open";

    GraphicsPerf::BeginFrame();
    for (int i = 0; i < kPerfMaxBlocks + 50; ++i) {
        GraphicsPerf::Push(0xFF0000FFu, "many");
        GraphicsPerf::Pop();
    }
    EXPECT_EQ(GraphicsPerf::ms_BlockCount, kPerfMaxBlocks);
    EXPECT_EQ(GraphicsPerf::ms_StackPointer, 1) << "\"Total\" kept open";
}

TEST_F(Overlay, TheBarsShowEachBlockOnTheFrameScale) {
    GraphicsPerf::ms_DisplayFlags = 0x02;
    GraphicsPerf::BeginFrame();
    s_now = 1000 + 16667;
    GraphicsPerf::Push(0xFF00FF00u, "Draw");
    s_now = 1000 + 33333;
    GraphicsPerf::Pop();
    drawcap::Take();
    GraphicsPerf::EndFrame();
    std::vector<drawcap::Batch> batches = drawcap::Take();
    ASSERT_GE(batches.size(), 3u);
    const drawcap::Batch& bars = batches[0];
    EXPECT_EQ(bars.prim, 4);
    EXPECT_EQ(bars.texture, nullptr);
    ASSERT_EQ(bars.count, 12);
    const auto total = bars.At<gltest::Vertex24>(1), draw0 = bars.At<gltest::Vertex24>(6),
               draw1 = bars.At<gltest::Vertex24>(7);
    EXPECT_NEAR(total.x, kRegionW / 2.0f, 0.01f) << "Total ran two of the four frames across";
    EXPECT_EQ(total.colour, 0xFF000080u);
    EXPECT_NEAR(draw0.x, kRegionW / 4.0f, 0.01f);
    EXPECT_NEAR(draw1.x, kRegionW / 2.0f, 0.01f);
    EXPECT_EQ(draw0.y, 10.0f);
    EXPECT_EQ(bars.At<gltest::Vertex24>(8).y, 20.0f);
    EXPECT_EQ(draw0.z, 0.5f);
    const drawcap::Batch& ticks = batches[1];
    EXPECT_EQ(ticks.prim, 2);
    ASSERT_EQ(ticks.count, 10);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(ticks.At<gltest::Vertex24>(2 * k).x, float(k * (kRegionW / 4))) << k;
        EXPECT_EQ(ticks.At<gltest::Vertex24>(2 * k).y, 8.0f);
        EXPECT_EQ(ticks.At<gltest::Vertex24>(2 * k + 1).y, 20.0f);
    }
    const std::vector<std::string> line = overlaytext::Texts(batches, kWhite);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].rfind("0fps(", 0), 0u) << line[0] << ": the previous rate, then swaps and batches";

    // Paused: the frame-rate line without bars.
    Run_Paused = true;
    GraphicsPerf::EndFrame();
    batches = drawcap::Take();
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches[0].texture, g_pDebugFont);
}

// --- input ------------------------------------------------------------------------------------------------

TEST_F(Overlay, TapSequencesOpenThePanelAndTheMenuAndCloseHidesThem) {
    GraphicsPerf::ms_DisplayFlags = 0;
    TapAll(g_PerfSequence1, 6);
    EXPECT_EQ(g_PerfDebugCount, 6);
    ReleaseAt(-5, 100); // left of the region
    ReleaseAt(kRegionW, 100);
    EXPECT_EQ(g_PerfDebugCount, 6) << "taps outside the grid are ignored";
    g_MousePosX[0] = 0;
    GraphicsPerf::HandleInput();
    EXPECT_EQ(g_PerfDebugCount, 6) << "no release, no tap";
    Tap(4, 3);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x01u);
    EXPECT_EQ(g_PerfDebugCount, 0);

    TapAll(g_PerfSequence2, 3);
    EXPECT_EQ(g_PerfDebugCount, 3);
    Tap(9, 9);
    EXPECT_EQ(g_PerfDebugCount, 0) << "a miss inside the grid starts over";
    TapAll(g_PerfSequence1, 7);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x01u) << "with the panel shown only the second sequence counts";
    TapAll(g_PerfSequence2, 8);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x09u);

    // The menu's entries: 11..73 across, 11..25 and 31..45 down.
    ReleaseAt(11, 11);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x0Bu);
    ReleaseAt(73, 45);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x1Bu);
    ReleaseAt(74, 25);
    ReleaseAt(40, 28);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x1Bu) << "between and beside the entries";
    ReleaseAt(40, 20);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x19u);

    // "CLOSE": region width - 80 < x < region width - 16, 81 <= y <= 95.
    ReleaseAt(kRegionW - 80, 88);
    ReleaseAt(kRegionW - 40, 96);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x19u);
    ReleaseAt(kRegionW - 79, 81);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x10u);
}

TEST_F(Overlay, ThePointerIsScaledToTheRoomAndANullDeviceIsSafe) {
    CRoom room;
    room.m_width = kWidth * 2;
    room.m_height = kHeight * 3;
    Run_Room = &room;
    g_MousePosX[0] = 10;
    g_MousePosY[0] = 10;
    GraphicsPerf::HandleInput();
    EXPECT_EQ(g_PerfPosX, 20);
    EXPECT_EQ(g_PerfPosY, 30);
    room.m_enableViews = true;
    room.m_Views[0].m_visible = true;
    room.m_Views[0].m_wport = kWidth / 2;
    room.m_Views[0].m_hport = kHeight;
    GraphicsPerf::HandleInput();
    EXPECT_EQ(g_PerfPosX, 5) << "view 0's port";
    EXPECT_EQ(g_PerfPosY, 10);
    Run_Room = nullptr;

    g_DeviceWidth = g_DeviceHeight = 0;
    wind_regionwidth = wind_regionheight = 0;
    ReleaseAt(10, 10);
    EXPECT_EQ(g_PerfPosX, 0);
    EXPECT_EQ(g_PerfDebugCount, 0);
}

// --- a whole frame ----------------------------------------------------------------------------------------

TEST_F(Overlay, TheVersionPanelAndMenuAreDrawnOverTheFrame) {
    GraphicsPerf::ms_DisplayFlags = 0x09;
    const int depth = g_States.Depth();
    Graphics::SceneBegin();
    Graphics::Clear(0xFFFFFFFFu, 1.0f, 0, 1); // colour
    Graphics::SceneEnd();
    const std::vector<drawcap::Batch> batches = drawcap::Take();
    EXPECT_EQ(overlaytext::Texts(batches, kWhite),
              (std::vector<std::string>{"OvkinRunnerv1.0(0)[r32908]", "CLOSE", "FPS:OFF", "AUDIO:OFF"}));
    // The device shows the panel's top-left corner: the dark strip and the
    // menu's "FPS : OFF" at (10, 10).
    uint32_t panel = 0;
    glReadPixels(2, kHeight - 1 - 40, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &panel);
    EXPECT_NEAR(int(panel & 0xFF), 64, 2) << "three-quarters black over white";
    const FontGlyph& f = GeneralFontTable['F' - kFontFirstCode];
    int bright = 0, dark = 0;
    for (int dx = 0; dx < f.width; ++dx)
        for (int dy = 0; dy < f.height; ++dy) {
            uint32_t pixel = 0;
            glReadPixels(10 + dx, kHeight - 1 - (10 + dy), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
            const uint32_t red = pixel & 0xFF;
            if (red > 200)
                ++bright;
            else if (red < 100)
                ++dark;
        }
    EXPECT_GT(bright, 0) << "the 'F' is drawn white on the panel";
    EXPECT_GT(dark, 0) << "through the font image, not as a solid box";
    EXPECT_EQ(g_States.Depth(), depth) << "the overlay's render states are popped";
}

} // namespace
