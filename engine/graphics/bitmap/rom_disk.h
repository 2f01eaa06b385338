// The built-in image table as the engine reads it: its entries' bytes and
// sizes, textures made from them, and whether an address lies in the table
// (so that texture deletion does not free those bytes). Set once at start-up
// with RomDisk::Init(g_RomDisk) (builtin_images.h); never changes afterwards.
// Main thread.
#pragma once

#include <cstdint>

struct Texture;

class RomDisk {
public:
    // The table: s32 count, count pairs of s32 size and s32 offset, entries.
    static uint8_t* ms_pRomDiskBase;
    // The sum of the entries' sizes (0 for a count of 0 or less).
    static int ms_nRomDiskSize;

    static void Init(uint8_t* blob);
    // Entry i's bytes, or null when 0 <= i < count does not hold.
    static void* Load(int i);
    // Entry i's size, or 0.
    static int Size(int i);
    // A file texture keeping entry i's bytes (decoded on first use, may be
    // scaled down by the texture scale); a texture of no data for a number
    // outside the table.
    static Texture* LoadTexture(int i);
    // base <= p < base + ms_nRomDiskSize.
    static bool MemoryInRomDisk(const void* p);
};
