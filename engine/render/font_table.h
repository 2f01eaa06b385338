// The font table: font indices (what scripts and the game data use) to fonts
// and asset names. Slots of deleted fonts stay empty; the add operations
// always append, so indices are never reused. Filled from the FONT chunk
// (Font_Load) after Font_Init empties it. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFontFr;

struct Font_Main {
    static std::vector<CFontFr*> items;    // capacity = size; null: empty slot
    static std::vector<std::string> names; // asset names, parallel to items
    static int number;                     // slots in use
};

void Font_Init();
bool Font_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
int Font_Number();
bool Font_Exists(int index);
// The asset name; "<undefined>" for a bad index or empty slot.
const char* Font_Name(int index);
// The lowest used slot whose asset name equals name exactly; -1 when none.
int Font_Find(const char* name);
CFontFr* Font_Data(int index);
int CountFonts();
// Appends an outline font named "__newfont<index>"; -1 (slot given back)
// when the font is not valid.
int Font_Add(const char* fileName, float size, bool bold, bool italic, int first, int last);
// Append a sprite font (map first, first + 1, ... or the UTF-8 map), named
// and failing as Font_Add.
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation);
// Replace a good slot's font with a valid sprite font (the asset name
// stays); false, the slot unchanged, otherwise.
bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char* map, bool proportional, int separation);
// Destroys the slot's font and name; false for a bad index or empty slot.
bool Font_Delete(int index);
void Font_FreeTextures();
// Shutdown: every font's texture, the table, then the FreeType library.
void FINALIZE_Font_Main();
// Points text drawing's font lookups (g_GraphicsServices) at the table.
void FontTable_InstallServices();
