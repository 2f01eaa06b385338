// RomDisk: reading the built-in image table.
#include "engine/graphics/bitmap/rom_disk.h"

#include <cstring>

#include "engine/graphics/gl/textures.h"

uint8_t* RomDisk::ms_pRomDiskBase = nullptr;
int RomDisk::ms_nRomDiskSize = 0;

namespace {

int32_t Word(const uint8_t* at) {
    int32_t v;
    memcpy(&v, at, 4);
    return v;
}

int Count() {
    return RomDisk::ms_pRomDiskBase != nullptr ? Word(RomDisk::ms_pRomDiskBase) : 0;
}

} // namespace

void RomDisk::Init(uint8_t* blob) {
    ms_pRomDiskBase = blob;
    ms_nRomDiskSize = 0;
    for (int i = 0, n = Count(); i < n; ++i)
        ms_nRomDiskSize += Size(i);
}

void* RomDisk::Load(int i) {
    if (i < 0 || i >= Count()) return nullptr;
    return ms_pRomDiskBase + Word(ms_pRomDiskBase + 8 + i * 8);
}

int RomDisk::Size(int i) {
    if (i < 0 || i >= Count()) return 0;
    return Word(ms_pRomDiskBase + 4 + i * 8);
}

Texture* RomDisk::LoadTexture(int i) {
    ImageInfo info{};
    return Graphics::CreateTextureFromFile(Load(i), Size(i), &info, 0, true);
}

bool RomDisk::MemoryInRomDisk(const void* p) {
    const auto* address = static_cast<const uint8_t*>(p);
    return ms_pRomDiskBase != nullptr && address >= ms_pRomDiskBase &&
           address < ms_pRomDiskBase + ms_nRomDiskSize;
}
