// Game options: both chunk layouts, the constants, refused chunks and the speed factor.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"
#include "engine/support/threads/timing.h"
#include "tests/script/written_chunk.h"
#include "tools/datafile/writer.h"

namespace {

using testchunks::WrittenChunk;

std::vector<std::string> g_lines;
void Capture(bool, const char* text) {
    g_lines.push_back(text);
}

struct Constant {
    std::string name, value;
};

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Option_Init();
        g_wadVersion = 5;
        g_fInAWindow = false;
        g_SleepMargin = 10;
        Draw_Color = 0xFF000000u;
        g_InitialDrawColor = 0xFFFFFFFFu;
        g_fCopyOnWriteEnabled = true;
        g_Collision_Compatibility_Mode = false;
        option_CreationEventOrder = false;
        g_GameVersionMajor = g_GameVersionMinor = 0;
        g_lines.clear();
        g_pConsoleListener = Capture;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Run_Room = nullptr;
        g_isTarsel = false;
        Fps = 0;
        g_fCopyOnWriteEnabled = true;
        g_SleepMargin = 10;
        option_aborterrors = false;
        option_displayerrors = true;
    }

    // Older-layout settings with every word 0 except those of `flags`.
    static datafile::Options Older(uint64_t flags) {
        datafile::Options o;
        o.flag_layout = false;
        o.flags = flags;
        o.scale = 0;
        o.window_color = 0;
        o.load_alpha = 0;
        return o;
    }
    // An older-layout chunk of these settings and the constants.
    bool LoadOlder(datafile::Options o, const std::vector<Constant>& constants = {}, bool image = false) {
        return Load(std::move(o), constants, image);
    }
    // A flag-word chunk of the given layout version.
    bool LoadFlagWord(uint64_t flags, int version = 2, const std::vector<Constant>& constants = {},
                      uint32_t loadAlpha = 0, bool image = false) {
        datafile::Options o;
        o.layout_version = version;
        o.flags = flags;
        o.scale = 250;
        o.window_color = 0x123456;
        o.vsync = 2;
        o.priority = 3;
        o.load_alpha = loadAlpha;
        return Load(std::move(o), constants, image);
    }
    // With image, the loading image is file offset 8 (the chunk's header).
    bool Load(datafile::Options o, const std::vector<Constant>& constants, bool image) {
        for (const Constant& c : constants)
            o.constants.push_back({c.name, c.value});
        if (image) o.loading_image = datafile::Ref{"optn", -8};
        datafile::Chunk chunk = datafile::OptionsChunk(o);
        chunk.body.MarkAt("optn", 0);
        file_.emplace(std::move(chunk));
        return Option_Load(file_->Content(), file_->ContentSize(), file_->Data(), file_->Size());
    }

    std::optional<WrittenChunk> file_;
};

using namespace datafile;

uint64_t Bits(std::initializer_list<int> bits) {
    uint64_t flags = 0;
    for (int bit : bits)
        flags |= 1ull << bit;
    return flags;
}

TEST_F(OptionsTest, InitGivesTheDefaultsAndLeavesTheCommandLinesErrorSwitch) {
    option_scale = 3;
    option_screenkey = false;
    option_displayerrors = false; // "-noerrors" ran before the loader
    Option_Init();
    EXPECT_EQ(option_scale, 100);
    EXPECT_TRUE(option_screenkey);
    EXPECT_TRUE(option_showcursor);
    EXPECT_EQ(option_windowcolor, 0xFFFFFFu);
    EXPECT_EQ(option_loadalpha, 255);
    EXPECT_EQ(option_const_numb, 0);
    EXPECT_EQ(option_const_name, nullptr);
    EXPECT_FALSE(option_displayerrors);
}

TEST_F(OptionsTest, OlderLayoutSetsEverySetting) {
    Options o =
        Older(Bits({kOptFullscreen, kOptInterpolate, kOptNewAudio, kOptNoBorder, kOptSizeable, kOptStayOnTop,
                    kOptNoButtons, kOptHelpKey, kOptSaveKey, kOptCloseEsc, kOptFreeze, kOptLoadTransparent,
                    kOptWriteErrors, kOptAbortErrors, kOptVariableErrors, kOptCreationEventOrder}));
    o.scale = 150;
    o.window_color = 0x00FF00;
    o.vsync = 2;
    o.priority = 7;
    o.load_alpha = 200;
    ASSERT_TRUE(LoadOlder(o, {}, true));
    EXPECT_TRUE(option_fullscreen);
    EXPECT_TRUE(option_interpolate);
    EXPECT_TRUE(g_UseNewAudio);
    EXPECT_TRUE(option_noborder);
    EXPECT_FALSE(option_showcursor);
    EXPECT_EQ(option_scale, 150);
    EXPECT_TRUE(option_sizeable);
    EXPECT_TRUE(option_stayontop);
    EXPECT_EQ(option_windowcolor, 0x00FF00u);
    EXPECT_TRUE(option_nobuttons);
    EXPECT_EQ(option_sync_vertex, 2);
    EXPECT_FALSE(option_screenkey);
    EXPECT_TRUE(option_helpkey);
    EXPECT_FALSE(option_quitkey);
    EXPECT_TRUE(option_savekey);
    EXPECT_FALSE(option_screenshotkey);
    EXPECT_TRUE(option_closeesc);
    EXPECT_EQ(option_priority, 7);
    EXPECT_TRUE(option_freeze);
    EXPECT_FALSE(option_showprogress);
    EXPECT_EQ(option_WADloadimage, file_->Data() + 8);
    EXPECT_TRUE(option_loadtransparent);
    EXPECT_EQ(option_loadalpha, 1) << "a load-alpha word of 200 is stored as 1";
    EXPECT_FALSE(option_scaleprogress);
    EXPECT_TRUE(option_writeerrors);
    EXPECT_TRUE(option_aborterrors);
    EXPECT_TRUE(option_variableerrors);
    EXPECT_TRUE(option_CreationEventOrder);
    EXPECT_FALSE(option_use_front_touch);
    EXPECT_FALSE(option_use_rear_touch);
}

TEST_F(OptionsTest, CreationOrderNeedsFileVersion5AndFullscreenIgnoredInAWindow) {
    g_wadVersion = 4;
    g_fInAWindow = true;
    ASSERT_TRUE(LoadOlder(Older(Bits({kOptFullscreen, kOptCreationEventOrder}))));
    EXPECT_FALSE(option_CreationEventOrder);
    EXPECT_FALSE(option_fullscreen);

    ASSERT_TRUE(LoadFlagWord(1u << 23 | 1u));
    EXPECT_FALSE(option_CreationEventOrder);
    EXPECT_FALSE(option_fullscreen);
}

TEST_F(OptionsTest, FlagWordLayoutReadsEveryBit) {
    struct Bit {
        int bit;
        bool* global;
    };
    const Bit bits[] = {
        {0, &option_fullscreen},
        {1, &option_interpolate},
        {2, &g_UseNewAudio},
        {3, &option_noborder},
        {4, &option_showcursor},
        {5, &option_sizeable},
        {6, &option_stayontop},
        {8, &option_nobuttons},
        {9, &option_screenkey},
        {10, &option_helpkey},
        {11, &option_quitkey},
        {12, &option_savekey},
        {13, &option_screenshotkey},
        {14, &option_closeesc},
        {15, &option_freeze},
        {16, &option_showprogress},
        {17, &option_loadtransparent},
        {18, &option_scaleprogress},
        {20, &option_writeerrors},
        {21, &option_aborterrors},
        {22, &option_variableerrors},
        {23, &option_CreationEventOrder},
        {24, &option_use_front_touch},
        {25, &option_use_rear_touch},
        {27, &g_Collision_Compatibility_Mode},
        {28, &option_disablesandbox},
        {29, &g_fCopyOnWriteEnabled},
    };
    for (const Bit& b : bits) {
        SCOPED_TRACE(b.bit);
        // Only this bit (and the unread bits 7, 19, 26, 30..63) set.
        uint64_t unread = 1ull << 7 | 1ull << 19 | 1ull << 26 | ~0ull << 30;
        ASSERT_TRUE(LoadFlagWord(1ull << b.bit | unread, 2, {}, 9, true));
        for (const Bit& other : bits)
            EXPECT_EQ(*other.global, other.bit == b.bit) << "bit " << other.bit;
    }
    EXPECT_EQ(option_scale, 250);
    EXPECT_EQ(option_windowcolor, 0x123456u);
    EXPECT_EQ(option_sync_vertex, 2);
    EXPECT_EQ(option_priority, 3);
    EXPECT_EQ(option_loadalpha, 1);
    EXPECT_EQ(option_WADloadimage, file_->Data() + 8);
}

TEST_F(OptionsTest, DownloadedGameKeepsTheSandbox) {
    g_fDownloadedGame = true;
    ASSERT_TRUE(LoadFlagWord(1ull << 28));
    g_fDownloadedGame = false;
    EXPECT_FALSE(option_disablesandbox);
}

TEST_F(OptionsTest, OtherFlagWordVersionChangesNothing) {
    EXPECT_FALSE(LoadFlagWord(~0ull, 3));
    EXPECT_EQ(option_scale, 100);
    EXPECT_FALSE(option_fullscreen);
    EXPECT_TRUE(g_fCopyOnWriteEnabled);
}

TEST_F(OptionsTest, ConstantsAreAppliedOrKept) {
    ASSERT_TRUE(LoadOlder(Older(0), {{"@@SleepMargin", "5"},
                                     {"VersionMajor", "2"},
                                     {"@@DrawColour", "0xFF00FF00"},
                                     {"Difficulty", "hard"},
                                     {"VersionMinor", "14"}}));
    EXPECT_EQ(g_SleepMargin, 5);
    EXPECT_EQ(Draw_Color, 0xFF00FF00u);
    EXPECT_EQ(g_InitialDrawColor, 0xFF00FF00u);
    ASSERT_EQ(option_const_numb, 3);
    EXPECT_STREQ(option_const_name[0], "VersionMajor");
    EXPECT_STREQ(option_const_val[0], "2");
    EXPECT_STREQ(option_const_name[1], "Difficulty");
    EXPECT_STREQ(option_const_val[1], "hard");
    EXPECT_STREQ(option_const_name[2], "VersionMinor");
    EXPECT_EQ(g_GameVersionMajor, 2);
    EXPECT_EQ(g_GameVersionMinor, 14);
    // "Difficulty" is the chunk's fourth constant: entries of 8 bytes from content + 144.
    uint32_t fileText = file_->U32(WrittenChunk::kContentAt + 144 + 3 * 8);
    EXPECT_STREQ(reinterpret_cast<char*>(file_->Data()) + fileText, "Difficulty");
    EXPECT_NE(option_const_name[1], reinterpret_cast<char*>(file_->Data()) + fileText)
        << "copies, not file texts";
}

TEST_F(OptionsTest, BrokenChunksAreRefusedBeforeAnythingChanges) {
    struct Case {
        const char* what;
        void (*build)(ByteBuilder&);
        bool pad;
    };
    const Case cases[] = {
        {"too short for the older layout",
         [](ByteBuilder& b) {
             b.S32(1);
             b.Zeros(100);
         },
         true},
        {"too short for the flag-word layout",
         [](ByteBuilder& b) {
             b.S32(-1);
             b.S32(2);
             b.Zeros(20);
         },
         true},
        {"three bytes", [](ByteBuilder& b) { b.Zeros(3); }, false},
        {"constant count past the chunk",
         [](ByteBuilder& b) {
             b.S32(1);
             b.Zeros(136);
             b.S32(0x7FFFFFFF);
         },
         true},
        {"negative constant count",
         [](ByteBuilder& b) {
             b.S32(1);
             b.Zeros(136);
             b.S32(-2);
         },
         true},
        {"constant name outside the file",
         [](ByteBuilder& b) {
             b.S32(1);
             b.Zeros(136);
             b.S32(1);
             b.U32(0x100000);
             b.U32Str("1");
         },
         true},
        {"loading image outside the file",
         [](ByteBuilder& b) {
             b.S32(-1);
             b.S32(2);
             b.Zeros(44);
             b.U32(0x100000);
             b.Zeros(8);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chunk chunk("OPTN");
        c.build(chunk.body);
        chunk.pad = c.pad;
        WrittenChunk f(std::move(chunk));
        g_lines.clear();
        EXPECT_FALSE(Option_Load(f.Content(), f.ContentSize(), f.Data(), f.Size()));
        EXPECT_EQ(option_scale, 100);
        EXPECT_TRUE(option_showcursor);
        EXPECT_EQ(option_const_numb, 0);
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0].rfind("OPTN chunk: ", 0), 0u) << g_lines[0];
    }

    // A constant name that runs to the end of the file without its zero byte:
    // the name is "abc", the file's last three bytes.
    Chunk chunk("OPTN");
    ByteBuilder& b = chunk.body;
    b.S32(1);
    b.Zeros(136);
    b.S32(1);
    size_t name = b.ReserveU32();
    size_t value = b.ReserveU32();
    b.LocalAt(value, b.Pos());
    b.CString("1");
    b.LocalAt(name, b.Pos());
    b.Raw("abc");
    chunk.pad = false;
    const size_t length = b.Pos();
    WrittenChunk f(std::move(chunk));
    ASSERT_EQ(f.Size(), WrittenChunk::kContentAt + length);
    EXPECT_FALSE(Option_Load(f.Content(), f.ContentSize(), f.Data(), f.Size()));
    EXPECT_EQ(option_const_numb, 0);
}

TEST_F(OptionsTest, SpeedFactor) {
    struct Case {
        bool tarsel;
        int roomSpeed; // -1: no room
        double clockRate;
        int fps;
        float expected;
    };
    const Case cases[] = {
        {false, 60, 0, 60, 0.5f},   {false, 60, 0, 45, 30.0f / 45.0f}, {false, -1, 0, 60, 1.0f},
        {false, 30, 0, 60, 1.0f},   {false, 60, 0, 30, 1.0f},          {false, 60, 0, 55, 0.5f},
        {true, -1, 60.9, 60, 0.5f}, {true, -1, 0, 60, 1.0f},
    };
    CTimingSource saved = g_GameTimer;
    CRoom room;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.tarsel << " " << c.roomSpeed << " " << c.clockRate << " " << c.fps);
        g_isTarsel = c.tarsel;
        room.m_speed = c.roomSpeed;
        Run_Room = c.roomSpeed < 0 ? nullptr : &room;
        g_GameTimer.m_frameRate = c.clockRate;
        Fps = c.fps;
        EXPECT_FLOAT_EQ(Speed_Factor(), c.expected);
    }
    Run_Room = nullptr;
    g_isTarsel = false;
    EXPECT_FLOAT_EQ(Speed_Factor(), 1.0f) << "no room running";
    g_GameTimer = saved;
}

} // namespace
