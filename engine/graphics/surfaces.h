// Surfaces: off-screen images scripts draw into and draw from, each a
// render-target texture in a texture slot, known by a small integer id; and
// the surface stack that redirects drawing into them and back.
//
// Callers: the surface builtins, buffers, the effect layers and filters, the
// remote debugger and the runner (the application surface,
// g_ApplicationSurface); compiled game code calls OvFRL_surface_set_target
// and OvFRL_surface_reset_target directly; the device frees every surface at
// a reset and at the end of graphics (GR_Surface_FreeAll). Main thread only.
//
// Setting a surface on slot 0 pushes the render state below and binds the
// surface (Graphics::SaveRenderTarget + SetRenderTarget); resetting pops it
// and gives back the binding (Graphics::RestoreRenderTarget), the viewport
// and the view. Slots 1..3 are extra colour attachments: they are not
// stacked, and a reset gives them back the values saved with slot 0's entry.
// Misuse by scripts is raised through OvError with the texts quoted below;
// unknown ids make the operations answer -1, false or null silently.
#pragma once

#include <cstdint>

#include "engine/support/containers/hash_table.h"

class IBitmap;

// One surface (owned by g_surfaces).
struct RSurface {
    int id;
    int texture; // texture slot id; -1 after GR_Texture_Free_Only
    int width, height;
};

// The surface table: 128 buckets (key & 127), made before the program starts;
// at exit it deletes what is left and asserts "m_Count == 0".
extern Hash<RSurface> g_surfaces;

// The surface bound on render-target slots 0..3, -1 for none (the back
// buffer on slot 0).
extern int currenttargets[4];

// One saved render state of the surface stack.
//   viewport   the viewport at push time (g_ViewPort*)
//   view       the 2D view area at push time, or in camera mode (the newer
//              runtime, g_isTarsel, with an active camera) the active
//              camera's view rectangle and angle
//   viewMat, projMat  the active camera's matrices (camera mode only;
//              cameraMode says whether they were taken)
//   ignoreCull CSprite::ms_ignoreCull
//   targets    currenttargets
struct SurfaceStackEntry {
    int viewportX, viewportY, viewportW, viewportH;
    float viewX, viewY, viewW, viewH, viewAngle;
    float viewMat[16];
    float projMat[16];
    bool cameraMode;
    bool ignoreCull;
    int targets[4];
};

// Entries the stack holds; at most kSurfaceStackLimit are ever pushed.
constexpr int kSurfaceStackSize = 32;
constexpr int kSurfaceStackLimit = 17;
extern SurfaceStackEntry SurfaceStack[kSurfaceStackSize];
// Entries in use.
extern int StackSP;

// --- the table
// The record, or null.
RSurface* GR_Surface_Get(int id);
bool GR_Surface_Exists(int id);
// id < 0: a new surface under a new id (the next value of a counter that
// starts at 0, skipping ids in use; freed ids are not handed out again);
// id >= 0: that surface's record gets the new texture (-1 when there is no
// record). The texture is an empty w x h render target of 32-bit RGBA.
// Returns the id; -1 when the texture could not be made (a side above the
// device's maximum texture size), the record then removed. Sizes below 1
// raise "Trying to create a surface of <w> x <h> pixels: both sides must be
// at least 1." and change nothing. The application surface's size follows
// (g_ApplicationWidth/Height; 1 x 1 when its texture could not be made).
int GR_Surface_Create(int w, int h, int id);
// The same with a texture format: 1 and 2 are recorded as the texture
// formats for them, anything else is 32-bit RGBA.
int GR_Surface_Create_Special(int w, int h, int id, int format);
// Frees a surface: flushes, resets the target once when it is bound on any
// slot, frees its texture and deletes the record. The application surface
// only when forced. Nothing for an unknown id.
void GR_Surface_Free(int id, bool force);
// Frees only the texture (the same steps) and keeps the record with texture
// -1 and size 0 x 0 (the application size becomes 1 x 1); false when there is
// no record.
bool GR_Texture_Free_Only(int id);
// A new texture of w x h for the surface; refused with "Surface in use via
// surface_set_target(). It can not be resized until it has been removed from
// the surface stack." while it is bound or stacked, and, sizes below 1, with
// the creation's error before anything is freed. Returns whether the new
// texture exists.
bool GR_Surface_Resize(int id, int w, int h);
// The id is bound on a slot or saved in a stack entry.
bool FindActiveSurface(int id);
// Resets the target for each bound surface, frees every texture and record;
// the application surface becomes kNoApplicationSurface. The device's reset
// and the end of graphics call it.
void GR_Surface_FreeAll();
// The application surface's size for it, else the record's, else -1.
int GR_Surface_Get_Width(int id);
int GR_Surface_Get_Height(int id);
// The record's texture slot id, else -1.
int GR_Surface_Get_Texture(int id);

// --- the stack
// Binds surface id on render-target slot 0..3; true on success. Errors:
// "Trying to set a surface target that does not exist.", "Surface stack is
// full - ensure surface_reset_target() is called for each
// surface_set_target()." (17 entries pushed, on every slot). Slot 0 pushes an
// entry even when the surface is already bound there, so that sets and
// resets stay paired.
bool OvFRL_surface_set_target_ext(int slot, int id);
bool OvFRL_surface_set_target(int id);
// Pops the top entry; "Unbalanced surface stack. you are trying to pop a
// surface that has not been set." with nothing pushed.
bool OvFRL_surface_reset_target();
// currenttargets[0]; slot 0..3 of currenttargets, else -1.
int OvFRL_surface_get_target();
int OvFRL_surface_get_target_ext(int slot);

// --- drawing (false, nothing drawn, for an unknown surface or one without a
// texture). Angles in degrees.
bool GR_Surface_DrawSimple(int id, float x, float y);
bool GR_Surface_Draw(int id, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha);
// Stretched over w x h; nothing (false) when a size is not positive.
bool GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha);
// A part of the surface; a missing surface raises "Trying to use
// non-existing surface.".
bool OvFRL_draw_surface_part_ext(int id, float left, float top, float w, float h, float x, float y, float xs,
                                 float ys, uint32_t colour, float alpha);
bool GR_Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xs,
                            float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_Surface_DrawTiled(int id, float x, float y, float xs, float ys, bool htiled, bool vtiled, float left,
                          float top, float w, float h, uint32_t colour, float alpha);

// --- reading back
// A new 32-bit bitmap (pixel format 7) of w x h copied from the surface at
// (x, y), rows top to bottom; the caller deletes it. Parts outside the
// surface are transparent black, and reading outside logs "Trying to grab
// data from outside surface bounds: x = %d, y = %d, w = %d, h = %d". Null
// while graphics are not initialised, for an unknown surface or one without a
// texture, for sides below 1 (logged) or a size that does not fit in memory.
IBitmap* GR_Surface_Screenshot_Part(int id, int x, int y, int w, int h);

// Back to the program's start (tests): no records (textures are the slots'
// to free), id counter 0, nothing bound or stacked, no application surface.
// No GL call.
void Surfaces_Reset();
