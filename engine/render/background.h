// Background assets as the room's legacy background slots and the tile maps
// see them: their size, their image for drawing, and their tile-set fields.
// Main thread only.
#pragma once

#include <cstdint>

struct OvTPageEntry;

class CBackground {
public:
    // The texture-page entry of the background's image, for drawing it
    // stretched; null when it has none.
    OvTPageEntry* GetTexture() const;
    // The data file's entry (not owned), null when none.
    OvTPageEntry* m_pTexture = nullptr;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int32_t m_width = 0;
    int32_t m_height = 0;
    // Tile-set fields; all 0 (and no tile ids) for a background that is no
    // tile set. Tile ids: m_tileCount x m_framesPerTile image cells, entry
    // (frame + m_framesPerTile x tile), read in place in the data file.
    int32_t m_tileWidth = 0;
    int32_t m_tileHeight = 0;
    int32_t m_tileBorderX = 0;
    int32_t m_tileBorderY = 0;
    uint32_t m_tileColumns = 0;
    int32_t m_framesPerTile = 0;
    int32_t m_tileCount = 0;
    int64_t m_frameLength = 0; // microseconds per animation frame
    const uint32_t* m_pTileIds = nullptr;
};

// Reads the BGND chunk (asset_load.h): one slot per record offset (0 keeps
// the slot empty), each background with its asset name, its size from its
// texture-page entry and, in a data file of the current major version whose
// record is of tile-set version 2 or more, its tile-set fields. A record or
// its tile ids outside the file is reported corrupt and the table is left as
// it was.
// Adds a background asset (not owned) and returns its index.
int Background_Add(CBackground* background);
// Whether index holds a background (false for negative or too large indices).
bool Background_Exists(int index);
// The background of an index, or null.
CBackground* Background_Data(int index);
// The asset name of an index, "<undefined>" for a bad index or empty slot.
const char* Background_Name(int index);
// Forgets every background (tests, shutdown).
void Background_FreeAll();
// Shutdown: Background_FreeAll.
void FINALIZE_Background();

// Texture page size used for font glyphs.
extern int32_t g_nFontTextureSize;
