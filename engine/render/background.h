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
    OvTPageEntry* GetTexture() const;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int32_t m_width = 0;
    int32_t m_height = 0;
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
