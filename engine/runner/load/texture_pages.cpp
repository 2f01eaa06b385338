// The texture page chunk reader.
#include "engine/runner/load/texture_pages.h"

#include <cstring>

#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/console.h"
#include "engine/runner/load/game_data.h"
#include "engine/support/memory/memory_manager.h"

int* g_OvTextures = nullptr;
int g_NumOvTextures = 0;

void Texture_Reset() {
    MemoryManager::Free(g_OvTextures);
    g_OvTextures = nullptr;
    g_NumOvTextures = 0;
}

namespace {

constexpr uint32_t kPageRecordSize = 28;
constexpr uint32_t kEntryPageField = 20;

// Rewrites every "TPAG" entry's page number into its slot id.
bool RemapPageEntries(unsigned char* image, uint32_t imageSize) {
    const unsigned char* tpag = g_pTexturePageChunk;
    uint32_t tpagLength = g_TexturePageChunkLength;
    if (tpag == nullptr) {
        dbg_csol.Output("TXTR: no texture page entries (TPAG) before the textures; entries left alone\n");
        return true;
    }
    uint32_t tpagAt = (uint32_t)(tpag - image);
    if (tpagLength < 4) {
        Wad_ReportCorrupt("TPAG", tpagAt, "no entry count");
        return false;
    }
    uint64_t count = Wad_ReadU32(tpag);
    if (4 + count * 4 > tpagLength) {
        Wad_ReportCorrupt("TPAG", tpagAt, "entry table past the end of the chunk");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t e = Wad_ReadU32(tpag + 4 + 4 * i);
        if (!Wad_InRange(imageSize, (uint64_t)e + kEntryPageField, 2)) {
            Wad_ReportCorrupt("TPAG", tpagAt + 4 + 4 * i, "page entry outside the file");
            return false;
        }
        unsigned char* field = image + e + kEntryPageField;
        int16_t page;
        memcpy(&page, field, 2);
        if (page < 0 || page >= g_NumOvTextures) {
            dbg_csol.Output("what!!!!\n");
            continue;
        }
        uint16_t slot = (uint16_t)g_OvTextures[page];
        memcpy(field, &slot, 2);
    }
    return true;
}

} // namespace

bool Texture_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                  uint32_t imageSize) {
    // The image is the loader's own writable buffer; the entries are patched in place.
    unsigned char* wad = const_cast<unsigned char*>(image);
    uint32_t at = (uint32_t)(body - image);
    if (length < 4) {
        Wad_ReportCorrupt("TXTR", at, "no page count");
        return false;
    }
    uint64_t n = Wad_ReadU32(body);
    if (4 + n * 4 > length) {
        Wad_ReportCorrupt("TXTR", at, "page table past the end of the chunk");
        return false;
    }
    Texture_Reset();
    if (n > 0) {
        g_OvTextures = static_cast<int*>(MemoryManager::Alloc(sizeof(int) * n, __FILE__, __LINE__, true));
        g_NumOvTextures = (int)n;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t rec = Wad_ReadU32(body + 4 + 4 * i);
        if (!Wad_InRange(imageSize, rec, kPageRecordSize)) {
            Wad_ReportCorrupt("TXTR", at + 4 + 4 * i, "page record outside the file");
            return false;
        }
        const unsigned char* r = image + rec;
        uint32_t flags = Wad_ReadU32(r);
        uint32_t mips = Wad_ReadU32(r + 4);
        uint32_t dataLength = Wad_ReadU32(r + 8);
        uint32_t width = Wad_ReadU32(r + 12) & 0xFFFF;
        uint32_t height = Wad_ReadU32(r + 16) & 0xFFFF;
        uint32_t groupIndex = Wad_ReadU32(r + 20);
        uint32_t dataAt = Wad_ReadU32(r + 24);
        if (dataAt != 0 && !Wad_InRange(imageSize, dataAt, dataLength)) {
            Wad_ReportCorrupt("TXTR", rec + 24, "page data outside the file");
            return false;
        }
        const int id =
            GR_Texture_Create(dataAt != 0 ? image + dataAt : nullptr, dataLength, false, (flags & 1) != 0);
        g_OvTextures[i] = id;
        RTexture* t = GR_Texture_Get_NoLoad(id);
        if (t == nullptr) continue;
        t->dataIndex = (int32_t)i;
        t->groupFileIndex = groupIndex;
        GR_Texture_SetMipLevels(id, mips);
        if (t->texture == nullptr) {
            t->width = t->pageWidth = (int16_t)width;
            t->height = t->pageHeight = (int16_t)height;
            t->texelW = 1.0f / (float)width;
            t->texelH = 1.0f / (float)height;
        }
    }
    if (!RemapPageEntries(wad, imageSize)) return false;
    TextureGroupInfo_RemapIndices();
    TextureGroupInfo_UpdateTextureGroupIDs();
    return true;
}
