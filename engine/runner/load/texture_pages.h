// The texture page chunk ("TXTR"): one texture slot per page, then the page
// entries of "TPAG" rewritten to name slots instead of pages. Main thread,
// called once by the full load.
//
// "TXTR" body: u32 n, n u32 offsets of page records. Page record (28 bytes):
//   0 u32 flags (bit 0 handed to texture creation)   4 u32 mip levels
//   8 u32 data length   12 u32 width   16 u32 height (low 16 bits used)
//   20 u32 index within the texture group   24 u32 data offset (0: loaded later)
// "TPAG" body: u32 count, count u32 entry offsets; an entry holds its s16
// page number at byte 20, which becomes the page's slot id.
#pragma once

#include <cstdint>

// Slot id of each page, in page order; null when there are no pages.
extern int* g_OvTextures;
extern int g_NumOvTextures;

// Creates the slots and rewrites the page entries. False (logged as corrupt
// data naming the offset) when a count, record or data range lies outside the
// chunk or the file; with no "TPAG" chunk read before, the entries are left
// alone and a line says so.
bool Texture_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);

// Frees the texture table (load start, shutdown, tests).
void Texture_Reset();
