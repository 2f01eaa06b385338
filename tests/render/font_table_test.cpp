// The font table filled from the FONT chunk: both record layouts, the range
// word, empty slots, broken chunks; glyph lookup, kerning and widths.
#include "engine/render/font_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/host/engine_services.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/support/console.h"
#include "tools/datafile/writer.h"

namespace {

std::vector<std::string> g_lines;

class FontChunk : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
        saved_ = g_wadVersion;
    }
    void TearDown() override {
        Font_Init();
        g_wadVersion = saved_;
        g_pConsoleListener = nullptr;
    }
    bool Load(const std::vector<std::optional<datafile::Font>>& fonts, int version) {
        datafile::GameDataFile f;
        f.Add(datafile::FontsChunk(fonts, version));
        image_ = f.Build();
        return LoadImage(version);
    }
    bool LoadImage(int version) {
        g_wadVersion = version;
        const size_t at = ChunkAt();
        return Font_Load(image_.data() + at + 8, U32(at + 4), image_.data(), (uint32_t)image_.size());
    }
    size_t ChunkAt() const {
        size_t at = 8;
        while (memcmp(image_.data() + at, "FONT", 4) != 0)
            at += 8 + U32(at + 4);
        return at;
    }
    uint32_t U32(size_t at) const {
        return image_[at] | image_[at + 1] << 8 | image_[at + 2] << 16 | (uint32_t)image_[at + 3] << 24;
    }
    void PutU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image_[at + (size_t)i] = (uint8_t)(v >> (8 * i));
    }
    static bool Logged(const char* text) {
        for (const std::string& l : g_lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<uint8_t> image_;
    int saved_ = 0;
};

datafile::Font SampleFont() {
    datafile::Font f;
    f.name = "fnt_main";
    f.face = "Sans";
    f.size = -14.0f;
    f.range = 0x02040041; // antialias 1, charset 4, first 65
    f.last = 90;
    f.xscale = 2.0f;
    f.ascender_offset = 3;
    f.baseline_offset = 7;
    f.glyphs = {
        {'A', 1, 2, 7, 11, 7, 0, {}}, {'B', 9, 2, 8, 13, 8, 1, {{'A', -2}}}, {0x25AF, 20, 2, 6, 9, 6, 0, {}}};
    return f;
}

TEST_F(FontChunk, BothLayoutsReadTheirFields) {
    for (int version : {17, 16}) {
        SCOPED_TRACE(version);
        datafile::Font plain;
        plain.name = "fnt_plain";
        plain.range = 32; // top byte 0 and charset byte 0
        ASSERT_TRUE(Load({SampleFont(), std::nullopt, plain}, version));
        ASSERT_EQ(Font_Number(), 3);
        EXPECT_EQ(CountFonts(), 2);
        EXPECT_FALSE(Font_Exists(1)) << "a zero offset leaves the slot empty";
        EXPECT_STREQ(Font_Name(1), "<undefined>");
        EXPECT_STREQ(Font_Name(0), "fnt_main");
        CFontFr* f = Font_Data(0);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->GetName(), "Sans");
        EXPECT_FLOAT_EQ(f->GetSize(), version > 16 ? 14.0f : -14.0f);
        EXPECT_EQ(f->GetFirst(), 65);
        EXPECT_EQ(f->m_charset, 4);
        EXPECT_EQ(f->m_antialias, 1);
        EXPECT_EQ(f->GetLast(), 90);
        EXPECT_FLOAT_EQ(f->m_xscale, 2.0f);
        EXPECT_EQ(f->m_ascenderOffset, version > 16 ? 3 : 0);
        EXPECT_EQ(f->m_baselineOffset, version > 16 ? 7 : 0);
        EXPECT_EQ(f->m_numGlyphs, 3);
        EXPECT_EQ(f->m_height, 13) << "the tallest glyph";
        CFontFr* p = Font_Data(2);
        EXPECT_EQ(p->m_charset, 0);
        EXPECT_EQ(p->m_antialias, 0);
        EXPECT_EQ(p->GetFirst(), 32);
    }
}

TEST_F(FontChunk, GlyphLookupKerningAndWidths) {
    ASSERT_TRUE(Load({SampleFont()}, 17));
    CFontFr* f = Font_Data(0);
    f->m_xscale = 1.0f;
    const uint32_t ab[] = {'A', 'B', 0};
    EXPECT_EQ(f->TextWidth(ab, 2.0f), 17);
    EXPECT_FLOAT_EQ(f->TextWidthN(ab, 1, 2.0f), 9.0f) << "B follows, so the separation counts";
    EXPECT_FLOAT_EQ(f->TextWidthN(ab, 0, 2.0f), 0.0f);
    EXPECT_EQ(f->TextWidth(nullptr, 2.0f), 0);
    EXPECT_EQ(f->TextHeight(ab), 13);
    // A missing character falls back to U+25AF.
    ASSERT_NE(f->GetGlyph('Z'), nullptr);
    EXPECT_EQ(f->GetGlyph('Z')->ch, 0x25AF);
    EXPECT_EQ(f->GetShift('Z'), 6);
    const OvKerning* k = CFontFr::GetKerning('A', f->GetGlyph('B'));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->amount, -2);
    EXPECT_EQ(CFontFr::GetKerning('B', f->GetGlyph('B')), nullptr);
}

TEST_F(FontChunk, WithoutTheSubstituteNothingIsFound) {
    datafile::Font f = SampleFont();
    f.glyphs.pop_back();
    ASSERT_TRUE(Load({f}, 17));
    EXPECT_EQ(Font_Data(0)->GetGlyph('Z'), nullptr);
    EXPECT_EQ(Font_Data(0)->GetGlyph(0x25AF), nullptr);
    EXPECT_EQ(Font_Data(0)->GetShift('Z'), 0);
}

TEST_F(FontChunk, FindIgnoresEmptySlotsAndMatchesCase) {
    datafile::Font a = SampleFont(), b = SampleFont();
    a.name = "dup";
    b.name = "dup";
    ASSERT_TRUE(Load({a, b}, 17));
    EXPECT_EQ(Font_Find("dup"), 0);
    EXPECT_EQ(Font_Find("DUP"), -1);
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_FALSE(Font_Delete(0));
    EXPECT_EQ(Font_Find("dup"), 1);
    EXPECT_EQ(Font_Number(), 2);
}

// Offsets and counts that point past the file give a clear error.
TEST_F(FontChunk, BrokenRecordsAreReported) {
    struct Case {
        const char* name;
        size_t field; // offset from the record start; 0: the chunk's font count
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"font count", SIZE_MAX, 0x40000000u, "font offsets outside the chunk"},
        {"record offset", SIZE_MAX - 1, 0xFFFFFF00u, "font record outside the file"},
        {"face name", 4, 0xFFFFFF00u, "font name outside the file"},
        {"texture-page entry", 28, 0xFFFFFF00u, "texture-page entry offset outside the file"},
        {"glyph count", 48, 0x20000000u, "glyph list outside the file"},
        {"glyph offset", 52, 0xFFFFFFF8u, "glyph record outside the file"},
        {"kerning count", 0, 0, "glyph record outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        datafile::GameDataFile f;
        f.Add(datafile::FontsChunk({SampleFont()}, 17));
        image_ = f.Build();
        const size_t chunk = ChunkAt();
        const uint32_t record = U32(chunk + 12);
        if (c.field == SIZE_MAX)
            PutU32(chunk + 8, c.value);
        else if (c.field == SIZE_MAX - 1)
            PutU32(chunk + 12, c.value);
        else if (c.field != 0)
            PutU32(record + c.field, c.value);
        else {
            // The last glyph claims more pairs than the file holds.
            const uint32_t glyph = U32(record + 52 + 8);
            image_[glyph + 14] = 0xFF;
            image_[glyph + 15] = 0xFF;
        }
        g_lines.clear();
        EXPECT_FALSE(LoadImage(17));
        EXPECT_TRUE(Logged(c.message)) << (g_lines.empty() ? "" : g_lines.back());
        Font_Init();
    }
}

// Glyph records at odd offsets are read in place.
TEST_F(FontChunk, GlyphsAtOddOffsetsReadInPlace) {
    datafile::GameDataFile f;
    f.Add(datafile::FontsChunk({SampleFont()}, 17));
    image_ = f.Build();
    const size_t chunk = ChunkAt();
    const uint32_t record = U32(chunk + 12);
    const uint32_t glyph = U32(record + 52);
    // Move the first glyph one byte on, into the padding after the last.
    image_.push_back(0);
    image_.insert(image_.end(), 32, 0);
    const uint32_t moved = (uint32_t)image_.size() - 31;
    memcpy(image_.data() + moved, image_.data() + glyph, 16);
    PutU32(record + 52, moved);
    ASSERT_TRUE(LoadImage(17));
    EXPECT_EQ(Font_Data(0)->GetShift('A'), 7);
}

// A two-frame sprite whose frames are trimmed to widths 5 and 9 (x offsets
// 1 and 2): the map "ABC" gives A, B and an added space as wide as B.
TEST_F(FontChunk, SpriteFontsMapFramesAndAddASpace) {
    static OvTPageEntry frames[2] = {{0, 0, 5, 12, 1, 0, 5, 12, 16, 12, 0},
                                     {8, 0, 9, 12, 2, 0, 9, 12, 16, 12, 0}};
    auto* sprite = new CSprite();
    sprite->i_numFrames = 2;
    sprite->i_width = 16;
    sprite->i_height = 12;
    sprite->i_ppTPE = static_cast<OvTPageEntry**>(
        MemoryManager::Alloc(sizeof(OvTPageEntry*) * 2, __FILE__, __LINE__, true));
    sprite->i_ppTPE[0] = &frames[0];
    sprite->i_ppTPE[1] = &frames[1];
    const int spr = Sprite_Add(sprite);

    const int index = Font_AddSpriteExt(spr, "ABC", true, 1);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(Font_Name(index), ("__newfont" + std::to_string(index)).c_str());
    CFontFr* f = Font_Data(index);
    EXPECT_EQ(f->m_numGlyphs, 3);
    EXPECT_EQ(f->GetShift('A'), 6);
    EXPECT_EQ(f->GetShift('B'), 10);
    EXPECT_EQ(f->GetShift(' '), 10) << "the added space is as wide as the widest glyph";
    EXPECT_EQ(f->GetGlyph('B')->w, 1) << "the frame drawn";
    EXPECT_EQ(f->GetGlyph('B')->offset, -2);
    EXPECT_EQ(f->GetGlyph('C'), nullptr);
    EXPECT_EQ(f->GetFirst(), ' ');
    EXPECT_EQ(f->GetLast(), ' ' + 3);
    EXPECT_EQ(f->m_height, 12);

    // Fixed width with a range map; a missing sprite fails and changes nothing.
    EXPECT_TRUE(Font_ReplaceSprite(index, spr, 'a', false, 0));
    EXPECT_EQ(Font_Data(index)->GetShift('b'), 16);
    EXPECT_STREQ(Font_Name(index), ("__newfont" + std::to_string(index)).c_str());
    const int count = Font_Number();
    EXPECT_EQ(Font_AddSprite(spr + 100, 'a', false, 0), -1);
    EXPECT_EQ(Font_Number(), count);
    EXPECT_FALSE(Font_ReplaceSpriteExt(index, spr + 100, "x", false, 0));
    EXPECT_EQ(Font_Data(index)->GetShift('b'), 16);
}

} // namespace
