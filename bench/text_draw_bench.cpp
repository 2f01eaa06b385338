// Text drawing against the GL table that only counts (counting_gl.h).
//
// A 200-character text of short words wrapped at 300 pixels, drawn through
// GR_Text_Draw in the default font; one iteration is one draw ending in a
// flush; "per_char" is the time per character. The reference lays the same
// text out with a plain greedy loop at a fixed advance and writes one quad
// per visible character into an array.
//
// The glyph cases (embedded default font, warm): draw_text_ext_colour and
// draw_text_transformed_colour entries of compiled code drawing 2,000 and
// 10,000 glyphs a frame in lines of 80, beside writing the same quads
// (positions, texture coordinates, one colour) straight into the batcher;
// "glyphs_per_ms" counts drawn glyphs. The outline case draws a line of 90
// distinct glyphs through a glyph cache too small to keep any, so every glyph
// is rendered and uploaded (cold), beside FreeType rendering the same glyphs
// alone; "per_glyph" is the time per glyph. string_width measures 10,000
// strings beside summing advances from a table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <filesystem>
#include <string>

#include "bench/counting_gl.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/font.h"
#include "engine/graphics/text_draw.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/background.h"
#include "engine/render/font_table.h"
#include "engine/render/glyph_cache.h"
#include "engine/render/text_builtins.h"
#include "engine/script/code/options.h"
#include "engine/support/files/load_save.h"

namespace {

// 200 characters: words of 3 to 8 letters and single spaces.
const char kText[] = "The quick brown fox jumps over the lazy dog while seven clever robots count "
                     "stars above quiet hills and small rivers carry maple leaves toward distant "
                     "harbours where sailors mend their old ropes at 10";
static_assert(sizeof kText - 1 == 200);
constexpr int kWrap = 300;
constexpr int kAdvance = 10;

void SetPerChar(benchmark::State& state) {
    state.counters["per_char"] =
        benchmark::Counter(double(sizeof kText - 1),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TextDrawWrapped200(benchmark::State& state) {
    benchgl::StartBatcher();
    DrawPrimitives_Reset();
    for (auto _ : state) {
        GR_Text_Draw(10.0f, 10.0f, kText, -1, kWrap);
        Graphics::Flush();
    }
    SetPerChar(state);
    benchgl::EndBatcher();
}
BENCHMARK(BM_TextDrawWrapped200)->Unit(benchmark::kMicrosecond);

// Six vertices of a box quad at pen position (x, y).
void PutGlyph(SVertex_Float* v, float x, float y, uint32_t colour) {
    const float l = x + 1, r = x + 9, t = y + 3, b = y + 13;
    v[0] = {l, t, 0, colour, 0, 0};
    v[1] = {r, t, 0, colour, 0, 0};
    v[2] = {r, b, 0, colour, 0, 0};
    v[3] = v[2];
    v[4] = {l, b, 0, colour, 0, 0};
    v[5] = v[0];
}

void BM_PlainGlyphQuadWrites200(benchmark::State& state) {
    std::vector<SVertex_Float> vertices(sizeof kText * 6);
    const size_t length = sizeof kText - 1;
    for (auto _ : state) {
        size_t count = 0;
        float x = 0, y = 10;
        for (size_t i = 0; i < length;) {
            size_t end = i;
            while (end < length && kText[end] != ' ')
                ++end;
            const float wordWidth = float(end - i) * kAdvance;
            if (x > 0 && x + wordWidth > kWrap) {
                x = 0;
                y += 16;
            }
            for (; i < end; ++i, x += kAdvance, ++count)
                PutGlyph(&vertices[count * 6], 10 + x, y, 0xFFFFFFFF);
            if (i < length) {
                x += kAdvance;
                ++i;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    SetPerChar(state);
}
BENCHMARK(BM_PlainGlyphQuadWrites200)->Unit(benchmark::kMicrosecond);

// --- glyphs --------------------------------------------------------------------------------------------

constexpr int kLineLength = 80;

// n printable characters (no spaces) in lines of kLineLength.
std::string GlyphText(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % kLineLength == 0) text += '\n';
        text += (char)('!' + (i * 7) % 94);
    }
    return text;
}

void SetGlyphsPerMs(benchmark::State& state, int glyphs) {
    state.counters["glyphs_per_ms"] =
        benchmark::Counter((double)glyphs / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The batcher on the counting table, the embedded font as the default font.
class GlyphScene {
public:
    GlyphScene() {
        benchgl::StartBatcher();
        DrawPrimitives_Reset();
        TextDraw_Reset();
        g_isTarsel = true;
        MakeDefaultFont();
        font = Graphics_Text::deffont;
    }
    ~GlyphScene() {
        TextDraw_Reset();
        g_isTarsel = false;
        TextureSlots_Reset();
        benchgl::EndBatcher();
    }
    CFontFr* font;
};

void BM_TextDrawExtColour(benchmark::State& state) {
    GlyphScene scene;
    const std::string text = GlyphText((int)state.range(0));
    for (auto _ : state) {
        OvFRL_draw_text_ext_color(10, 10, text.c_str(), -1, -1, 0xFF, 0xFF0000, 0xFF0000, 0xFF, 1);
        Graphics::Flush();
    }
    SetGlyphsPerMs(state, (int)state.range(0));
}
BENCHMARK(BM_TextDrawExtColour)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TextDrawTransformedColour(benchmark::State& state) {
    GlyphScene scene;
    const std::string text = GlyphText((int)state.range(0));
    for (auto _ : state) {
        OvFRL_draw_text_transformed_color(10, 10, text.c_str(), 1, 1, 30, 0xFF, 0xFF0000, 0xFF0000, 0xFF, 1);
        Graphics::Flush();
    }
    SetGlyphsPerMs(state, (int)state.range(0));
}
BENCHMARK(BM_TextDrawTransformedColour)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same glyph quads written straight into the batcher: one reservation a
// line, positions and texture coordinates from a per-character table.
void BM_PlainBatcherGlyphQuads(benchmark::State& state) {
    GlyphScene scene;
    const int n = (int)state.range(0);
    const std::string text = GlyphText(n);
    struct Cell {
        float offset, w, h, shift, u0, v0, u1, v1;
    };
    Cell cells[128] = {};
    const OvTPageEntry* e = scene.font->m_pTPE;
    const RTexture* slot = GR_Texture_Get_NoLoad(e->tp);
    for (int c = 33; c < 127; ++c) {
        const OvGlyph2* g = scene.font->GetGlyph((uint32_t)c);
        cells[c] = {(float)g->offset,
                    (float)g->w,
                    (float)g->h,
                    (float)g->shift,
                    (float)(g->x - 1) * slot->texelW,
                    (float)(g->y - 1) * slot->texelH,
                    (float)(g->x + g->w + 1) * slot->texelW,
                    (float)(g->y + g->h + 1) * slot->texelH};
    }
    for (auto _ : state) {
        float y = 10;
        for (size_t start = 0; start < text.size(); start += kLineLength + 1) {
            const size_t count = std::min((size_t)kLineLength, text.size() - start);
            auto* v = static_cast<SVertex_Float*>(
                Graphics::AllocVerts(kPrimTriangleList, slot->texture, 24, (int)count * 6));
            float pen = 10;
            for (size_t i = 0; i < count; ++i, v += 6) {
                const Cell& g = cells[(unsigned char)text[start + i]];
                const float l = pen + g.offset - 1, r = l + g.w + 2, t = y - 1, b = t + g.h + 2;
                v[0] = {l, t, 0, 0xFF0000FFu, g.u0, g.v0};
                v[1] = {r, t, 0, 0xFF0000FFu, g.u1, g.v0};
                v[2] = {r, b, 0, 0xFFFF0000u, g.u1, g.v1};
                v[3] = v[2];
                v[4] = {l, b, 0, 0xFFFF0000u, g.u0, g.v1};
                v[5] = v[0];
                pen += g.shift;
            }
            y += 19;
        }
        Graphics::Flush();
    }
    SetGlyphsPerMs(state, n);
}
BENCHMARK(BM_PlainBatcherGlyphQuads)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

constexpr const char* kFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// 90 distinct glyphs, '!' onwards.
std::vector<uint32_t> DistinctLine() {
    std::vector<uint32_t> line;
    for (uint32_t c = '!'; c < '!' + 90; ++c)
        line.push_back(c);
    line.push_back(0);
    return line;
}

void BM_OutlineGlyphsColdCache(benchmark::State& state) {
    GlyphScene scene;
    // The face goes into a bundle of its own (bundle names are lower case).
    const std::filesystem::path bundle = std::filesystem::temp_directory_path() / "farolt_text_bench";
    std::error_code error;
    std::filesystem::create_directories(bundle, error);
    std::filesystem::copy_file(kFaceFile, bundle / "dejavusans.ttf",
                               std::filesystem::copy_options::overwrite_existing, error);
    LoadSave_SetGameFile((bundle / "game.win").c_str());
    const int saved = g_nFontTextureSize;
    g_nFontTextureSize = 64; // a few slots: every glyph of the line misses
    const int index = Font_Add("DejaVuSans.ttf", 12.0f, false, false, 32, 127);
    g_nFontTextureSize = saved;
    LoadSave_SetGameFile(nullptr);
    std::filesystem::remove_all(bundle, error);
    if (index < 0) {
        state.SkipWithError("font file not found");
        return;
    }
    CFontFr* font = Font_Data(index);
    const std::vector<uint32_t> line = DistinctLine();
    for (auto _ : state) {
        font->Draw_String(0, 0, line.data(), 0xFFFFFF, 1);
        Graphics::Flush();
    }
    state.counters["per_glyph"] =
        benchmark::Counter(90, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Font_Init();
}
BENCHMARK(BM_OutlineGlyphsColdCache)->Unit(benchmark::kMicrosecond);

void BM_PlainFreeTypeRender90(benchmark::State& state) {
    FT_Face face = nullptr;
    if (FT_New_Face(FreeType_Library(), kFaceFile, 0, &face) != 0) {
        state.SkipWithError("font file not found");
        return;
    }
    FT_Set_Char_Size(face, 0, 12 * 64, 96, 96);
    const std::vector<uint32_t> line = DistinctLine();
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, line[i]), FT_LOAD_DEFAULT);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.counters["per_glyph"] =
        benchmark::Counter(90, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FT_Done_Face(face);
}
BENCHMARK(BM_PlainFreeTypeRender90)->Unit(benchmark::kMicrosecond);

// 10,000 strings of 8 to 31 printable characters.
std::vector<std::string> WidthStrings() {
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i) {
        std::string s;
        for (int k = 0; k < 8 + i % 24; ++k)
            s += (char)(' ' + (i * 31 + k * 7) % 95);
        out.push_back(std::move(s));
    }
    return out;
}

void BM_StringWidth10k(benchmark::State& state) {
    GlyphScene scene;
    const std::vector<std::string> strings = WidthStrings();
    for (auto _ : state) {
        int sum = 0;
        for (const std::string& s : strings)
            sum += GR_Text_Width(s.c_str(), -1, -1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StringWidth10k)->Unit(benchmark::kMicrosecond);

void BM_PlainAdvanceSums10k(benchmark::State& state) {
    GlyphScene scene;
    const std::vector<std::string> strings = WidthStrings();
    int advance[128] = {};
    for (int c = 32; c < 127; ++c)
        advance[c] = scene.font->GetShift((uint32_t)c);
    for (auto _ : state) {
        int sum = 0;
        for (const std::string& s : strings) {
            int w = 0;
            for (unsigned char c : s)
                w += advance[c & 127];
            sum += w;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainAdvanceSums10k)->Unit(benchmark::kMicrosecond);

} // namespace
