// The sprite sample description through the writer and the engine's own
// loader: what it holds arrives, and the file broken inside "SPRT" (cut,
// bytes flipped, counts and offsets out of range) fails the load with a
// "Corrupt game data" line instead of reading outside the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/script/instance/object_definition.h"
#include "tests/runner/loader_fixture.h"
#include "tools/datafile/json_description.h"

namespace {

using loader_test::Cap;
using loader_test::LoaderTest;

const std::string kSamples = std::string(FAROLT_TEST_SOURCE_DIR) + "/../tools/samples";

std::vector<uint8_t> SampleFile() {
    std::ifstream in(kSamples + "/sprites.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return datafile::FileFromJson(text.str(), kSamples).Build();
}

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    uint32_t v;
    memcpy(&v, &f[at], 4);
    return v;
}
void SetU32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    memcpy(&f[at], &v, 4);
}

class SpriteSample : public LoaderTest {
protected:
    static bool Corrupt() {
        for (const std::string& l : Cap().lines)
            if (l.rfind("Corrupt game data: chunk SPRT at offset ", 0) == 0) return true;
        return false;
    }
};

TEST_F(SpriteSample, LoadsWithNamesFramesMasksAndNineSlice) {
    ASSERT_TRUE(BothWalks(SampleFile()));
    CSprite* ball = Sprite_Data(0);
    ASSERT_NE(ball, nullptr);
    EXPECT_STREQ(ball->i_pName, "spr_ball");
    EXPECT_EQ(ball->i_kind, SPRITE_KIND_BITMAP);
    ASSERT_EQ(ball->i_numFrames, 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(ball->i_ppTPE[i], nullptr);
        EXPECT_EQ(ball->i_ppTPE[i]->x, 8 * i) << "frame " << i << " is the strip's cell " << i;
        EXPECT_EQ(ball->i_ppTPE[i]->w, 8);
    }
    EXPECT_TRUE(ball->i_precise);
    EXPECT_EQ(ball->i_numMasks, 4);
    EXPECT_TRUE(ball->i_sepMasks);
    EXPECT_EQ(ball->i_xOrigin, 4);
    EXPECT_EQ(ball->i_yOrigin, 4);
    EXPECT_EQ(ball->i_radius, Sprite_BoundingRadius(8, 8, 4, 4));
    // One byte a row: frame 0 row 2 "...##...", frame 3 row 0 "..####..", row 2 full.
    ASSERT_NE(ball->i_pMaskData, nullptr);
    EXPECT_EQ(ball->i_pMaskData[0 * 8 + 2], 0x18);
    EXPECT_EQ(ball->i_pMaskData[3 * 8 + 0], 0x3C);
    EXPECT_EQ(ball->i_pMaskData[3 * 8 + 2], 0xFF);

    CSprite* panel = Sprite_Data(1);
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->i_pName, "spr_panel");
    ASSERT_EQ(panel->i_numFrames, 1);
    EXPECT_EQ(panel->i_ppTPE[0]->x, 32);
    EXPECT_EQ(panel->i_ppTPE[0]->w, 16);
    EXPECT_FALSE(panel->i_precise);
    EXPECT_EQ(panel->i_bboxMode, SPRITE_BBOX_FULL);
    EXPECT_EQ(panel->i_playbackSpeed, 15.0f);
    ASSERT_NE(panel->i_pNineSlice, nullptr);
    const CNineSliceData& nine = *panel->i_pNineSlice;
    EXPECT_EQ(std::tuple(nine.left, nine.top, nine.right, nine.bottom, nine.enabled),
              std::tuple(4, 4, 4, 4, true));
    EXPECT_EQ(std::vector<int32_t>(nine.tilemode, nine.tilemode + 5), (std::vector<int32_t>{0, 1, 0, 1, 0}));

    ASSERT_NE(Object_Data(1), nullptr);
    EXPECT_EQ(Object_Data(0)->m_SpriteIndex, 0);
    EXPECT_EQ(Object_Data(1)->m_SpriteIndex, 1);
}

TEST_F(SpriteSample, BrokenSpriteChunkFailsTheLoadWithAMessage) {
    const std::vector<uint8_t> good = SampleFile();
    const size_t sprt = loader_test::FindChunk(good, "SPRT");
    ASSERT_NE(sprt, 0u);
    const size_t body = sprt + 8, length = U32(good, sprt + 4);
    const size_t ball = U32(good, body + 4), panel = U32(good, body + 8);
    const size_t nine = U32(good, panel + 80);
    ASSERT_NE(nine, 0u);

    struct Case {
        std::string what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    auto set = [&](const char* what, size_t at, uint32_t v) {
        Case c{what, good};
        SetU32(c.file, at, v);
        cases.push_back(std::move(c));
    };
    set("sprite count past the chunk", body, 0x10000000);
    set("record offset past the end", body + 8, (uint32_t)good.size() + 64);
    set("name offset past the end", ball, 0xFFFFFFF0);
    set("huge frame count", ball + 56, 0x7FFFFFFF);
    set("frame count below -1", ball + 56, 0xFFFFFFFE);
    set("frame entry past the end", ball + 60, 0xFFFFFFF0);
    set("huge mask count", ball + 60 + 4 * 4, 0x7FFFFFFF);
    set("huge mask size", ball + 4, 0x7FFFFFFF);
    set("huge extended frame count", panel + 84, 0x40000000);
    set("nine-slice block past the end", panel + 80, (uint32_t)good.size() - 8);
    // The file ends inside the chunk, its lengths saying so (the loader
    // reaches the records) or still the full ones (the walk stops first).
    for (size_t cut : {body + 2, body + 10, ball + 30, ball + 70, panel + 60, panel + 90, nine + 20}) {
        ASSERT_LT(cut, body + length);
        Case c{"cut at " + std::to_string(cut - body), {good.begin(), good.begin() + (long)cut}};
        cases.push_back(c);
        SetU32(c.file, 4, (uint32_t)cut - 8);
        SetU32(c.file, sprt + 4, (uint32_t)(cut - body));
        c.what += ", lengths patched";
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLoader();
        Cap() = {};
        EXPECT_FALSE(BothWalks(c.file));
        EXPECT_TRUE(Corrupt());
    }

    // Any one byte of the chunk flipped: loaded, or refused with the message.
    for (size_t at = body; at < body + length; ++at) {
        SCOPED_TRACE("byte " + std::to_string(at - body) + " flipped");
        std::vector<uint8_t> file = good;
        file[at] ^= 0xFF;
        ResetLoader();
        Cap() = {};
        if (!BothWalks(file)) {
            EXPECT_TRUE(Corrupt());
        }
    }
}

} // namespace
