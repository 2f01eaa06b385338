// Fonts: the debug and embedded fonts' construction, glyph lookup, kerning
// and measuring. Drawing is in font_draw.cpp.
#include "engine/graphics/font.h"

#include <cmath>

#include <algorithm>
#include <cstring>

#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/memory/memory_manager.h"

CFontFr::CFontFr() {
    Clear();
}

CFontFr::~CFontFr() {
    Clear();
}

void CFontFr::Clear() {
    m_name.clear();
    m_xscale = m_yscale = 1.0f;
    m_size = 12.0f;
    m_ascenderOffset = m_baselineOffset = 0;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_texelBorder = 0.0f;
    m_valid = true;
    m_sprite = -1;
    // The outline side frees its face, glyph records, slots and cache.
    if (m_pOutline != nullptr) m_pOutline->release(*this);
    m_pOutline = nullptr;
    m_pGlyphCache = nullptr;
    m_ppCacheSlots = nullptr;
    MemoryManager::Free(m_pFontFile);
    m_pFontFile = nullptr;
    m_fileSize = 0;
    delete[] m_ppGlyphs;
    m_ppGlyphs = nullptr;
    m_indexedGlyphs = nullptr;
    m_indexedCount = -1;
    delete[] m_pGlyphBlock;
    m_pGlyphBlock = nullptr;
    m_numGlyphs = 0;
    if (m_ownsTPE) delete m_pTPE;
    m_ownsTPE = false;
    m_pTPE = nullptr;
    FreeTexture();
    m_textureBytes.clear();
    m_height = 0;
}

namespace {

// An entry of the font's own that covers the whole texture.
OvTPageEntry* WholeTextureEntry(int texture, int w, int h) {
    auto* e = new OvTPageEntry{};
    e->w = e->cropw = e->ow = (int16_t)w;
    e->h = e->croph = e->oh = (int16_t)h;
    e->tp = (int16_t)texture;
    return e;
}

// Sorts the glyph pointers by character and sets the line height to the
// tallest glyph.
void FinishGlyphs(CFontFr& font) {
    std::sort(font.m_ppGlyphs, font.m_ppGlyphs + font.m_numGlyphs,
              [](const OvGlyph2* a, const OvGlyph2* b) { return a->ch < b->ch; });
    font.m_height = 0;
    for (int i = 0; i < font.m_numGlyphs; ++i)
        font.m_height = std::max(font.m_height, (int)font.m_ppGlyphs[i]->h);
}

} // namespace

CFontFr::CFontFr(const uint8_t* boxes, int first, int last, int texture) {
    Clear();
    m_name = "debug";
    m_size = 10.0f;
    m_charset = 0;
    m_antialias = 3;
    m_texelBorder = 0.5f;
    m_first = first;
    m_last = last;
    const int n = last >= first ? last - first + 1 : 0;
    m_pGlyphBlock = new unsigned char[sizeof(OvGlyph2) * (size_t)n]();
    m_ppGlyphs = new OvGlyph2*[(size_t)std::max(n, 1)];
    m_numGlyphs = n;
    for (int i = 0; i < n; ++i) {
        auto* g = reinterpret_cast<OvGlyph2*>(m_pGlyphBlock + sizeof(OvGlyph2) * (size_t)i);
        const uint8_t* box = boxes + 4 * i;
        g->ch = (uint16_t)(first + i);
        g->x = box[0];
        g->y = box[1];
        g->w = box[2];
        g->h = box[3];
        g->shift = box[2];
        m_ppGlyphs[i] = g;
    }
    FinishGlyphs(*this);
    m_pTPE = WholeTextureEntry(texture, 256, 128);
    m_ownsTPE = true;
    m_texture = texture;
}

CFontFr::CFontFr(const OvEmbeddedFont& font) {
    Clear();
    m_name = font.faceName != nullptr ? font.faceName : "";
    m_size = (float)font.size;
    m_bold = font.bold != 0;
    m_italic = font.italic != 0;
    m_first = (int)(font.range & 0xFFFFu);
    if (((font.range >> 16) & 0xFFu) != 0) m_charset = (int)((font.range >> 16) & 0xFFu);
    if (font.range >= 0x1000000u) m_antialias = (int)(font.range >> 24) - 1;
    m_last = font.last;
    m_xscale = font.xscale;
    m_yscale = font.yscale;

    const int n = std::max(font.glyphCount, 0);
    size_t bytes = 0;
    for (int i = 0; i < n; ++i)
        bytes += sizeof(OvGlyph2) + sizeof(OvKerning) * font.glyphs[i].glyph.kerningCount;
    m_pGlyphBlock = new unsigned char[std::max(bytes, (size_t)1)];
    m_ppGlyphs = new OvGlyph2*[(size_t)std::max(n, 1)];
    m_numGlyphs = n;
    unsigned char* at = m_pGlyphBlock;
    for (int i = 0; i < n; ++i) {
        const OvEmbeddedGlyph& from = font.glyphs[i];
        const size_t pairs = sizeof(OvKerning) * from.glyph.kerningCount;
        memcpy(at, &from.glyph, sizeof(OvGlyph2));
        if (pairs > 0) memcpy(at + sizeof(OvGlyph2), from.kerning, pairs);
        m_ppGlyphs[i] = reinterpret_cast<OvGlyph2*>(at);
        at += sizeof(OvGlyph2) + pairs;
    }
    FinishGlyphs(*this);

    // The texture keeps (and at the end frees) the file bytes it decodes
    // from, so it gets a copy. Without a texture the font still measures; it
    // draws nothing.
    int texture = -1;
    if (font.png != nullptr && font.pngLength > 0) {
        auto* copy =
            static_cast<unsigned char*>(MemoryManager::Alloc(font.pngLength, __FILE__, __LINE__, false));
        memcpy(copy, font.png, font.pngLength);
        texture = GR_Texture_Create_From_File(copy, font.pngLength);
    }
    const RTexture* slot = texture >= 0 ? GR_Texture_Get_NoLoad(texture) : nullptr;
    if (slot == nullptr || slot->texture == nullptr) {
        if (texture >= 0) GR_Texture_Free(texture);
        return;
    }
    m_texWidth = slot->width;
    m_texHeight = slot->height;
    m_pTPE = WholeTextureEntry(texture, m_texWidth, m_texHeight);
    m_ownsTPE = true;
    m_texture = texture;
}

void CFontFr::FreeTexture() {
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
}

namespace {

int FindGlyph(OvGlyph2* const* glyphs, int count, uint32_t ch) {
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const uint32_t c = glyphs[mid]->ch;
        if (c == ch) return mid;
        if (c < ch)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

} // namespace

void CFontFr::IndexGlyphs() {
    for (uint32_t ch = 0; ch < 128; ++ch)
        m_asciiIndex[ch] = FindGlyph(m_ppGlyphs, m_numGlyphs, ch);
    m_missingIndex = FindGlyph(m_ppGlyphs, m_numGlyphs, kMissingGlyph);
    m_indexedGlyphs = m_ppGlyphs;
    m_indexedCount = m_numGlyphs;
}

OvGlyph2* CFontFr::GetGlyph(uint32_t ch) {
    if (m_ppGlyphs == nullptr) return nullptr;
    if (m_indexedGlyphs != m_ppGlyphs || m_indexedCount != m_numGlyphs) IndexGlyphs();
    int index = ch < 128 ? m_asciiIndex[ch] : FindGlyph(m_ppGlyphs, m_numGlyphs, ch);
    if (index < 0) {
        if (ch == kMissingGlyph) return nullptr;
        index = m_missingIndex;
        if (index < 0) return nullptr;
    }
    if (m_pOutline != nullptr && m_ppCacheSlots != nullptr) m_pOutline->useGlyph(*this, index);
    return m_ppGlyphs[index];
}

const OvKerning* CFontFr::GetKerning(uint32_t prev, OvGlyph2* glyph) {
    if (glyph == nullptr) return nullptr;
    const OvKerning* pairs = glyph->Kerning();
    int lo = 0, hi = (int)glyph->kerningCount - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int other = pairs[mid].other;
        if ((uint32_t)other == prev) return &pairs[mid];
        if ((int64_t)other < (int64_t)prev)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

int CFontFr::GetShift(uint32_t ch) {
    const OvGlyph2* glyph = GetGlyph(ch);
    return glyph != nullptr ? glyph->shift : 0;
}

int CFontFr::TextHeight(const uint32_t*) {
    return (int)((float)m_height * m_yscale);
}

int CFontFr::TextWidth(const uint32_t* text, float separation) {
    if (text == nullptr) return 0;
    // At scale 1 without separation every step adds whole pixels, so the
    // truncations change nothing while the sum stays exact in a float.
    constexpr int64_t kExact = 1 << 24;
    if (m_xscale == 1.0f && separation == 0.0f) {
        int64_t sum = 0;
        for (const uint32_t* c = text; *c != 0 && sum < kExact && sum > -kExact; ++c)
            sum += GetShift(*c);
        if (sum < kExact && sum > -kExact) return (int)sum;
    }
    int w = 0;
    for (const uint32_t* c = text; *c != 0; ++c) {
        w = (int)((float)w + (float)GetShift(*c) * m_xscale);
        if (c[1] != 0) w = (int)((float)w + separation);
    }
    return w;
}

float CFontFr::TextWidthN(const uint32_t* text, int n, float separation) {
    if (text == nullptr || n < 1) return 0.0f;
    float w = 0.0f;
    for (int i = 0; i < n && text[i] != 0; ++i) {
        w += (float)GetShift(text[i]) * m_xscale;
        if (text[i + 1] != 0) w += separation;
    }
    return w;
}

int ovwcslen(const uint32_t* text) {
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}
