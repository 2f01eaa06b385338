// Background assets as the room's legacy background slots see them: their
// size, and their image for drawing.
// Main thread only.
#pragma once

#include <cstdint>

struct OvTPageEntry;

class CBackground {
public:
    // The texture-page entry of the background's image, for drawing it
    // stretched; null when it has none.
    OvTPageEntry* GetTexture() const { return m_pTexture; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The image tiled (each direction that tiles) over the room extents from
    // (x, y) at the scales, blended with the colour (low 24 bits) and alpha;
    // the area is where the caller wants it (the room extents already say so).
    // Nothing without an image.
    void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float left,
                   float top, float width, float height, uint32_t colour, float alpha) const;
    // The part (left, top, width, height) of the image with its top-left at
    // (x, y), scaled and blended. Nothing without an image.
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // The image's texture-page entry (not owned), null when it has none.
    OvTPageEntry* m_pTexture = nullptr;
};

// Adds a background asset (not owned) and returns its index.
int Background_Add(CBackground* background);
// Whether index holds a background (false for negative or too large indices).
bool Background_Exists(int index);
// The background of an index, or null.
CBackground* Background_Data(int index);
// Forgets every background (tests, shutdown).
void Background_FreeAll();
// Shutdown: Background_FreeAll.
void FINALIZE_Background();

// Texture page size used for font glyphs.
extern int32_t g_nFontTextureSize;
