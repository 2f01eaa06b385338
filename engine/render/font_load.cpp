// FONT records and outline fonts.
#include "engine/render/font_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/background.h"
#include "engine/render/glyph_cache.h"
#include "engine/runner/load/game_data.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"

bool g_fontAddEnableAA = true;

namespace {

float ReadF32(const unsigned char* p) {
    const uint32_t bits = Wad_ReadU32(p);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

uint16_t ReadU16(const unsigned char* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

bool Corrupt(CFontFr& font, uint32_t at, const char* what) {
    Wad_ReportCorrupt("FONT", at, what);
    font.Clear();
    return false;
}

// Range word: bits 0-15 first, 16-23 charset (when not 0), 24-31 antialias + 1.
void ApplyRange(CFontFr& font, uint32_t range) {
    font.m_first = (int)(range & 0xFFFFu);
    if (((range >> 16) & 0xFFu) != 0) font.m_charset = (int)((range >> 16) & 0xFFu);
    if (range >= 0x1000000u) font.m_antialias = (int)(range >> 24) - 1;
}

} // namespace

bool Font_LoadRecord(CFontFr& font, std::string& assetName, const unsigned char* image, uint32_t imageSize,
                     uint32_t at, int version) {
    font.Clear();
    const bool current = version > 16;
    const uint32_t fixed = current ? 52 : 44;
    if (!Wad_InRange(imageSize, at, fixed)) return Corrupt(font, at, "font record outside the file");
    const unsigned char* r = image + at;
    auto text = [&](uint32_t field, std::string& out) {
        const uint32_t offset = Wad_ReadU32(r + field);
        if (offset == 0) return true;
        const char* s = Wad_String(image, imageSize, offset);
        if (s == nullptr) return false;
        out = s;
        return true;
    };
    assetName.clear();
    if (!text(0, assetName) || !text(4, font.m_name)) return Corrupt(font, at, "font name outside the file");
    const float size = ReadF32(r + 8);
    font.m_size = current ? fabsf(size) : size;
    font.m_bold = Wad_ReadU32(r + 12) != 0;
    font.m_italic = Wad_ReadU32(r + 16) != 0;
    ApplyRange(font, Wad_ReadU32(r + 20));
    font.m_last = (int)Wad_ReadU32(r + 24);
    const uint32_t entry = Wad_ReadU32(r + 28);
    if (entry != 0) {
        // Entries are used in place as 16-bit fields.
        if (!Wad_InRange(imageSize, entry, sizeof(OvTPageEntry)) || entry % 2 != 0)
            return Corrupt(font, at, "texture-page entry offset outside the file");
        font.m_pTPE = reinterpret_cast<OvTPageEntry*>(const_cast<unsigned char*>(image + entry));
        font.m_texWidth = font.m_pTPE->w;
        font.m_texHeight = font.m_pTPE->h;
    }
    font.m_xscale = ReadF32(r + 32);
    font.m_yscale = ReadF32(r + 36);
    uint32_t countAt = 40;
    if (current) {
        font.m_ascenderOffset = (int32_t)Wad_ReadU32(r + 40);
        font.m_baselineOffset = (int32_t)Wad_ReadU32(r + 44);
        countAt = 48;
    }
    const uint32_t count = Wad_ReadU32(r + countAt);
    if (!Wad_InRange(imageSize, (uint64_t)at + countAt + 4, 4ull * count))
        return Corrupt(font, at, "glyph list outside the file");
    font.m_ppGlyphs = new OvGlyph2*[count];
    font.m_numGlyphs = (int)count;
    int tallest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t g = Wad_ReadU32(r + countAt + 4 + 4 * (uint64_t)i);
        if (!Wad_InRange(imageSize, g, sizeof(OvGlyph2)) ||
            !Wad_InRange(imageSize, g, sizeof(OvGlyph2) + 4ull * ReadU16(image + g + 14)))
            return Corrupt(font, at, "glyph record outside the file");
        // Records are packed (alignment 1) and read in place.
        font.m_ppGlyphs[i] = reinterpret_cast<OvGlyph2*>(const_cast<unsigned char*>(image + g));
        tallest = std::max(tallest, (int)font.m_ppGlyphs[i]->h);
    }
    font.m_height = tallest;
    return true;
}

// --- outline fonts ------------------------------------------------------------------------------

namespace {

// The glyph cache and the face of an outline font.
void UseGlyph(CFontFr& font, int index) {
    OvGlyph2* glyph = font.m_ppGlyphs[index];
    auto** slots = reinterpret_cast<OvFTGlyphSlot**>(font.m_ppCacheSlots);
    if (glyph->x == -1 && glyph->y == -1)
        slots[index] =
            font.m_pGlyphCache->GetLRUSlot(glyph, GraphicsPerf::ms_frameCount, font.m_antialias != 0);
    if (slots[index] != nullptr) slots[index]->lastUsed = GraphicsPerf::ms_frameCount;
}

void Release(CFontFr& font) {
    OvFTGlyphCache* cache = font.m_pGlyphCache;
    if (cache != nullptr && cache->face != nullptr) {
        FT_Done_Face(cache->face);
        cache->face = nullptr;
    }
    // Outline glyph records are one allocation each.
    for (int i = 0; i < font.m_numGlyphs; ++i)
        delete[] reinterpret_cast<unsigned char*>(font.m_ppGlyphs[i]);
    delete[] reinterpret_cast<OvFTGlyphSlot**>(font.m_ppCacheSlots);
    font.m_ppCacheSlots = nullptr;
    delete cache; // the texture is freed through the font's texture id
    font.m_pGlyphCache = nullptr;
}

const OvOutlineOps kOutlineOps = {UseGlyph, Release};

OvGlyph2* NewGlyph(uint16_t ch, const std::vector<OvKerning>& pairs) {
    auto* bytes = new unsigned char[sizeof(OvGlyph2) + sizeof(OvKerning) * pairs.size()]();
    auto* glyph = reinterpret_cast<OvGlyph2*>(bytes);
    glyph->ch = ch;
    glyph->kerningCount = (uint16_t)pairs.size();
    if (!pairs.empty()) memcpy(glyph->Kerning(), pairs.data(), sizeof(OvKerning) * pairs.size());
    return glyph;
}

struct FaceCode {
    uint32_t code;
    FT_UInt index;
};

void CreateIt(CFontFr& font, const char* fileName) {
    FT_Library library = FreeType_Library();
    unsigned length = 0;
    unsigned char* data = LoadSave::ReadSaveOrBundleFile(fileName, &length);
    if (data == nullptr) {
        dbg_csol.Output("FreeType :: unable to find font file %s\n", fileName);
        font.m_valid = false;
        return;
    }
    // The face reads the bytes for its whole life; the font owns them.
    font.m_pFontFile = data;
    font.m_fileSize = length;

    FT_Face face = nullptr;
    FT_Error error = library == nullptr
                         ? FT_Err_Invalid_Library_Handle
                         : FT_New_Memory_Face(library, font.m_pFontFile, (FT_Long)length, 0, &face);
    if (error != 0) {
        dbg_csol.Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error,
                        fileName);
        font.m_valid = false;
        return;
    }
    // From here on the font owns the face through its cache.
    font.m_pOutline = &kOutlineOps;
    font.m_pGlyphCache = new OvFTGlyphCache();
    font.m_pGlyphCache->face = face;

    error = FT_Set_Char_Size(face, 0, (FT_F26Dot6)(font.m_size * 64.0f), 96, 96);
    if (error != 0) {
        dbg_csol.Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        font.m_valid = false;
        return;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0) {
        dbg_csol.Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                        error, error);
        font.m_valid = false;
        return;
    }

    std::vector<FaceCode> codes;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
        if (c <= 0xFFFF) codes.push_back({(uint32_t)c, index});

    const FT_Size_Metrics& sm = face->size->metrics;
    std::vector<OvGlyph2*> glyphs;
    glyphs.reserve(codes.size() + 1);
    OvGlyph2* space = NewGlyph(32, {});
    if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0)
        space->shift = (int16_t)FT_RoundUp(face->glyph->advance.x);
    glyphs.push_back(space);

    const bool kerning = FT_HAS_KERNING(face);
    for (const FaceCode& fc : codes) {
        std::vector<OvKerning> pairs;
        if (kerning && (int)fc.code >= font.m_first && (int)fc.code <= font.m_last)
            for (const FaceCode& m : codes) {
                if ((int)m.code < font.m_first || (int)m.code > font.m_last) continue;
                FT_Vector v{0, 0};
                if (FT_Get_Kerning(face, m.index, fc.index, FT_KERNING_DEFAULT, &v) == 0 && v.x != 0)
                    pairs.push_back({(int16_t)m.code, (int16_t)FT_RoundUp(v.x)});
            }
        OvGlyph2* g = NewGlyph((uint16_t)fc.code, pairs);
        if (FT_Load_Glyph(face, fc.index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            g->w = (int16_t)FT_RoundUp(m.width);
            g->h = (int16_t)FT_RoundUp(m.height + sm.ascender - m.horiBearingY);
            g->shift = (int16_t)FT_RoundUp(m.horiAdvance);
            g->offset = (int16_t)FT_RoundUp(m.horiBearingX);
        }
        g->x = g->y = -1;
        glyphs.push_back(g);
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const OvGlyph2* a, const OvGlyph2* b) { return a->ch < b->ch; });
    font.m_numGlyphs = (int)glyphs.size();
    font.m_ppGlyphs = new OvGlyph2*[glyphs.size()];
    std::copy(glyphs.begin(), glyphs.end(), font.m_ppGlyphs);
    font.m_height = FT_RoundUp(sm.height);

    // Halve the texture while it holds more than four cells per glyph.
    int side = g_nFontTextureSize;
    const long cellArea = (long)(FT_RoundUp(sm.max_advance) + 4) * (long)(font.m_height + 4);
    const long limit = 4L * (1 + (long)codes.size());
    while (side > 1 && cellArea > 0 && (long)side * side / cellArea > limit)
        side /= 2;
    font.m_pGlyphCache->Init(side, side, 0, face, font.m_numGlyphs);
    font.m_ppCacheSlots = reinterpret_cast<void**>(new OvFTGlyphSlot*[glyphs.size()]());
    font.m_texture = font.m_pGlyphCache->textureId;
    font.m_texelBorder = 0.0f;
}

} // namespace

CFontFr* Font_CreateOutline(const char* fileName, float size, bool bold, bool italic, int first, int last) {
    auto* font = new CFontFr();
    font->m_name = fileName != nullptr ? fileName : "";
    font->m_size = size;
    font->m_bold = bold;
    font->m_italic = italic;
    font->m_first = std::max(first, 0);
    font->m_last = std::min(last, 255);
    font->m_charset = 0;
    font->m_antialias = g_fontAddEnableAA ? 3 : 0;
    CreateIt(*font, font->m_name.c_str());
    return font;
}
