// Building fonts: a FONT chunk record read from the game data, and an outline
// font made from a font file through FreeType (its glyphs are rendered on
// demand into the font's glyph cache, glyph_cache.h). Main thread.
#pragma once

#include <cstdint>
#include <string>

class CFontFr;

// font_add_enable_aa: outline fonts antialias (level 3) when on.
extern bool g_fontAddEnableAA;

// Clears the font and loads the record at file offset `at` of the game data
// (layout by data-file version: above 16 with the absolute size and the
// ascender and baseline offsets). The asset name goes to assetName. False,
// with "Corrupt game data" logged, when a field, name, texture-page entry or
// glyph record lies outside the file; the font is then cleared.
bool Font_LoadRecord(CFontFr& font, std::string& assetName, const unsigned char* image, uint32_t imageSize,
                     uint32_t at, int version);

// A new outline font of face 0 of the file (save area first, then bundle) at
// size points, 96 dpi; not valid (the FreeType text logged) when the file is
// missing or FreeType refuses it.
CFontFr* Font_CreateOutline(const char* fileName, float size, bool bold, bool italic, int first, int last);
