// Primitive drawing builtins: points, lines, rectangles, rounded rectangles,
// triangles, circles, ellipses, arrows, buttons, health bars and paths, the
// circle precision and the user primitives. Each reads its arguments and
// calls one routine of draw_primitives.h; the plain forms take the current
// draw colour, the colour forms their own colours, both the draw alpha.
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/graphics_services.h"
#include "engine/render/graphic_builtins.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/colour.h"

namespace {

// Corner size of draw_roundrect and draw_roundrect_colour.
constexpr float kRoundCorner = 10.0f;

using Args = BuiltinArgs<16>;

float F(const Args& a, int n) {
    return OvGetFloat(a.get(), n);
}
uint32_t C(const Args& a, int n) {
    return (uint32_t)OvGetInt32(a.get(), n);
}
bool B(const Args& a, int n) {
    return OvGetBool(a.get(), n);
}

void F_DrawPoint(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    OvFRL_draw_point(F(a, 0), F(a, 1));
}
void F_DrawPointExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    OvFRL_draw_point_ext(F(a, 0), F(a, 1), C(a, 2));
}
void F_DrawLine(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    GR_Draw_Line(F(a, 0), F(a, 1), F(a, 2), F(a, 3));
}
void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    GR_Draw_Line_Width(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}
void F_DrawLineExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 6);
    GR_Draw_Line_Ext(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5));
}
void F_DrawLineWidthExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 7);
    GR_Draw_Line_Width_Ext(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), C(a, 6));
}
void F_DrawRectangle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    OvFRL_draw_rectangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
void F_DrawRectangleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 9);
    GR_Draw_Rectangle_Ext(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5), C(a, 6), C(a, 7), B(a, 8));
}
void F_DrawRoundRect(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    GR_Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), kRoundCorner, kRoundCorner, B(a, 4));
}
// The outline argument is a number here, an outline when above 0.
void F_DrawRoundRect_EXT(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 7);
    GR_Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6) > 0.0f);
}
void F_DrawRoundRectColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 7);
    GR_Draw_RoundRect_Ext(F(a, 0), F(a, 1), F(a, 2), F(a, 3), kRoundCorner, kRoundCorner, C(a, 4), C(a, 5),
                          B(a, 6));
}
void F_DrawRoundRectColour_EXT(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 9);
    GR_Draw_RoundRect_Ext(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7), B(a, 8));
}
void F_DrawTriangle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 7);
    GR_Draw_Triangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), B(a, 6));
}
void F_DrawTriangleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 10);
    GR_Draw_Triangle_Ext(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7), C(a, 8),
                         B(a, 9));
}
void F_DrawCircle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    GR_Draw_Circle(F(a, 0), F(a, 1), F(a, 2), B(a, 3));
}
void F_DrawCircleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 6);
    GR_Draw_Circle_Ext(F(a, 0), F(a, 1), F(a, 2), C(a, 3), C(a, 4), B(a, 5));
}
void F_DrawEllipse(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    GR_Draw_Ellipse(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
void F_DrawEllipseExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 7);
    GR_Draw_Ellipse_Ext(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5), B(a, 6));
}
void F_DrawArrow(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    GR_Draw_Arrow(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}
void F_DrawButton(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    GR_Draw_Button(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
// The bar's middle colour is the half-way blend of its end colours.
void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 11);
    const uint32_t minColour = C(a, 6), maxColour = C(a, 7);
    GR_Draw_Healthbar(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), minColour,
                      Color_Merge(minColour, maxColour, 0.5f), maxColour, OvGetInt32(a.get(), 8), B(a, 9),
                      B(a, 10));
}
// An absolute path is drawn where it lies: x and y are then not read.
void F_DrawPath(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    const int path = OvGetInt32(a.get(), 0);
    const bool absolute = B(a, 3);
    const float x = absolute ? 0.0f : F(a, 1), y = absolute ? 0.0f : F(a, 2);
    if (!g_GraphicsServices.pathDraw(path, x, y, absolute)) OvErrorC("Trying to drawn non-existing path.");
}
void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    GR_Draw_Circle_Precision(OvGetInt32(a.get(), 0));
}
void F_DrawGetCirclePrecision(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_Draw_Get_Circle_Precision());
}
void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    GR_Draw_Primitive_Begin(OvGetInt32(a.get(), 0), -1);
}
// The texture is checked by the core against the textures and the known
// page entries: anything else is an error, never an address.
void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    const int kind = OvGetInt32(a.get(), 0);
    GR_Draw_Primitive_Begin(kind, OvGetPtrOrInt(a.get(), 1));
}
void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*) {
    GR_Draw_Primitive_End();
}
void F_DrawVertex(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    GR_Draw_Vertex(F(a, 0), F(a, 1));
}
void F_DrawVertexColor(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    GR_Draw_Vertex_Color(F(a, 0), F(a, 1), C(a, 2), F(a, 3));
}
void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    GR_Draw_Vertex_Texture(F(a, 0), F(a, 1), F(a, 2), F(a, 3));
}
void F_DrawVertexTextureColor(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 6);
    GR_Draw_Vertex_Texture_Color(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), F(a, 5));
}

} // namespace

void RegisterPrimitiveBuiltins() {
    Function_Add("draw_point", F_DrawPoint, 2, true);
    Function_Add("draw_line", F_DrawLine, 4, true);
    Function_Add("draw_line_width", F_DrawLineWidth, 5, true);
    Function_Add("draw_rectangle", F_DrawRectangle, 5, true);
    Function_Add("draw_roundrect", F_DrawRoundRect, 5, true);
    Function_Add("draw_roundrect_ext", F_DrawRoundRect_EXT, 7, true);
    Function_Add("draw_triangle", F_DrawTriangle, 7, true);
    Function_Add("draw_circle", F_DrawCircle, 4, true);
    Function_Add("draw_ellipse", F_DrawEllipse, 5, true);
    Function_Add("draw_arrow", F_DrawArrow, 5, true);
    Function_Add("draw_button", F_DrawButton, 5, true);
    Function_Add("draw_healthbar", F_DrawHealthbar, 11, true);
    Function_Add("draw_path", F_DrawPath, 4, true);
    Function_AddColour("draw_point_colour", F_DrawPointExt, 3, true);
    Function_AddColour("draw_line_colour", F_DrawLineExt, 6, true);
    Function_AddColour("draw_line_width_colour", F_DrawLineWidthExt, 7, true);
    Function_AddColour("draw_rectangle_colour", F_DrawRectangleExt, 9, true);
    Function_AddColour("draw_roundrect_colour", F_DrawRoundRectColour, 7, true);
    Function_AddColour("draw_roundrect_colour_ext", F_DrawRoundRectColour_EXT, 9, true);
    Function_AddColour("draw_triangle_colour", F_DrawTriangleExt, 10, true);
    Function_AddColour("draw_circle_colour", F_DrawCircleExt, 6, true);
    Function_AddColour("draw_ellipse_colour", F_DrawEllipseExt, 7, true);
    Function_Add("draw_set_circle_precision", F_DrawSetCirclePrecision, 1, true);
    Function_Add("draw_get_circle_precision", F_DrawGetCirclePrecision, 0, true);
    Function_Add("draw_primitive_begin", F_DrawPrimitiveBegin, 1, true);
    Function_Add("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, true);
    Function_Add("draw_vertex", F_DrawVertex, 2, true);
    Function_AddColour("draw_vertex_colour", F_DrawVertexColor, 4, true);
    Function_Add("draw_vertex_texture", F_DrawVertexTexture, 4, true);
    Function_AddColour("draw_vertex_texture_colour", F_DrawVertexTextureColor, 6, true);
    Function_Add("draw_primitive_end", F_DrawPrimitiveEnd, 0, true);
}
