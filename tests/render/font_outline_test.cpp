// Outline fonts from a font file: metrics against FreeType's own with the
// rounding rule, a missing file, the cache texture's halving rule, and a frame
// that draws more distinct glyphs than the cache has slots (headless GL).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/render/background.h"
#include "engine/render/font_table.h"
#include "engine/render/glyph_cache.h"
#include "tests/common/temp_save_area.h"
#include "tests/graphics/gl_test_context.h"

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBundled = "DejaVuSans.ttf"; // the face, copied into the game's bundle
int g_flushes = 0;

// The same face opened directly, at 12 points and 96 dpi.
class Reference {
public:
    Reference() {
        FT_New_Face(FreeType_Library(), kFace, 0, &face);
        FT_Set_Char_Size(face, 0, 12 * 64, 96, 96);
    }
    ~Reference() { FT_Done_Face(face); }
    FT_Face face = nullptr;
};

// The font's record of a character, found without touching the cache.
const OvGlyph2* Record(const CFontFr& font, uint32_t ch) {
    for (int i = font.m_numGlyphs - 1; i >= 0; --i)
        if (font.m_ppGlyphs[i]->ch == ch) return font.m_ppGlyphs[i];
    return nullptr;
}

class OutlineFont : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        savedSize_ = g_nFontTextureSize;
        OvFTGlyphCache::ms_flush = [] { ++g_flushes; };
        g_flushes = 0;
        area_ = std::make_unique<testsupport::TempSaveArea>("font_outline");
        const std::filesystem::path game = area_->SetGameFile("bundle/game.win");
        // Bundle files are stored lower-case.
        std::filesystem::copy_file(kFace, game.parent_path() / "dejavusans.ttf");
    }
    void TearDown() override {
        Font_Init();
        OvFTGlyphCache::ms_flush = Graphics::Flush;
        g_nFontTextureSize = savedSize_;
        area_.reset();
        DeviceTest::TearDown();
    }
    int savedSize_ = 1024;
    std::unique_ptr<testsupport::TempSaveArea> area_;
};

TEST_F(OutlineFont, MetricsAreFreeTypesRoundedUp) {
    const int index = Font_Add(kBundled, 12.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(Font_Name(index), ("__newfont" + std::to_string(index)).c_str());
    CFontFr* font = Font_Data(index);
    Reference ref;
    const FT_Size_Metrics& sm = ref.face->size->metrics;
    EXPECT_EQ(font->m_height, FT_RoundUp(sm.height));
    for (uint32_t ch : {'A', 'g', 'W', 'j', '.'}) {
        SCOPED_TRACE(ch);
        ASSERT_EQ(FT_Load_Char(ref.face, ch, FT_LOAD_DEFAULT), 0);
        const FT_Glyph_Metrics& m = ref.face->glyph->metrics;
        // Looked up but not yet rendered through the cache: the face's metrics.
        const OvGlyph2* g = Record(*font, ch);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->x, -1);
        EXPECT_EQ(g->w, FT_RoundUp(m.width));
        EXPECT_EQ(g->h, FT_RoundUp(m.height + sm.ascender - m.horiBearingY));
        EXPECT_EQ(g->shift, FT_RoundUp(m.horiAdvance));
        EXPECT_EQ(g->offset, FT_RoundUp(m.horiBearingX));
    }
    // Kerning pairs come from the face, rounded up.
    FT_Vector v{0, 0};
    FT_Get_Kerning(ref.face, FT_Get_Char_Index(ref.face, 'A'), FT_Get_Char_Index(ref.face, 'V'),
                   FT_KERNING_DEFAULT, &v);
    const OvKerning* k = CFontFr::GetKerning('A', font->GetGlyph('V'));
    if (v.x == 0)
        EXPECT_EQ(k, nullptr);
    else {
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->amount, FT_RoundUp(v.x));
    }
}

TEST_F(OutlineFont, MissingFileGivesMinusOneAndAddsNoSlot) {
    const int before = Font_Number();
    EXPECT_EQ(Font_Add("no_such_font.ttf", 12.0f, false, false, 32, 127), -1);
    EXPECT_EQ(Font_Number(), before);
}

TEST_F(OutlineFont, CacheTextureHalvesWhileItHoldsOverFourCellsPerGlyph) {
    Reference ref;
    const FT_Size_Metrics& sm = ref.face->size->metrics;
    FT_UInt gi = 0;
    long codes = 0;
    for (FT_ULong c = FT_Get_First_Char(ref.face, &gi); gi != 0; c = FT_Get_Next_Char(ref.face, c, &gi))
        codes += c <= 0xFFFF ? 1 : 0;
    const long cellArea = (long)(FT_RoundUp(sm.max_advance) + 4) * (FT_RoundUp(sm.height) + 4);
    for (int setting : {8192, 1024}) {
        SCOPED_TRACE(setting);
        g_nFontTextureSize = setting;
        long side = setting;
        while (side * side / cellArea > 4 * (1 + codes))
            side /= 2;
        const int index = Font_Add(kBundled, 12.0f, false, false, 32, 127);
        ASSERT_GE(index, 0);
        const OvFTGlyphCache* cache = Font_Data(index)->m_pGlyphCache;
        EXPECT_EQ(cache->textureWidth, side);
        const int cells =
            ((int)side - 4) / (cache->cellWidth + 2) * (((int)side - 4) / (cache->cellHeight + 2));
        EXPECT_EQ(cache->slotCount, std::min(cells, (int)codes + 1));
        Font_Delete(index);
    }
    EXPECT_EQ(g_nFontTextureSize, 1024);
}

TEST(GlyphPixels, EveryPixelModeMapsToAnAlpha) {
    struct Case {
        unsigned char mode;
        unsigned char byte;
        unsigned j;
        int alpha;
    };
    const Case cases[] = {
        {FT_PIXEL_MODE_MONO, 0x80, 0, 255},  {FT_PIXEL_MODE_MONO, 0x80, 1, 0},
        {FT_PIXEL_MODE_GRAY2, 0xC0, 0, 255}, {FT_PIXEL_MODE_GRAY2, 0x04, 2, 85},
        {FT_PIXEL_MODE_GRAY4, 0xF0, 0, 255}, {FT_PIXEL_MODE_GRAY4, 0x01, 1, 17},
        {FT_PIXEL_MODE_GRAY, 0x7B, 0, 0x7B}, {FT_PIXEL_MODE_LCD, 0x33, 0, 0x33},
        {FT_PIXEL_MODE_BGRA, 0xFF, 0, -1},   {FT_PIXEL_MODE_NONE, 0xFF, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " pixel " << c.j);
        FT_Bitmap bm{};
        bm.pixel_mode = c.mode;
        EXPECT_EQ(GlyphPixelAlpha(bm, &c.byte, c.j), c.alpha);
    }
}

TEST_F(OutlineFont, OneFreeTypeLibraryForTheProcess) {
    const FT_Library library = FreeType_Library();
    ASSERT_NE(library, nullptr);
    Font_Init();
    ASSERT_GE(Font_Add(kBundled, 12.0f, false, false, 32, 127), 0);
    Font_Init();
    EXPECT_EQ(FreeType_Library(), library);
}

// The texture as the GPU holds it, 0xAABBGGRR per pixel.
std::vector<uint32_t> ReadBack(const Texture* t) {
    std::vector<uint32_t> pixels((size_t)t->width * (size_t)t->height);
    glBindTexture(GL_TEXTURE_2D, t->glTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The cell of the glyph matches FreeType's own rendering of the character.
void ExpectCellShows(const std::vector<uint32_t>& pixels, const OvFTGlyphCache& cache, const OvGlyph2& g,
                     FT_Face ref) {
    ASSERT_EQ(FT_Load_Char(ref, g.ch, FT_LOAD_DEFAULT), 0);
    ASSERT_EQ(FT_Render_Glyph(ref->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bm = ref->glyph->bitmap;
    const int top = std::max(0, FT_RoundUp(ref->size->metrics.ascender - ref->glyph->metrics.horiBearingY));
    int wrong = 0;
    for (int y = 0; y < cache.cellHeight; ++y)
        for (int x = 0; x < cache.cellWidth; ++x) {
            const int by = y - top;
            const unsigned alpha =
                (by >= 0 && by < (int)bm.rows && x < (int)bm.width) ? bm.buffer[by * bm.pitch + x] : 0;
            const uint32_t want = alpha << 24 | 0xFFFFFFu;
            wrong += pixels[(size_t)(g.y + y) * (size_t)cache.textureWidth + (size_t)(g.x + x)] != want;
        }
    EXPECT_EQ(wrong, 0) << "glyph " << (char)g.ch;
}

TEST_F(OutlineFont, MoreGlyphsInOneFrameThanSlotsFlushOncePerEviction) {
    g_nFontTextureSize = 128;
    const int index = Font_Add(kBundled, 12.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontFr* font = Font_Data(index);
    OvFTGlyphCache& cache = *font->m_pGlyphCache;
    const int slots = cache.slotCount;
    ASSERT_GT(slots, 2);
    ASSERT_LT(2 * slots + 3, 90);
    Graphics::SetTexture(0, cache.texture); // on the GPU: cells upload as they change
    Reference ref;

    // Frame 4 fills the cache; frame 5 asks for slots + 3 further glyphs.
    GraphicsPerf::ms_frameCount = 4;
    uint32_t ch = '!';
    for (int i = 0; i < slots; ++i)
        font->GetGlyph(ch++);
    EXPECT_EQ(g_flushes, 0);
    GraphicsPerf::ms_frameCount = 5;
    for (int i = 0; i < slots + 3; ++i) {
        OvGlyph2* g = font->GetGlyph(ch++);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g_flushes, i < slots ? 0 : i - slots + 1) << "evicting a cell of this frame flushes";
        ExpectCellShows(ReadBack(cache.texture), cache, *g, ref.face);
    }
    // The first glyphs of frame 5 were evicted; a glyph used every frame stays.
    for (uint32_t c = ch - (uint32_t)slots - 3; c < ch - (uint32_t)slots; ++c)
        EXPECT_EQ(Record(*font, c)->x, -1);
    EXPECT_NE(Record(*font, ch - 1)->x, -1);
    GraphicsPerf::ms_frameCount = 6;
    OvGlyph2* kept = font->GetGlyph(ch - 1);
    const int16_t x = kept->x, y = kept->y;
    for (int frame = 7; frame < 10; ++frame) {
        GraphicsPerf::ms_frameCount = frame;
        font->GetGlyph(ch - 1);
        font->GetGlyph(ch - 2);
    }
    EXPECT_EQ(kept->x, x);
    EXPECT_EQ(kept->y, y);
}

} // namespace
