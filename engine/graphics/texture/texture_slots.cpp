// The texture slot table: creation, lazy access with placeholders, release.
#include "engine/graphics/texture/texture_slots.h"

#include <cstring>

#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/texture/texture_load_manager.h"
#include "engine/support/memory/memory_manager.h"

TextureSlotArray tex_textures = {0, nullptr};
int32_t tex_numb = 0;
int g_DefaultTextureStage = 0;
int g_createsurfacedepthbuffers = 1;

namespace {

float Inverse(int size) {
    return size > 0 ? 1.0f / float(size) : 1.0f;
}

RTexture* Slot(int id) {
    return tex_textures.arr[id];
}

// The slot's sizes: used at w x h, on a page of the texture's size.
void SetSizes(RTexture* r, int w, int h, int pageW, int pageH) {
    r->width = int16_t(w);
    r->height = int16_t(h);
    r->pageWidth = int16_t(pageW);
    r->pageHeight = int16_t(pageH);
    r->texelW = Inverse(pageW);
    r->texelH = Inverse(pageH);
}

// Fills a claimed slot with a texture whose sizes it is used at.
int Fill(int id, Texture* texture, int w, int h) {
    RTexture* r = Slot(id);
    r->texture = texture;
    texture->slotId = id;
    SetSizes(r, w, h, texture->width, texture->height);
    return id;
}

// The first frame's page of the load manager's loading sprite: the page of
// its first texture-page entry, or a run-time sprite's first texture id; -1
// when there is none.
int LoadingSpritePage() {
    const TextureLoadManager* manager = g_pTexLoadMan;
    if (manager == nullptr || manager->loadingSprite < 0) return -1;
    const CSprite* sprite = Sprite_Data(manager->loadingSprite);
    if (sprite == nullptr) return -1;
    if (sprite->i_ppTPE != nullptr && sprite->i_numFrames > 0 && sprite->i_ppTPE[0] != nullptr)
        return sprite->i_ppTPE[0]->tp;
    if (sprite->i_textures.length > 0 && sprite->i_textures.arr != nullptr) return sprite->i_textures.arr[0];
    return -1;
}

// Lends the texture of another slot when it is present there.
bool LendFrom(RTexture* r, int page, bool acceptInUse) {
    if (!GR_Texture_Exists(page, acceptInUse, true, false, false)) return false;
    const RTexture* lender = GR_Texture_Get_NoLoad(page);
    if (lender == nullptr || lender == r || lender->borrowed || lender->texture == nullptr) return false;
    r->texture = lender->texture;
    r->borrowed = 1;
    return true;
}

// Slots that borrowed a texture that is going away lose it (they would
// point at a deleted record).
void ForgetBorrowers(const Texture* texture) {
    for (int i = 0; i < tex_numb; ++i) {
        RTexture* r = Slot(i);
        if (r->borrowed && r->texture == texture) {
            r->texture = nullptr;
            r->borrowed = 0;
        }
    }
}

void FreeTable() {
    for (int i = 0; i < tex_textures.length; ++i)
        MemoryManager::Free(tex_textures.arr[i]);
    MemoryManager::Free(tex_textures.arr);
    tex_textures = {0, nullptr};
    tex_numb = 0;
}

} // namespace

// --- creation --------------------------------------------------------------------------------------------

int AllocTexture() {
    int id = 0;
    while (id < tex_numb && Slot(id)->inUse)
        ++id;
    if (id == tex_numb) {
        MemoryManager::SetLength(reinterpret_cast<void**>(&tex_textures.arr),
                                 sizeof(RTexture*) * size_t(id + 1), __FILE__, __LINE__);
        tex_textures.arr[id] =
            static_cast<RTexture*>(MemoryManager::Alloc(sizeof(RTexture), __FILE__, __LINE__, true));
        tex_textures.length = id + 1;
        tex_numb = id + 1;
    }
    RTexture* r = Slot(id);
    memset(r, 0, sizeof(RTexture));
    r->groupIndex = -1;
    r->dataIndex = -1;
    r->inUse = 1;
    return id;
}

int GR_Texture_Create(const unsigned char* data, uint32_t size, bool, bool allowScale) {
    const int id = AllocTexture();
    if (data == nullptr) {
        SetSizes(Slot(id), 1, 1, 1, 1);
        return id;
    }
    ImageInfo info{};
    Texture* texture = Graphics::CreateTextureFromFile(data, int(size), &info, 6, allowScale);
    return Fill(id, texture, info.width, info.height);
}

int GR_Texture_Create_Empty(int w, int h, bool renderTarget, bool spare, int format) {
    int flags = 0;
    if (renderTarget)
        flags = kTextureRenderTarget | (g_createsurfacedepthbuffers != 0 ? kTextureDepthBuffer : 0) |
                (spare ? 8 : 0);
    const int fmt = format == 1 ? 12 : format == 2 ? 13 : 6;
    const int id = AllocTexture();
    return Fill(id, Graphics::CreateTexture(w, h, 0, flags, fmt), w, h);
}

int GR_Texture_Create_From_File(const unsigned char* data, uint32_t size) {
    const int id = AllocTexture();
    ImageInfo info{};
    Texture* texture = Graphics::CreateTextureFromFile(data, int(size), &info, 6, false);
    return Fill(id, texture, info.width, info.height);
}

int GR_Texture_Create_And_Fill(int w, int h, const unsigned char* data, int size) {
    const int id = AllocTexture();
    ImageInfo info{};
    Texture* texture = int64_t(size) == int64_t(w) * int64_t(h) * 4
                           ? Graphics::CreateTextureFromData(data, w, h, &info, 6)
                           : Graphics::CreateTextureFromFile(data, size, &info, 6, false);
    return Fill(id, texture, w, h);
}

int GR_Texture_Add(Texture* texture, int w, int h) {
    const int id = AllocTexture();
    RTexture* r = Slot(id);
    r->texture = texture;
    if (texture != nullptr) texture->slotId = id;
    SetSizes(r, w, h, w, h);
    return id;
}

int GR_Texture_Create_Direct(CBitmap32* bitmap) {
    if (bitmap == nullptr) return -1;
    return GR_Texture_Create_And_Fill(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetData()->arr,
                                      bitmap->GetData()->length);
}

int GR_Texture_Create_Bitmap(IBitmap* bitmap, bool removeBack, bool smooth) {
    if (bitmap == nullptr) return -1;
    CBitmap32 converted(bitmap, removeBack, smooth);
    return GR_Texture_Create_Direct(&converted);
}

int GR_Texture_Create_Bytes(int w, int h, DynamicArrayOfByte* bytes) {
    if (w <= 0 || h <= 0 || bytes == nullptr || bytes->arr == nullptr ||
        int64_t(bytes->length) < int64_t(w) * int64_t(h))
        return -1;
    const int id = GR_Texture_Create_Empty(w, h, false, false, 0);
    const size_t count = size_t(w) * size_t(h);
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
    for (size_t i = 0; i < count; ++i)
        pixels[i] = uint32_t(bytes->arr[i]) << 24 | 0x00FFFFFFu;
    RTexture* r = GR_Texture_Get(id, false, true, true, true);
    const bool copied = r != nullptr && Graphics::CopySurface(r->texture, 0, w, h, pixels);
    MemoryManager::Free(pixels);
    if (copied) return id;
    GR_Texture_Free(id);
    return -1;
}

void GR_Texture_SetMipLevels(int id, uint32_t mipLevels) {
    RTexture* r = GR_Texture_Get_NoLoad(id);
    if (r == nullptr) return;
    r->mipLevels = mipLevels;
    if (r->texture == nullptr || mipLevels == 0) return;
    r->texture->flags |= kTexFlagWantMips;
    r->texture->mipLevels = mipLevels;
}

// --- access ----------------------------------------------------------------------------------------------

RTexture* GR_Texture_Get_NoLoad(int id) {
    if (id < 0 || id >= tex_numb) return nullptr;
    RTexture* r = Slot(id);
    return r->inUse ? r : nullptr;
}

bool GR_Texture_Exists(int id, bool acceptInUse, bool forceLoad, bool synchronous, bool wholeGroup) {
    RTexture* r = GR_Texture_Get_NoLoad(id);
    if (r == nullptr) return false;
    const bool present = r->texture != nullptr && !r->borrowed;
    TextureLoadManager* manager = g_pTexLoadMan;
    if (manager == nullptr || !(forceLoad || r->internalGroup || manager->autoLoad))
        return present || acceptInUse;
    const bool async = !synchronous && manager->asyncLoading;
    const TextureGroupInfo* group = wholeGroup ? TextureGroupInfo_GetFromIndex(r->groupIndex) : nullptr;
    if (group != nullptr && group->loadType == 1) {
        if (group->loaded) return true;
        if (manager->GetTextureGroupLoadRequestInProgress(r->groupIndex, true) != -1)
            return present || acceptInUse;
        auto* request = new STextureGroupLoadRequest(r->groupIndex, true);
        manager->ProcessTextureGroupLoadRequest(request, async);
        if (!async) delete request;
    } else {
        if (present) return true;
        if (manager->GetTextureLoadRequestInProgress(id, true) != -1) return acceptInUse;
        auto* request = new STextureLoadRequest(id, true);
        manager->ProcessTextureLoadRequest(request, async);
        if (!async) delete request;
    }
    // The request may have filled the slot already (a synchronous load).
    return (r->texture != nullptr && !r->borrowed) || present || acceptInUse;
}

RTexture* GR_Texture_Get(int id, bool acceptInUse, bool forceLoad, bool synchronous, bool wholeGroup) {
    RTexture* r = GR_Texture_Get_NoLoad(id);
    if (r == nullptr) return nullptr;
    if (GR_Texture_Exists(id, acceptInUse, forceLoad, synchronous, wholeGroup)) return r;
    const int page = LoadingSpritePage();
    if (page >= 0 && LendFrom(r, page, true)) return r;
    if (g_pFallbackTexture != nullptr && g_pFallbackTexture->entry != nullptr &&
        LendFrom(r, g_pFallbackTexture->entry->tp, false))
        return r;
    return nullptr;
}

float GR_Texture_Get_Width(int id) {
    const RTexture* r = GR_Texture_Get(id, false, false, false, true);
    return r != nullptr ? float(r->width) * r->texelW : 1.0f;
}

float GR_Texture_Get_Height(int id) {
    const RTexture* r = GR_Texture_Get(id, false, false, false, true);
    return r != nullptr ? float(r->height) * r->texelH : 1.0f;
}

Texture* GR_Texture_Get_Surface(int id) {
    const RTexture* r = GR_Texture_Get(id, false, false, false, true);
    return r != nullptr && !r->borrowed ? r->texture : nullptr;
}

void GR_Texture_Set(int id) {
    const RTexture* r = GR_Texture_Get(id, false, false, false, true);
    Graphics::SetTexture(g_DefaultTextureStage, r != nullptr ? r->texture : nullptr);
}

bool GR_Texture_Fill(int id, TDWordArray* pixels) {
    const RTexture* r = GR_Texture_Get(id, false, true, true, true);
    if (r == nullptr || r->borrowed || r->texture == nullptr || pixels == nullptr || pixels->arr == nullptr ||
        int64_t(pixels->length) < int64_t(r->width) * int64_t(r->height))
        return false;
    return Graphics::CopySurface(r->texture, 0, r->width, r->height, pixels->arr);
}

void GR_Texture_Preload(int id) {
    if (!GR_Texture_Exists(id, false, false, false, true)) return;
    const RTexture* r = GR_Texture_Get(id, false, true, false, true);
    if (r != nullptr && !r->borrowed) Graphics::PreLoadTexture(r->texture);
}

void GR_Texture_Set_Priority(int id, int priority) {
    const RTexture* r = GR_Texture_Get(id, false, false, false, true);
    if (r != nullptr && !r->borrowed) Graphics::SetTexturePriority(r->texture, priority);
}

// --- release ---------------------------------------------------------------------------------------------

void GR_Texture_Free(int id) {
    RTexture* r = GR_Texture_Get_NoLoad(id);
    if (r == nullptr) return;
    if (r->texture != nullptr && !r->borrowed) {
        Texture* texture = r->texture;
        Graphics::FreeTexture(texture);
        r->texture = nullptr;
        ForgetBorrowers(texture);
    }
    if (TextureGroupInfo* group = TextureGroupInfo_GetFromIndex(r->groupIndex)) group->loaded = 0;
    if (r->dataIndex == -1) r->inUse = 0;
}

void GR_Texture_Init() {
    FreeTable();
}

void GR_Texture_End() {
    for (int i = 0; i < tex_numb; ++i)
        GR_Texture_Free(i);
    FreeTable();
    GR_Surface_FreeAll();
}

void FINALIZE_Graphics_Texture() {
    GR_Texture_End();
}

void TextureSlots_Reset() {
    for (int i = 0; i < tex_numb; ++i)
        GR_Texture_Free(i);
    FreeTable();
    g_DefaultTextureStage = 0;
    g_createsurfacedepthbuffers = 1;
}
