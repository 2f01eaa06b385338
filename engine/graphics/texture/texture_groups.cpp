// Texture groups and embedded images: the chunk readers, the remap and stamp
// of the pages, the status flags and the debug table.
#include "engine/graphics/texture/texture_groups.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/gl/textures.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_load_manager.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/texture_pages.h"
#include "engine/support/memory/memory_manager.h"

TextureGroupInfo* g_TextureGroupInfo = nullptr;
int g_NumTextureGroupInfo = 0;
EmbeddedImage* g_EmbeddedImages = nullptr;
int g_NumEmbeddedImages = 0;
EmbeddedImage* g_pFallbackTexture = nullptr;

namespace {

constexpr uint32_t kGroupRecordSize = 36;
constexpr char kInternalPrefix[] = "__Ov__";

bool IsInternal(const char* name) {
    return name != nullptr && strncmp(name, kInternalPrefix, sizeof kInternalPrefix - 1) == 0;
}

// Reads one chunk, reporting the first thing that lies outside the file.
class ChunkReader {
public:
    ChunkReader(const char* tag, const unsigned char* body, const unsigned char* image, uint32_t imageSize)
        : tag_(tag), image_(image), size_(imageSize), at_(uint32_t(body - image)) {}

    bool Fail(uint32_t offset, const char* what) {
        Wad_ReportCorrupt(tag_, offset, what);
        return false;
    }
    // A string at the offset stored at field: null for 0 (when allowed).
    bool String(uint32_t field, bool optional, const char** out, const char* what) {
        const uint32_t offset = Wad_ReadU32(image_ + field);
        *out = Wad_String(image_, size_, offset);
        return *out != nullptr || (optional && offset == 0) || Fail(field, what);
    }
    // A list {u32 count, count s32} at the offset stored at field (0: none),
    // 4-aligned since its entries are read in place.
    bool List(uint32_t field, int32_t* count, const int32_t** entries) {
        const uint32_t offset = Wad_ReadU32(image_ + field);
        *count = 0;
        *entries = nullptr;
        if (offset == 0) return true;
        if ((offset & 3) != 0) return Fail(field, "list not 4-aligned");
        if (!Wad_InRange(size_, offset, 4)) return Fail(field, "list outside the file");
        const uint32_t n = Wad_ReadU32(image_ + offset);
        if (n > 0x7FFFFFFFu || !Wad_InRange(size_, uint64_t(offset) + 4, uint64_t(n) * 4))
            return Fail(offset, "list entries past the end of the file");
        *count = int32_t(n);
        *entries = reinterpret_cast<const int32_t*>(image_ + offset + 4);
        return true;
    }
    bool InFile(uint32_t offset, uint32_t size) const { return Wad_InRange(size_, offset, size); }
    uint32_t At() const { return at_; }
    const unsigned char* Image() const { return image_; }

private:
    const char* tag_;
    const unsigned char* image_;
    uint32_t size_;
    uint32_t at_;
};

void FreeGroups(TextureGroupInfo* groups, int count) {
    for (int i = 0; i < count; ++i)
        MemoryManager::Free(groups[i].textures);
    MemoryManager::Free(groups);
}

// The atlas pages of a listed skeleton sprite's skeleton.
CSkeletonSprite* SkeletonOf(int spriteIndex) {
    const CSprite* sprite = Sprite_Data(spriteIndex);
    return sprite != nullptr ? sprite->i_pSkeleton : nullptr;
}

// One group record: strings, lists, and the textures (page list, then the
// skeletons' atlas pages).
bool ReadGroup(ChunkReader& in, uint32_t record, TextureGroupInfo* g) {
    const unsigned char* r = in.Image() + record;
    int32_t pages = 0;
    const int32_t* pageList = nullptr;
    if (!in.String(record, false, &g->name, "group name outside the file") ||
        !in.String(record + 4, true, &g->directory, "group directory outside the file") ||
        !in.String(record + 8, true, &g->extension, "group extension outside the file") ||
        !in.List(record + 16, &pages, &pageList) || !in.List(record + 20, &g->spriteCount, &g->sprites) ||
        !in.List(record + 24, &g->skeletonCount, &g->skeletons) ||
        !in.List(record + 28, &g->fontCount, &g->fonts) ||
        !in.List(record + 32, &g->tilesetCount, &g->tilesets))
        return false;
    g->loadType = Wad_ReadU32(r + 12);
    g->loaded = g->loadType == 0 ? 1 : 0;
    g->pageCount = pages;
    int64_t total = pages;
    for (int i = 0; i < g->skeletonCount; ++i)
        if (CSkeletonSprite* skeleton = SkeletonOf(g->skeletons[i]))
            total += std::max(0, g_GraphicsServices.skeletonAtlasPageCount(skeleton));
    if (total > 0x7FFFFFFF) return in.Fail(record, "too many pages");
    g->textureCount = int32_t(total);
    g->textures = static_cast<int32_t*>(MemoryManager::Alloc(
        sizeof(int32_t) * size_t(std::max<int64_t>(total, 1)), __FILE__, __LINE__, true));
    if (pages > 0) memcpy(g->textures, pageList, sizeof(int32_t) * size_t(pages));
    int at = pages;
    for (int i = 0; i < g->skeletonCount; ++i) {
        CSkeletonSprite* skeleton = SkeletonOf(g->skeletons[i]);
        if (skeleton == nullptr) continue;
        const int count = std::max(0, g_GraphicsServices.skeletonAtlasPageCount(skeleton));
        for (int p = 0; p < count && at < g->textureCount; ++p)
            g->textures[at++] = g_GraphicsServices.skeletonAtlasTextureID(skeleton, p);
    }
    return true;
}

} // namespace

// --- texture groups --------------------------------------------------------------------------------------

bool TextureGroupInfo_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                           uint32_t imageSize) {
    ChunkReader in("TGIN", body, image, imageSize);
    if (length < 4) return in.Fail(in.At(), "no version");
    if (Wad_ReadU32(body) > 1) return false;
    if (length < 8) return in.Fail(in.At(), "no group count");
    const int32_t n = int32_t(Wad_ReadU32(body + 4));
    TextureGroupInfo* groups = nullptr;
    if (n > 0) {
        if (8 + uint64_t(n) * 4 > length) return in.Fail(in.At(), "group table past the end of the chunk");
        groups = static_cast<TextureGroupInfo*>(
            MemoryManager::Alloc(sizeof(TextureGroupInfo) * size_t(n), __FILE__, __LINE__, true));
        for (int i = 0; i < n; ++i) {
            const uint32_t field = in.At() + 8 + 4 * uint32_t(i);
            const uint32_t record = Wad_ReadU32(body + 8 + 4 * i);
            const bool ok = in.InFile(record, kGroupRecordSize)
                                ? ReadGroup(in, record, &groups[i])
                                : in.Fail(field, "group record outside the file");
            if (!ok) {
                FreeGroups(groups, n);
                return false;
            }
        }
    }
    TextureGroupInfo_Free();
    g_TextureGroupInfo = groups;
    g_NumTextureGroupInfo = n > 0 ? n : 0;
    return true;
}

void TextureGroupInfo_RemapIndices() {
    for (int i = 0; i < g_NumTextureGroupInfo; ++i) {
        TextureGroupInfo& g = g_TextureGroupInfo[i];
        for (int p = 0; p < g.pageCount; ++p)
            if (g.textures[p] >= 0 && g.textures[p] < g_NumOvTextures)
                g.textures[p] = g_OvTextures[g.textures[p]];
    }
}

void TextureGroupInfo_UpdateTextureGroupIDs() {
    for (int i = 0; i < g_NumTextureGroupInfo; ++i) {
        const TextureGroupInfo& g = g_TextureGroupInfo[i];
        for (int t = 0; t < g.textureCount; ++t) {
            const int id = g.textures[t];
            if (id < 0 || id >= tex_numb) continue;
            RTexture* slot = tex_textures.arr[id];
            slot->groupIndex = i;
            slot->internalGroup = IsInternal(g.name) ? 1 : 0;
        }
    }
}

TextureGroupInfo* TextureGroupInfo_GetFromIndex(int index) {
    return index >= 0 && index < g_NumTextureGroupInfo ? &g_TextureGroupInfo[index] : nullptr;
}

TextureGroupInfo* TextureGroupInfo_Find(const char* name, int* index) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < g_NumTextureGroupInfo; ++i) {
        if (g_TextureGroupInfo[i].name == nullptr || strcmp(g_TextureGroupInfo[i].name, name) != 0) continue;
        if (index != nullptr) *index = i;
        return &g_TextureGroupInfo[i];
    }
    return nullptr;
}

TextureGroupInfo* TextureGroupInfo_FindTex(int textureId) {
    for (int i = 0; i < g_NumTextureGroupInfo; ++i) {
        const TextureGroupInfo& g = g_TextureGroupInfo[i];
        if (std::find(g.textures, g.textures + g.textureCount, textureId) != g.textures + g.textureCount)
            return &g_TextureGroupInfo[i];
    }
    return nullptr;
}

void TextureGroupInfo_RefreshTextureState(int index) {
    TextureGroupInfo* g = TextureGroupInfo_GetFromIndex(index);
    if (g == nullptr) return;
    g->loaded = g->uploaded = 1;
    g->failed = 0;
    for (int i = 0; i < g->textureCount; ++i) {
        const RTexture* r = GR_Texture_Get_NoLoad(g->textures[i]);
        // A page whose file failed has no texture: its failure counts first.
        if (r != nullptr && r->loadFailed != 0) g->failed = 1;
        if (r == nullptr || r->texture == nullptr || r->borrowed) {
            g->loaded = g->uploaded = 0;
            return;
        }
        if ((r->texture->flags & kTexFlagResident) == 0) g->uploaded = 0;
    }
}

void GR_Refresh_Texture_Status(int textureId) {
    const RTexture* r = GR_Texture_Get_NoLoad(textureId);
    if (r != nullptr) TextureGroupInfo_RefreshTextureState(r->groupIndex);
}

int TextureGroupInfo_GetStatus(int index) {
    const TextureGroupInfo* g = TextureGroupInfo_GetFromIndex(index);
    if (g == nullptr) return -1;
    if (g->uploaded) return 3;
    TextureLoadManager* manager = g_pTexLoadMan;
    if (manager == nullptr) return -1;
    // The lookup holds the manager's mutex.
    if (manager->GetTextureGroupLoadRequestInProgress(index, false) != -1) return g->loaded ? 2 : 1;
    return g->loaded ? 2 : 0;
}

const char* TextureGroupInfo_StatusName(int status) {
    static const char* const kNames[] = {"Unloaded", "Loading", "Loaded", "Fetched"};
    return status >= 0 && status <= 3 ? kNames[status] : "Unknown";
}

void TextureGroupInfo_DrawDebugDisplay() {
    if (g_pTexLoadMan == nullptr || !g_pTexLoadMan->debugDisplay) return;
    constexpr uint32_t kOutline = 0xFF000000u, kText = 0xFFFFFFFFu;
    int nameWidth = 200;
    for (int i = 0; i < g_NumTextureGroupInfo; ++i)
        if (const char* name = g_TextureGroupInfo[i].name)
            nameWidth = std::max(nameWidth, GraphicsPerf::strwidth(name, int(strlen(name))) + 20);
    const float line = GraphicsPerf::ms_heightFont;
    const float statusX = 10.0f + float(nameWidth) + 10.0f;
    GraphicsPerf::oprintf(10, 100, kOutline, kText, "Texture Group Info");
    float y = 100.0f + 2.0f * line;
    GraphicsPerf::oprintf(10, y, kOutline, kText, "Name:");
    GraphicsPerf::oprintf(statusX, y, kOutline, kText, "Status:");
    for (int i = 0; i < g_NumTextureGroupInfo; ++i) {
        const char* name = g_TextureGroupInfo[i].name;
        if (name == nullptr || IsInternal(name)) continue;
        y += line;
        GraphicsPerf::oprintf(10, y, kOutline, kText, "%s", name);
        GraphicsPerf::oprintf(statusX, y, kOutline, kText, "%s",
                              TextureGroupInfo_StatusName(TextureGroupInfo_GetStatus(i)));
    }
}

void TextureGroupInfo_Free() {
    FreeGroups(g_TextureGroupInfo, g_NumTextureGroupInfo);
    g_TextureGroupInfo = nullptr;
    g_NumTextureGroupInfo = 0;
}

// --- embedded images -------------------------------------------------------------------------------------

bool EmbeddedImages_Load(const unsigned char* body, uint32_t length, const unsigned char* image,
                         uint32_t imageSize) {
    ChunkReader in("EMBI", body, image, imageSize);
    if (length < 4) return in.Fail(in.At(), "no version");
    if (Wad_ReadU32(body) != 1) return false;
    if (length < 8) return in.Fail(in.At(), "no image count");
    const uint32_t n = Wad_ReadU32(body + 4);
    if (8 + uint64_t(n) * 8 > length) return in.Fail(in.At(), "image table past the end of the chunk");
    EmbeddedImage* images = n > 0 ? static_cast<EmbeddedImage*>(MemoryManager::Alloc(
                                        sizeof(EmbeddedImage) * size_t(n), __FILE__, __LINE__, true))
                                  : nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t field = in.At() + 8 + 8 * i;
        const uint32_t entry = Wad_ReadU32(body + 12 + 8 * i);
        bool ok = in.String(field, true, &images[i].name, "image name outside the file");
        if (ok && entry != 0) {
            ok = ((entry & 1) == 0 && in.InFile(entry, sizeof(OvTPageEntry))) ||
                 in.Fail(field + 4, "texture-page entry outside the file");
            // The entries are used in place; the loader's image is writable.
            images[i].entry =
                ok ? reinterpret_cast<OvTPageEntry*>(const_cast<unsigned char*>(image) + entry) : nullptr;
        }
        if (!ok) {
            MemoryManager::Free(images);
            return false;
        }
    }
    EmbeddedImages_Free();
    g_EmbeddedImages = images;
    g_NumEmbeddedImages = int(n);
    return true;
}

EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < g_NumEmbeddedImages; ++i) {
        const char* own = g_EmbeddedImages[i].name;
        if (own != nullptr && (substring ? strstr(own, name) != nullptr : strcmp(own, name) == 0))
            return &g_EmbeddedImages[i];
    }
    return nullptr;
}

void SetupFallbackTexture() {
    g_pFallbackTexture = EmbeddedImage_Find("fallbacktexture", true);
}

void EmbeddedImages_Free() {
    MemoryManager::Free(g_EmbeddedImages);
    g_EmbeddedImages = nullptr;
    g_NumEmbeddedImages = 0;
    g_pFallbackTexture = nullptr;
}
