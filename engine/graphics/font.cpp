// Fonts: glyph lookup, kerning, measuring, and the box glyphs that lines
// are drawn with.
#include "engine/graphics/font.h"

#include <cmath>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/graphics/world_transform.h"

namespace {

// Where and how one line is placed: pen origin, scales, the turn's sine and
// cosine, and the extra spacing of paragraph text.
struct LinePlacement {
    float x, y;
    float xscale = 1.0f, yscale = 1.0f;
    float sine = 0.0f, cosine = 1.0f;
    float charSpacing = 0.0f, spaceSpacing = 0.0f;
};

// Corner colours of the line (top-left, top-right, bottom-right,
// bottom-left); a gradient when they differ.
struct LineColours {
    uint32_t c[4];
    int alpha;
    bool gradient;
};

LineColours OneColour(uint32_t colour, float alpha) {
    return {{colour, colour, colour, colour}, ConvertAlpha(alpha), false};
}

LineColours FourColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    return {{c1, c2, c3, c4}, ConvertAlpha(alpha), true};
}

bool Visible(uint32_t ch) {
    return ch > 32;
}

// The vertex at (dx, dy) from the pen origin, scaled, then turned.
void Place(const LinePlacement& p, float dx, float dy, SVertex_Float& v, uint32_t colour) {
    dx *= p.xscale;
    dy *= p.yscale;
    v = {p.x + dx * p.cosine + dy * p.sine, p.y - dx * p.sine + dy * p.cosine, GR_Depth, colour, 0.0f, 0.0f};
}

} // namespace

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
    delete[] m_pGlyphBlock;
    m_pGlyphBlock = nullptr;
    m_numGlyphs = 0;
    m_pTPE = nullptr;
    FreeTexture();
    m_textureBytes.clear();
    m_height = 0;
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

OvGlyph2* CFontFr::GetGlyph(uint32_t ch) {
    if (m_ppGlyphs == nullptr) return nullptr;
    int index = FindGlyph(m_ppGlyphs, m_numGlyphs, ch);
    if (index < 0) {
        if (ch == kMissingGlyph) return nullptr;
        index = FindGlyph(m_ppGlyphs, m_numGlyphs, kMissingGlyph);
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

CFixedFont::CFixedFont() {
    m_height = kFixedFontHeight;
}

int CFixedFont::GetShift(uint32_t) {
    return kFixedFontAdvance;
}

namespace {

// Writes the boxes of a line's visible characters as one triangle list.
void DrawBoxes(CFontFr& font, const uint32_t* text, const LinePlacement& p, const LineColours& colours) {
    int boxes = 0;
    for (const uint32_t* c = text; *c != 0; ++c)
        boxes += Visible(*c) ? 1 : 0;
    if (boxes == 0) return;
    // The gradient runs across the line's unscaled advances.
    float lineWidth = 0.0f;
    if (colours.gradient)
        for (const uint32_t* c = text; *c != 0; ++c)
            lineWidth += (float)font.GetShift(*c);
    const uint32_t alpha = (uint32_t)colours.alpha << 24;
    SVertex_Float* v = static_cast<SVertex_Float*>(
        Graphics::AllocVerts(kPrimTriangleList, g_SolidWhiteTexturePtr, 24, boxes * 6));
    float pen = 0.0f;
    for (const uint32_t* c = text; *c != 0; ++c) {
        const float left = pen + kFixedGlyphBox[0], right = pen + kFixedGlyphBox[2];
        const float top = kFixedGlyphBox[1], bottom = kFixedGlyphBox[3];
        pen += (float)font.GetShift(*c) + p.charSpacing + (*c == 32 ? p.spaceSpacing : 0.0f);
        if (!Visible(*c)) continue;
        uint32_t tl = colours.c[0], tr = colours.c[1], br = colours.c[2], bl = colours.c[3];
        if (colours.gradient && lineWidth > 0.0f) {
            const double t0 = left / lineWidth, t1 = right / lineWidth;
            tl = GR_Color_Merge(colours.c[0], colours.c[1], t0);
            tr = GR_Color_Merge(colours.c[0], colours.c[1], t1);
            bl = GR_Color_Merge(colours.c[3], colours.c[2], t0);
            br = GR_Color_Merge(colours.c[3], colours.c[2], t1);
        }
        tl = (tl & 0xFFFFFFu) | alpha;
        tr = (tr & 0xFFFFFFu) | alpha;
        br = (br & 0xFFFFFFu) | alpha;
        bl = (bl & 0xFFFFFFu) | alpha;
        Place(p, left, top, v[0], tl);
        Place(p, right, top, v[1], tr);
        Place(p, right, bottom, v[2], br);
        v[3] = v[2];
        Place(p, left, bottom, v[4], bl);
        v[5] = v[0];
        v += 6;
    }
}

LinePlacement Turned(float x, float y, float xscale, float yscale, float angle) {
    LinePlacement p{x, y};
    p.xscale = xscale;
    p.yscale = yscale;
    const float radians = angle * 3.1415927f / 180.0f;
    p.sine = sinf(radians);
    p.cosine = cosf(radians);
    return p;
}

} // namespace

void CFontFr::Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha) {
    DrawBoxes(*this, text, LinePlacement{x, y}, OneColour(colour, alpha));
}

void CFontFr::Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha) {
    DrawBoxes(*this, text, LinePlacement{x, y}, FourColours(c1, c2, c3, c4, alpha));
}

void CFontFr::Draw_String_Transformed(float x, float y, const uint32_t* text, float xscale, float yscale,
                                      float angle, uint32_t colour, float alpha) {
    DrawBoxes(*this, text, Turned(x, y, xscale, yscale, angle), OneColour(colour, alpha));
}

void CFontFr::Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float xscale,
                                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                            uint32_t c4, float alpha) {
    DrawBoxes(*this, text, Turned(x, y, xscale, yscale, angle), FourColours(c1, c2, c3, c4, alpha));
}

void CFontFr::Draw_String_IDEstyle(float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                                   float charSpacing, float spaceSpacing, float, float) {
    LinePlacement p{x, y};
    p.charSpacing = charSpacing;
    p.spaceSpacing = spaceSpacing;
    DrawBoxes(*this, text, p, OneColour(colour, alpha));
}
