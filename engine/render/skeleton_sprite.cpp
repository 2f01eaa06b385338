// Skeleton sprites: building from sprite records and files, the atlas page
// textures (the kit's three callbacks), name lists and the render
// subsystem's skeleton services.
#include "engine/render/skeleton_sprite.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/graphics_services.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

char g_pLastSpineError[1024] = "";
SkeletonTextKey g_SkeletonTextKey = kSkeletonTextKey;
bool g_bFreeingSpineSprite = false;
CInstance* CSkeletonSprite::ms_drawInstance = nullptr;

namespace {

// Texture images waiting for the atlas pages of the sprite being built, in
// page order; empty while pages load from files. Only meaningful during one
// constructor call.
struct PendingTexture {
    const unsigned char* bytes;
    int size, width, height;
};
std::vector<PendingTexture> g_pendingTextures;
size_t g_nextPendingTexture = 0;

// A page's texture id is kept in its renderer object; -1 means none.
constexpr intptr_t kNoTexture = -1;

void SetPageTexture(spAtlasPage* page, int id) {
    page->rendererObject = (void*)(intptr_t)id;
}
int PageTexture(const spAtlasPage* page) {
    return (int)(intptr_t)page->rendererObject;
}

// A copy of length stored bytes, descrambled, with a terminating zero.
std::vector<char> DecodedText(const unsigned char* stored, int length) {
    std::vector<char> text((size_t)length + 1, '\0');
    if (length > 0) memcpy(text.data(), stored, (size_t)length);
    CSkeletonSprite::SimpleDecode(reinterpret_cast<unsigned char*>(text.data()), length);
    return text;
}

void SetLastError(const char* what, const char* detail) {
    snprintf(g_pLastSpineError, sizeof g_pLastSpineError, "%s%s", what, detail != nullptr ? detail : "");
}

// The save area's copy of a file when it has one, else the bundle's.
unsigned char* ReadGameFile(const char* name, unsigned* length) {
    *length = 0;
    if (LoadSave::SaveFileExists(name)) return LoadSave::ReadSaveFile(name, length);
    if (LoadSave::BundleFileExists(name)) return LoadSave::ReadBundleFile(name, length);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Kit callbacks

void _spAtlasPage_createTexture(spAtlasPage* self, const char* path) {
    SetPageTexture(self, kNoTexture);
    if (!g_pendingTextures.empty()) {
        const PendingTexture& t = g_pendingTextures[g_nextPendingTexture];
        self->width = t.width;
        self->height = t.height;
        // The texture keeps the image file and frees it unless it lies in the
        // game data; an image from elsewhere is handed over as a copy.
        const unsigned char* bytes = t.bytes;
        if (!MemoryInWad(bytes) && t.size > 0) {
            unsigned char* copy =
                static_cast<unsigned char*>(MemoryManager::Alloc((size_t)t.size, __FILE__, __LINE__, false));
            if (copy == nullptr) return;
            memcpy(copy, bytes, (size_t)t.size);
            bytes = copy;
        }
        SetPageTexture(self, GR_Texture_Create_And_Fill(0, 0, bytes, t.size));
        // Pages past the last record reuse it.
        if (g_nextPendingTexture + 1 < g_pendingTextures.size()) ++g_nextPendingTexture;
        return;
    }
    unsigned length = 0;
    unsigned char* bytes = path != nullptr ? ReadGameFile(path, &length) : nullptr;
    if (bytes == nullptr) return;
    int width = 0, height = 0;
    unsigned char* pixels = ReadPNGFile(bytes, length, &width, &height, false);
    if (pixels != nullptr && width > 0 && height > 0) {
        self->width = width;
        self->height = height;
        SetPageTexture(self, GR_Texture_Create_And_Fill(width, height, pixels, width * height * 4));
    }
    FreePNGFile();
    MemoryManager::Free(bytes);
}

void _spAtlasPage_disposeTexture(spAtlasPage* self) {
    const int id = PageTexture(self);
    if (id >= 0 && g_bFreeingSpineSprite) GR_Texture_Free(id);
}

char* _spUtil_readFile(const char* path, int* length) {
    return _spReadFile(path, length);
}

// ---------------------------------------------------------------------------
// Building

CSkeletonSprite::CSkeletonSprite(const unsigned char* data, int jsonLength, int atlasLength, int textureBytes,
                                 int width, int height) {
    g_pendingTextures.assign(1, PendingTexture{data + jsonLength + atlasLength, textureBytes, width, height});
    g_nextPendingTexture = 0;
    Build(data, jsonLength, atlasLength);
}

CSkeletonSprite::CSkeletonSprite(const unsigned char* data, int jsonLength, int atlasLength,
                                 int textureCount) {
    g_pendingTextures.clear();
    const unsigned char* record = data + jsonLength + atlasLength;
    for (int i = 0; i < textureCount; ++i) {
        int32_t w, h, size;
        memcpy(&w, record, 4);
        memcpy(&h, record + 4, 4);
        memcpy(&size, record + 8, 4);
        g_pendingTextures.push_back(PendingTexture{record + 12, size, w, h});
        record += 12 + (size_t)size;
    }
    g_nextPendingTexture = 0;
    Build(data, jsonLength, atlasLength);
}

void CSkeletonSprite::Build(const unsigned char* data, int jsonLength, int atlasLength) {
    // The stored texts are descrambled in copies: the game data may be read
    // again (a restart) and must keep its stored form.
    const std::vector<char> json = DecodedText(data, jsonLength);
    const std::vector<char> atlas = DecodedText(data + jsonLength, atlasLength);
    m_pAtlas = spAtlas_create(atlas.data(), atlasLength, "", nullptr);
    g_pendingTextures.clear();
    if (m_pAtlas == nullptr) {
        SetLastError("atlas: ", spAtlas_getError());
        return;
    }
    m_pJson = spSkeletonJson_create(m_pAtlas);
    m_pSkeletonData = spSkeletonJson_readSkeletonDataLength(m_pJson, json.data(), jsonLength);
    if (m_pSkeletonData == nullptr) SetLastError("", m_pJson->error);
}

CSkeletonSprite::CSkeletonSprite(const char* path) {
    g_pendingTextures.clear();
    g_nextPendingTexture = 0;
    if (path == nullptr) return;
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    if (separator == nullptr) {
        // Without a folder the atlas pages would be looked up with an empty
        // directory while the texts came from elsewhere; refuse the path.
        dbg_csol.Output("Skeleton file \"%s\" has no folder separator; not loaded\n", path);
        SetLastError("no folder separator in ", path);
        return;
    }
    const std::string folder(path, (size_t)(separator - path) + 1);
    std::string base(separator + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    LoadFromFile(base.c_str(), folder.c_str());
}

bool CSkeletonSprite::LoadFromFile(const char* base, const char* folder) {
    char atlasPath[1024], jsonPath[1024];
    snprintf(atlasPath, sizeof atlasPath, "%s%s.atlas", folder, base);
    snprintf(jsonPath, sizeof jsonPath, "%s%s.json", folder, base);
    unsigned atlasLength = 0, jsonLength = 0;
    unsigned char* atlas = ReadGameFile(atlasPath, &atlasLength);
    unsigned char* json = ReadGameFile(jsonPath, &jsonLength);
    bool read = false;
    if (atlas != nullptr && json != nullptr) {
        m_pAtlas = spAtlas_create(reinterpret_cast<const char*>(atlas), (int)atlasLength, folder, nullptr);
        if (m_pAtlas == nullptr) {
            dbg_csol.Output("Error: %s\n", spAtlas_getError());
            SetLastError("atlas: ", spAtlas_getError());
        } else {
            const spAtlasRegion* region = m_pAtlas->regions;
            const spAtlasPage* page = m_pAtlas->pages;
            if (region != nullptr)
                dbg_csol.Output("First region name: %s, x: %d, y: %d\n", region->name, region->x, region->y);
            if (page != nullptr)
                dbg_csol.Output("First page name: %s, size: %d, %d\n", page->name, page->width, page->height);
            m_pJson = spSkeletonJson_create(m_pAtlas);
            m_pSkeletonData = spSkeletonJson_readSkeletonDataLength(
                m_pJson, reinterpret_cast<const char*>(json), (int)jsonLength);
            if (m_pSkeletonData != nullptr) {
                const spSkin* skin = m_pSkeletonData->defaultSkin;
                dbg_csol.Output("Default skin name: %s\n", skin != nullptr ? skin->name : "");
                read = true;
            } else {
                dbg_csol.Output("Error: %s\n", m_pJson->error != nullptr ? m_pJson->error : "");
                SetLastError("", m_pJson->error);
            }
        }
    }
    if (atlas != nullptr) MemoryManager::Free(atlas);
    if (json != nullptr) MemoryManager::Free(json);
    return read;
}

CSkeletonSprite::~CSkeletonSprite() {
    if (m_pSkeletonData != nullptr) spSkeletonData_dispose(m_pSkeletonData);
    if (m_pJson != nullptr) spSkeletonJson_dispose(m_pJson);
    if (m_pClipper != nullptr) spSkeletonClipping_dispose(m_pClipper);
    g_bFreeingSpineSprite = true;
    if (m_pAtlas != nullptr) spAtlas_dispose(m_pAtlas);
    g_bFreeingSpineSprite = false;
}

void CSkeletonSprite::SimpleDecode(unsigned char* text, int length) {
    if (text != nullptr && length > 0) SkeletonTextDescramble(g_SkeletonTextKey, text, (size_t)length);
}

bool CSkeletonSprite::HasData() const {
    return m_pJson != nullptr && m_pSkeletonData != nullptr && m_pAtlas != nullptr;
}

// ---------------------------------------------------------------------------
// Queries

namespace {

void AddName(CDS_List* list, const char* name) {
    RValue v;
    OvCreateString(&v, name != nullptr ? name : "");
    list->Add(&v);
    FREE_RValue(&v);
}

// The names of count kit records, in order.
template <typename T> void AddNames(CDS_List* list, T* const* items, int count) {
    for (int i = 0; i < count; ++i)
        AddName(list, items[i]->name);
}

} // namespace

void CSkeletonSprite::GetAnimationList(CDS_List* list) const {
    if (list != nullptr && m_pSkeletonData != nullptr)
        AddNames(list, m_pSkeletonData->animations, m_pSkeletonData->animationsCount);
}

void CSkeletonSprite::GetSkinList(CDS_List* list) const {
    if (list != nullptr && m_pSkeletonData != nullptr)
        AddNames(list, m_pSkeletonData->skins, m_pSkeletonData->skinsCount);
}

void CSkeletonSprite::GetBoneList(CDS_List* list) const {
    if (list != nullptr && m_pSkeletonData != nullptr)
        AddNames(list, m_pSkeletonData->bones, m_pSkeletonData->bonesCount);
}

void CSkeletonSprite::GetSlotList(CDS_List* list) const {
    if (list != nullptr && m_pSkeletonData != nullptr)
        AddNames(list, m_pSkeletonData->slots, m_pSkeletonData->slotsCount);
}

void CSkeletonSprite::GetSlotData(CDS_List* list) const {
    if (list == nullptr || m_pSkeletonData == nullptr) return;
    for (int i = 0; i < m_pSkeletonData->slotsCount; ++i) {
        const spSlotData* slot = m_pSkeletonData->slots[i];
        const char* attachment = slot->attachmentName != nullptr ? slot->attachmentName : "(none)";
        const int map = CreateDsMap(3, "name", 0.0, slot->name, "bone", 0.0, slot->boneData->name,
                                    "attachment", 0.0, attachment);
        RValue v;
        InitReal(v, (double)map);
        list->Add(&v);
    }
}

int CSkeletonSprite::GetNumAtlasTextures() const {
    if (m_pAtlas == nullptr) return 0;
    int count = 0;
    for (const spAtlasPage* page = m_pAtlas->pages; page != nullptr; page = page->next)
        ++count;
    return count;
}

int CSkeletonSprite::GetAtlasTextureID(int index) const {
    if (m_pAtlas == nullptr || m_pAtlas->pages == nullptr) return -1;
    // An index out of range names the first page.
    if (index <= 0 || index >= GetNumAtlasTextures()) return PageTexture(m_pAtlas->pages);
    const spAtlasPage* page = m_pAtlas->pages;
    for (int i = 0; i < index; ++i)
        page = page->next;
    return PageTexture(page);
}

float CSkeletonSprite::FirstAnimationDuration() const {
    if (m_pSkeletonData == nullptr || m_pSkeletonData->animationsCount <= 0) return 0.0f;
    return m_pSkeletonData->animations[0]->duration;
}

// ---------------------------------------------------------------------------
// Services

namespace {

CSkeletonSprite* FromFile(const char* path) {
    return new CSkeletonSprite(path);
}
int AtlasPageCount(CSkeletonSprite* skeleton) {
    return skeleton != nullptr ? skeleton->GetNumAtlasTextures() : 0;
}
int AtlasTextureID(CSkeletonSprite* skeleton, int page) {
    return skeleton != nullptr ? skeleton->GetAtlasTextureID(page) : -1;
}
float FirstDuration(CSkeletonSprite* skeleton) {
    return skeleton != nullptr ? skeleton->FirstAnimationDuration() : 0.0f;
}
void Draw(CSkeletonSprite* skeleton, float frame, float x, float y, float xscale, float yscale, float angle,
          unsigned int colour, float alpha) {
    if (skeleton != nullptr) skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
}
void SlotsAtWorldPos(CSkeletonSprite* skeleton, CInstance* inst, float frame, float x, float y, float xscale,
                     float yscale, float angle, float px, float py, CDS_List* list) {
    if (skeleton != nullptr)
        skeleton->GetSlotsAtWorldPos(inst, nullptr, nullptr, frame, x, y, xscale, yscale, angle, px, py,
                                     list);
}

} // namespace

void SkeletonSprite_InstallServices() {
    g_GraphicsServices.skeletonFromFile = FromFile;
    g_GraphicsServices.skeletonAtlasPageCount = AtlasPageCount;
    g_GraphicsServices.skeletonAtlasTextureID = AtlasTextureID;
    g_GraphicsServices.skeletonFirstAnimationDuration = FirstDuration;
    g_GraphicsServices.skeletonDraw = Draw;
    g_GraphicsServices.skeletonSlotsAtWorldPos = SlotsAtWorldPos;
}
