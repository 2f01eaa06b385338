// The outline-font glyph cache and the process's FreeType library.
#include "engine/render/glyph_cache.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/font.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/console.h"

void (*OvFTGlyphCache::ms_flush)() = Graphics::Flush;

namespace {

FT_Library g_ftLibrary = nullptr;
bool g_ftFailed = false;

constexpr uint32_t kClearPixel = 0x00FFFFFFu; // white, alpha 0

void PutAlpha(unsigned char* pixel, unsigned alpha) {
    pixel[0] = pixel[1] = pixel[2] = 0xFF;
    pixel[3] = (unsigned char)alpha;
}

} // namespace

int GlyphPixelAlpha(const FT_Bitmap& bm, const unsigned char* row, unsigned j) {
    switch (bm.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (row[j >> 3] & (0x80 >> (j & 7))) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
        return ((row[j >> 2] >> (6 - 2 * (j & 3))) & 3) * 255 / 3;
    case FT_PIXEL_MODE_GRAY4:
        return ((row[j >> 1] >> (4 - 4 * (j & 1))) & 15) * 255 / 15;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
        return row[j];
    default:
        return -1;
    }
}

FT_Library FreeType_Library() {
    if (g_ftLibrary == nullptr && !g_ftFailed) {
        const FT_Error error = FT_Init_FreeType(&g_ftLibrary);
        if (error != 0) {
            dbg_csol.Output("Error while initialising FreeType %d\n", error);
            g_ftLibrary = nullptr;
            g_ftFailed = true;
        }
    }
    return g_ftLibrary;
}

void FreeType_Done() {
    if (g_ftLibrary != nullptr) FT_Done_FreeType(g_ftLibrary);
    g_ftLibrary = nullptr;
    g_ftFailed = false;
}

void OvFTGlyphCache::Init(int width, int height, int, FT_Face ftFace, int glyphCount) {
    face = ftFace;
    paddingX = paddingY = 2;
    textureWidth = width;
    textureHeight = height;
    cellWidth = FT_RoundUp(face->size->metrics.max_advance);
    cellHeight = FT_RoundUp(face->size->metrics.height * 9 / 8);
    const int across = std::max(0, (width - 4) / (cellWidth + 2));
    const int down = std::max(0, (height - 4) / (cellHeight + 2));
    slotCount = std::max(1, std::min(glyphCount, across * down));

    texture = Graphics::CreateTexture(width, height, 0, 0, 6);
    textureId = GR_Texture_Add(texture, width, height);
    if (texture != nullptr && texture->pixelBlock != nullptr)
        for (int i = 0; i < texture->width * texture->height; ++i)
            memcpy(texture->pixelBlock + 4 * (size_t)i, &kClearPixel, 4);

    slots.assign((size_t)slotCount, OvFTGlyphSlot{});
    int x = 2, y = 2;
    for (int i = 0; i < slotCount; ++i) {
        OvFTGlyphSlot& s = slots[(size_t)i];
        s.x = x;
        s.y = y;
        s.prev = i > 0 ? &slots[(size_t)i - 1] : nullptr;
        s.next = i + 1 < slotCount ? &slots[(size_t)i + 1] : nullptr;
        x += cellWidth + paddingX;
        if (x > width - cellWidth) {
            x = 2;
            y += cellHeight + paddingY;
        }
    }
    head = &slots.front();
    tail = &slots.back();
}

OvFTGlyphSlot* OvFTGlyphCache::GetLRUSlot(OvGlyph2* glyph, int frame, bool antialias) {
    OvFTGlyphSlot* slot = tail;
    if (slot != head) {
        tail = slot->prev;
        tail->next = nullptr;
        slot->prev = nullptr;
        slot->next = head;
        head->prev = slot;
        head = slot;
    }
    if (slot->glyph != nullptr) {
        if (slot->lastUsed == frame) ms_flush();
        slot->glyph->x = slot->glyph->y = -1;
    }
    slot->glyph = glyph;
    glyph->x = (int16_t)slot->x;
    glyph->y = (int16_t)slot->y;

    // Only the part of the cell inside the texture is touched.
    const bool pixels = texture != nullptr && texture->pixelBlock != nullptr;
    const int cw = pixels ? std::min(cellWidth, texture->width - slot->x) : 0;
    const int ch = pixels ? std::min(cellHeight, texture->height - slot->y) : 0;
    auto cellPixel = [&](int cx, int cy) {
        return texture->pixelBlock +
               4 * ((size_t)(slot->y + cy) * (size_t)texture->width + (size_t)(slot->x + cx));
    };
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx)
            memcpy(cellPixel(cx, cy), &kClearPixel, 4);

    FT_Error error = FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->ch), FT_LOAD_DEFAULT);
    if (error == 0) {
        const FT_Render_Mode mode =
            distanceField ? FT_RENDER_MODE_SDF : (antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
        error = FT_Render_Glyph(face->glyph, mode);
        if (error == 0 && distanceFieldFromBitmap) error = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF);
    }
    if (error == 0) {
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int top = std::max(0, FT_RoundUp(face->size->metrics.ascender - g->metrics.horiBearingY));
        glyph->w = (int16_t)bm.width;
        glyph->shift = (int16_t)FT_RoundUp(g->advance.x);
        glyph->offset = (int16_t)FT_RoundUp(g->metrics.horiBearingX);
        glyph->h = (int16_t)(top + (int)bm.rows);
        // An upward-flowing bitmap starts with its bottom row in memory.
        const unsigned char* first =
            bm.pitch < 0 ? bm.buffer + (ptrdiff_t)(bm.rows - 1) * -(ptrdiff_t)bm.pitch : bm.buffer;
        for (int i = 0; i < (int)bm.rows && top + i < ch; ++i) {
            const unsigned char* row = first + (ptrdiff_t)i * bm.pitch;
            for (int j = 0; j < (int)bm.width && j < cw; ++j) {
                const int alpha = GlyphPixelAlpha(bm, row, (unsigned)j);
                if (alpha >= 0) PutAlpha(cellPixel(j, top + i), (unsigned)alpha);
            }
        }
    }
    if (pixels) Graphics::UpdateRegion(texture, slot->x, slot->y, cellWidth, cellHeight);
    return slot;
}
