// Game options: both chunk layouts, the constants, refused chunks and the speed factor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/runner/console.h"
#include "engine/script/options.h"
#include "engine/script/ov_error.h"
#include "engine/script/script_array.h"
#include "engine/support/timing.h"
#include "tests/script/chunk_builder.h"

namespace {

using testchunks::ChunkFile;

std::vector<std::string> g_lines;
void Capture(bool, const char* text) {
    g_lines.push_back(text);
}

int g_roomSpeed = -1;
int RoomSpeed() {
    return g_roomSpeed;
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
        g_pfnRunRoomSpeed = nullptr;
        g_isTarsel = false;
        Fps = 0;
        g_fCopyOnWriteEnabled = true;
        g_SleepMargin = 10;
        option_aborterrors = false;
        option_displayerrors = true;
    }

    // An older-layout chunk: 144 bytes of words (set through `words`) and the constants.
    bool LoadOlder(const std::vector<std::pair<uint32_t, uint32_t>>& words,
                   const std::vector<Constant>& constants = {}) {
        std::vector<std::pair<uint32_t, uint32_t>> offsets = TextOffsets(constants);
        file_.chunk.Zeros(144);
        for (auto [at, v] : words)
            file_.chunk.PutU32(at, v);
        file_.chunk.PutU32(140, uint32_t(constants.size()));
        for (auto [name, value] : offsets)
            file_.chunk.U32(name).U32(value);
        file_.Finish("OPTN");
        return Option_Load(file_.Content(), file_.ContentSize(), file_.Data(), file_.Size());
    }
    // A flag-word chunk of the given layout version.
    bool LoadFlagWord(uint64_t flags, int version = 2, const std::vector<Constant>& constants = {},
                      uint32_t loadAlpha = 0, uint32_t image = 0) {
        std::vector<std::pair<uint32_t, uint32_t>> offsets = TextOffsets(constants);
        file_.chunk.S32(-1).S32(version).U64(flags).S32(250).U32(0x123456).Zeros(12);
        file_.chunk.S32(2).S32(3).Zeros(8).U32(image).U32(loadAlpha).S32(int32_t(constants.size()));
        for (auto [name, value] : offsets)
            file_.chunk.U32(name).U32(value);
        file_.Finish("OPTN");
        return Option_Load(file_.Content(), file_.ContentSize(), file_.Data(), file_.Size());
    }
    std::vector<std::pair<uint32_t, uint32_t>> TextOffsets(const std::vector<Constant>& constants) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Constant& c : constants)
            out.push_back({file_.Text(c.name), file_.Text(c.value)});
        return out;
    }

    ChunkFile file_;
};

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
    ASSERT_TRUE(LoadOlder({{0, 1},   {4, 1},         {8, 1},   {12, 1},  {16, 0},  {20, 150}, {24, 1},
                           {28, 1},  {32, 0x00FF00}, {52, 1},  {56, 2},  {60, 0},  {64, 1},   {68, 0},
                           {72, 1},  {76, 0},        {80, 1},  {84, 7},  {88, 1},  {92, 0},   {104, 8},
                           {108, 1}, {112, 200},     {116, 0}, {124, 1}, {128, 1}, {132, 1},  {136, 1}}));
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
    EXPECT_EQ(option_WADloadimage, file_.Data() + 8);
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
    ASSERT_TRUE(LoadOlder({{0, 1}, {136, 1}}));
    EXPECT_FALSE(option_CreationEventOrder);
    EXPECT_FALSE(option_fullscreen);

    ChunkFile again;
    file_ = again;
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
        file_ = ChunkFile();
        ASSERT_TRUE(LoadFlagWord(1ull << b.bit | unread, 2, {}, 9, 8));
        for (const Bit& other : bits)
            EXPECT_EQ(*other.global, other.bit == b.bit) << "bit " << other.bit;
    }
    EXPECT_EQ(option_scale, 250);
    EXPECT_EQ(option_windowcolor, 0x123456u);
    EXPECT_EQ(option_sync_vertex, 2);
    EXPECT_EQ(option_priority, 3);
    EXPECT_EQ(option_loadalpha, 1);
    EXPECT_EQ(option_WADloadimage, file_.Data() + 8);
}

TEST_F(OptionsTest, OtherFlagWordVersionChangesNothing) {
    EXPECT_FALSE(LoadFlagWord(~0ull, 3));
    EXPECT_EQ(option_scale, 100);
    EXPECT_FALSE(option_fullscreen);
    EXPECT_TRUE(g_fCopyOnWriteEnabled);
}

TEST_F(OptionsTest, ConstantsAreAppliedOrKept) {
    ASSERT_TRUE(LoadOlder({}, {{"@@SleepMargin", "5"},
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
    EXPECT_NE(option_const_name[1], reinterpret_cast<char*>(file_.Data()) + 1) << "copies, not file texts";
}

TEST_F(OptionsTest, BrokenChunksAreRefusedBeforeAnythingChanges) {
    struct Case {
        const char* what;
        void (*build)(ChunkFile&);
    };
    const Case cases[] = {
        {"too short for the older layout", [](ChunkFile& f) { f.chunk.S32(1).Zeros(100); }},
        {"too short for the flag-word layout", [](ChunkFile& f) { f.chunk.S32(-1).S32(2).Zeros(20); }},
        {"three bytes", [](ChunkFile& f) { f.chunk.Zeros(3); }},
        {"constant count past the chunk", [](ChunkFile& f) { f.chunk.S32(1).Zeros(136).S32(0x7FFFFFFF); }},
        {"negative constant count", [](ChunkFile& f) { f.chunk.S32(1).Zeros(136).S32(-2); }},
        {"constant name outside the file",
         [](ChunkFile& f) {
             uint32_t v = f.Text("1");
             f.chunk.S32(1).Zeros(136).S32(1).U32(0x100000).U32(v);
         }},
        {"loading image outside the file",
         [](ChunkFile& f) { f.chunk.S32(-1).S32(2).Zeros(44).U32(0x100000).Zeros(8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkFile f;
        c.build(f);
        f.Finish("OPTN");
        g_lines.clear();
        EXPECT_FALSE(Option_Load(f.Content(), f.ContentSize(), f.Data(), f.Size()));
        EXPECT_EQ(option_scale, 100);
        EXPECT_TRUE(option_showcursor);
        EXPECT_EQ(option_const_numb, 0);
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0].rfind("OPTN chunk: ", 0), 0u) << g_lines[0];
    }

    // A constant name that runs to the end of the file without its zero byte.
    ChunkFile f;
    uint32_t v = f.Text("1");
    uint32_t open = f.Raw("abc");
    uint32_t fileEnd = f.Size();
    f.chunk.S32(1).Zeros(136).S32(1).U32(open).U32(v);
    f.Finish("OPTN");
    EXPECT_FALSE(Option_Load(f.Content(), f.ContentSize(), f.Data(), fileEnd));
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
    g_pfnRunRoomSpeed = RoomSpeed;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.tarsel << " " << c.roomSpeed << " " << c.clockRate << " " << c.fps);
        g_isTarsel = c.tarsel;
        g_roomSpeed = c.roomSpeed;
        g_GameTimer.m_frameRate = c.clockRate;
        Fps = c.fps;
        EXPECT_FLOAT_EQ(Speed_Factor(), c.expected);
    }
    g_pfnRunRoomSpeed = nullptr;
    g_isTarsel = false;
    EXPECT_FLOAT_EQ(Speed_Factor(), 1.0f) << "no room layer installed";
    g_GameTimer = saved;
}

} // namespace
