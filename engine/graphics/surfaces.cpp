// Surfaces: the table, creation and release, the surface stack, drawing and
// reading back.
#include "engine/graphics/surfaces.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

Hash<RSurface> g_surfaces(128);
int currenttargets[4] = {-1, -1, -1, -1};
SurfaceStackEntry SurfaceStack[kSurfaceStackSize];
int StackSP = 0;

namespace {

constexpr float kDegToRad = 0.017453292f;

// The next candidate id; ids once handed out are not reused.
int s_nextSurfaceId = 0;

HashNode<RSurface>* NodeOf(int id) {
    return g_surfaces.FindNode(id);
}

bool IsBound(int id) {
    return id >= 0 &&
           std::find(std::begin(currenttargets), std::end(currenttargets), id) != std::end(currenttargets);
}

// Before a bound surface loses its texture: one reset of the target. With
// nothing stacked the surface can only be an extra attachment of the back
// buffer, which draws nowhere, so its slots are simply cleared rather than
// raising an unbalanced-stack error from inside a free.
void ResetIfBound(int id) {
    if (!IsBound(id)) return;
    if (StackSP > 0) {
        OvFRL_surface_reset_target();
        return;
    }
    for (int& target : currenttargets)
        if (target == id) target = -1;
}

void SetApplicationSize(int w, int h) {
    g_ApplicationWidth = w;
    g_ApplicationHeight = h;
}

// Sides below 1 raise the creation's error; false then.
bool SizeValid(int w, int h) {
    if (w >= 1 && h >= 1) return true;
    OvError("Trying to create a surface of %d x %d pixels: both sides must be at least 1.", w, h);
    return false;
}

int CreateSurface(int w, int h, int id, bool special, int format) {
    if (!SizeValid(w, h)) return -1;
    RSurface* surface = nullptr;
    if (id < 0) {
        while (g_surfaces.FindNode(s_nextSurfaceId) != nullptr)
            ++s_nextSurfaceId;
        id = s_nextSurfaceId++;
        surface = new RSurface{id, -1, 0, 0};
        g_surfaces.Insert(id, surface);
    } else {
        surface = GR_Surface_Get(id);
        if (surface == nullptr) return -1;
    }
    // A side past the device's limit cannot be a render target: creating it
    // would leave a record whose framebuffer is incomplete.
    const int limit = Graphics::GetMaxTextureSize();
    int texture = -1;
    if (w <= limit && h <= limit)
        texture = GR_Texture_Create_Empty(w, h, true, special, special ? format : 4);
    if (texture < 0 || GR_Texture_Get_Surface(texture) == nullptr) {
        if (texture >= 0) GR_Texture_Free(texture);
        g_surfaces.DeleteNode(NodeOf(id), eDelete_Delete);
        if (id == g_ApplicationSurface) SetApplicationSize(1, 1);
        return -1;
    }
    surface->texture = texture;
    surface->width = w;
    surface->height = h;
    if (id == g_ApplicationSurface) SetApplicationSize(w, h);
    return id;
}

void PushEntry() {
    SurfaceStackEntry& e = SurfaceStack[StackSP++];
    e.viewportX = g_ViewPortX;
    e.viewportY = g_ViewPortY;
    e.viewportW = g_ViewPortW;
    e.viewportH = g_ViewPortH;
    CCamera* camera = g_isTarsel ? g_CM.GetActiveCamera() : nullptr;
    e.cameraMode = camera != nullptr;
    if (camera != nullptr) {
        e.viewX = camera->GetViewX();
        e.viewY = camera->GetViewY();
        e.viewW = camera->GetViewWidth();
        e.viewH = camera->GetViewHeight();
        e.viewAngle = camera->GetViewAngle();
        const ovMatrix view = camera->GetViewMat(), projection = camera->GetProjMat();
        memcpy(e.viewMat, view.m, sizeof e.viewMat);
        memcpy(e.projMat, projection.m, sizeof e.projMat);
    } else {
        e.viewX = g_ViewAreaX;
        e.viewY = g_ViewAreaY;
        e.viewW = g_ViewAreaW;
        e.viewH = g_ViewAreaH;
        e.viewAngle = g_ViewAreaA;
    }
    e.ignoreCull = CSprite::ms_ignoreCull;
    memcpy(e.targets, currenttargets, sizeof e.targets);
}

// The view saved with an entry, given back after its targets were restored.
void RestoreView(const SurfaceStackEntry& e) {
    GR_D3D_Set_View_Port(e.viewportX, e.viewportY, e.viewportW, e.viewportH);
    if (!g_isTarsel) {
        GR_D3D_Set_View_Area(e.viewX, e.viewY, e.viewW, e.viewH, e.viewAngle);
        return;
    }
    CCamera* camera = g_CM.GetActiveCamera();
    if (camera == nullptr) return;
    g_GraphicsServices.updateCamera(e.viewX, e.viewY, e.viewW, e.viewH, e.viewAngle, camera);
    // Only an entry pushed through a camera holds matrices; otherwise the
    // camera keeps those just built from the saved view area.
    if (e.cameraMode) {
        ovMatrix m;
        memcpy(m.m, e.viewMat, sizeof m.m);
        camera->SetViewMat(m);
        memcpy(m.m, e.projMat, sizeof m.m);
        camera->SetProjMat(m);
    }
    camera->ApplyMatrices();
}

} // namespace

// --- the table ------------------------------------------------------------------------------------------

RSurface* GR_Surface_Get(int id) {
    return g_surfaces.Find(id);
}

bool GR_Surface_Exists(int id) {
    return GR_Surface_Get(id) != nullptr;
}

int GR_Surface_Create(int w, int h, int id) {
    return CreateSurface(w, h, id, false, 4);
}

int GR_Surface_Create_Special(int w, int h, int id, int format) {
    return CreateSurface(w, h, id, true, format);
}

void GR_Surface_Free(int id, bool force) {
    if (GR_Surface_Get(id) == nullptr) return;
    if (id == g_ApplicationSurface && !force) return;
    Graphics::Flush();
    ResetIfBound(id);
    HashNode<RSurface>* node = NodeOf(id);
    GR_Texture_Free(node->m_pObj->texture);
    g_surfaces.DeleteNode(node, eDelete_Delete);
}

bool GR_Texture_Free_Only(int id) {
    if (GR_Surface_Get(id) == nullptr) return false;
    Graphics::Flush();
    ResetIfBound(id);
    RSurface* surface = GR_Surface_Get(id);
    GR_Texture_Free(surface->texture);
    surface->texture = -1;
    surface->width = surface->height = 0;
    if (id == g_ApplicationSurface) SetApplicationSize(1, 1);
    return true;
}

bool GR_Surface_Resize(int id, int w, int h) {
    if (FindActiveSurface(id)) {
        OvError(
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from "
            "the surface stack.");
        return false;
    }
    if (!SizeValid(w, h)) return false;
    GR_Texture_Free_Only(id);
    GR_Surface_Create(w, h, id);
    const RSurface* surface = GR_Surface_Get(id);
    return surface != nullptr && GR_Texture_Get_Surface(surface->texture) != nullptr;
}

bool FindActiveSurface(int id) {
    if (id < 0) return false;
    if (IsBound(id)) return true;
    for (int i = 0; i < StackSP; ++i)
        for (int target : SurfaceStack[i].targets)
            if (target == id) return true;
    return false;
}

void GR_Surface_FreeAll() {
    for (int b = 0; b <= g_surfaces.m_HashingMask; ++b)
        for (HashNode<RSurface>* n = g_surfaces.m_pHashingTable[b].m_pFirst; n != nullptr; n = n->m_pNext) {
            ResetIfBound(n->m_ID);
            GR_Texture_Free(n->m_pObj->texture);
        }
    g_surfaces.Clear(eDelete_Delete);
    g_ApplicationSurface = kNoApplicationSurface;
}

int GR_Surface_Get_Width(int id) {
    if (id == g_ApplicationSurface) return g_ApplicationWidth;
    const RSurface* surface = GR_Surface_Get(id);
    return surface != nullptr ? surface->width : -1;
}

int GR_Surface_Get_Height(int id) {
    if (id == g_ApplicationSurface) return g_ApplicationHeight;
    const RSurface* surface = GR_Surface_Get(id);
    return surface != nullptr ? surface->height : -1;
}

int GR_Surface_Get_Texture(int id) {
    const RSurface* surface = GR_Surface_Get(id);
    return surface != nullptr ? surface->texture : -1;
}

// --- the stack ------------------------------------------------------------------------------------------

bool OvFRL_surface_set_target_ext(int slot, int id) {
    if (slot < 0 || slot > 3) return false;
    if (id != currenttargets[slot]) {
        if (!g_GraphicsInitialised) return false;
        Graphics::Flush();
    }
    const RSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr) {
        OvError("Trying to set a surface target that does not exist.");
        return false;
    }
    Texture* texture = GR_Texture_Get_Surface(surface->texture);
    if (texture == nullptr) return false;
    if (StackSP >= kSurfaceStackLimit) {
        OvError(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (slot != 0) {
        if (currenttargets[slot] == id) return true;
        currenttargets[slot] = id;
        return Graphics::SetRenderTarget(slot, texture);
    }
    PushEntry();
    if (currenttargets[0] == id) return true;
    if (!Graphics::SaveRenderTarget()) {
        OvError(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!Graphics::SetRenderTarget(0, texture)) return false;
    const int w = surface->width, h = surface->height;
    GR_D3D_Set_View_Port(0, 0, w, h);
    if (g_isTarsel)
        g_GraphicsServices.updateDefaultCamera(0, 0, (float)w, (float)h, 0);
    else
        GR_D3D_Set_View_Area(0, 0, (float)w, (float)h, 0);
    currenttargets[0] = id;
    DirtyRoomExtents();
    return true;
}

bool OvFRL_surface_set_target(int id) {
    return OvFRL_surface_set_target_ext(0, id);
}

bool OvFRL_surface_reset_target() {
    if (StackSP < 1) {
        OvError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry& e = SurfaceStack[StackSP - 1];
    const bool changed = memcmp(currenttargets, e.targets, sizeof currenttargets) != 0;
    if (changed) {
        if (!g_GraphicsInitialised) return false;
        Graphics::Flush();
        if (!Graphics::RestoreRenderTarget()) return false;
    }
    --StackSP;
    memcpy(currenttargets, e.targets, sizeof currenttargets);
    CSprite::ms_ignoreCull = e.ignoreCull;
    if (StackSP == 0 && g_GraphicsServices.inGUIZone()) {
        g_GraphicsServices.setGuiView();
        if (changed) DirtyRoomExtents();
        return true;
    }
    if (!changed) return true;
    RestoreView(e);
    DirtyRoomExtents();
    return true;
}

int OvFRL_surface_get_target() {
    return currenttargets[0];
}

int OvFRL_surface_get_target_ext(int slot) {
    return slot >= 0 && slot <= 3 ? currenttargets[slot] : -1;
}

// --- drawing --------------------------------------------------------------------------------------------

bool GR_Surface_DrawSimple(int id, float x, float y) {
    const RSurface* surface = GR_Surface_Get(id);
    return surface != nullptr && GR_Texture_Draw_Simple(surface->texture, x, y);
}

bool GR_Surface_Draw(int id, float x, float y, float xs, float ys, float angle, uint32_t colour,
                     float alpha) {
    const RSurface* surface = GR_Surface_Get(id);
    return surface != nullptr &&
           GR_Texture_Draw(surface->texture, 0, 0, x, y, xs, ys, angle * kDegToRad, colour, alpha);
}

bool GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha) {
    const RSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr || w <= 0 || h <= 0 || surface->width <= 0 || surface->height <= 0) return false;
    return GR_Texture_Draw(surface->texture, 0, 0, x, y, w / (float)surface->width,
                           h / (float)surface->height, 0, colour, alpha);
}

bool OvFRL_draw_surface_part_ext(int id, float left, float top, float w, float h, float x, float y, float xs,
                                 float ys, uint32_t colour, float alpha) {
    const RSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr) {
        OvError("Trying to use non-existing surface.");
        return false;
    }
    return GR_Texture_Draw_Part(surface->texture, left, top, w, h, x, y, xs, ys, 0, colour, alpha);
}

bool GR_Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xs,
                            float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha) {
    const RSurface* surface = GR_Surface_Get(id);
    return surface != nullptr && GR_Texture_Draw_Part_Color(surface->texture, left, top, w, h, x, y, xs, ys,
                                                            angle * kDegToRad, c1, c2, c3, c4, alpha);
}

bool GR_Surface_DrawTiled(int id, float x, float y, float xs, float ys, bool htiled, bool vtiled, float left,
                          float top, float w, float h, uint32_t colour, float alpha) {
    const RSurface* surface = GR_Surface_Get(id);
    return surface != nullptr && GR_Texture_Draw_Tiled(surface->texture, 0, 0, x, y, xs, ys, htiled, vtiled,
                                                       left, top, w, h, colour, alpha);
}

// --- reading back ---------------------------------------------------------------------------------------

IBitmap* GR_Surface_Screenshot_Part(int id, int x, int y, int w, int h) {
    if (!g_GraphicsInitialised) return nullptr;
    Graphics::Flush();
    const RSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr) return nullptr;
    Texture* texture = GR_Texture_Get_Surface(surface->texture);
    if (texture == nullptr) return nullptr;
    // Sizes in 64 bits; the bitmap's block (header and rows) must fit in an
    // int32 length.
    const int64_t rowBytes = (int64_t)w * 4, bytes = rowBytes * (int64_t)h;
    if (w < 1 || h < 1 || bytes > INT32_MAX - kBitmapDataOffset) {
        dbg_csol.Output("Trying to grab %d x %d pixels from a surface: not a valid size\n", w, h);
        return nullptr;
    }
    const int64_t right = (int64_t)x + w, bottom = (int64_t)y + h;
    unsigned char* pixels = nullptr;
    if (x >= 0 && y >= 0 && right <= texture->width && bottom <= texture->height) {
        pixels = Graphics::Surface_GrabRect(texture, x, y, w, h);
    } else {
        dbg_csol.Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n",
                        x, y, w, h);
        pixels = static_cast<unsigned char*>(MemoryManager::Alloc((size_t)bytes, __FILE__, __LINE__, true));
        if (pixels == nullptr) return nullptr;
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = (int)std::min<int64_t>(right, texture->width);
        const int y1 = (int)std::min<int64_t>(bottom, texture->height);
        unsigned char* part =
            x0 < x1 && y0 < y1 ? Graphics::Surface_GrabRect(texture, x0, y0, x1 - x0, y1 - y0) : nullptr;
        if (part != nullptr) {
            const size_t partRow = (size_t)(x1 - x0) * 4;
            for (int row = 0; row < y1 - y0; ++row)
                memcpy(pixels + (int64_t)(y0 - y + row) * rowBytes + (int64_t)(x0 - x) * 4,
                       part + partRow * row, partRow);
            MemoryManager::Free(part);
        }
    }
    if (pixels == nullptr) return nullptr;
    IBitmap* bitmap = IBitmap::Create();
    const bool filled = FillBitmap32(bitmap, pixels, w, h);
    MemoryManager::Free(pixels);
    if (filled) return bitmap;
    delete bitmap;
    return nullptr;
}

void Surfaces_Reset() {
    g_surfaces.Clear(eDelete_Delete);
    s_nextSurfaceId = 0;
    std::fill(std::begin(currenttargets), std::end(currenttargets), -1);
    StackSP = 0;
    g_ApplicationSurface = kNoApplicationSurface;
}
