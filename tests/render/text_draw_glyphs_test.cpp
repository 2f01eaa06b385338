// Text drawn as glyphs: the quads and texture coordinates of texture fonts
// (texel border 0.5 and 0, kerning), four-colour lines, turned lines, sprite
// fonts, outline fonts through the glyph cache, the font state builtins, and
// the default font (embedded or debug) on screen (headless GL).
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/embedded_font.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/text_draw.h"
#include "engine/render/background.h"
#include "engine/render/font_table.h"
#include "engine/render/glyph_cache.h"
#include "engine/render/text_builtins.h"
#include "engine/script/code/options.h"
#include "tests/common/temp_save_area.h"
#include "tests/render/sprite_draw_fixture.h"

namespace {

using drawtest::Vertex24;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// The four corners of an unturned quad, found by position.
struct Quad {
    Vertex24 tl, tr, br, bl;
};
Quad CornersOf(const std::vector<Vertex24>& v, size_t first) {
    Quad q{v[first], v[first], v[first], v[first]};
    for (size_t i = first; i < first + 6; ++i) {
        const Vertex24& p = v[i];
        if (p.x + p.y < q.tl.x + q.tl.y) q.tl = p;
        if (p.x + p.y > q.br.x + q.br.y) q.br = p;
        if (p.x - p.y > q.tr.x - q.tr.y) q.tr = p;
        if (p.y - p.x > q.bl.y - q.bl.x) q.bl = p;
    }
    return q;
}

// Glyph boxes of a small debug-style font for 'A' to 'C' (x, y, width,
// height; the width is the advance). 'C' advances nothing.
constexpr uint8_t kBoxes[] = {10, 20, 6, 8, 30, 20, 5, 8, 50, 20, 0, 8};

class TextGlyphs : public drawtest::DrawBuiltins {
protected:
    void SetUp() override {
        DrawBuiltins::SetUp();
        const std::vector<uint32_t> white(256 * 128, 0xFFFFFFFFu);
        const int page = GR_Texture_Create_And_Fill(
            256, 128, reinterpret_cast<const unsigned char*>(white.data()), 256 * 128 * 4);
        font_ = std::make_unique<CFontFr>(kBoxes, 'A', 'C', page);
    }
    void TearDown() override {
        font_.reset();
        DrawBuiltins::TearDown();
    }
    // "A" at (x, y) for a font of texel border b: the plain quad.
    static Quad PlainA(float x, float y, float b) {
        Quad q{};
        q.tl = {x - 1 - b, y - 1 - b, 0, 0, (10 - 1 - b) / 256, (20 - 1 - b) / 128};
        q.br = {x - 1 + b + 8, y - 1 + b + 10, 0, 0, (10 + 6 + 1 + b) / 256, (20 + 8 + 1 + b) / 128};
        return q;
    }
    std::unique_ptr<CFontFr> font_;
};

void ExpectPlace(const Quad& got, const Quad& want, const char* what) {
    EXPECT_FLOAT_EQ(got.tl.x, want.tl.x) << what;
    EXPECT_FLOAT_EQ(got.tl.y, want.tl.y) << what;
    EXPECT_FLOAT_EQ(got.br.x, want.br.x) << what;
    EXPECT_FLOAT_EQ(got.br.y, want.br.y) << what;
    EXPECT_FLOAT_EQ(got.tl.u, want.tl.u) << what;
    EXPECT_FLOAT_EQ(got.tl.v, want.tl.v) << what;
    EXPECT_FLOAT_EQ(got.br.u, want.br.u) << what;
    EXPECT_FLOAT_EQ(got.br.v, want.br.v) << what;
}

TEST_F(TextGlyphs, QuadsAndCoordinatesTakeTheTexelBorder) {
    EXPECT_EQ(font_->m_texelBorder, 0.5f) << "the debug font";
    EXPECT_EQ(font_->m_height, 8);
    for (float border : {0.5f, 0.0f}) {
        font_->m_texelBorder = border;
        const uint32_t line[] = {'A', 'x', 'B', 0};
        font_->Draw_String(20, 10, line, kGreen, 0.5f);
        const std::vector<Vertex24> v = Drawn<Vertex24>();
        ASSERT_EQ(v.size(), 12u) << "a character without a glyph draws nothing";
        const Quad a = CornersOf(v, 0);
        ExpectPlace(a, PlainA(20, 10, border), "A");
        EXPECT_EQ(a.tl.colour, 0x7F00FF00u) << "alpha 0.5 truncated";
        EXPECT_EQ(v[0].x, a.tl.x) << "the first vertex is the top-left";
        // "B" follows at the advance of "A" (6); the missing "x" does not advance.
        const Quad b = CornersOf(v, 6);
        EXPECT_FLOAT_EQ(b.tl.x, 26 - 1 - border);
        EXPECT_FLOAT_EQ(b.br.x, 26 - 1 + border + 7);
        EXPECT_FLOAT_EQ(b.tl.u, (30 - 1 - border) / 256);
    }
}

TEST_F(TextGlyphs, KerningMovesThePenBeforeTheGlyph) {
    // 'V' moves 2 pixels back after 'A'; the image is the embedded font's.
    const OvKerning pairs[] = {{'A', -2}};
    const OvEmbeddedGlyph glyphs[] = {{{'A', 10, 20, 6, 8, 7, 1, 0}, nullptr},
                                      {{'V', 30, 20, 6, 9, 7, 0, 1}, pairs}};
    OvEmbeddedFont desc = g_EmbeddedFont;
    desc.glyphs = glyphs;
    desc.glyphCount = 2;
    desc.kerningCount = 1;
    CFontFr font(desc);
    EXPECT_EQ(font.m_texelBorder, 0.0f);
    EXPECT_EQ(font.m_height, 9);
    ASSERT_NE(font.m_pTPE, nullptr);
    const uint32_t line[] = {'A', 'V', 'V', 0};
    font.Draw_String(0, 0, line, kGreen, 1);
    const std::vector<Vertex24> v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_FLOAT_EQ(CornersOf(v, 0).tl.x, 0 + 1 - 1) << "offset 1";
    EXPECT_FLOAT_EQ(CornersOf(v, 6).tl.x, 7 - 2 - 1) << "the pair applies after 'A'";
    EXPECT_FLOAT_EQ(CornersOf(v, 12).tl.x, 7 - 2 + 7 - 1) << "and not after 'V'";
}

TEST_F(TextGlyphs, ColourLinesBlendAtEachGlyphEdge) {
    const uint32_t line[] = {'A', 'B', 0};
    font_->Draw_String_Color(0, 0, line, kRed, kBlue, kBlue, kRed, 1.0f);
    const std::vector<Vertex24> v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 12u);
    const uint32_t middle = 0xFF000000u | GR_Color_Merge(kRed, kBlue, 6.0 / 11.0); // advance 6 of 11
    const Quad a = CornersOf(v, 0), b = CornersOf(v, 6);
    EXPECT_EQ(a.tl.colour, 0xFF000000u | kRed);
    EXPECT_EQ(a.bl.colour, 0xFF000000u | kRed);
    EXPECT_EQ(a.tr.colour, middle);
    EXPECT_EQ(a.br.colour, middle);
    EXPECT_EQ(b.tl.colour, middle);
    EXPECT_EQ(b.tr.colour, 0xFF000000u | kBlue);
    EXPECT_EQ(b.br.colour, 0xFF000000u | kBlue);
    // The widened glyph at (pen + offset - 1, y - 1), no texel border.
    EXPECT_FLOAT_EQ(a.tl.x, -1);
    EXPECT_FLOAT_EQ(a.tl.y, -1);
    EXPECT_FLOAT_EQ(b.tl.x, 5);
    EXPECT_FLOAT_EQ(b.br.x, 12);

    // A line of no advance takes its left colours rather than dividing by 0.
    const uint32_t still[] = {'C', 0};
    font_->Draw_String_Color(0, 0, still, kRed, kBlue, 0xFFFFFF, kGreen, 1.0f);
    const std::vector<Vertex24> c = Drawn<Vertex24>();
    ASSERT_EQ(c.size(), 6u);
    const Quad q = CornersOf(c, 0);
    EXPECT_EQ(q.tl.colour, 0xFF000000u | kRed);
    EXPECT_EQ(q.tr.colour, 0xFF000000u | kRed);
    EXPECT_EQ(q.br.colour, 0xFF000000u | kGreen);
    EXPECT_EQ(q.bl.colour, 0xFF000000u | kGreen);
}

TEST_F(TextGlyphs, TurnedLines) {
    const uint32_t line[] = {'A', 'A', 0};
    // Below 0.001 degrees the line is drawn unturned.
    font_->Draw_String_Transformed(20, 10, line, 1, 1, 0.0005f, kGreen, 1);
    std::vector<Vertex24> v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 12u);
    ExpectPlace(CornersOf(v, 0), PlainA(20, 10, 0.5f), "nearly unturned");
    EXPECT_FLOAT_EQ(v[0].y, v[1].y) << "top edge level";

    // At 90 degrees the line runs upwards from (x, y): each glyph's top edge
    // points up and the second glyph sits one advance (6) above the first.
    font_->Draw_String_Transformed(20, 40, line, 1, 1, 90, kGreen, 1);
    v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0].x, 20 - 1 - 0.5f, 1e-4);
    EXPECT_NEAR(v[0].y, 40 + 1 - 0.5f, 1e-4);
    EXPECT_NEAR(v[1].x, v[0].x, 1e-4) << "top-right straight above the top-left";
    EXPECT_NEAR(v[1].y, v[0].y - 8, 1e-4);
    EXPECT_NEAR(v[6].x, v[0].x, 1e-4);
    EXPECT_NEAR(v[6].y, v[0].y - 6, 1e-4);

    // The colour form turns the same way.
    font_->Draw_String_Transformed_Color(20, 40, line, 1, 1, 90, kRed, kBlue, kBlue, kRed, 1);
    v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 12u);
    float lowest = 0, highest = 100, leftmost = 100;
    for (const Vertex24& p : v) {
        lowest = std::max(lowest, p.y);
        highest = std::min(highest, p.y);
        leftmost = std::min(leftmost, p.x);
    }
    EXPECT_NEAR(lowest, 41, 1e-3);
    EXPECT_NEAR(highest, 41 - 6 - 8, 1e-3) << "the second glyph one advance up";
    EXPECT_NEAR(leftmost, 19, 1e-3) << "the glyphs' feet point right";
}

TEST_F(TextGlyphs, SpriteFontsSkipSpacesAndMissingCharacters) {
    const int font = Font_AddSpriteExt(index_, "AB", false, 0);
    ASSERT_GE(font, 0);
    struct Case {
        const char* text;
        std::vector<float> lefts; // each frame's left edge
    };
    for (const Case& c : {Case{"A B", {0, 32}}, Case{"AxB", {0, 16}}}) {
        Call("draw_set_font", Nums({(double)font}));
        Call("draw_text", {NumArg(0), NumArg(4), TextArg(c.text)});
        const std::vector<Vertex24> v = Drawn<Vertex24>();
        ASSERT_EQ(v.size(), 6 * c.lefts.size()) << c.text;
        for (size_t i = 0; i < c.lefts.size(); ++i) {
            const Quad q = CornersOf(v, 6 * i);
            EXPECT_FLOAT_EQ(q.tl.x, c.lefts[i]) << c.text << " frame " << i;
            EXPECT_FLOAT_EQ(q.tl.y, 4) << c.text;
        }
        // The four-colour form places whole frames the same way.
        Call("draw_text_colour", {NumArg(0), NumArg(4), TextArg(c.text), NumArg(kRed), NumArg(kBlue),
                                  NumArg(kBlue), NumArg(kRed), NumArg(1)});
        const std::vector<Vertex24> w = Drawn<Vertex24>();
        ASSERT_EQ(w.size(), 6 * c.lefts.size()) << c.text;
        for (size_t i = 0; i < c.lefts.size(); ++i)
            EXPECT_FLOAT_EQ(CornersOf(w, 6 * i).tl.x, c.lefts[i]) << c.text << " colour frame " << i;
        EXPECT_EQ(CornersOf(w, 0).tl.colour, 0xFF000000u | kRed);
    }
    // A deleted font selects the default font.
    EXPECT_EQ(Call("draw_get_font", {}).val, font);
    ASSERT_TRUE(Font_Delete(font));
    Call("draw_set_font", Nums({(double)font}));
    EXPECT_EQ(Call("draw_get_font", {}).val, -1);
    OvFRL_draw_set_halign(7);
    EXPECT_EQ(Call("draw_get_halign", {}).val, 0);
}

// The default font: the embedded one for data of the current major version,
// the debug font over the built-in image otherwise. Drawn white on black, an
// "O" shows a ring of glyph pixels around background.
TEST_F(TextGlyphs, DefaultFontDrawsGlyphs) {
    RomDisk::Init(g_RomDisk);
    struct Case {
        bool current;
        const char* name;
        float border;
    };
    for (const Case& c : {Case{true, "DejaVu Sans", 0.0f}, Case{false, "debug", 0.5f}}) {
        TextDraw_Reset();
        g_isTarsel = c.current;
        MakeDefaultFont();
        CFontFr* font = Graphics_Text::deffont;
        EXPECT_EQ(font->GetName(), std::string(c.name));
        EXPECT_EQ(font->m_texelBorder, c.border);
        ASSERT_NE(font->GetGlyph('O'), nullptr);
        EXPECT_GT(font->GetShift('O'), 4);

        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear(0xFF000000u);
        OvFRL_draw_set_colour(0xFFFFFF);
        OvFRL_draw_text_transformed(8, 8, "O", 2, 2, 0);
        Drawn<Vertex24>();
        ASSERT_TRUE(GR_D3D_Finish_Frame(true));
        int left = 64, right = -1, top = 48, bottom = -1;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if ((GR_D3D_GetPixel(x, y) & 0xFFFFFFu) > 0x404040u) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GT(right - left, 8) << c.name;
        ASSERT_GT(bottom - top, 8) << c.name;
        EXPECT_EQ(GR_D3D_GetPixel((left + right) / 2, (top + bottom) / 2) & 0xFFFFFFu, 0u)
            << c.name << ": the inside of the O is background, not a box";
    }
    g_isTarsel = false;
}

// An outline font renders each glyph into its cache before its quad is
// written, even when the line holds more glyphs than the cache has slots.
class OutlineText : public TextGlyphs {
protected:
    void SetUp() override {
        TextGlyphs::SetUp();
        area_ = std::make_unique<testsupport::TempSaveArea>("text_draw_glyphs");
        const std::filesystem::path game = area_->SetGameFile("bundle/game.win");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   game.parent_path() / "dejavusans.ttf");
        savedSize_ = g_nFontTextureSize;
    }
    void TearDown() override {
        Font_Init();
        g_nFontTextureSize = savedSize_;
        area_.reset();
        TextGlyphs::TearDown();
    }
    std::unique_ptr<testsupport::TempSaveArea> area_;
    int savedSize_ = 1024;
};

TEST_F(OutlineText, GlyphsComeFromTheCache) {
    g_nFontTextureSize = 64;
    const int index = Font_Add("DejaVuSans.ttf", 12.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontFr* font = Font_Data(index);
    const int slots = font->m_pGlyphCache->slotCount;
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    ASSERT_LT(slots, (int)text.size());
    std::vector<uint32_t> line(text.begin(), text.end());
    line.push_back(0);
    font->Draw_String(0, 0, line.data(), 0xFFFFFF, 1);
    const std::vector<Vertex24> v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 6 * text.size());
    const float tw = 1.0f / (float)font->m_pGlyphCache->textureWidth;
    float pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Quad q = CornersOf(v, 6 * i);
        const OvGlyph2* g = font->GetGlyph(text[i]);
        EXPECT_FLOAT_EQ(q.tl.x, pen + g->offset - 1) << text[i];
        pen += g->shift;
        // The glyphs still cached sit where their quads sample.
        if (i + (size_t)slots >= text.size()) {
            EXPECT_FLOAT_EQ(q.tl.u, (float)(g->x - 1) * tw) << text[i];
        }
    }
}

TEST_F(TextGlyphs, MeasuringGoesThroughTheFont) {
    Graphics_Text::deffont = font_.release(); // the reset deletes it
    EXPECT_EQ(Call("string_width", {TextArg("AB\nA")}).val, 11);
    EXPECT_EQ(Call("string_height", {TextArg("AB\nA")}).val, 16);
    EXPECT_EQ(Call("string_width_ext", {TextArg("AB AB"), NumArg(0), NumArg(12)}).val, 11);
    EXPECT_EQ(Call("string_height_ext", {TextArg("AB AB"), NumArg(20), NumArg(12)}).val, 28);
}

} // namespace
