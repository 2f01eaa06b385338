// CSprite: construction and release, bounding box and radius, frame bitmaps,
// own textures and local texture-page entries, the nine-slice record and its
// collector proxy.
#include "engine/graphics/sprite/sprite.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/graphics/sprite/vector_sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_entries.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/support/memory/memory_manager.h"

bool CSprite::ms_ignoreCull = false;

// ---------------------------------------------------------------------------
// Sprite_GCProxy

Sprite_GCProxy::Sprite_GCProxy(CSprite* sprite) : OvObjectBase(0, VALUE_UNSET), m_pSprite(sprite) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = OBJECT_KIND_CONTAINER;
    AddGlobalObject(this);
}

void Sprite_GCProxy::Detach() {
    m_pSprite = nullptr;
    RemoveGlobalObject(this);
}

bool Sprite_GCProxy::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!OvObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (m_pSprite != nullptr && m_pSprite->i_pNineSlice != nullptr)
        m_pSprite->i_pNineSlice->Mark4GC(bitmap, bitCount);
    return true;
}

void Sprite_GCProxy::Free(bool reuse) {
    FreeVars(this, reuse, nullptr);
    delete this;
}

void Sprite_GCProxy::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}

// ---------------------------------------------------------------------------
// Construction and release

CSprite::CSprite()
    : i_masks{0, nullptr}, i_bitmaps{0, nullptr}, i_textures{0, nullptr}, i_ppTPE(nullptr),
      i_pSkeleton(nullptr), i_pMaskData(nullptr), i_pName(nullptr), i_pSWFDictionary(nullptr),
      i_pSWFTimeline(nullptr), i_pSequence(nullptr), i_pNineSlice(nullptr), i_pProxy(nullptr),
      i_numSWFItems(0), i_bboxMode(0), i_bbox{0, 0, 0, 0}, i_numFrames(0), i_width(0), i_height(0),
      i_xOrigin(0), i_yOrigin(0), i_radius(0), i_numLocalTPE(0), i_index(0), i_numMasks(0),
      i_playbackSpeed(30.0f), i_playbackSpeedType(0), i_kind(SPRITE_KIND_BITMAP), i_vectorFromData(false),
      i_precise(false), i_rotatedRect(false), i_ownsMasks(false), i_transparent(false), i_smooth(false),
      i_preload(false), i_sepMasks(true), i_localTPE(false) {
    Clear();
}

CSprite::~CSprite() {
    Clear();
}

void CSprite::Free() {
    delete this;
}

namespace {

void DetachProxy(Sprite_GCProxy*& proxy) {
    // After shutdown the collector has freed the proxy with everything else.
    if (proxy != nullptr && g_pGCObjectContainer != nullptr) proxy->Detach();
    proxy = nullptr;
}

void FreeLocalEntries(OvTPageEntry** entries, int count) {
    for (int i = 0; i < count; ++i) {
        TextureEntry_RemoveLocal(entries[i]);
        MemoryManager::Free(entries[i]);
    }
    MemoryManager::Free(entries);
}

} // namespace

void CSprite::Clear() {
    if (i_kind == SPRITE_KIND_VECTOR) ClearSWFData();
    if (i_pSkeleton != nullptr) {
        g_GraphicsServices.skeletonDelete(i_pSkeleton);
        i_pSkeleton = nullptr;
    }
    if (i_ppTPE != nullptr && i_localTPE) {
        // Only the entries the sprite made are freed; i_numLocalTPE counts them
        // even when the bitmaps changed since.
        FreeLocalEntries(i_ppTPE, i_numLocalTPE);
        i_ppTPE = nullptr;
        i_numLocalTPE = 0;
        i_localTPE = false;
    }
    // The pointer array of game-data entries is the loader's allocation and
    // belongs to the sprite; the entries it points to stay in the game data.
    MemoryManager::Free(i_ppTPE);
    i_ppTPE = nullptr;
    for (int i = 0; i < i_bitmaps.length; ++i) {
        delete i_bitmaps.arr[i];
        i_bitmaps.arr[i] = nullptr;
    }
    if (i_pSequence != nullptr) {
        g_GraphicsServices.spriteSequenceRelease(i_pSequence);
        i_pSequence = nullptr;
    }
    DetachProxy(i_pProxy);
    if (i_pNineSlice != nullptr) {
        // With the collector on, the collector owns the record.
        if (!g_fGarbageCollection) delete i_pNineSlice;
        i_pNineSlice = nullptr;
    }
    FreeTexture();
    MemoryManager::Free(i_bitmaps.arr);
    i_bitmaps = {0, nullptr};
    i_numFrames = 0;
    MemoryManager::Free(i_textures.arr);
    i_textures = {0, nullptr};
    i_bbox = {0, 0, 0, 0};
    i_transparent = true;
    i_smooth = false;
    i_preload = true;
    i_bboxMode = SPRITE_BBOX_AUTOMATIC;
    i_precise = true;
    i_width = 1;
    i_height = 1;
    i_xOrigin = 0;
    i_yOrigin = 0;
    FreeMask();
    i_pMaskData = nullptr;
    i_numMasks = 0;
    i_pName = nullptr;
    i_index = 0;
    i_kind = SPRITE_KIND_BITMAP;
}

// ---------------------------------------------------------------------------
// Bounding box

void CSprite::SetBoundingBox(tagOvRECT* r) {
    if (r != nullptr && i_bboxMode == SPRITE_BBOX_MANUAL) i_bbox = *r;
}

void CSprite::SetBoundingBoxMode(int mode) {
    if (mode < SPRITE_BBOX_AUTOMATIC || mode > SPRITE_BBOX_MANUAL || mode == i_bboxMode) return;
    i_bboxMode = mode;
    ComputeBoundingBox();
}

int Sprite_BoundingRadius(int width, int height, int xOrigin, int yOrigin) {
    // Each corner's distance in single precision from the integer squares,
    // rounded up; the largest wins.
    const int64_t xs[2] = {0, width}, ys[2] = {0, height};
    int radius = 0;
    for (int64_t cy : ys)
        for (int64_t cx : xs) {
            const int64_t dx = cx - xOrigin, dy = cy - yOrigin;
            const float d = ceilf(sqrtf((float)(dx * dx + dy * dy)));
            const int r = d >= (float)INT_MAX ? INT_MAX : (int)d;
            if (r > radius) radius = r;
        }
    return radius;
}

void CSprite::ComputeBoundingBox() {
    i_radius = Sprite_BoundingRadius(i_width, i_height, i_xOrigin, i_yOrigin);
    if (i_bboxMode == SPRITE_BBOX_MANUAL) return;
    if (!i_transparent || i_bboxMode == SPRITE_BBOX_FULL)
        i_bbox = {0, 0, (float)(i_width - 1), (float)(i_height - 1)};
    if (i_numFrames == 0) i_bbox = {0, 0, 0, 0};
    if (i_kind == SPRITE_KIND_VECTOR) {
        if (i_pSWFTimeline != nullptr) {
            const float* b = i_pSWFTimeline->bounds; // x min, x max, y min, y max
            i_bbox = {b[0], b[2], b[1], b[3]};
        }
        return;
    }
    if (i_bboxMode != SPRITE_BBOX_AUTOMATIC) return;
    const bool made = i_bitmaps.length == 0;
    if (made) GenerateBitmapData();
    if (i_bitmaps.length == 0) return;
    tagOvRECT box = {(float)(i_width - 1), (float)(i_height - 1), 0, 0};
    for (int i = 0; i < i_bitmaps.length; ++i) {
        if (i_bitmaps.arr[i] == nullptr) continue;
        tagOvRECT* r = i_bitmaps.arr[i]->BoundingBox();
        if (r == nullptr) continue;
        box.left = fminf(box.left, r->left);
        box.top = fminf(box.top, r->top);
        box.right = fmaxf(box.right, r->right);
        box.bottom = fmaxf(box.bottom, r->bottom);
        MemoryManager::Free(r);
    }
    i_bbox = box;
    if (made) FreeBitmapData();
}

tagOvRECT* CSprite::GetBoundingBoxImg(int frame) {
    auto* r = static_cast<tagOvRECT*>(MemoryManager::Alloc(sizeof(tagOvRECT), __FILE__, __LINE__, true));
    if (frame < 0 || frame >= i_numFrames) return r;
    if (i_kind == SPRITE_KIND_VECTOR) {
        const SWF_Timeline* t = i_pSWFTimeline;
        if (t != nullptr && t->frames != nullptr && frame < t->numFrames && t->frames[frame] != nullptr) {
            const float* b = t->frames[frame]->bounds;
            *r = {b[0], b[2], b[1], b[3]};
        }
        return r;
    }
    if (i_ppTPE != nullptr) {
        const OvTPageEntry* e = i_ppTPE[frame];
        if (e != nullptr)
            *r = {(float)e->xoff, (float)e->yoff, (float)(e->xoff + e->w), (float)(e->yoff + e->h)};
        return r;
    }
    if (frame < i_bitmaps.length && i_bitmaps.arr[frame] != nullptr) {
        tagOvRECT* b = i_bitmaps.arr[frame]->BoundingBox();
        if (b != nullptr) {
            *r = *b;
            MemoryManager::Free(b);
        }
    }
    return r;
}

// ---------------------------------------------------------------------------
// Frame bitmaps

// Frame i's bitmap read back from its page, or null when the page or its
// pixels could not be had.
CBitmap32* FrameFromPage(const OvTPageEntry& e) {
    RTexture* slot = GR_Texture_Get(e.tp, false, true, true, false);
    if (slot == nullptr || e.w <= 0 || e.h <= 0) return nullptr;
    unsigned char* grabbed = Graphics::Texture_GrabRect(slot->texture, e.x, e.y, e.w, e.h);
    if (grabbed == nullptr) return nullptr;
    // The page may hold the image scaled down: cropw / w is that factor.
    int scale = (int)((float)e.cropw / (float)e.w);
    if (scale < 1) scale = 1;
    const int width = e.ow / scale, height = e.oh / scale;
    IBitmap* bitmap = IBitmap::Create();
    bitmap->SetPixelFormat(7);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    int stride = 0;
    auto* rows = static_cast<unsigned char*>(bitmap->LockBits(0, nullptr, &stride));
    if (rows != nullptr) {
        memset(rows, 0, (size_t)height * (size_t)stride);
        // The trimmed image sits at (xoff, yoff) in the frame; whatever falls
        // outside the frame is dropped.
        const int x0 = e.xoff / scale, y0 = e.yoff / scale;
        for (int row = 0; row < e.h; ++row) {
            const int y = y0 + row;
            if (y < 0 || y >= height) continue;
            const int first = x0 < 0 ? -x0 : 0;
            const int last = x0 + e.w > width ? width - x0 : e.w;
            if (last <= first) continue;
            memcpy(rows + (size_t)y * stride + (size_t)(x0 + first) * 4,
                   grabbed + ((size_t)row * e.w + first) * 4, (size_t)(last - first) * 4);
        }
        bitmap->UnlockBits(rows);
    }
    MemoryManager::Free(grabbed);
    auto* frame = new CBitmap32(bitmap, false, false, 0);
    delete bitmap;
    return frame;
}

bool CSprite::GenerateBitmapData() {
    if (i_kind != SPRITE_KIND_BITMAP) return false;
    if (i_bitmaps.length > 0 && i_bitmaps.arr[0] != nullptr) {
        delete i_bitmaps.arr[0];
        i_bitmaps.arr[0] = nullptr;
    }
    for (int i = 1; i < i_bitmaps.length; ++i) {
        delete i_bitmaps.arr[i];
        i_bitmaps.arr[i] = nullptr;
    }
    const int frames = i_numFrames > 0 ? i_numFrames : 0;
    MemoryManager::SetLength(reinterpret_cast<void**>(&i_bitmaps.arr), (size_t)frames * sizeof(CBitmap32*),
                             __FILE__, __LINE__);
    i_bitmaps.length = 0;
    for (int i = 0; i < frames; ++i) {
        const OvTPageEntry* e = i_ppTPE != nullptr ? i_ppTPE[i] : nullptr;
        if (e == nullptr) return false;
        CBitmap32* bitmap = FrameFromPage(*e);
        if (bitmap == nullptr) return false;
        i_bitmaps.arr[i] = bitmap;
        i_bitmaps.length = i + 1;
    }
    return true;
}

void CSprite::FreeBitmapData() {
    for (int i = 0; i < i_bitmaps.length; ++i)
        delete i_bitmaps.arr[i];
    MemoryManager::Free(i_bitmaps.arr);
    i_bitmaps = {0, nullptr};
}

IBitmap* CSprite::GetBitmap32(int frame) {
    if (frame < 0 || frame >= i_numFrames || i_kind != SPRITE_KIND_BITMAP) return nullptr;
    if (frame >= i_bitmaps.length || i_bitmaps.arr[frame] == nullptr) return nullptr;
    return i_bitmaps.arr[frame]->CreateBitmap32();
}

// ---------------------------------------------------------------------------
// Own textures and local entries

void CSprite::FreeTexture() {
    for (int i = 0; i < i_textures.length; ++i) {
        if (i_textures.arr[i] >= 0) GR_Texture_Free(i_textures.arr[i]);
        i_textures.arr[i] = -1;
    }
}

void CSprite::InitTexture() {
    FreeTexture();
    if (i_ppTPE != nullptr && !i_localTPE) return;
    // Own textures come from frame bitmaps, which only bitmap sprites have; a
    // skeleton's frame count (INT32_MAX) is no size for an array.
    if (i_kind != SPRITE_KIND_BITMAP) return;
    const int frames = i_numFrames > 0 ? i_numFrames : 0;
    MemoryManager::SetLength(reinterpret_cast<void**>(&i_textures.arr), (size_t)frames * sizeof(int32_t),
                             __FILE__, __LINE__);
    i_textures.length = frames;
    for (int i = 0; i < frames; ++i) {
        CBitmap32* bitmap = i < i_bitmaps.length ? i_bitmaps.arr[i] : nullptr;
        const int id = bitmap != nullptr ? GR_Texture_Create_Direct(bitmap) : -1;
        i_textures.arr[i] = id;
        if (id >= 0 && i_preload) GR_Texture_Preload(id);
    }
}

void CSprite::InitLocalTPE() {
    if (i_ppTPE != nullptr) {
        if (!i_localTPE) return;
        FreeLocalEntries(i_ppTPE, i_numLocalTPE);
        i_ppTPE = nullptr;
        i_numLocalTPE = 0;
    }
    const int count = i_bitmaps.length;
    i_ppTPE = static_cast<OvTPageEntry**>(
        MemoryManager::Alloc((size_t)count * sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
    for (int i = 0; i < count; ++i) {
        auto* e =
            static_cast<OvTPageEntry*>(MemoryManager::Alloc(sizeof(OvTPageEntry), __FILE__, __LINE__, true));
        const CBitmap32* bitmap = i_bitmaps.arr[i];
        const int16_t w = bitmap != nullptr ? (int16_t)bitmap->i_width : 0;
        const int16_t h = bitmap != nullptr ? (int16_t)bitmap->i_height : 0;
        e->w = e->cropw = e->ow = w;
        e->h = e->croph = e->oh = h;
        e->tp = (int16_t)(i < i_textures.length ? i_textures.arr[i] : -1);
        i_ppTPE[i] = e;
        // Scripts may name a run-time sprite's entries by address.
        TextureEntry_AddLocal(e);
    }
    i_localTPE = true;
    i_numLocalTPE = count;
}

intptr_t CSprite::GetTexture(int frame) {
    if (i_kind == SPRITE_KIND_VECTOR || i_numFrames <= 0) return -1;
    int f = frame % i_numFrames;
    if (f < 0) f += i_numFrames;
    if (i_ppTPE != nullptr) return reinterpret_cast<intptr_t>(i_ppTPE[f]);
    if (f < i_textures.length) return (intptr_t)i_textures.arr[f];
    return -1;
}

// ---------------------------------------------------------------------------
// Nine-slice record

void CSprite::Set_NineSliceData(CNineSliceData* data) {
    if (g_fGarbageCollection) {
        i_pNineSlice = data;
        if (data != nullptr) {
            if (i_pProxy == nullptr) i_pProxy = new Sprite_GCProxy(this);
            DeterminePotentialRoot(i_pProxy, data);
        } else {
            DetachProxy(i_pProxy);
        }
        return;
    }
    if (i_pNineSlice != nullptr && i_pNineSlice != data) delete i_pNineSlice;
    i_pNineSlice = data;
}
