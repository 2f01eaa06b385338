// Draw colour and primitives: the current draw colour and alpha, the circle
// precision and its tables, the pending user primitive, and the routines that
// turn points, lines, triangles, rectangles, circles, ellipses, rounded
// rectangles, arrows, buttons, health bars and user-built primitives into
// vertices for the batcher (Graphics::AllocVerts); clearing the current
// render target.
//
// Callers: the drawing and world builtins, compiled game code (the colour and
// alpha setters, very often), the host's in-view message windows and the
// texture and text routines (the colour). Main thread only; nothing is locked.
//
// Colours (32-bit words):
//   engine colour  0xBBGGRR, red in the low byte; bits 24-31 ignored on input
//   vertex colour  engine colour | alpha << 24 (memory bytes R, G, B, A)
//   red-high       0xAARRGGBB (GR_RGBA_To_D3DColor)
// An alpha given as a real becomes a byte by ConvertAlpha: clamped to 0..1,
// times 255, truncated (0.5 gives 127).
//
// Every shape but user primitives draws with the solid white texture, so the
// vertex colour alone shows; z is GR_Depth (world_transform.h). Points, lines, width lines,
// triangles, outlined rectangles, arrows and buttons move every position by
// 0.01 * g_CoordFixScaleX / Y (the coordinate fix) so that lines land on
// pixel centres; filled rectangles, ellipses, circles, rounded rectangles and
// user primitives do not. Each shape reserves exactly the vertices it writes;
// nothing is allocated per draw.
#pragma once

#include <cstdint>

#include "engine/graphics/gl/vertex_batcher.h"

struct OvTPageEntry;

// --- drawing state ------------------------------------------------------------------------------
extern uint32_t Draw_Color;         // [0xFF000000] vertex colour: the colour with the alpha on top
extern int Draw_Alpha;              // [255]
extern uint32_t g_InitialDrawColor; // [0xFFFFFFFF] the game's initial draw colour (options chunk)
extern float g_CoordFixScaleX, g_CoordFixScaleY; // [1, 1] scale of the coordinate fix

// Circle precision: segments per full turn (4..64, a multiple of 4) and the
// tables entry i = cos / sin of 2 pi i / steps for i = 0..steps.
constexpr int kMaxCircleSteps = 64;
extern int g_circle_steps; // [24]
extern float g_circle_cos[kMaxCircleSteps + 1];
extern float g_circle_sin[kMaxCircleSteps + 1];

// The pending user primitive: up to kMaxPrimVertices vertices of the 24-byte
// layout, its primitive kind, its texture id (-1 none) and, when it was given
// one, its texture-page entry with the size of that entry's page.
constexpr int kMaxPrimVertices = 1001;
extern SVertex_Float prim_v[kMaxPrimVertices];
extern int g_NumPrims;
extern int g_PrimType;
extern int g_PrimTexture;
extern const OvTPageEntry* g_pPrimTPE;
extern float g_PrimTexturewidth, g_PrimTextureheight;

// --- colours --------------------------------------------------------------------------------------
int ConvertAlpha(float alpha);
// Each argument masked to 8 bits: 0xBBGGRR.
uint32_t GR_Draw_Create_Color(int red, int green, int blue);
// alpha << 24 | colour & 0xFFFFFF (both).
uint32_t GR_Color_To_D3DColor(uint32_t colour, int alpha);
uint32_t GR_D3DColor_Change_Alpha(uint32_t colour, int alpha);
// alpha << 24 | red << 16 | green << 8 | blue, the colours masked to 8 bits.
uint32_t GR_RGBA_To_D3DColor(int red, int green, int blue, int alpha);
// The argument unchanged (the alpha byte stays).
uint32_t GR_D3DColor_To_Color(uint32_t colour);
// Per channel (1 - t) a + t b, rounded to nearest (ties to even), kept to 8
// bits; bits 24-31 are 0.
uint32_t GR_Color_Merge(uint32_t a, uint32_t b, double t);

// --- colour and alpha state -----------------------------------------------------------------------
// Draw_Color = Draw_Alpha << 24 | colour & 0xFFFFFF.
void OvFRL_draw_set_colour(uint32_t colour);
// Draw_Alpha = ConvertAlpha(alpha), which also replaces the top byte of Draw_Color.
void OvFRL_draw_set_alpha(float alpha);
// Draw_Color = GR_RGBA_To_D3DColor(red, green, blue, Draw_Alpha) (red-high).
void GR_Draw_Set_Color3(int red, int green, int blue);
// Sets the alpha first, then as GR_Draw_Set_Color3.
void GR_Draw_Set_Color4(int red, int green, int blue, float alpha);
uint32_t GR_Draw_Get_Color();
uint32_t GR_Draw_Get_D3DColor();
// Bits 16-23, 8-15 and 0-7 of Draw_Color (the red-high reading).
int GR_Draw_Get_Color_Red();
int GR_Draw_Get_Color_Green();
int GR_Draw_Get_Color_Blue();
// Draw_Alpha / 255.
float GR_Draw_Get_Alpha();

// --- shapes ---------------------------------------------------------------------------------------
// Colours are engine colours and take Draw_Alpha; "outline" draws the
// outline, otherwise the shape is filled.
void OvFRL_draw_point(float x, float y);
void OvFRL_draw_point_ext(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Ext(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
// A band width wide between the ends (a four-vertex fan); nothing for ends
// that coincide.
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Width_Ext(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                            uint32_t colour2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_Triangle_Ext(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3, bool outline);
void OvFRL_draw_rectangle(float x1, float y1, float x2, float y2, bool outline);
// The rectangle from (x1, y1) to (x2, y2) with corner colours top-left,
// top-right, bottom-right, bottom-left. Filled, it covers its last column
// and row; outlined, its four corner pixels are drawn as points too.
void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_Circle_Ext(float x, float y, float r, uint32_t centreColour, uint32_t edgeColour, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Ellipse_Ext(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                         bool outline);
// Corner radii rx, ry, each capped at the rectangle's width or height.
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRect_Ext(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centreColour,
                           uint32_t edgeColour, bool outline);
// A line and a filled head of length size (at most the arrow's length);
// nothing for ends that coincide.
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
// Two bevel triangles (light upper-left when up) and the face in Draw_Color.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// amount 0..100; direction 0 grows from the left (and any value but 1..3),
// 1 from the right, 2 from the top, 3 from the bottom. The bar's colour runs
// from minColour over midColour to maxColour.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction,
                       bool showBack, bool showBorder);
// Below 5 gives 4, then at most 64, then down to a multiple of 4; rebuilds
// the tables.
void GR_Draw_Circle_Precision(int steps);
int GR_Draw_Get_Circle_Precision();

// --- clearing -------------------------------------------------------------------------------------
// Flushes, then clears colour (a vertex colour), depth (1) and stencil (0) of
// the current target. A surface bound as the target whose texture is larger
// than the surface gets one extra row and column cleared.
void GR_Draw_Clear(uint32_t colour);
// GR_Draw_Clear(colour | ConvertAlpha(alpha) << 24).
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha);

// --- user primitives --------------------------------------------------------------------------------
// Begin, any number of vertices, End. texture is a texture id, -1 for none,
// or the address of a known texture-page entry (texture_entries.h); anything
// else reports "Illegal texture supplied." and the primitive has no texture.
void GR_Draw_Primitive_Begin(int kind, int64_t texture);
// One 24-byte vertex at z = GR_Depth; past kMaxPrimVertices the call is
// ignored. The plain forms take Draw_Color, the _Color forms their colour
// with ConvertAlpha(alpha); vertices without texture coordinates get 0, 0.
// With an entry, (u, v) address the entry's image and are mapped onto its page.
void GR_Draw_Vertex(float x, float y);
void GR_Draw_Vertex_Color(float x, float y, uint32_t colour, float alpha);
void GR_Draw_Vertex_Texture(float x, float y, float u, float v);
void GR_Draw_Vertex_Texture_Color(float x, float y, float u, float v, uint32_t colour, float alpha);
// Submits every held vertex as one batch of the primitive's kind when they
// make at least one whole primitive (1 points, 2 lines, 3 line strip, 4
// triangles, 5 triangle strip, 6 triangle fan); the vertices stay held until
// the next Begin, so End may draw them again.
void GR_Draw_Primitive_End();

// Back to the start values (tests): colour, alpha, precision 24, no primitive.
void DrawPrimitives_Reset();
