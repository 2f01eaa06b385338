// Surface builtins: creating, freeing and querying surfaces, setting them as
// render targets, drawing them, saving them as PNG files, reading their
// pixels and copying between them. The surface table, the target stack and
// the texture drawing are the graphics core's; these check the arguments,
// pick the operation and shape the result.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/graphics/bitmap/image_write.h"
#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/graphic_builtins.h"
#include "engine/render/render_services.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kMaxSurfaceSide = 8192;
constexpr int kSurfaceTagKind = 4;

// Surface id of argument n; false (after the missing-surface error) when no
// such surface exists.
bool SurfaceArg(RValue* args, int n, int* id) {
    *id = OvGetInt32(args, n);
    if (GR_Surface_Exists(*id)) return true;
    OvError("Trying to use non-existing surface.");
    return false;
}

// Tells the remote debugger about a surface change (newer data files, release
// builds only).
void SurfaceTag(const char* format, int a, int b = 0, int c = 0) {
    if (!g_isTarsel || g_DebugBuild != 0) return;
    char text[96];
    snprintf(text, sizeof text, format, a, b, c);
    g_RenderServices.debugAddTag(kSurfaceTagKind, text);
}

// --- creating, freeing and querying -------------------------------------------------------------------

void F_SurfaceCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int w = OvGetInt32(args, 0), h = OvGetInt32(args, 1);
    if (w < 1 || h < 1) {
        OvError(
            "Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    const int id = GR_Surface_Create(w, h, -1);
    SetReal(result, id);
    if (id >= 0) SurfaceTag("Create %ix%i surface (id %i)", w, h, id);
}

void F_SurfaceCreateEmpty(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, -1);
    OvError("surface_create_ext() not supported");
}

void F_SurfaceResize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = OvGetInt32(args, 0), w = OvGetInt32(args, 1), h = OvGetInt32(args, 2);
    if (w < 1 || h < 1 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) {
        OvError("Invalid surface dimensions");
        return;
    }
    if (id == g_ApplicationSurface) {
        g_RenderServices.requestApplicationSize(w, h);
        SetReal(result, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        OvError("Surface does not exist");
        return;
    }
    const bool resized = GR_Surface_Resize(id, w, h);
    SetReal(result, resized ? 1 : 0);
    if (resized) SurfaceTag("Resize surface to %ix%i (id %i)", w, h, id);
}

void F_SurfaceFree(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = OvGetInt32(args, 0);
    if (id < 0) return;
    if (FindActiveSurface(id)) {
        OvError(
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface stack.");
        return;
    }
    const bool existed = GR_Surface_Exists(id) && id != g_ApplicationSurface;
    GR_Surface_Free(id, false);
    if (existed) SurfaceTag("Free surface (id %i)", id);
}

void F_SurfaceExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, GR_Surface_Exists(OvGetInt32(args, 0)) ? 1 : 0);
}

void F_SurfaceGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = OvGetInt32(args, 0);
    SetReal(result, GR_Surface_Exists(id) ? GR_Surface_Get_Width(id) : -1);
}

void F_SurfaceGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = OvGetInt32(args, 0);
    SetReal(result, GR_Surface_Exists(id) ? GR_Surface_Get_Height(id) : -1);
}

// A texture reference: a pointer-kind value carrying the texture id.
void F_SurfaceGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = OvGetInt32(args, 0);
    if (!GR_Surface_Exists(id)) {
        SetReal(result, -1);
        return;
    }
    FREE_RValue(&result);
    InitPtr(result, reinterpret_cast<void*>(static_cast<intptr_t>(GR_Surface_Get_Texture(id))));
}

void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_createsurfacedepthbuffers = OvGetBool(args, 0) ? 0 : 1;
}

void F_SurfaceGetDepthDisable(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_createsurfacedepthbuffers == 0 ? 1 : 0);
}

// --- targets -----------------------------------------------------------------------------------------

void F_SurfaceSetTarget(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, OvFRL_surface_set_target_ext(0, OvGetInt32(args, 0)) ? 1 : 0);
}

void F_SurfaceSetTargetExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int slot = OvGetInt32(args, 0), id = OvGetInt32(args, 1);
    SetReal(result, OvFRL_surface_set_target_ext(slot, id) ? 1 : 0);
}

void F_SurfaceGetTarget(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, OvFRL_surface_get_target());
}

void F_SurfaceGetTargetExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, OvFRL_surface_get_target_ext(OvGetInt32(args, 0)));
}

void F_SurfaceResetTarget(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, OvFRL_surface_reset_target() ? 1 : 0);
}

// --- drawing -----------------------------------------------------------------------------------------

void F_DrawSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_DrawSimple(id, OvGetFloat(args, 1), OvGetFloat(args, 2));
}

void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_Draw(id, OvGetFloat(args, 1), OvGetFloat(args, 2), OvGetFloat(args, 3), OvGetFloat(args, 4),
                    OvGetFloat(args, 5), static_cast<uint32_t>(OvGetInt32(args, 6)), OvGetFloat(args, 7));
}

void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_DrawStretched(id, OvGetFloat(args, 1), OvGetFloat(args, 2), OvGetFloat(args, 3),
                             OvGetFloat(args, 4), kWhite, GR_Draw_Get_Alpha());
}

void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_DrawStretched(id, OvGetFloat(args, 1), OvGetFloat(args, 2), OvGetFloat(args, 3),
                             OvGetFloat(args, 4), static_cast<uint32_t>(OvGetInt32(args, 5)),
                             OvGetFloat(args, 6));
}

// The part builtins leave the existence test to the part drawing.
void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OvFRL_draw_surface_part_ext(OvGetInt32(args, 0), OvGetFloat(args, 1), OvGetFloat(args, 2),
                                OvGetFloat(args, 3), OvGetFloat(args, 4), OvGetFloat(args, 5),
                                OvGetFloat(args, 6), 1.0f, 1.0f, kWhite, GR_Draw_Get_Alpha());
}

void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OvFRL_draw_surface_part_ext(OvGetInt32(args, 0), OvGetFloat(args, 1), OvGetFloat(args, 2),
                                OvGetFloat(args, 3), OvGetFloat(args, 4), OvGetFloat(args, 5),
                                OvGetFloat(args, 6), OvGetFloat(args, 7), OvGetFloat(args, 8),
                                static_cast<uint32_t>(OvGetInt32(args, 9)), OvGetFloat(args, 10));
}

void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_DrawGeneral(
        id, OvGetFloat(args, 1), OvGetFloat(args, 2), OvGetFloat(args, 3), OvGetFloat(args, 4),
        OvGetFloat(args, 5), OvGetFloat(args, 6), OvGetFloat(args, 7), OvGetFloat(args, 8),
        OvGetFloat(args, 9), static_cast<uint32_t>(OvGetInt32(args, 10)),
        static_cast<uint32_t>(OvGetInt32(args, 11)), static_cast<uint32_t>(OvGetInt32(args, 12)),
        static_cast<uint32_t>(OvGetInt32(args, 13)), OvGetFloat(args, 14));
}

// Tiles over the current view area; nothing at all without a room.
void DrawSurfaceTiled(RValue* args, float xs, float ys, uint32_t colour, float alpha) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_DrawTiled(id, OvGetFloat(args, 1), OvGetFloat(args, 2), xs, ys, true, true, g_ViewAreaX,
                         g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, colour, alpha);
}

void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (Run_Room == nullptr) return;
    DrawSurfaceTiled(args, 1.0f, 1.0f, kWhite, GR_Draw_Get_Alpha());
}

void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (Run_Room == nullptr) return;
    DrawSurfaceTiled(args, OvGetFloat(args, 3), OvGetFloat(args, 4),
                     static_cast<uint32_t>(OvGetInt32(args, 5)), OvGetFloat(args, 6));
}

// --- saving, reading and copying ------------------------------------------------------------------------

// Writes the w x h rectangle at (x, y) of the surface as a PNG into the save
// area; parts outside the surface are transparent black.
void SaveSurfacePart(int id, const char* name, int x, int y, int w, int h) {
    IBitmap* bitmap = GR_Surface_Screenshot_Part(id, x, y, w, h);
    if (bitmap == nullptr) return;
    int stride = 0;
    const auto* pixels = static_cast<const unsigned char*>(bitmap->LockBits(0, nullptr, &stride));
    if (pixels != nullptr && stride == w * 4) WritePNG32(name, pixels, w, h);
    bitmap->UnlockBits(nullptr);
    delete bitmap;
}

void F_SurfaceSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    const char* name = OvGetString(args, 1);
    if (name == nullptr) return;
    SaveSurfacePart(id, name, 0, 0, GR_Surface_Get_Width(id), GR_Surface_Get_Height(id));
}

void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    const char* name = OvGetString(args, 1);
    if (name == nullptr) return;
    SaveSurfacePart(id, name, OvGetInt32(args, 2), OvGetInt32(args, 3), OvGetInt32(args, 4),
                    OvGetInt32(args, 5));
}

// The pixel 0xAABBGGRR at (x, y) of a surface; 0 outside it or when the read
// fails.
uint32_t SurfacePixel(int id, int x, int y) {
    const RSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return 0;
    void* texture = GR_Texture_Get_Surface(surface->texture);
    if (texture == nullptr) return 0;
    unsigned char* pixel = Graphics::Surface_GrabRect(texture, x, y, 1, 1);
    if (pixel == nullptr) return 0;
    uint32_t value;
    memcpy(&value, pixel, sizeof value);
    MemoryManager::Free(pixel);
    return value;
}

void F_SurfaceGetPixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    SetReal(result, SurfacePixel(id, OvGetInt32(args, 1), OvGetInt32(args, 2)));
}

void F_SurfaceGetPixel(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int id;
    if (!SurfaceArg(args, 0, &id)) return;
    SetReal(result, SurfacePixel(id, OvGetInt32(args, 1), OvGetInt32(args, 2)) & 0xFFFFFFu);
}

// Draws the part (left, top, w, h) of the source into the destination at
// (x, y) as one white quad that replaces what lies there: depth testing and
// blending are off between a save and a restore of the GPU state.
void CopySurface(int dest, float x, float y, int source, float left, float top, float w, float h) {
    if (!OvFRL_surface_set_target_ext(0, dest)) return;
    g_States.SaveStates();
    g_States.SetRenderState(eRS_ZTestEnable, 0);
    g_States.SetRenderState(eRS_BlendEnable, 0);
    OvFRL_draw_surface_part_ext(source, left, top, w, h, x, y, 1.0f, 1.0f, kWhite, 1.0f);
    Graphics::Flush();
    g_States.RestoreStates();
    OvFRL_surface_reset_target();
}

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int dest, source;
    if (!SurfaceArg(args, 0, &dest) || !SurfaceArg(args, 3, &source)) return;
    CopySurface(dest, OvGetFloat(args, 1), OvGetFloat(args, 2), source, 0.0f, 0.0f,
                static_cast<float>(GR_Surface_Get_Width(source)),
                static_cast<float>(GR_Surface_Get_Height(source)));
}

void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int dest, source;
    if (!SurfaceArg(args, 0, &dest) || !SurfaceArg(args, 3, &source)) return;
    CopySurface(dest, OvGetFloat(args, 1), OvGetFloat(args, 2), source, OvGetFloat(args, 4),
                OvGetFloat(args, 5), OvGetFloat(args, 6), OvGetFloat(args, 7));
}

const BuiltinRow kRows[] = {
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_create_ext", F_SurfaceCreateEmpty, 3},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_get_target", F_SurfaceGetTarget, 0},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};

} // namespace

void RegisterSurfaceBuiltins() {
    Function_AddRows(kRows, true);
}
