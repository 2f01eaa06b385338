// Sprite fonts.
#include "engine/render/sprite_font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/graphics/bitmap/bitmap32.h"
#include "engine/graphics/font.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/utf8.h"

namespace {

// Horizontal extent (left, right) of frame i's trimmed image.
void FrameExtent(CSprite& s, int i, float& left, float& right) {
    if (s.i_kind == SPRITE_KIND_VECTOR) {
        tagOvRECT* r = s.GetBoundingBoxImg(i);
        left = r->left;
        right = r->right;
        MemoryManager::Free(r);
        return;
    }
    const OvTPageEntry* e = s.i_ppTPE[i];
    left = e != nullptr ? (float)e->xoff : 0.0f;
    right = e != nullptr ? (float)(e->xoff + e->cropw) : (float)s.i_width;
}

CFontFr* Create(int sprite, std::vector<uint32_t> chars, bool proportional, int separation) {
    auto* font = new CFontFr();
    CSprite* s = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
    if (s == nullptr || s->i_ppTPE == nullptr || s->i_ppTPE[0] == nullptr) {
        font->m_valid = false;
        return font;
    }
    font->m_name = s->i_pName != nullptr ? s->i_pName : "";
    font->m_sprite = sprite;

    const bool hasSpace = std::find(chars.begin(), chars.end(), 32u) != chars.end();
    int n = std::min((int)chars.size(), s->i_numFrames);
    chars.resize((size_t)n);
    if (!hasSpace) {
        chars.push_back(32);
        ++n;
    }

    font->m_pGlyphBlock = new unsigned char[sizeof(OvGlyph2) * (size_t)n]();
    font->m_ppGlyphs = new OvGlyph2*[(size_t)n];
    font->m_numGlyphs = n;
    int widest = -999;
    OvGlyph2* added = nullptr;
    for (int i = 0; i < n; ++i) {
        auto* g = reinterpret_cast<OvGlyph2*>(font->m_pGlyphBlock + sizeof(OvGlyph2) * (size_t)i);
        font->m_ppGlyphs[i] = g;
        g->ch = (uint16_t)chars[(size_t)i];
        g->w = (int16_t)i;
        g->h = (int16_t)s->i_height;
        float left = 0.0f, right = (float)s->i_width;
        if (proportional && i < s->i_numFrames) FrameExtent(*s, i, left, right);
        g->shift = (int16_t)(int)(right - left + (float)separation);
        g->offset = (int16_t)(int)(-left);
        if (!hasSpace && i == n - 1)
            added = g;
        else
            widest = std::max(widest, (int)g->shift);
    }
    if (added != nullptr) added->shift = (int16_t)widest;
    font->m_height = s->i_height;
    std::sort(font->m_ppGlyphs, font->m_ppGlyphs + n,
              [](const OvGlyph2* a, const OvGlyph2* b) { return a->ch < b->ch; });
    font->m_first = font->m_ppGlyphs[0]->ch;
    font->m_last = font->m_first + n;
    return font;
}

} // namespace

CFontFr* Font_CreateSprite(int sprite, const char* map, bool proportional, int separation) {
    std::vector<uint32_t> chars;
    for (const char* p = map != nullptr ? map : ""; *p != 0;)
        chars.push_back(utf8_extract_char(&p));
    return Create(sprite, std::move(chars), proportional, separation);
}

CFontFr* Font_CreateSpriteRange(int sprite, int first, bool proportional, int separation) {
    std::vector<uint32_t> chars;
    if (Sprite_Exists(sprite))
        for (int i = 0; i < Sprite_Data(sprite)->i_numFrames && first + i <= 0xFFFF; ++i)
            chars.push_back((uint32_t)(first + i));
    return Create(sprite, std::move(chars), proportional, separation);
}
