// Texture-page drawing: turns a whole texture (by texture id) or the trimmed
// image of a texture-page entry into textured quads for the vertex batcher.
// Every image the engine draws goes through here: sprite frames,
// backgrounds, font pages, particles, surfaces and the host's message
// windows.
//
// Callers: sprites, surfaces, fonts, particles, the host's in-view message
// windows, the back end's surface copy (DrawIt_Color). Entries come from
// engine records (sprites, backgrounds, the game data); script values reach
// an entry only through TextureEntry_FromScript (texture_entries.h). Main
// thread only; nothing is locked.
//
// Output: 24-byte vertices (SVertex_Float) at z = GR_Depth with the slot's
// back-end texture as the batch texture. A quad is six vertices of a
// triangle list, except the tiled form by id, which submits one four-vertex
// fan per tile. Corners are named in the quad's own, unrotated frame:
//   routine                         vertex order of a quad
//   every quad not listed           TL TR BR  BR BL TL
//   Draw_Part(_Color) by entry      TL TR BL  TR BR BL
//   Draw_Tiled by entry (a tile)    BL TL TR  TR BR BL
//   Draw_Tiled by id (a tile, fan)  TL TR BR BL
// Colour arrays are in corner order TL, TR, BR, BL; the six vertices take
// entries 0, 1, 2, 2, 3, 0 in submission order, except the parts by entry,
// where every vertex takes its own corner's colour.
//
// Colours: the by-id forms pack colour & 0xFFFFFF under one alpha byte,
// trunc(alpha * 255) clamped to 0..255, with no corner marks (the tiled form
// by id and the part colours by entry round instead); the entry forms take
// Graphics::GetColourArray(colour, alpha), corner marks included.
//
// Placement: angles are radians, positive turning counter-clockwise on
// screen (y grows downward); a corner (px, py) relative to the draw
// position goes to (x + px c + py s, y - px s + py c).
//
// Every routine returns true when its texture was available (a slot by id
// that exists, loading it if allowed; for an entry, its page's slot) and
// false, drawing nothing, otherwise (a null entry too). Repairs in place: an
// entry with a zero cropw or croph drawn by GR_Texture_Draw gets 1; a slot
// of zero width or height drawn by GR_Texture_Draw becomes an 8 x 8 texture.
#pragma once

#include <cstdint>

struct OvTPageEntry;
struct Texture;

// The whole texture at (x, y), its own size, white under the current draw
// alpha.
bool GR_Texture_Draw_Simple(int id, float x, float y);
// The trimmed image at (x + xoff, y + yoff), cropw x croph, white under the
// current draw alpha; (x, y) is where the untrimmed frame starts.
bool GR_Texture_Draw_Simple(OvTPageEntry* entry, float x, float y);
// The whole texture stretched over (x, y)-(x + w, y + h).
bool GR_Texture_Draw_Stretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha);
// The image with its origin (xo, yo) at (x, y), scaled by (xs, ys), turned
// about (x, y) when |angle| >= 0.001. By entry the trimmed image sits in its
// frame: it covers (xoff - xo) xs .. (xoff - xo + cropw) xs across.
bool GR_Texture_Draw(int id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                     uint32_t colour, float alpha);
bool GR_Texture_Draw(OvTPageEntry* entry, float xo, float yo, float x, float y, float xs, float ys,
                     float angle, uint32_t colour, float alpha);
// The entry's page rectangle mapped onto the corners TL (x1, y1), TR, BR, BL
// (offsets and crop unused).
bool GR_Texture_Draw_Pos(OvTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha);
// A rectangle of the image (texture pixels by id, untrimmed-frame pixels by
// entry) with its top-left at (x, y), scaled, turned about (x, y) when
// |angle| >= 0.001. By entry the rectangle is clipped to the trimmed image;
// a part clipped away draws nothing and still returns true.
bool GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y,
                          float xs, float ys, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(OvTPageEntry* entry, float left, float top, float width, float height, float x,
                          float y, float xs, float ys, float angle, uint32_t colour, float alpha);
// As GR_Texture_Draw_Part with corner colours TL, TR, BR, BL, turned when
// |angle| >= 0.0001. By entry the alpha byte is rounded and the corner marks
// are stamped while g_MarkVerts is on.
bool GR_Texture_Draw_Part_Color(int id, float left, float top, float width, float height, float x, float y,
                                float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha);
bool GR_Texture_Draw_Part_Color(OvTPageEntry* entry, float left, float top, float width, float height,
                                float x, float y, float xs, float ys, float angle, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float alpha);
// By id: tiles width xs x height ys (truncated to whole pixels) on the grid
// through round(x), round(y), covering left..left + width and top..top +
// height along each tiled direction; one tile at round(x) or round(y) along
// a direction that is not tiled. Each tile is offset by the origin.
bool GR_Texture_Draw_Tiled(int id, float xo, float yo, float x, float y, float xs, float ys, bool htiled,
                           bool vtiled, float left, float top, float width, float height, uint32_t colour,
                           float alpha);
// By entry: tiles every ow |xs| by oh |ys| over the room extents
// (g_roomExtents) along each tiled direction; the area and the origin are not
// used. Under a 3D active camera of the newer runtime no direction tiles; with
// none, the frame is drawn once by GR_Texture_Draw. False, and nothing
// drawn, for |xs| or |ys| below 0.0001; nothing for a frame of no size. Runs
// of tiles share one batch allocation up to the batcher's dynamic-vertex
// limit.
bool GR_Texture_Draw_Tiled(OvTPageEntry* entry, float xo, float yo, float x, float y, float xs, float ys,
                           bool htiled, bool vtiled, float left, float top, float width, float height,
                           uint32_t colour, float alpha);
// One quad of a back-end texture: corners TL (x1, y1), TR, BR, BL with
// texture coordinates (u0, v0), (u1, v0), (u1, v1), (u0, v1) and vertex
// colours c1..c4 as given (the back end's surface copy).
void DrawIt_Color(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                  float y4, float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2, uint32_t c3,
                  uint32_t c4);
