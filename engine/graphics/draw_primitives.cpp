// Draw colour and primitives: colour state, shapes, clears and user primitives.
#include "engine/graphics/draw_primitives.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_lifecycle.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_entries.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/world_transform.h"
#include "engine/script/code/ov_error.h"

uint32_t Draw_Color = 0xFF000000u;
int Draw_Alpha = 255;
uint32_t g_InitialDrawColor = 0xFFFFFFFFu;
float g_CoordFixScaleX = 1.0f, g_CoordFixScaleY = 1.0f;

int g_circle_steps = 24;
float g_circle_cos[kMaxCircleSteps + 1];
float g_circle_sin[kMaxCircleSteps + 1];

SVertex_Float prim_v[kMaxPrimVertices];
int g_NumPrims = 0;
int g_PrimType = 0;
int g_PrimTexture = -1;
const OvTPageEntry* g_pPrimTPE = nullptr;
float g_PrimTexturewidth = 0.0f, g_PrimTextureheight = 0.0f;

namespace {

// Untextured shapes: position and colour (16 bytes).
struct SVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(SVertex) == 16);

constexpr float kCoordFix = 0.01f;

// An engine colour under the current draw alpha.
uint32_t WithAlpha(uint32_t colour) {
    return (uint32_t)Draw_Alpha << 24 | (colour & 0xFFFFFFu);
}

float FixX(float x) {
    return x + kCoordFix * g_CoordFixScaleX;
}
float FixY(float y) {
    return y + kCoordFix * g_CoordFixScaleY;
}

SVertex* Alloc16(int prim, int count) {
    return static_cast<SVertex*>(Graphics::AllocVerts(prim, g_SolidWhiteTexturePtr, 16, count));
}
SVertex_Float* Alloc24(int prim, int count) {
    return static_cast<SVertex_Float*>(Graphics::AllocVerts(prim, g_SolidWhiteTexturePtr, 24, count));
}

void Put(SVertex& v, float x, float y, uint32_t colour) {
    v = {x, y, GR_Depth, colour};
}
// The texture coordinate of a white-texture vertex carries no meaning; it is
// zeroed so that no stale bytes reach the GPU.
void Put(SVertex_Float& v, float x, float y, uint32_t colour) {
    v = {x, y, GR_Depth, colour, 0.0f, 0.0f};
}

// A float that is a whole number (its floor, as an integer and back, equals it).
bool IsWhole(float v) {
    return std::fabs(v) < 2147483648.0f && (float)(int64_t)std::floor(v) == v;
}

void BuildCircleTables(int steps) {
    const float pi = 3.1415927f;
    for (int i = 0; i <= steps; ++i) {
        const float angle = (float)(2 * i) * pi / (float)steps;
        g_circle_cos[i] = cosf(angle);
        g_circle_sin[i] = sinf(angle);
    }
}

// The rectangle rule shared by rectangles, the button's face and the health
// bar. Colours are vertex colours.
void RectangleVertices(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                       uint32_t c4, bool outline) {
    if (outline) {
        x1 = FixX(x1);
        y1 = FixY(y1);
        x2 = FixX(x2);
        y2 = FixY(y2);
    } else {
        x2 += g_CoordFixScaleX;
        y2 += g_CoordFixScaleY;
    }
    const float left = x1 < x2 ? x1 : x2, top = y1 < y2 ? y1 : y2;
    float right = x1 < x2 ? x2 : x1, bottom = y1 < y2 ? y2 : y1;
    if (IsWhole(right)) right += kCoordFix;
    if (IsWhole(bottom)) bottom += kCoordFix;
    SVertex_Float* v = Alloc24(outline ? kPrimLineStrip : kPrimTriangleFan, 5);
    Put(v[0], left, top, c1);
    Put(v[1], right, top, c2);
    Put(v[2], right, bottom, c3);
    Put(v[3], left, bottom, c4);
    Put(v[4], left, top, c1);
    if (!outline) return;
    // The corner pixels, which a line strip may leave out.
    SVertex_Float* p = Alloc24(kPrimPointList, 4);
    Put(p[0], left, top, c1);
    Put(p[1], right, top, c2);
    Put(p[2], right, bottom, c3);
    Put(p[3], left, bottom, c4);
}

void FilledRectangle(float x1, float y1, float x2, float y2, uint32_t vertexColour) {
    RectangleVertices(x1, y1, x2, y2, vertexColour, vertexColour, vertexColour, vertexColour, false);
}

void EllipseVertices(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    const int steps = g_circle_steps;
    auto px = [&](int i) { return cx + g_circle_cos[i] * rx; };
    auto py = [&](int i) { return cy + g_circle_sin[i] * ry; };
    if (outline) {
        SVertex* v = Alloc16(kPrimLineStrip, steps + 1);
        for (int i = 0; i <= steps; ++i)
            Put(v[i], px(i), py(i), edge);
        return;
    }
    SVertex* v = Alloc16(kPrimTriangleList, 3 * steps);
    for (int i = 0; i < steps; ++i) {
        Put(v[3 * i], cx, cy, centre);
        Put(v[3 * i + 1], px(i), py(i), edge);
        Put(v[3 * i + 2], px(i + 1), py(i + 1), edge);
    }
}

void RoundRectVertices(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                       uint32_t edge, bool outline) {
    const float left = x1 < x2 ? x1 : x2, top = y1 < y2 ? y1 : y2;
    float right = x1 < x2 ? x2 : x1, bottom = y1 < y2 ? y2 : y1;
    if (IsWhole(right)) right += kCoordFix;
    if (IsWhole(bottom)) bottom += kCoordFix;
    const float w = right - left, h = bottom - top;
    rx = w < rx ? w : rx;
    ry = h < ry ? h : ry;
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float hx = w / 2 - rx / 2, hy = h / 2 - ry / 2;
    const int steps = g_circle_steps, q = steps / 4, s = steps / 2, t = 3 * q;
    SVertex_Float* v = Alloc24(outline ? kPrimLineStrip : kPrimTriangleFan, steps + 6);
    Put(v[0], cx, cy, centre);
    int n = 1;
    auto quarter = [&](int from, int to, float ox, float oy) {
        for (int i = from; i <= to; ++i)
            Put(v[n++], ox + g_circle_cos[i] * rx * 0.5f, oy + g_circle_sin[i] * ry * 0.5f, edge);
    };
    quarter(0, q, cx + hx, cy + hy);
    quarter(q, s, cx - hx, cy + hy);
    quarter(s, t, cx - hx, cy - hy);
    quarter(t, steps, cx + hx, cy - hy);
    v[n] = v[1];
    if (outline) v[0] = v[1];
}

void LineVertices(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    SVertex* v = Alloc16(kPrimLineList, 2);
    Put(v[0], FixX(x1), FixY(y1), c1);
    Put(v[1], FixX(x2), FixY(y2), c2);
}

void WidthLineVertices(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = sqrtf(dx * dx + dy * dy);
    if (length == 0.0f) return;
    x1 = FixX(x1);
    y1 = FixY(y1);
    x2 = FixX(x2);
    y2 = FixY(y2);
    const float h = width / 2;
    const float px = dy * h / length, py = dx * h / length;
    SVertex* v = Alloc16(kPrimTriangleFan, 4);
    Put(v[0], x1 - px, y1 + py, c1);
    Put(v[1], x2 - px, y2 + py, c2);
    Put(v[2], x2 + px, y2 - py, c2);
    Put(v[3], x1 + px, y1 - py, c1);
}

void TriangleVertices(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                      uint32_t c3, bool outline) {
    x1 = FixX(x1);
    y1 = FixY(y1);
    x2 = FixX(x2);
    y2 = FixY(y2);
    x3 = FixX(x3);
    y3 = FixY(y3);
    SVertex_Float* v = Alloc24(outline ? kPrimLineStrip : kPrimTriangleList, outline ? 4 : 3);
    Put(v[0], x1, y1, c1);
    Put(v[1], x2, y2, c2);
    Put(v[2], x3, y3, c3);
    if (outline) Put(v[3], x1, y1, c1);
}

// A channel of an 8-bit colour field after rounding; values no integer type
// holds (a huge or undefined t) give 0 instead of an undefined conversion.
uint32_t Channel(double value) {
    const double r = std::nearbyint(value);
    if (!(std::fabs(r) < 9.0e15)) return 0;
    return (uint32_t)((int64_t)r & 0xFF);
}

// The back-end texture of a texture slot as drawing reaches it (a
// placeholder may stand in while the page loads); null when there is none.
void* SlotTexture(int id) {
    const RTexture* slot = GR_Texture_Get(id, false, false, false, true);
    return slot != nullptr ? slot->texture : nullptr;
}

void AddPrimVertex(float x, float y, uint32_t colour, float u, float v) {
    if (g_NumPrims >= kMaxPrimVertices) return;
    prim_v[g_NumPrims++] = {x, y, GR_Depth, colour, u, v};
}

void AddTexturedPrimVertex(float x, float y, float u, float v, uint32_t colour) {
    if (g_pPrimTPE != nullptr) {
        // A page of no size would make every coordinate infinite.
        const float pw = g_PrimTexturewidth > 0 ? g_PrimTexturewidth : 1.0f;
        const float ph = g_PrimTextureheight > 0 ? g_PrimTextureheight : 1.0f;
        u = ((float)g_pPrimTPE->x + (float)g_pPrimTPE->cropw * u) / pw;
        v = ((float)g_pPrimTPE->y + (float)g_pPrimTPE->croph * v) / ph;
    }
    AddPrimVertex(x, y, colour, u, v);
}

} // namespace

// --- colours ----------------------------------------------------------------------------------------

int ConvertAlpha(float alpha) {
    // Written so that NaN, like anything below 0, gives 0.
    const float a = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
    return (int)(a * 255.0f);
}

uint32_t GR_Draw_Create_Color(int red, int green, int blue) {
    return (uint32_t)(red & 0xFF) | (uint32_t)(green & 0xFF) << 8 | (uint32_t)(blue & 0xFF) << 16;
}

uint32_t GR_Color_To_D3DColor(uint32_t colour, int alpha) {
    return (uint32_t)alpha << 24 | (colour & 0xFFFFFFu);
}

uint32_t GR_D3DColor_Change_Alpha(uint32_t colour, int alpha) {
    return (uint32_t)alpha << 24 | (colour & 0xFFFFFFu);
}

uint32_t GR_RGBA_To_D3DColor(int red, int green, int blue, int alpha) {
    return (uint32_t)alpha << 24 | (uint32_t)(red & 0xFF) << 16 | (uint32_t)(green & 0xFF) << 8 |
           (uint32_t)(blue & 0xFF);
}

uint32_t GR_D3DColor_To_Color(uint32_t colour) {
    return colour;
}

uint32_t GR_Color_Merge(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double ca = (double)((a >> shift) & 0xFF), cb = (double)((b >> shift) & 0xFF);
        out |= Channel((1.0 - t) * ca + t * cb) << shift;
    }
    return out;
}

// --- colour and alpha state ---------------------------------------------------------------------------

void OvFRL_draw_set_colour(uint32_t colour) {
    Draw_Color = WithAlpha(colour);
}

void OvFRL_draw_set_alpha(float alpha) {
    Draw_Alpha = ConvertAlpha(alpha);
    Draw_Color = WithAlpha(Draw_Color);
}

void GR_Draw_Set_Color3(int red, int green, int blue) {
    Draw_Color = GR_RGBA_To_D3DColor(red, green, blue, Draw_Alpha);
}

void GR_Draw_Set_Color4(int red, int green, int blue, float alpha) {
    Draw_Alpha = ConvertAlpha(alpha);
    GR_Draw_Set_Color3(red, green, blue);
}

uint32_t GR_Draw_Get_Color() {
    return Draw_Color;
}
uint32_t GR_Draw_Get_D3DColor() {
    return Draw_Color;
}
int GR_Draw_Get_Color_Red() {
    return (int)((Draw_Color >> 16) & 0xFF);
}
int GR_Draw_Get_Color_Green() {
    return (int)((Draw_Color >> 8) & 0xFF);
}
int GR_Draw_Get_Color_Blue() {
    return (int)(Draw_Color & 0xFF);
}
float GR_Draw_Get_Alpha() {
    return (float)Draw_Alpha / 255.0f;
}

// --- shapes -----------------------------------------------------------------------------------------------

void OvFRL_draw_point(float x, float y) {
    Put(*Alloc16(kPrimPointList, 1), FixX(x), FixY(y), Draw_Color);
}

void OvFRL_draw_point_ext(float x, float y, uint32_t colour) {
    Put(*Alloc16(kPrimPointList, 1), FixX(x), FixY(y), WithAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    LineVertices(x1, y1, x2, y2, Draw_Color, Draw_Color);
}

void GR_Draw_Line_Ext(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
    LineVertices(x1, y1, x2, y2, WithAlpha(colour1), WithAlpha(colour2));
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width) {
    WidthLineVertices(x1, y1, x2, y2, width, Draw_Color, Draw_Color);
}

void GR_Draw_Line_Width_Ext(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                            uint32_t colour2) {
    WidthLineVertices(x1, y1, x2, y2, width, WithAlpha(colour1), WithAlpha(colour2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    TriangleVertices(x1, y1, x2, y2, x3, y3, Draw_Color, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Triangle_Ext(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3, bool outline) {
    TriangleVertices(x1, y1, x2, y2, x3, y3, WithAlpha(colour1), WithAlpha(colour2), WithAlpha(colour3),
                     outline);
}

void OvFRL_draw_rectangle(float x1, float y1, float x2, float y2, bool outline) {
    RectangleVertices(x1, y1, x2, y2, Draw_Color, Draw_Color, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, bool outline) {
    RectangleVertices(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2), WithAlpha(c3), WithAlpha(c4), outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
    EllipseVertices(x - r, y - r, x + r, y + r, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Circle_Ext(float x, float y, float r, uint32_t centreColour, uint32_t edgeColour, bool outline) {
    EllipseVertices(x - r, y - r, x + r, y + r, WithAlpha(centreColour), WithAlpha(edgeColour), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    EllipseVertices(x1, y1, x2, y2, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Ellipse_Ext(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                         bool outline) {
    EllipseVertices(x1, y1, x2, y2, WithAlpha(centreColour), WithAlpha(edgeColour), outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline) {
    RoundRectVertices(x1, y1, x2, y2, rx, ry, Draw_Color, Draw_Color, outline);
}

void GR_Draw_RoundRect_Ext(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centreColour,
                           uint32_t edgeColour, bool outline) {
    RoundRectVertices(x1, y1, x2, y2, rx, ry, WithAlpha(centreColour), WithAlpha(edgeColour), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = sqrtf(dx * dx + dy * dy);
    if (length == 0.0f) return;
    LineVertices(x1, y1, x2, y2, Draw_Color, Draw_Color);
    const float s = size < length ? size : length;
    const float ux = dx * s / length, uy = dy * s / length;
    SVertex_Float* v = Alloc24(kPrimTriangleList, 3);
    Put(v[0], FixX(x2 - ux - uy / 3), FixY(y2 - uy + ux / 3), Draw_Color);
    Put(v[1], FixX(x2), FixY(y2), Draw_Color);
    Put(v[2], FixX(x2 - ux + uy / 3), FixY(y2 - uy - ux / 3), Draw_Color);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const uint32_t light = WithAlpha(0xFFFFFF), dark = WithAlpha(0x808080);
    const uint32_t upperLeft = up ? light : dark, lowerRight = up ? dark : light;
    SVertex_Float* v = Alloc24(kPrimTriangleList, 3);
    Put(v[0], FixX(x1), FixY(y1), upperLeft);
    Put(v[1], FixX(x2), FixY(y1), upperLeft);
    Put(v[2], FixX(x1), FixY(y2), upperLeft);
    v = Alloc24(kPrimTriangleList, 3);
    Put(v[0], FixX(x1), FixY(y2), lowerRight);
    Put(v[1], FixX(x2), FixY(y1), lowerRight);
    Put(v[2], FixX(x2), FixY(y2), lowerRight);
    FilledRectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, Draw_Color);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction,
                       bool showBack, bool showBorder) {
    const uint32_t border = WithAlpha(0);
    if (showBack) {
        FilledRectangle(x1, y1, x2, y2, WithAlpha(backColour));
        if (showBorder) RectangleVertices(x1, y1, x2, y2, border, border, border, border, true);
    }
    amount = amount > 0.0f ? (amount < 100.0f ? amount : 100.0f) : 0.0f;
    if (amount == 0.0f) return;
    const float f = amount / 100.0f;
    switch (direction) {
    case 1:
        x1 = x2 - (x2 - x1) * f;
        break;
    case 2:
        y2 = y1 + (y2 - y1) * f;
        break;
    case 3:
        y1 = y2 - (y2 - y1) * f;
        break;
    default:
        x2 = x1 + (x2 - x1) * f;
        break;
    }
    const uint32_t colour = amount > 50.0f ? GR_Color_Merge(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                           : GR_Color_Merge(minColour, midColour, amount / 50.0f);
    FilledRectangle(x1, y1, x2, y2, WithAlpha(colour));
    if (showBorder) RectangleVertices(x1, y1, x2, y2, border, border, border, border, true);
}

void GR_Draw_Circle_Precision(int steps) {
    if (steps < 5) steps = 4;
    if (steps > kMaxCircleSteps) steps = kMaxCircleSteps;
    steps &= ~3;
    g_circle_steps = steps;
    BuildCircleTables(steps);
}

int GR_Draw_Get_Circle_Precision() {
    return g_circle_steps;
}

// --- clearing --------------------------------------------------------------------------------------------

void GR_Draw_Clear(uint32_t colour) {
    Graphics::Flush();
    // A surface target whose texture is larger than the surface (a page
    // rounded up) also gets the row and column past its edge cleared, so
    // that filtering at the edge never picks up stale texels.
    const int target = OvFRL_surface_get_target();
    const int w = target >= 0 ? GR_Surface_Get_Width(target) : -1;
    const int h = target >= 0 ? GR_Surface_Get_Height(target) : -1;
    const bool widen = target >= 0 && g_ViewPortX == 0 && g_ViewPortY == 0 && g_ViewPortW == w &&
                       g_ViewPortH == h && (g_CurrFBOWidth > w || g_CurrFBOHeight > h);
    if (!widen) {
        Graphics::Clear(colour, 1.0f, 0, 7);
        return;
    }
    const int ox = old_view_port_x, oy = old_view_port_y, ow = old_view_port_w, oh = old_view_port_h;
    Graphics::SetViewPort(0, 0, w + 1 < g_CurrFBOWidth ? w + 1 : g_CurrFBOWidth,
                          h + 1 < g_CurrFBOHeight ? h + 1 : g_CurrFBOHeight);
    Graphics::Clear(colour, 1.0f, 0, 7);
    Graphics::SetViewPort(ox, oy, ow, oh);
}

void GR_Draw_Clear_Alpha(uint32_t colour, float alpha) {
    GR_Draw_Clear(colour | (uint32_t)ConvertAlpha(alpha) << 24);
}

// --- user primitives
// ----------------------------------------------------------------------------------------

void GR_Draw_Primitive_Begin(int kind, int64_t texture) {
    g_NumPrims = 0;
    g_PrimType = kind;
    g_pPrimTPE = nullptr;
    g_PrimTexturewidth = g_PrimTextureheight = 0.0f;
    g_PrimTexture = -1;
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists((int)texture, false, true, false, true)) {
        g_PrimTexture = (int)texture;
        return;
    }
    if (texture == -1) return;
    if (texture < -1 || texture > 16384) {
        // Only a known entry is ever read through the value: any other
        // number is an error, never an address.
        if (const OvTPageEntry* entry = TextureEntry_FromScript(texture)) {
            g_pPrimTPE = entry;
            g_PrimTexture = entry->tp;
            // The page's size is the slot's own, known before the page is
            // loaded (and when it cannot be).
            if (const RTexture* page = GR_Texture_Get_NoLoad(entry->tp)) {
                g_PrimTexturewidth = (float)page->pageWidth;
                g_PrimTextureheight = (float)page->pageHeight;
            }
            return;
        }
    }
    OvError("Illegal texture supplied.");
}

void GR_Draw_Vertex(float x, float y) {
    AddPrimVertex(x, y, Draw_Color, 0.0f, 0.0f);
}

void GR_Draw_Vertex_Color(float x, float y, uint32_t colour, float alpha) {
    AddPrimVertex(x, y, GR_Color_To_D3DColor(colour, ConvertAlpha(alpha)), 0.0f, 0.0f);
}

void GR_Draw_Vertex_Texture(float x, float y, float u, float v) {
    AddTexturedPrimVertex(x, y, u, v, Draw_Color);
}

void GR_Draw_Vertex_Texture_Color(float x, float y, float u, float v, uint32_t colour, float alpha) {
    AddTexturedPrimVertex(x, y, u, v, GR_Color_To_D3DColor(colour, ConvertAlpha(alpha)));
}

void GR_Draw_Primitive_End() {
    const int n = g_NumPrims;
    int whole = 0;
    switch (g_PrimType) {
    case 1:
        whole = n;
        break;
    case 2:
        whole = n / 2;
        break;
    case 3:
        whole = n - 1;
        break;
    case 4:
        whole = n / 3;
        break;
    case 5:
    case 6:
        whole = n - 2;
        break;
    default:
        return;
    }
    if (whole <= 0) return;
    void* texture = g_PrimTexture >= 0 ? SlotTexture(g_PrimTexture) : nullptr;
    void* out = Graphics::AllocVerts(g_PrimType, texture, 24, n);
    std::memcpy(out, prim_v, sizeof(SVertex_Float) * (size_t)n);
}

// --- lifecycle
// ------------------------------------------------------------------------------------------------

void INITIALIZE_Graphics_Draw() {
    g_circle_steps = 24;
    BuildCircleTables(24);
}

void DrawPrimitives_Reset() {
    Draw_Color = 0xFF000000u;
    Draw_Alpha = 255;
    g_InitialDrawColor = 0xFFFFFFFFu;
    g_CoordFixScaleX = g_CoordFixScaleY = 1.0f;
    INITIALIZE_Graphics_Draw();
    g_NumPrims = 0;
    g_PrimType = 0;
    g_PrimTexture = -1;
    g_pPrimTPE = nullptr;
    g_PrimTexturewidth = g_PrimTextureheight = 0.0f;
}
