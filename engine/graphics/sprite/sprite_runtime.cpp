// Run-time sprites: the frame loaders and editors of CSprite and the sprite
// table's operations that append, replace, copy and delete sprites,
// including the asynchronous HTTP load and its placeholder.
#include "engine/graphics/sprite/sprite_runtime.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <vector>

#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/files/file_utils.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr int kPathSize = 1024;
constexpr int kPlaceholderSize = 64;

// Image kinds told by their first bytes.
enum class ImageKind { None, PNG, GIF, JPEG };

ImageKind KindOf(const unsigned char* b, size_t n) {
    if (b == nullptr) return ImageKind::None;
    if (n >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return ImageKind::PNG;
    if (n >= 4 && memcmp(b, "GIF8", 4) == 0) return ImageKind::GIF;
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageKind::JPEG;
    return ImageKind::None;
}

bool IsURL(const char* path) {
    return strncmp(path, "http://", 7) == 0 || strncmp(path, "https://", 8) == 0;
}

bool HasGameDataEntries(const CSprite* s) {
    return s->i_ppTPE != nullptr && !s->i_localTPE;
}

// The full name of a file in the save area, else in the bundle; false when
// it is in neither.
bool ResolveFile(const char* path, char (&out)[kPathSize]) {
    out[0] = '\0';
    if (LoadSave::SaveFileExists(path)) return LoadSave::_GetSaveFileName(out, kPathSize, path) == 0;
    if (LoadSave::BundleFileExists(path)) return LoadSave::_GetBundleFileName(out, kPathSize, path) == 0;
    return false;
}

// A slot's sprite takes its number and the slot's name.
void Stamp(CSprite* sprite, int slot) {
    sprite->i_index = slot;
    sprite->i_pName = g_SpriteNames[slot];
}

// Gives the last slot back: its sprite and name go, the count drops by one.
void GiveBack(int slot) {
    if (slot == g_NumberOfSprites - 1) Sprite_ResizeTable(slot);
}

// The sprite of slot n, a new empty one when the slot is empty.
CSprite* SpriteOrNew(int n) {
    if (g_SpriteItems.arr[n] == nullptr) {
        g_SpriteItems.arr[n] = new CSprite();
        Stamp(g_SpriteItems.arr[n], n);
    }
    return g_SpriteItems.arr[n];
}

// Appends a slot holding a new empty sprite; null, nothing appended, when the
// table cannot grow.
CSprite* AppendNew(int& slot) {
    auto* sprite = new CSprite();
    slot = Sprite_Add(sprite);
    if (slot >= 0) return sprite;
    delete sprite;
    return nullptr;
}

bool InTable(int n) {
    return n >= 0 && n < g_NumberOfSprites;
}

// Grows the frame bitmap array to count entries (new ones null).
void ResizeBitmaps(CSprite* s, int count) {
    MemoryManager::SetLength(reinterpret_cast<void**>(&s->i_bitmaps.arr), (size_t)count * sizeof(CBitmap32*),
                             __FILE__, __LINE__);
    for (int i = s->i_bitmaps.length; i < count; ++i)
        s->i_bitmaps.arr[i] = nullptr;
    s->i_bitmaps.length = count;
}

// Drops a game-data entry array (the sprite's own pointer array; the
// entries stay in the game data). Local entries are left to InitLocalTPE,
// which frees them before making new ones.
void DropGameDataEntries(CSprite* s) {
    if (!HasGameDataEntries(s)) return;
    MemoryManager::Free(s->i_ppTPE);
    s->i_ppTPE = nullptr;
}

// The frame conversion of CreateFromBitmap and AddFromBitmap.
CBitmap32* ConvertFrame(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha) {
    if (keepAlpha) return new CBitmap32(bitmap, removeBack, smooth, 0);
    return new CBitmap32(bitmap, removeBack, smooth);
}

// Rebuilds what follows a change of frames.
void Rebuild(CSprite* s) {
    s->InitTexture();
    s->InitLocalTPE();
    s->ComputeBoundingBox();
    s->CreateMask();
}

SpriteAsyncRequest* NewRequest(int slot, int frames, int xOrigin, int yOrigin, int flags) {
    return new SpriteAsyncRequest{slot, frames, xOrigin, yOrigin, flags};
}

int Flags(bool precise, bool removeBack, bool smooth, bool flag4) {
    return (precise ? 1 : 0) | (removeBack ? 2 : 0) | (smooth ? 4 : 0) | (flag4 ? 8 : 0);
}

// Decodes image bytes with the decoder that reads them and fills the sprite
// from the pixels; false when nothing decoded.
using Decoder = unsigned char* (*)(const void*, unsigned, int*, int*, bool);
bool LoadDecoded(CSprite* s, Decoder decode, bool png, const void* data, int length, int frames, bool precise,
                 bool removeBack, bool smooth, int xOrigin, int yOrigin, bool keepAlpha) {
    if (data == nullptr || length <= 0) return false;
    int w = -1, h = -1;
    unsigned char* pixels = decode(data, (unsigned)length, &w, &h, false);
    if (pixels == nullptr) return false;
    s->LoadFromData(pixels, w, h, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
    if (png)
        FreePNGFile();
    else
        MemoryManager::Free(pixels);
    return true;
}

bool EndsWithJson(const char* path) {
    const size_t n = strlen(path);
    return n >= 5 && strcasecmp(path + n - 5, ".json") == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// CSprite loaders

bool CSprite::LoadFromFile(const char* path, int frames, bool precise, bool removeBack, bool smooth, bool,
                           int xOrigin, int yOrigin, bool keepAlpha) {
    if (path == nullptr) return false;
    if (EndsWithJson(path)) {
        CSkeletonSprite* skeleton = g_GraphicsServices.skeletonFromFile(path);
        if (skeleton != nullptr && g_GraphicsServices.skeletonHasData(skeleton)) {
            if (i_pSkeleton != nullptr) g_GraphicsServices.skeletonDelete(i_pSkeleton);
            i_pSkeleton = skeleton;
            i_numFrames = INT32_MAX;
            i_kind = SPRITE_KIND_SKELETON;
            return true;
        }
        g_GraphicsServices.skeletonDelete(skeleton);
    }
    unsigned length = 0;
    unsigned char* bytes = nullptr;
    if (LoadSave::SaveFileExists(path))
        bytes = LoadSave::ReadSaveFile(path, &length);
    else if (LoadSave::BundleFileExists(path))
        bytes = LoadSave::ReadBundleFile(path, &length);
    if (bytes == nullptr) return false;
    bool loaded = false;
    const int n = length > (unsigned)INT_MAX ? INT_MAX : (int)length;
    switch (KindOf(bytes, length)) {
    case ImageKind::PNG:
        loaded = LoadFromPNGData(bytes, n, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
        break;
    case ImageKind::GIF:
        loaded = LoadFromGIFData(bytes, n, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
        break;
    case ImageKind::JPEG:
        loaded = LoadFromJPEGData(bytes, n, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
        break;
    case ImageKind::None:
        break;
    }
    MemoryManager::Free(bytes);
    if (!loaded)
        dbg_csol.Output("CSprite::LoadFromFile :: %s is not a PNG, GIF or JPEG image it can read\n", path);
    return loaded;
}

bool CSprite::LoadFromJPEGData(const void* data, int length, int frames, bool precise, bool removeBack,
                               bool smooth, int xOrigin, int yOrigin, bool keepAlpha) {
    return LoadDecoded(this, ReadJPEGFile, false, data, length, frames, precise, removeBack, smooth, xOrigin,
                       yOrigin, keepAlpha);
}

bool CSprite::LoadFromGIFData(const void* data, int length, int frames, bool precise, bool removeBack,
                              bool smooth, int xOrigin, int yOrigin, bool keepAlpha) {
    return LoadDecoded(this, ReadGIFFile, false, data, length, frames, precise, removeBack, smooth, xOrigin,
                       yOrigin, keepAlpha);
}

bool CSprite::LoadFromPNGData(const void* data, int length, int frames, bool precise, bool removeBack,
                              bool smooth, int xOrigin, int yOrigin, bool keepAlpha) {
    return LoadDecoded(this, ReadPNGFile, true, data, length, frames, precise, removeBack, smooth, xOrigin,
                       yOrigin, keepAlpha);
}

bool CSprite::LoadFromData(const void* pixels, int width, int height, int frames, bool precise,
                           bool removeBack, bool smooth, int xOrigin, int yOrigin, bool keepAlpha) {
    IBitmapLoader* loader = IBitmapLoader::Create(const_cast<void*>(pixels), width, height);
    if (loader->Animated())
        LoadFromAnimation(loader, removeBack, smooth);
    else
        LoadStrip(loader, removeBack, smooth, frames, keepAlpha);
    delete loader;
    i_bboxMode = SPRITE_BBOX_AUTOMATIC;
    i_preload = true;
    i_precise = precise;
    i_xOrigin = xOrigin;
    i_yOrigin = yOrigin;
    Rebuild(this);
    return true;
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool removeBack, bool smooth, int frames, bool keepAlpha) {
    IBitmap* image = loader != nullptr ? loader->Create(0) : nullptr;
    Clear();
    i_transparent = removeBack;
    i_smooth = smooth;
    if (image == nullptr) {
        dbg_csol.Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    if (frames < 1) frames = 1;
    // A frame is at least one column wide: a count past the image's width
    // would only make empty frames (and a script can ask for any count).
    if (frames > image->GetWidth() && image->GetWidth() > 0) frames = image->GetWidth();
    const int frameWidth = image->GetWidth() / frames;
    const int frameHeight = image->GetHeight();
    CBitmap32* strip = keepAlpha ? new CBitmap32(image, false, false, true)
                                 : new CBitmap32(image, removeBack, smooth, false);
    delete image;
    i_numFrames = frames;
    i_width = frameWidth;
    i_height = frameHeight;
    ResizeBitmaps(this, frames);
    for (int i = 0; i < frames; ++i)
        i_bitmaps.arr[i] = new CBitmap32(strip, i * frameWidth, 0, frameWidth, frameHeight);
    delete strip;
}

void CSprite::LoadFromAnimation(IBitmapLoader* loader, bool removeBack, bool smooth) {
    Clear();
    i_transparent = removeBack;
    i_smooth = smooth;
    const int count = loader != nullptr ? loader->GetFrameCount() : 0;
    i_numFrames = count > 0 ? count : 0;
    ResizeBitmaps(this, i_numFrames);
    for (int i = 0; i < i_numFrames; ++i) {
        IBitmap* frame = loader->Create(i);
        i_bitmaps.arr[i] = new CBitmap32(frame, removeBack, smooth);
        if (i == 0 && frame != nullptr) {
            i_width = frame->GetWidth();
            i_height = frame->GetHeight();
        }
        delete frame;
    }
}

void CSprite::CreateFromBitmap(IBitmap* bitmap, bool precise, bool removeBack, bool smooth, bool preload,
                               int xOrigin, int yOrigin, bool keepAlpha) {
    char* name = i_pName;
    const int index = i_index;
    Clear();
    i_pName = name;
    i_index = index;
    if (bitmap == nullptr) return;
    i_numFrames = 1;
    i_width = bitmap->GetWidth();
    i_height = bitmap->GetHeight();
    i_bboxMode = SPRITE_BBOX_AUTOMATIC;
    i_transparent = removeBack;
    i_smooth = smooth;
    i_preload = preload;
    i_precise = precise;
    i_xOrigin = xOrigin;
    i_yOrigin = yOrigin;
    ResizeBitmaps(this, 1);
    i_bitmaps.arr[0] = ConvertFrame(bitmap, removeBack, smooth, keepAlpha);
    Rebuild(this);
}

void CSprite::AddFromBitmap(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha) {
    if (bitmap == nullptr || i_kind != SPRITE_KIND_BITMAP) return;
    if (i_numFrames == 0) {
        i_width = bitmap->GetWidth();
        i_height = bitmap->GetHeight();
    }
    CBitmap32* frame = ConvertFrame(bitmap, removeBack, smooth, keepAlpha);
    frame->Stretch(i_width, i_height);
    DropGameDataEntries(this);
    ++i_numFrames;
    ResizeBitmaps(this, i_numFrames);
    i_bitmaps.arr[i_numFrames - 1] = frame;
    Rebuild(this);
}

void CSprite::AddFromSprite(CSprite* source) {
    if (source == nullptr) return;
    if (i_numFrames == 0) {
        i_width = source->i_width;
        i_height = source->i_height;
    }
    if (i_bitmaps.length == 0) {
        OvError("sprite_merge() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->i_bitmaps.length == 0) {
        OvError("sprite_merge() requires the source sprite to have been duplicated");
        return;
    }
    // Copies first: the source may be this sprite, whose array grows below.
    std::vector<CBitmap32*> copies;
    for (int i = 0; i < source->i_bitmaps.length; ++i) {
        CBitmap32* from = source->i_bitmaps.arr[i];
        CBitmap32* copy = from != nullptr ? new CBitmap32(from) : new CBitmap32(i_width, i_height, 0u);
        copy->Stretch(i_width, i_height);
        copies.push_back(copy);
    }
    const int first = i_bitmaps.length;
    ResizeBitmaps(this, first + (int)copies.size());
    for (size_t i = 0; i < copies.size(); ++i)
        i_bitmaps.arr[first + (int)i] = copies[i];
    i_numFrames = i_bitmaps.length;
    Rebuild(this);
}

void CSprite::SetAlphaFromSprite(CSprite* source) {
    if (source == nullptr || source->i_numFrames == 0) return;
    if (HasGameDataEntries(this)) {
        OvError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (HasGameDataEntries(source)) {
        OvError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    const int sources = source->i_bitmaps.length;
    if (sources == 0) return;
    for (int i = 0; i < i_bitmaps.length; ++i)
        if (i_bitmaps.arr[i] != nullptr)
            i_bitmaps.arr[i]->SetAlphaFromBitmap(source->i_bitmaps.arr[i % sources]);
    InitTexture();
    InitLocalTPE();
}

void CSprite::Assign(CSprite* source) {
    if (source == nullptr || source == this || source->i_kind != SPRITE_KIND_BITMAP) return;
    Clear();
    i_width = source->i_width;
    i_height = source->i_height;
    i_bbox = source->i_bbox;
    i_transparent = source->i_transparent;
    i_smooth = source->i_smooth;
    i_preload = source->i_preload;
    i_bboxMode = source->i_bboxMode;
    i_precise = source->i_precise;
    i_xOrigin = source->i_xOrigin;
    i_yOrigin = source->i_yOrigin;
    i_numFrames = source->i_numFrames;
    i_radius = source->i_radius;
    if (HasGameDataEntries(source) && source->i_numFrames > 0) {
        // The same page entries through an array of its own, which Clear frees
        // without touching the source's.
        const size_t bytes = (size_t)source->i_numFrames * sizeof(OvTPageEntry*);
        i_ppTPE = static_cast<OvTPageEntry**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        memcpy(i_ppTPE, source->i_ppTPE, bytes);
    }
    ResizeBitmaps(this, source->i_bitmaps.length);
    for (int i = 0; i < source->i_bitmaps.length; ++i)
        i_bitmaps.arr[i] =
            source->i_bitmaps.arr[i] != nullptr ? new CBitmap32(source->i_bitmaps.arr[i]) : nullptr;
    InitTexture();
    if (!HasGameDataEntries(source)) InitLocalTPE();
    CreateMask();
    if (const CNineSliceData* from = source->i_pNineSlice) {
        auto* copy = new CNineSliceData();
        copy->left = from->left;
        copy->top = from->top;
        copy->right = from->right;
        copy->bottom = from->bottom;
        copy->enabled = from->enabled;
        memcpy(copy->tilemode, from->tilemode, sizeof copy->tilemode);
        copy->cache.dirty = true;
        Set_NineSliceData(copy);
    }
}

// ---------------------------------------------------------------------------
// Table operations

int Sprite_Add(const char* path, int frames, bool precise, bool removeBack, bool smooth, bool flag4,
               int xOrigin, int yOrigin, bool placeholder) {
    if (path == nullptr) return -1;
    int slot = -1;
    CSprite* sprite = AppendNew(slot);
    if (sprite == nullptr) return -1;
    if (IsURL(path)) {
        SpriteAsyncRequest* request =
            NewRequest(slot, frames, xOrigin, yOrigin, Flags(precise, removeBack, smooth, flag4));
        g_GraphicsServices.httpGet(path, 5,
                                   placeholder ? ASYNCFunc_SpriteAddOrCreatePlaceholder : ASYNCFunc_SpriteAdd,
                                   ASYNCFunc_SpriteCleanup, request);
        return slot;
    }
    char full[kPathSize];
    if (!ResolveFile(path, full)) {
        GiveBack(slot);
        return -1;
    }
    char* ext = ExtractFileExt(full);
    const bool ovs = ext != nullptr && strcasecmp(ext, ".ovs") == 0;
    MemoryManager::Free(ext);
    const bool loaded = ovs ? sprite->LoadFromOvSFile(full, xOrigin, yOrigin)
                            : sprite->LoadFromFile(full, frames, precise, removeBack, smooth, false, xOrigin,
                                                   yOrigin, !removeBack);
    if (!loaded) {
        GiveBack(slot);
        return -1;
    }
    Stamp(sprite, slot);
    return slot;
}

int Sprite_Add_BIN(void* pixels, int width, int height, int frames, bool precise, bool smooth, int xOrigin,
                   int yOrigin) {
    int slot = -1;
    CSprite* sprite = AppendNew(slot);
    if (sprite == nullptr) return -1;
    sprite->LoadFromData(pixels, width, height, frames, precise, false, smooth, xOrigin, yOrigin, true);
    Stamp(sprite, slot);
    return slot;
}

bool Sprite_Replace(int n, const char* path, int frames, bool precise, bool removeBack, bool smooth,
                    bool flag4, int xOrigin, int yOrigin) {
    if (!InTable(n) || path == nullptr) return false;
    if (IsURL(path)) {
        SpriteOrNew(n);
        g_GraphicsServices.httpGet(
            path, 5, ASYNCFunc_SpriteAdd, ASYNCFunc_SpriteCleanup,
            NewRequest(n, frames, xOrigin, yOrigin, Flags(precise, removeBack, smooth, flag4)));
        return false;
    }
    char full[kPathSize];
    if (!ResolveFile(path, full)) return false;
    CSprite* sprite = SpriteOrNew(n);
    const bool loaded =
        sprite->LoadFromFile(full, frames, precise, removeBack, smooth, false, xOrigin, yOrigin, !removeBack);
    Stamp(sprite, n);
    if (g_SpriteNames[n] != nullptr) g_spriteLookup->Insert(g_SpriteNames[n], n);
    g_GraphicsServices.markInstancesAsDirty(n);
    return loaded;
}

int Sprite_Add_Alpha(const char* path, int frames, bool precise, bool, int xOrigin, int yOrigin) {
    char full[kPathSize];
    if (path == nullptr || !ResolveFile(path, full)) return -1;
    int slot = -1;
    CSprite* sprite = AppendNew(slot);
    if (sprite == nullptr) return -1;
    if (!sprite->LoadFromFile(full, frames, precise, true, false, false, xOrigin, yOrigin, true)) {
        GiveBack(slot);
        return -1;
    }
    Stamp(sprite, slot);
    return slot;
}

bool Sprite_Replace_Alpha(int n, const char* path, int frames, bool precise, bool, int xOrigin, int yOrigin) {
    char full[kPathSize];
    if (!InTable(n) || path == nullptr || !ResolveFile(path, full)) return false;
    CSprite* sprite = SpriteOrNew(n);
    const bool loaded =
        sprite->LoadFromFile(full, frames, precise, true, false, false, xOrigin, yOrigin, true);
    Stamp(sprite, n);
    return loaded;
}

bool Sprite_Delete(int n) {
    CSprite* sprite = Sprite_Data(n);
    if (sprite == nullptr) return false;
    delete sprite;
    Sprite_SetSlot(n, nullptr, nullptr);
    return true;
}

int Sprite_Duplicate(int n) {
    CSprite* source = Sprite_Data(n);
    if (source == nullptr) return -1;
    int slot = -1;
    CSprite* copy = AppendNew(slot);
    if (copy == nullptr) return -1;
    copy->Assign(source);
    if (copy->i_bitmaps.length == 0 && copy->GenerateBitmapData()) {
        // A game-data sprite: its frames now live in bitmaps of the page's
        // resolution. Local entries draw them scaled back to the frame size.
        std::vector<OvTPageEntry> kept;
        for (int i = 0; i < copy->i_numFrames && copy->i_ppTPE != nullptr; ++i)
            kept.push_back(*copy->i_ppTPE[i]);
        DropGameDataEntries(copy);
        copy->InitTexture();
        copy->InitLocalTPE();
        for (int i = 0; i < (int)kept.size() && i < copy->i_bitmaps.length; ++i) {
            int16_t f = kept[i].w > 0 ? (int16_t)(int)((float)kept[i].cropw / (float)kept[i].w) : 1;
            if (f < 1) f = 1;
            OvTPageEntry* e = copy->i_ppTPE[i];
            e->cropw = (int16_t)(e->cropw * f);
            e->croph = (int16_t)(e->croph * f);
            e->ow = e->cropw;
            e->oh = e->croph;
        }
    }
    Stamp(copy, slot);
    return slot;
}

bool Sprite_Assign(int destination, int source) {
    if (!InTable(destination) || Sprite_Data(source) == nullptr) return false;
    CSprite* dest = SpriteOrNew(destination);
    dest->Assign(Sprite_Data(source));
    Stamp(dest, destination);
    return true;
}

int Sprite_AddEmpty() {
    int slot = -1;
    AppendNew(slot);
    return slot;
}

SpriteAsyncRequest* OvCreateSpriteAsync(int* slotOut, int xOrigin, int yOrigin, int frames, int flags) {
    const int slot = Sprite_AddEmpty();
    if (slotOut != nullptr) *slotOut = slot;
    return NewRequest(slot, frames, xOrigin, yOrigin, flags);
}

int Sprite_CreatePlaceholder(int n) {
    CSprite* sprite = Sprite_Data(n);
    if (sprite == nullptr) return -1;
    const int surface = GR_Surface_Create(kPlaceholderSize, kPlaceholderSize, -1);
    if (surface < 0) return -1;
    if (!OvFRL_surface_set_target(surface)) {
        GR_Surface_Free(surface, false);
        return -1;
    }
    const float half = kPlaceholderSize / 2;
    GR_Draw_Circle(half, half, half, true);
    IBitmap* bitmap = GR_Surface_Screenshot_Part(surface, 0, 0, kPlaceholderSize, kPlaceholderSize);
    if (bitmap != nullptr) {
        sprite->CreateFromBitmap(bitmap, true, true, true, false, 0, 0, false);
        delete bitmap;
    }
    OvFRL_surface_reset_target();
    GR_Surface_Free(surface, false);
    return n;
}

// ---------------------------------------------------------------------------
// Asynchronous loads

int ASYNCFunc_SpriteAdd(HTTP_REQ_CONTEXT* ctx, void* data, int* mapOut) {
    const auto* request = static_cast<const SpriteAsyncRequest*>(data);
    const GraphicsHttpResponse r = g_GraphicsServices.httpResponse(ctx);
    const int slot = request != nullptr ? request->slot : -1;
    const bool received = r.data != nullptr && r.length > 0;
    const int map = CreateDsMap(4, "filename", 0.0, r.url != nullptr ? r.url : "", "id", (double)slot,
                                (const char*)nullptr, "http_status", (double)r.httpStatus,
                                (const char*)nullptr, "status", received ? 0.0 : -1.0, (const char*)nullptr);
    if (mapOut != nullptr) *mapOut = map;
    CSprite* sprite = Sprite_Data(slot);
    if (r.httpStatus != 200 || !received || sprite == nullptr) return kSpriteLoadedEvent;

    const int frames = request->frames, flags = request->flags;
    const bool precise = (flags & 1) != 0, removeBack = (flags & 2) != 0, smooth = (flags & 4) != 0;
    const int xo = request->xOrigin, yo = request->yOrigin;
    const unsigned char* b = r.data;
    const size_t n = (size_t)r.length;
    bool loaded = false;
    // A JPEG whose decode fails is still given to the GIF and PNG checks.
    if (KindOf(b, n) == ImageKind::JPEG)
        loaded =
            sprite->LoadFromJPEGData(b, r.length, frames, precise, removeBack, smooth, xo, yo, !removeBack);
    if (!loaded && KindOf(b, n) == ImageKind::GIF)
        loaded =
            sprite->LoadFromGIFData(b, r.length, frames, precise, removeBack, smooth, xo, yo, !removeBack);
    if (!loaded && KindOf(b, n) == ImageKind::PNG)
        loaded =
            sprite->LoadFromPNGData(b, r.length, frames, precise, removeBack, smooth, xo, yo, !removeBack);
    if (!loaded) dbg_csol.Output("Failed to decode data in Sprite_Add %s\n", r.url != nullptr ? r.url : "");
    Stamp(sprite, slot);
    g_GraphicsServices.markInstancesAsDirty(slot);
    return kSpriteLoadedEvent;
}

int ASYNCFunc_SpriteAddOrCreatePlaceholder(HTTP_REQ_CONTEXT* ctx, void* data, int* mapOut) {
    if (g_GraphicsServices.httpResponse(ctx).httpStatus == 200) return ASYNCFunc_SpriteAdd(ctx, data, mapOut);
    const auto* request = static_cast<const SpriteAsyncRequest*>(data);
    if (request != nullptr) Sprite_CreatePlaceholder(request->slot);
    return kSpriteLoadedEvent;
}

void ASYNCFunc_SpriteCleanup(HTTP_REQ_CONTEXT* ctx) {
    delete static_cast<SpriteAsyncRequest*>(g_GraphicsServices.httpResponse(ctx).userData);
}
