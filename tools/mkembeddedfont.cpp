// mkembeddedfont: renders a font file at a fixed size into the program's
// embedded default font, a C++ source defining g_EmbeddedFont
// (engine/graphics/embedded_font.h): its glyph table with kerning pairs and
// its image as PNG bytes. Run by the build.
//
//   mkembeddedfont <font file> <points> <out.cpp>
//
// Characters 32 to 126 and U+25AF (the missing-glyph substitute; drawn as a
// rectangle when the face lacks it), rendered anti-aliased at 96 dpi. Each
// glyph image is white with the coverage in alpha and spans the whole line
// from its top (glyph height = line height), so the glyph records need no
// ascender offset. Glyphs are placed 3 pixels apart, so the one-pixel margin
// drawing samples around each stays clear of its neighbours.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr int kTextureWidth = 256;
constexpr int kGap = 3;
constexpr unsigned kMissing = 0x25AF;

struct Glyph {
    unsigned ch;
    int x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
    std::vector<unsigned char> alpha; // w x h
    std::vector<std::pair<int, int>> kerning;
};

int RoundUp(long v) {
    return (int)((v + 63) >> 6);
}

bool Fail(const char* what) {
    fprintf(stderr, "mkembeddedfont: %s\n", what);
    return false;
}

// The glyph of ch, rendered into a w x lineHeight cell from the line's top.
bool Render(FT_Face face, unsigned ch, int ascender, int lineHeight, Glyph& g) {
    g.ch = ch;
    g.h = lineHeight;
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    if (index == 0 && ch == kMissing) {
        // An outlined box the size of a capital.
        const int w = std::max(4, RoundUp(face->size->metrics.x_ppem * 64L) / 2);
        const int top = std::max(0, ascender - RoundUp(face->size->metrics.ascender) * 3 / 4);
        g.w = w;
        g.shift = w + 2;
        g.offset = 1;
        g.alpha.assign((size_t)w * (size_t)lineHeight, 0);
        for (int y = top; y < ascender; ++y)
            for (int x = 0; x < w; ++x)
                if (y == top || y == ascender - 1 || x == 0 || x == w - 1)
                    g.alpha[(size_t)y * (size_t)w + (size_t)x] = 255;
        return true;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return Fail("cannot load a glyph");
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return Fail("cannot render a glyph");
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    g.w = (int)bitmap.width;
    g.shift = RoundUp(slot->advance.x);
    g.offset = slot->bitmap_left;
    g.alpha.assign((size_t)g.w * (size_t)lineHeight, 0);
    const int top = ascender - slot->bitmap_top;
    for (int r = 0; r < (int)bitmap.rows; ++r) {
        const int y = top + r;
        if (y < 0 || y >= lineHeight) continue;
        const unsigned char* row = bitmap.buffer + (long)r * bitmap.pitch;
        for (int x = 0; x < g.w; ++x)
            g.alpha[(size_t)y * (size_t)g.w + (size_t)x] = row[x];
    }
    return true;
}

// Places the glyphs row by row; returns the texture height (a power of two).
int Place(std::vector<Glyph>& glyphs, int lineHeight) {
    int x = 1, y = 1;
    for (Glyph& g : glyphs) {
        if (x + g.w + 1 > kTextureWidth) {
            x = 1;
            y += lineHeight + kGap;
        }
        g.x = x;
        g.y = y;
        x += g.w + kGap;
    }
    int height = 16;
    while (height < y + lineHeight + 1)
        height *= 2;
    return height;
}

void WritePngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

bool EncodePng(const std::vector<Glyph>& glyphs, int height, std::vector<unsigned char>& out) {
    std::vector<unsigned char> rgba((size_t)kTextureWidth * (size_t)height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
                rgba[((size_t)(g.y + y) * kTextureWidth + (size_t)(g.x + x)) * 4 + 3] =
                    g.alpha[(size_t)y * (size_t)g.w + (size_t)x];

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Fail("cannot encode the image");
    }
    png_set_write_fn(png, &out, WritePngBytes, FlushNothing);
    png_set_IHDR(png, info, kTextureWidth, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba.data() + (size_t)y * kTextureWidth * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteSource(const char* path, const char* faceName, int points, const std::vector<Glyph>& glyphs,
                 const std::vector<unsigned char>& png) {
    FILE* f = fopen(path, "w");
    if (f == nullptr) return Fail("cannot write the output");
    fprintf(f, "// Generated at build time by tools/mkembeddedfont; do not edit.\n");
    fprintf(f, "#include \"engine/graphics/embedded_font.h\"\n\nnamespace {\n\n");
    int pairs = 0;
    for (const Glyph& g : glyphs) {
        if (g.kerning.empty()) continue;
        fprintf(f, "const OvKerning kKerning%u[] = {", g.ch);
        for (const auto& [other, amount] : g.kerning)
            fprintf(f, "{%d, %d}, ", other, amount);
        fprintf(f, "};\n");
        pairs += (int)g.kerning.size();
    }
    fprintf(f, "\nconst OvEmbeddedGlyph kGlyphs[] = {\n");
    for (const Glyph& g : glyphs) {
        fprintf(f, "    {{%u, %d, %d, %d, %d, %d, %d, %zu}, ", g.ch, g.x, g.y, g.w, g.h, g.shift, g.offset,
                g.kerning.size());
        if (g.kerning.empty())
            fprintf(f, "nullptr},\n");
        else
            fprintf(f, "kKerning%u},\n", g.ch);
    }
    fprintf(f, "};\n\nconst unsigned char kImage[] = {");
    for (size_t i = 0; i < png.size(); ++i)
        fprintf(f, "%s%u,", i % 24 == 0 ? "\n    " : "", png[i]);
    fprintf(f, "\n};\n\n} // namespace\n\n");
    // Range word: first character 32, charset 0, antialias 3 (stored plus 1).
    fprintf(f,
            "const OvEmbeddedFont g_EmbeddedFont = {\"__embedded\", \"%s\", %d, 0, 0, 0x04000020u, 126, "
            "1.0f, 1.0f,\n"
            "                                      %zu, kGlyphs, %d, %zu, kImage};\n",
            faceName, points, glyphs.size(), pairs, png.size());
    const bool ok = ferror(f) == 0;
    return fclose(f) == 0 && ok ? true : Fail("cannot write the output");
}

bool Make(FT_Library library, const char* fontPath, int points, const char* outPath) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) return Fail("cannot open the font file");
    bool ok = FT_Set_Char_Size(face, 0, points * 64, 96, 96) == 0 || Fail("cannot set the size");
    const int ascender = RoundUp(face->size->metrics.ascender);
    const int lineHeight = ascender + RoundUp(-face->size->metrics.descender);
    std::vector<Glyph> glyphs;
    std::vector<unsigned> chars;
    for (unsigned ch = 32; ch <= 126; ++ch)
        chars.push_back(ch);
    chars.push_back(kMissing);
    for (unsigned ch : chars) {
        if (!ok) break;
        Glyph g;
        ok = Render(face, ch, ascender, lineHeight, g);
        glyphs.push_back(std::move(g));
    }
    // Kerning pairs: the pen move before a glyph when `other` precedes it,
    // sorted by the other character.
    if (ok && FT_HAS_KERNING(face)) {
        for (Glyph& g : glyphs) {
            const FT_UInt right = FT_Get_Char_Index(face, g.ch);
            for (unsigned other : chars) {
                const FT_UInt left = FT_Get_Char_Index(face, other);
                FT_Vector delta{};
                if (right == 0 || left == 0 ||
                    FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                if (delta.x != 0) g.kerning.emplace_back((int)other, RoundUp(delta.x));
            }
        }
    }
    std::vector<unsigned char> png;
    if (ok) ok = EncodePng(glyphs, Place(glyphs, lineHeight), png);
    const std::string faceName = face->family_name != nullptr ? face->family_name : "";
    FT_Done_Face(face);
    return ok && WriteSource(outPath, faceName.c_str(), points, glyphs, png);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: mkembeddedfont <font file> <points> <out.cpp>\n");
        return 2;
    }
    const int points = atoi(argv[2]);
    if (points <= 0 || points > 200) return Fail("points out of range"), 2;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return Fail("cannot start FreeType"), 1;
    const bool ok = Make(library, argv[1], points, argv[3]);
    FT_Done_FreeType(library);
    if (!ok) remove(argv[3]);
    return ok ? 0 : 1;
}
