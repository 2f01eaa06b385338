// Background asset table, the BGND chunk reader, the run-time loaders
// (files and downloads) and the background drawing calls.
#include "engine/render/background.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/bitmap/bitmap32.h"
#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"
#include "engine/graphics/texture_entries.h"
#include "engine/render/asset_load.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

int32_t g_nFontTextureSize = 1024;

namespace {

struct Slot {
    CBackground* background = nullptr;
    std::unique_ptr<CBackground> owned; // null for backgrounds added by pointer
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

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr uint32_t kOpaqueRed = 0xff0000ffu;

// A download's user data: the slot and bit 0 remove-background, bit 1
// smooth, bit 2 preload.
struct BackgroundRequest {
    int32_t slot;
    int32_t flags;
};

bool IsURL(const char* name) {
    return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0;
}

bool InTable(int n) {
    return n >= 0 && n < (int)Table().size();
}

// Appends a slot named "__newbackground<n>" holding an empty background.
int AppendEmpty() {
    const int n = (int)Table().size();
    Slot slot;
    slot.owned = std::make_unique<CBackground>();
    slot.background = slot.owned.get();
    slot.name = "__newbackground" + std::to_string(n);
    Table().push_back(std::move(slot));
    return n;
}

// Whether the save area or the bundle has the file.
bool FileExists(const char* name) {
    return LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name);
}

// Loads a file into a new slot; the slot is given back when it does not load.
int AddFromFile(const char* file, bool removeBack, bool smooth, bool preload, bool keepAlpha) {
    if (!FileExists(file)) return -1;
    const int n = AppendEmpty();
    if (Background_Data(n)->LoadFromFile(file, removeBack, smooth, preload, keepAlpha)) return n;
    Table().pop_back();
    return -1;
}

// The background of slot n, a new empty one for an empty slot.
CBackground* BackgroundOrNew(int n) {
    Slot& slot = Table()[(size_t)n];
    if (slot.background == nullptr) {
        slot.owned = std::make_unique<CBackground>();
        slot.background = slot.owned.get();
    }
    return slot.background;
}

void StartDownload(const char* url, int slot, bool removeBack, bool smooth, bool preload) {
    auto* request = new BackgroundRequest{slot, (removeBack ? 1 : 0) | (smooth ? 2 : 0) | (preload ? 4 : 0)};
    g_GraphicsServices.httpGet(url, 5, ASYNCFunc_BackgroundAdd, ASYNCFunc_BackgroundCleanup, request);
}

// Decoded 32-bit pixels as a platform bitmap handed to the background.
void TakePixels(CBackground* b, unsigned char* pixels, int w, int h, bool removeBack, bool smooth,
                bool preload, bool keepAlpha) {
    IBitmapLoader* loader = IBitmapLoader::Create(pixels, w, h);
    IBitmap* image = loader->Create(0);
    if (image != nullptr) b->CreateFromBitmap(image, removeBack, smooth, preload, keepAlpha);
    delete image;
    delete loader;
}

// One decoder by kind: true when it read the bytes.
bool Decode(CBackground* b, int kind, const unsigned char* data, uint32_t length, bool removeBack,
            bool smooth, bool preload, bool keepAlpha) {
    int w = 0, h = 0;
    unsigned char* pixels = kind == 0   ? ReadJPEGFile(data, length, &w, &h, false)
                            : kind == 1 ? ReadGIFFile(data, length, &w, &h, false)
                                        : ReadPNGFile(data, length, &w, &h, false);
    if (pixels == nullptr || w <= 0 || h <= 0) {
        if (kind == 2)
            FreePNGFile();
        else
            MemoryManager::Free(pixels);
        return false;
    }
    TakePixels(b, pixels, w, h, removeBack, smooth, preload, keepAlpha);
    if (kind == 2)
        FreePNGFile();
    else
        MemoryManager::Free(pixels);
    return true;
}

// The decoder the leading bytes name; a JPEG or GIF that does not decode
// still gets the PNG test. False when nothing decoded.
bool DecodeAny(CBackground* b, const unsigned char* data, uint32_t length, bool removeBack, bool smooth,
               bool preload, bool keepAlpha) {
    const bool jpeg = length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    const bool gif = length >= 4 && memcmp(data, "GIF8", 4) == 0;
    const bool png = length >= 4 && data[0] == 0x89 && memcmp(data + 1, "PNG", 3) == 0;
    return (jpeg && Decode(b, 0, data, length, removeBack, smooth, preload, keepAlpha)) ||
           (gif && Decode(b, 1, data, length, removeBack, smooth, preload, keepAlpha)) ||
           (png && Decode(b, 2, data, length, removeBack, smooth, preload, keepAlpha));
}

} // namespace

// ---------------------------------------------------------------------------
// CBackground

CBackground::~CBackground() {
    ReleaseOwned();
}

void CBackground::ReleaseOwned() {
    delete m_pBitmap;
    m_pBitmap = nullptr;
    if (m_entryOwned) {
        TextureEntry_RemoveLocal(m_pTexture);
        delete m_pTexture;
    }
    m_pTexture = nullptr;
    m_entryOwned = false;
    FreeTexture();
}

void CBackground::Free() {
    ReleaseOwned();
}

void CBackground::FreeTexture() {
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    m_textureId = -1;
}

void CBackground::InitTexture() {
    FreeTexture();
    if (m_pBitmap == nullptr) return;
    m_textureId = GR_Texture_Create_Direct(m_pBitmap);
    if (m_textureId >= 0 && m_preload) GR_Texture_Preload(m_textureId);
}

void CBackground::InitLocalTPE() {
    if (m_pTexture != nullptr && !m_entryOwned) return;
    if (m_entryOwned) {
        TextureEntry_RemoveLocal(m_pTexture);
        delete m_pTexture;
        m_pTexture = nullptr;
        m_entryOwned = false;
    }
    if (m_pBitmap == nullptr) return;
    auto* e = new OvTPageEntry{};
    e->w = e->cropw = e->ow = (int16_t)m_pBitmap->i_width;
    e->h = e->croph = e->oh = (int16_t)m_pBitmap->i_height;
    e->tp = (int16_t)m_textureId;
    m_pTexture = e;
    m_entryOwned = true;
    // Scripts may name the entry (tileset_get_texture, texture_get_uvs).
    TextureEntry_AddLocal(e);
}

bool CBackground::LoadFromChunk(uint32_t offset, const unsigned char* image, uint32_t imageSize) {
    ReleaseOwned();
    m_width = m_height = 0;
    m_tileWidth = m_tileHeight = m_tileBorderX = m_tileBorderY = 0;
    m_tileColumns = 0;
    m_framesPerTile = m_tileCount = 0;
    m_frameLength = 0;
    m_pTileIds = nullptr;
    const unsigned char* r = image + offset;
    m_transparent = Wad_ReadU32(r + 4) != 0;
    m_smooth = Wad_ReadU32(r + 8) != 0;
    m_preload = Wad_ReadU32(r + 12) != 0;
    const uint32_t entryAt = Wad_ReadU32(r + 16);
    if (entryAt != 0) {
        if (!Wad_InRange(imageSize, entryAt, sizeof(OvTPageEntry))) {
            Wad_ReportCorrupt("BGND", offset, "texture entry outside the file");
            return false;
        }
        // The size is the entry's untrimmed size; drawing reads the entry in
        // place, as sprites do.
        OvTPageEntry entry;
        memcpy(&entry, image + entryAt, sizeof entry);
        m_width = entry.ow;
        m_height = entry.oh;
        m_pTexture = reinterpret_cast<OvTPageEntry*>(const_cast<unsigned char*>(image + entryAt));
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
    m_tileWidth = (int32_t)Wad_ReadU32(r + 24);
    m_tileHeight = (int32_t)Wad_ReadU32(r + 28);
    m_tileBorderX = (int32_t)Wad_ReadU32(r + 32);
    m_tileBorderY = (int32_t)Wad_ReadU32(r + 36);
    m_tileColumns = Wad_ReadU32(r + 40);
    m_framesPerTile = framesPerTile;
    m_tileCount = tileCount;
    m_frameLength = (int64_t)Wad_ReadU64(r + 56);
    m_pTileIds = ids > 0 ? reinterpret_cast<const uint32_t*>(r + kRecordTileSet) : nullptr;
    return true;
}

bool CBackground::LoadFromFile(const char* file, bool removeBack, bool smooth, bool preload, bool keepAlpha) {
    unsigned length = 0;
    unsigned char* bytes = file != nullptr ? LoadSave::ReadSaveOrBundleFile(file, &length) : nullptr;
    FreeTexture();
    // Whether the image loaded: an unreadable or undecodable file is a failure.
    const bool loaded =
        bytes != nullptr && LoadFromFileData(file, bytes, length, removeBack, smooth, preload, keepAlpha);
    MemoryManager::Free(bytes);
    return loaded;
}

bool CBackground::LoadFromFileData(const char* name, const unsigned char* data, uint32_t length,
                                   bool removeBack, bool smooth, bool preload, bool keepAlpha) {
    if (DecodeAny(this, data, length, removeBack, smooth, preload, keepAlpha)) return true;
    dbg_csol.Output("Failed to decode background data in %s\n", name != nullptr ? name : "");
    return false;
}

void CBackground::CreateFromBitmap(IBitmap* bitmap, bool removeBack, bool smooth, bool preload,
                                   bool keepAlpha) {
    ReleaseOwned();
    m_transparent = removeBack;
    m_smooth = smooth;
    m_preload = preload;
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    const int limit = Graphics::GetMaxTextureSize();
    IBitmap* image = bitmap;
    IBitmapLoader* red = nullptr;
    std::vector<uint32_t> fill;
    if (m_width > limit || m_height > limit) {
        dbg_csol.Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", limit);
        if (m_width > limit) m_width = limit;
        if (m_height > limit) m_height = limit;
        fill.assign((size_t)m_width * (size_t)m_height, kOpaqueRed);
        red = IBitmapLoader::Create(fill.data(), m_width, m_height);
        image = red->Create(0);
    }
    m_pBitmap =
        keepAlpha ? new CBitmap32(image, removeBack, smooth, 0) : new CBitmap32(image, removeBack, smooth);
    if (red != nullptr) {
        delete image;
        delete red;
    }
    InitTexture();
    InitLocalTPE();
}

void CBackground::Assign(const CBackground* source) {
    ReleaseOwned();
    m_width = source->m_width;
    m_height = source->m_height;
    m_transparent = source->m_transparent;
    m_smooth = source->m_smooth;
    m_preload = source->m_preload;
    if (!source->m_entryOwned) m_pTexture = source->m_pTexture;
    if (source->m_pBitmap != nullptr) {
        m_pBitmap = new CBitmap32(source->m_pBitmap);
        InitTexture();
    }
    if (m_pTexture == nullptr) InitLocalTPE();
}

void CBackground::GenerateBitmapData() {
    if (m_pBitmap != nullptr || m_pTexture == nullptr) return;
    const OvTPageEntry entry = *m_pTexture;
    RTexture* page = GR_Texture_Get(entry.tp, false, true, true, false);
    if (page == nullptr) {
        OvError("GenerateBitmapData() - texture not found");
        return;
    }
    if (page->texture == nullptr) {
        OvError("GenerateBitmapData() - texture not loaded");
        return;
    }
    CBitmap32* bitmap = FrameFromPage(entry);
    if (bitmap == nullptr) return;
    // The page may hold the image scaled down by cropw / w.
    int scale = entry.w > 0 ? entry.cropw / entry.w : 1;
    if (scale < 1) scale = 1;
    m_pBitmap = bitmap;
    m_pTexture = nullptr; // the data file's entry gives way to an own one
    InitTexture();
    InitLocalTPE();
    if (m_pTexture != nullptr) {
        m_pTexture->ow = m_pTexture->cropw = (int16_t)(m_pTexture->ow * scale);
        m_pTexture->oh = m_pTexture->croph = (int16_t)(m_pTexture->oh * scale);
    }
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                            float left, float top, float width, float height, uint32_t colour,
                            float alpha) const {
    if (m_pTexture == nullptr) return;
    GR_Texture_Draw_Tiled(m_pTexture, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, left, top, width,
                          height, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) const {
    if (m_pTexture != nullptr)
        GR_Texture_Draw_Part(m_pTexture, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
    else if (m_textureId >= 0)
        GR_Texture_Draw_Part(m_textureId, left, top, width, height, x, y, xscale, yscale, 0.0f, colour,
                             alpha);
}

void CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha) const {
    if (m_pTexture == nullptr) return;
    GR_Texture_Draw_Part_Color(m_pTexture, left, top, width, height, x, y, xscale, yscale,
                               angle * kDegreesToRadians, c1, c2, c3, c4, alpha);
}

void CBackground::DrawSimple(float x, float y) const {
    if (m_pTexture != nullptr) GR_Texture_Draw_Simple(m_pTexture, x, y);
}

void CBackground::Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                       float alpha) const {
    if (m_pTexture == nullptr) return;
    GR_Texture_Draw(m_pTexture, 0.0f, 0.0f, x, y, xscale, yscale, angle * kDegreesToRadians, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour,
                                float alpha) const {
    if (m_pTexture == nullptr || width <= 0.0f || height <= 0.0f || m_width <= 0 || m_height <= 0) return;
    GR_Texture_Draw(m_pTexture, 0.0f, 0.0f, x, y, width / (float)m_width, height / (float)m_height, 0.0f,
                    colour, alpha);
}

// ---------------------------------------------------------------------------
// The table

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
        if (!Wad_InRange(imageSize, offset, kRecordHead)) {
            Wad_ReportCorrupt("BGND", offset, "background record outside the file");
            return false;
        }
        const char* name = Wad_String(image, imageSize, Wad_ReadU32(image + offset));
        if (name == nullptr) {
            Wad_ReportCorrupt("BGND", offset, "background name outside the file");
            return false;
        }
        loaded[i].owned = std::make_unique<CBackground>();
        if (!loaded[i].owned->LoadFromChunk(offset, image, imageSize)) return false;
        loaded[i].background = loaded[i].owned.get();
        loaded[i].name = name;
    }
    Background_FreeAll();
    Table() = std::move(loaded);
    return true;
}

void Background_InitTextures() {
    for (Slot& slot : Table()) {
        if (slot.background == nullptr) continue;
        slot.background->InitTexture();
        slot.background->InitLocalTPE();
    }
}

int Background_Add(CBackground* background) {
    Table().push_back(Slot{background, nullptr, std::string()});
    return (int)Table().size() - 1;
}

bool Background_Exists(int index) {
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int index) {
    if (!InTable(index)) return nullptr;
    return Table()[(size_t)index].background;
}

const char* Background_Name(int index) {
    if (Background_Data(index) == nullptr) return "<undefined>";
    return Table()[(size_t)index].name.c_str();
}

int Background_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < Table().size(); ++i)
        if (Table()[i].background != nullptr && Table()[i].name == name) return (int)i;
    return -1;
}

int Background_Number() {
    return (int)Table().size();
}

int Background_Add(const char* name, bool removeBack, bool smooth, bool preload) {
    if (name == nullptr) return -1;
    if (!IsURL(name)) return AddFromFile(name, removeBack, smooth, preload, !removeBack);
    const int n = AppendEmpty();
    StartDownload(name, n, removeBack, smooth, preload);
    return n;
}

bool Background_Replace(int n, const char* name, bool removeBack, bool smooth, bool preload) {
    if (!InTable(n) || name == nullptr) return false;
    if (IsURL(name)) {
        BackgroundOrNew(n);
        StartDownload(name, n, removeBack, smooth, preload);
        return false;
    }
    if (!FileExists(name)) return false;
    return BackgroundOrNew(n)->LoadFromFile(name, removeBack, smooth, preload, !removeBack);
}

int Background_Add_Alpha(const char* file, bool preload) {
    if (file == nullptr) return -1;
    return AddFromFile(file, true, false, preload, true);
}

bool Background_Replace_Alpha(int n, const char* file, bool preload) {
    if (!InTable(n) || file == nullptr || !FileExists(file)) return false;
    return BackgroundOrNew(n)->LoadFromFile(file, true, false, preload, true);
}

bool Background_Delete(int n) {
    if (Background_Data(n) == nullptr) return false;
    Slot& slot = Table()[(size_t)n];
    slot.owned.reset();
    slot.background = nullptr;
    slot.name.clear();
    return true;
}

int Background_Duplicate(int n) {
    const CBackground* source = Background_Data(n);
    if (source == nullptr) return -1;
    const int copy = AppendEmpty();
    CBackground* background = Background_Data(copy);
    background->Assign(source);
    background->GenerateBitmapData();
    return copy;
}

bool Background_Assign(int destination, int source) {
    const CBackground* from = Background_Data(source);
    if (!InTable(destination) || from == nullptr) return false;
    CBackground* to = BackgroundOrNew(destination);
    if (to != from) to->Assign(from);
    return true;
}

int Background_AddEmpty() {
    return AppendEmpty();
}

void Background_FreeTextures() {
    for (Slot& slot : Table())
        if (slot.background != nullptr) slot.background->FreeTexture();
}

void Background_FreeAll() {
    Table().clear();
}

void FINALIZE_Background() {
    Background_FreeTextures();
    Background_FreeAll();
}

// ---------------------------------------------------------------------------
// Downloads

int ASYNCFunc_BackgroundAdd(HTTP_REQ_CONTEXT* ctx, void* data, int* mapOut) {
    const auto* request = static_cast<const BackgroundRequest*>(data);
    const GraphicsHttpResponse r = g_GraphicsServices.httpResponse(ctx);
    const int slot = request != nullptr ? request->slot : -1;
    const bool received = r.data != nullptr && r.length > 0;
    const char* url = r.url != nullptr ? r.url : "";
    const int map = CreateDsMap(4, "filename", 0.0, url, "id", (double)slot, (const char*)nullptr,
                                "http_status", (double)r.httpStatus, (const char*)nullptr, "status",
                                received ? 0.0 : -1.0, (const char*)nullptr);
    if (mapOut != nullptr) *mapOut = map;
    // The slot may have been emptied since the download started.
    CBackground* background = Background_Data(slot);
    if (r.httpStatus != 200 || !received || background == nullptr) return kBackgroundLoadedEvent;
    const bool removeBack = (request->flags & 1) != 0;
    if (!DecodeAny(background, r.data, (uint32_t)r.length, removeBack, (request->flags & 2) != 0,
                   (request->flags & 4) != 0, !removeBack))
        dbg_csol.Output("Failed to decode data in Sprite_Add %s\n", url);
    return kBackgroundLoadedEvent;
}

void ASYNCFunc_BackgroundCleanup(HTTP_REQ_CONTEXT* ctx) {
    delete static_cast<BackgroundRequest*>(g_GraphicsServices.httpResponse(ctx).userData);
}
