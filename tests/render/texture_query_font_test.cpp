// The font texture queries: page-entry references and UVs of data-file fonts,
// the missing-font error, font_get_info's glyph members with kerning, and
// font_cache_glyph bringing an outline glyph into the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/render/font_table.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/script_array.h"
#include "tests/common/temp_save_area.h"
#include "tests/render/sprite_draw_fixture.h"
#include "tools/datafile/writer.h"

namespace {

class FontQueries : public drawtest::DrawBuiltins {
protected:
    void SetUp() override {
        DrawBuiltins::SetUp();
        savedVersion_ = g_wadVersion;
    }
    void TearDown() override {
        Font_Init();
        g_wadVersion = savedVersion_;
        DrawBuiltins::TearDown();
    }

    // Font 0 sits on the fixture's page at (16, 0), 32 x 8, and its 'A' has
    // two kerning pairs; font 1 has no page entry.
    void LoadFonts() {
        datafile::TexturePageEntry entry;
        entry.x = 16;
        entry.w = entry.cropw = entry.ow = 32;
        entry.h = entry.croph = entry.oh = 8;
        entry.page = (int16_t)page_;
        entry.label = "fnt";
        datafile::Font paged;
        paged.name = "fnt_paged";
        paged.face = "Sans";
        paged.entry = "fnt";
        paged.glyphs = {{'A', 1, 2, 7, 8, 7, 0, {{'V', -2}, {'W', -1}}}, {0xE9, 9, 2, 6, 8, 6, 1, {}}};
        datafile::Font plain;
        plain.name = "fnt_plain";
        plain.glyphs = {{'A', 0, 0, 7, 8, 7, 0, {}}};
        datafile::GameDataFile f;
        f.Add(datafile::TexturePageEntriesChunk({entry}));
        f.Add(datafile::FontsChunk({paged, plain}, 17));
        image_ = f.Build();
        g_wadVersion = 17;
        size_t at = 8;
        uint32_t length = 0;
        for (;; at += 8 + (size_t)length) {
            memcpy(&length, image_.data() + at + 4, 4);
            if (memcmp(image_.data() + at, "FONT", 4) == 0) break;
        }
        ASSERT_TRUE(Font_Load(image_.data() + at + 8, length, image_.data(), (uint32_t)image_.size()));
        ASSERT_NE(Font_Data(0)->m_pTPE, nullptr);
    }
    static std::vector<double> Numbers(const RValue* v) {
        std::vector<double> out;
        RefDynamicArrayOfRValue* array = v != nullptr && v->kind == VALUE_ARRAY ? v->pRefArray : nullptr;
        for (int i = 0; array != nullptr && i < Array_GetLength(array); ++i)
            out.push_back(Array_GetEntry(array, i)->val);
        return out;
    }
    static RValue* Member(OvObjectBase* obj, const char* name) {
        RValue* v = obj != nullptr ? obj->FindValue(name) : nullptr;
        EXPECT_NE(v, nullptr) << name;
        return v;
    }

    std::vector<uint8_t> image_;
    int savedVersion_ = 0;
};

TEST_F(FontQueries, MissingFontsRaiseTheTextureError) {
    for (const char* name : {"font_get_texture", "font_get_uvs", "font_cache_glyph"})
        EXPECT_EQ(ErrorOf([&] {
                      Call(name, Nums({7, 65}));
                  }),
                  "trying to get texture from non-existing font")
            << name;
    EXPECT_EQ(Call("font_get_info", Nums({7})).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("font_get_info", Nums({-1})).kind, VALUE_UNDEFINED);
}

TEST_F(FontQueries, TextureAndUVsComeFromThePageEntry) {
    LoadFonts();
    EXPECT_EQ(Call("font_get_texture", Nums({0})).ptr, Font_Data(0)->m_pTPE);
    EXPECT_EQ((intptr_t)Call("font_get_texture", Nums({1})).ptr, -1) << "the font's own texture id";

    OvRValue uvs = Call("font_get_uvs", Nums({0, 0}));
    const std::vector<double> expected = {16.0 / 80, 0, 48.0 / 80, 8.0 / 16};
    const std::vector<double> got = Numbers(&uvs);
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
    OvRValue plain = Call("font_get_uvs", Nums({1, 0}));
    EXPECT_EQ(Numbers(&plain), (std::vector<double>{0, 0, 1, 1}));
}

TEST_F(FontQueries, InfoDescribesTheFontAndEveryGlyph) {
    LoadFonts();
    OvRValue info = Call("font_get_info", Nums({0}));
    ASSERT_EQ(info.kind, VALUE_OBJECT);
    EXPECT_EQ(Member(info.pObj, "spriteIndex")->val, -1);
    EXPECT_EQ(Member(info.pObj, "texture")->val, page_) << "the entry's page";
    EXPECT_EQ(Member(info.pObj, "bold")->kind, VALUE_BOOL);
    RValue* glyphs = Member(info.pObj, "glyphs");
    ASSERT_EQ(glyphs->kind, VALUE_OBJECT);
    RValue* a = Member(glyphs->pObj, "A");
    ASSERT_EQ(a->kind, VALUE_OBJECT);
    EXPECT_EQ(Member(a->pObj, "char")->val, 'A');
    EXPECT_EQ(Member(a->pObj, "x")->val, 1 + 16) << "the glyph plus the entry";
    EXPECT_EQ(Member(a->pObj, "y")->val, 2);
    EXPECT_EQ(Numbers(Member(a->pObj, "kerning")), (std::vector<double>{'V', -2, 'W', -1}));
    // Keys are the characters in UTF-8; glyphs without pairs have no "kerning".
    RValue* e = Member(glyphs->pObj, "\xC3\xA9");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->pObj->HasValue("kerning"));

    OvRValue plain = Call("font_get_info", Nums({1}));
    RValue* plainA = Member(Member(plain.pObj, "glyphs")->pObj, "A");
    EXPECT_EQ(Member(plainA->pObj, "x")->val, 0) << "no entry adds nothing";
    EXPECT_EQ(Member(plain.pObj, "texture")->val, -1);
}

TEST_F(FontQueries, CacheGlyphRendersAnOutlineGlyph) {
    testsupport::TempSaveArea area("font_query");
    const std::filesystem::path game = area.SetGameFile("bundle/game.win");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               game.parent_path() / "dejavusans.ttf");
    const int index = Font_Add("DejaVuSans.ttf", 12.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontFr* font = Font_Data(index);
    int at = -1;
    for (int i = 0; i < font->m_numGlyphs; ++i)
        if (font->m_ppGlyphs[i]->ch == 'A') at = i;
    ASSERT_GE(at, 0);
    ASSERT_EQ(font->m_ppCacheSlots[at], nullptr) << "not cached before the call";

    OvRValue pos = Call("font_cache_glyph", Nums({(double)index, 0x41}));
    ASSERT_EQ(pos.kind, VALUE_OBJECT);
    EXPECT_NE(font->m_ppCacheSlots[at], nullptr);
    // Records are packed: copy the fields out.
    const int x = font->m_ppGlyphs[at]->x, y = font->m_ppGlyphs[at]->y;
    EXPECT_GE(x, 0);
    EXPECT_EQ(Member(pos.pObj, "x")->val, x);
    EXPECT_EQ(Member(pos.pObj, "y")->val, y);
    Font_Init();
}

} // namespace
