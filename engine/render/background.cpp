// Background asset table and the BGND chunk reader.
#include "engine/render/background.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/asset_load.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"

int32_t g_nFontTextureSize = 1024;

namespace {
struct Slot {
    CBackground* background = nullptr;
    std::unique_ptr<CBackground> owned; // the loader's backgrounds
    std::string name;
};
std::vector<Slot>& Table() {
    static std::vector<Slot> table;
    return table;
}

// BGND record layout (offsets from the record).
constexpr uint32_t kRecordHead = 24;    // name .. tile-set version
constexpr uint32_t kRecordTileSet = 64; // .. frame length; tile ids follow
constexpr int32_t kTileSetVersion = 2;  // first version with tile-set fields

// Reads one record; false (with the chunk reported corrupt) when it does not
// fit in the file.
bool LoadRecord(CBackground* b, std::string* name, uint32_t offset, const unsigned char* image,
                uint32_t imageSize) {
    if (!Wad_InRange(imageSize, offset, kRecordHead)) {
        Wad_ReportCorrupt("BGND", offset, "background record outside the file");
        return false;
    }
    const unsigned char* r = image + offset;
    const char* text = Wad_String(image, imageSize, Wad_ReadU32(r));
    if (text == nullptr) {
        Wad_ReportCorrupt("BGND", offset, "background name outside the file");
        return false;
    }
    *name = text;
    const uint32_t entryAt = Wad_ReadU32(r + 16);
    if (entryAt != 0) {
        if (!Wad_InRange(imageSize, entryAt, sizeof(OvTPageEntry))) {
            Wad_ReportCorrupt("BGND", offset, "texture entry outside the file");
            return false;
        }
        // The size is the entry's untrimmed size.
        OvTPageEntry entry;
        memcpy(&entry, image + entryAt, sizeof entry);
        b->m_width = entry.ow;
        b->m_height = entry.oh;
        // Drawing reads the entry in place, as sprites do.
        b->m_pTexture = reinterpret_cast<OvTPageEntry*>(const_cast<unsigned char*>(image + entryAt));
    }
    if (!g_isTarsel || (int32_t)Wad_ReadU32(r + 20) < kTileSetVersion) return true;
    if (!Wad_InRange(imageSize, offset, kRecordTileSet)) {
        Wad_ReportCorrupt("BGND", offset, "tile-set fields outside the file");
        return false;
    }
    const int32_t framesPerTile = (int32_t)Wad_ReadU32(r + 44);
    const int32_t tileCount = (int32_t)Wad_ReadU32(r + 48);
    const uint64_t ids =
        (uint64_t)(framesPerTile > 0 ? framesPerTile : 0) * (uint64_t)(tileCount > 0 ? tileCount : 0);
    if (framesPerTile < 0 || tileCount < 0 || ids > imageSize / 4 ||
        !Wad_InRange(imageSize, (uint64_t)offset + kRecordTileSet, ids * 4)) {
        Wad_ReportCorrupt("BGND", offset, "tile ids outside the file");
        return false;
    }
    // The ids are read in place as 32-bit words.
    if (ids > 0 && ((uintptr_t)(r + kRecordTileSet) & 3u) != 0) {
        Wad_ReportCorrupt("BGND", offset, "misaligned tile ids");
        return false;
    }
    b->m_tileWidth = (int32_t)Wad_ReadU32(r + 24);
    b->m_tileHeight = (int32_t)Wad_ReadU32(r + 28);
    b->m_tileBorderX = (int32_t)Wad_ReadU32(r + 32);
    b->m_tileBorderY = (int32_t)Wad_ReadU32(r + 36);
    b->m_tileColumns = Wad_ReadU32(r + 40);
    b->m_framesPerTile = framesPerTile;
    b->m_tileCount = tileCount;
    b->m_frameLength = (int64_t)Wad_ReadU64(r + 56);
    b->m_pTileIds = ids > 0 ? reinterpret_cast<const uint32_t*>(r + kRecordTileSet) : nullptr;
    return true;
}
} // namespace

void Background_Init() {
    Background_FreeAll();
}

bool Background_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                     uint32_t imageSize) {
    const uint32_t chunkAt = (uint32_t)(body - image);
    if (length < 4) {
        Wad_ReportCorrupt("BGND", chunkAt, "no background count");
        return false;
    }
    const uint32_t count = Wad_ReadU32(body);
    if (count > (length - 4) / 4) {
        Wad_ReportCorrupt("BGND", chunkAt, "background count does not fit in the chunk");
        return false;
    }
    std::vector<Slot> loaded(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Wad_ReadU32(body + 4 + 4 * (size_t)i);
        if (offset == 0) continue; // the slot stays empty
        loaded[i].owned = std::make_unique<CBackground>();
        if (!LoadRecord(loaded[i].owned.get(), &loaded[i].name, offset, image, imageSize)) return false;
        loaded[i].background = loaded[i].owned.get();
    }
    Table() = std::move(loaded);
    return true;
}

int Background_Add(CBackground* background) {
    Table().push_back(Slot{background, nullptr, std::string()});
    return (int)Table().size() - 1;
}

bool Background_Exists(int index) {
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int index) {
    if (index < 0 || index >= (int)Table().size()) return nullptr;
    return Table()[(size_t)index].background;
}

const char* Background_Name(int index) {
    if (Background_Data(index) == nullptr) return "<undefined>";
    return Table()[(size_t)index].name.c_str();
}

void FINALIZE_Background() {
    Background_FreeAll();
}

void Background_FreeAll() {
    Table().clear();
}
