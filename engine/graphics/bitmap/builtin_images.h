// The built-in images the engine carries itself, made by this program when
// it starts (no image file is read): the particle shapes, the mouse cursor
// and the debug font of the performance overlay, held in the built-in image
// table g_RomDisk that RomDisk (rom_disk.h) reads.
//
// g_RomDisk: s32 count, count pairs of s32 size and s32 offset (from the
// table's start), then the entries. Raw entries are "RAW ", u32 width,
// u32 height, u32 format 0 (32-bit RGBA, red in the first byte), the rows
// top-down.
//   0      1 x 1 opaque white, raw
//   1..14  64 x 64 particle shapes, raw: white, the shape in alpha; pixel,
//          disk, square, line, star, circle, ring, sphere, flare, spark,
//          explosion, cloud, smoke, snow
//   15     256 x 128 debug font, raw: white glyphs in alpha, placed as
//          GeneralFontTable says
//   16     32 x 32 mouse cursor, PNG: a white arrow outlined in black
#pragma once

#include <cstdint>

constexpr int kRomDiskEntries = 17;
constexpr int kRomDiskFirstShape = 1;
constexpr int kRomDiskShapeCount = 14;
constexpr int kRomDiskShapeSize = 64;
constexpr int kRomDiskDebugFont = 15;
constexpr int kRomDiskCursor = 16;
constexpr int kRomDiskCursorSize = 32;
constexpr int kDebugFontWidth = 256;
constexpr int kDebugFontHeight = 128;

// The table's bytes, made during the program's static initialisation
// (plain computation and libpng; nothing from the memory manager).
extern unsigned char g_RomDisk[];

// One glyph of the debug font: its place in the font image (texels) and its
// size in pixels; the width is also the pen advance.
struct FontGlyph {
    uint8_t x, y, width, height;
};
static_assert(sizeof(FontGlyph) == 4);

// Character codes 32 to 136, one entry each. The space is never drawn (its
// place is the image's last column); "0" is at (0, 17), "@" at (0, 32), "A"
// at (14, 32) and "a" at (11, 65). Glyph tops share one line; the baseline
// lies about 10 pixels below it.
constexpr int kFontFirstCode = 32;
constexpr int kFontLastCode = 136;
constexpr int kFontGlyphs = kFontLastCode - kFontFirstCode + 1;
extern const FontGlyph (&GeneralFontTable)[kFontGlyphs];
