// The outline-font glyph cache: one RGBA texture divided into equal cells,
// each a slot holding one glyph rendered with FreeType. A glyph not in the
// cache takes the least recently used slot; the pending vertex batch is
// flushed first when that slot was used in the current graphics frame, since
// queued quads still sample its old image. Also the process's one FreeType
// library. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

struct OvGlyph2;
struct Texture;

// 26.6 fixed point rounded up to whole pixels.
inline int FT_RoundUp(long v) {
    return (int)((v + 63) >> 6);
}

// The FreeType library, initialised on first use and kept for the process
// ("Error while initialising FreeType %d\n" logged once on failure; null
// then). FreeType_Done closes it; every face must be closed before.
FT_Library FreeType_Library();
void FreeType_Done();

// The alpha (0..255) of pixel j of a bitmap row: 1-bit set bits 255, 2- and
// 4-bit grey scaled to 0..255, 8-bit grey and LCD bytes as they are; -1 for
// pixel modes that write nothing (none, colour).
int GlyphPixelAlpha(const FT_Bitmap& bitmap, const unsigned char* row, unsigned j);

struct OvFTGlyphSlot {
    OvFTGlyphSlot* next = nullptr; // towards the tail
    OvFTGlyphSlot* prev = nullptr; // towards the head
    OvGlyph2* glyph = nullptr;
    int x = 0, y = 0;  // the cell's corner
    int lastUsed = -1; // graphics frame count of its last use
};

struct OvFTGlyphCache {
    OvFTGlyphSlot* head = nullptr;
    OvFTGlyphSlot* tail = nullptr;
    Texture* texture = nullptr; // CPU-side pixels, freed through textureId
    FT_Face face = nullptr;     // owned by the font
    int textureId = -1;
    int slotCount = 0;
    int cellWidth = 0, cellHeight = 0;
    int textureWidth = 0, textureHeight = 0;
    int paddingX = 2, paddingY = 2;
    bool distanceFieldFromBitmap = false, distanceField = false;
    std::vector<OvFTGlyphSlot> slots;

    // Cells of the face's size, min(glyph count, cells that fit) slots (at
    // least 1) linked head to tail in cell order, and a w x h texture of
    // transparent white.
    void Init(int width, int height, int unused, FT_Face face, int glyphCount);
    // Renders the glyph into the least recently used slot and returns it.
    OvFTGlyphSlot* GetLRUSlot(OvGlyph2* glyph, int frame, bool antialias);

    // Flushes the pending vertex batch (Graphics::Flush; tests count it).
    static void (*ms_flush)();
};
