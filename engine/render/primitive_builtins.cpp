// Primitive drawing builtins: points, lines, rectangles, rounded rectangles,
// triangles, circles, ellipses, arrows, buttons, health bars and paths, the
// circle precision and the user primitives. Each reads its arguments and
// calls one routine of draw_primitives.h; the plain forms take the current
// draw colour, the colour forms their own colours, both the draw alpha.
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/graphics_services.h"
#include "engine/render/builtin_forward.h"
#include "engine/render/graphic_builtins.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/colour.h"

namespace {

using namespace builtin_forward;

// Corner size of draw_roundrect and draw_roundrect_colour.
constexpr float kRoundCorner = 10.0f;

using Args = BuiltinArgs<4>;

constexpr OvBuiltinFn F_DrawPoint = ForwardBuiltin<OvFRL_draw_point, Num, Num>;
constexpr OvBuiltinFn F_DrawPointExt = ForwardBuiltin<OvFRL_draw_point_ext, Num, Num, Colour>;
constexpr OvBuiltinFn F_DrawLine = ForwardBuiltin<GR_Draw_Line, Num, Num, Num, Num>;
constexpr OvBuiltinFn F_DrawLineWidth = ForwardBuiltin<GR_Draw_Line_Width, Num, Num, Num, Num, Num>;
constexpr OvBuiltinFn F_DrawLineExt = ForwardBuiltin<GR_Draw_Line_Ext, Num, Num, Num, Num, Colour, Colour>;
constexpr OvBuiltinFn F_DrawLineWidthExt =
    ForwardBuiltin<GR_Draw_Line_Width_Ext, Num, Num, Num, Num, Num, Colour, Colour>;
constexpr OvBuiltinFn F_DrawRectangle = ForwardBuiltin<OvFRL_draw_rectangle, Num, Num, Num, Num, Flag>;
constexpr OvBuiltinFn F_DrawRectangleExt =
    ForwardBuiltin<GR_Draw_Rectangle_Ext, Num, Num, Num, Num, Colour, Colour, Colour, Colour, Flag>;
constexpr OvBuiltinFn F_DrawRoundRectColour_EXT =
    ForwardBuiltin<GR_Draw_RoundRect_Ext, Num, Num, Num, Num, Num, Num, Colour, Colour, Flag>;
constexpr OvBuiltinFn F_DrawTriangle = ForwardBuiltin<GR_Draw_Triangle, Num, Num, Num, Num, Num, Num, Flag>;
constexpr OvBuiltinFn F_DrawTriangleExt =
    ForwardBuiltin<GR_Draw_Triangle_Ext, Num, Num, Num, Num, Num, Num, Colour, Colour, Colour, Flag>;
constexpr OvBuiltinFn F_DrawCircle = ForwardBuiltin<GR_Draw_Circle, Num, Num, Num, Flag>;
constexpr OvBuiltinFn F_DrawCircleExt =
    ForwardBuiltin<GR_Draw_Circle_Ext, Num, Num, Num, Colour, Colour, Flag>;
constexpr OvBuiltinFn F_DrawEllipse = ForwardBuiltin<GR_Draw_Ellipse, Num, Num, Num, Num, Flag>;
constexpr OvBuiltinFn F_DrawEllipseExt =
    ForwardBuiltin<GR_Draw_Ellipse_Ext, Num, Num, Num, Num, Colour, Colour, Flag>;
constexpr OvBuiltinFn F_DrawArrow = ForwardBuiltin<GR_Draw_Arrow, Num, Num, Num, Num, Num>;
constexpr OvBuiltinFn F_DrawButton = ForwardBuiltin<GR_Draw_Button, Num, Num, Num, Num, Flag>;
constexpr OvBuiltinFn F_DrawSetCirclePrecision = ForwardBuiltin<GR_Draw_Circle_Precision, Int>;
constexpr OvBuiltinFn F_DrawVertex = ForwardBuiltin<GR_Draw_Vertex, Num, Num>;
constexpr OvBuiltinFn F_DrawVertexColor = ForwardBuiltin<GR_Draw_Vertex_Color, Num, Num, Colour, Num>;
constexpr OvBuiltinFn F_DrawVertexTexture = ForwardBuiltin<GR_Draw_Vertex_Texture, Num, Num, Num, Num>;
constexpr OvBuiltinFn F_DrawVertexTextureColor =
    ForwardBuiltin<GR_Draw_Vertex_Texture_Color, Num, Num, Num, Num, Colour, Num>;

// The rounded rectangles of corner size 10 by 10.
void RoundRect(float x1, float y1, float x2, float y2, bool outline) {
    GR_Draw_RoundRect(x1, y1, x2, y2, kRoundCorner, kRoundCorner, outline);
}
void RoundRectColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    GR_Draw_RoundRect_Ext(x1, y1, x2, y2, kRoundCorner, kRoundCorner, centre, edge, outline);
}
// draw_roundrect_ext reads its outline as a number, an outline above 0.
struct AboveZero {
    static bool Read(const RValue* args, int n) { return OvGetFloat(args, n) > 0.0f; }
};
// The bar's middle colour is the half-way blend of its end colours.
void Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
               uint32_t maxColour, int direction, bool showBack, bool showBorder) {
    GR_Draw_Healthbar(x1, y1, x2, y2, amount, back, minColour, Color_Merge(minColour, maxColour, 0.5f),
                      maxColour, direction, showBack, showBorder);
}

constexpr OvBuiltinFn F_DrawRoundRect = ForwardBuiltin<RoundRect, Num, Num, Num, Num, Flag>;
constexpr OvBuiltinFn F_DrawRoundRect_EXT =
    ForwardBuiltin<GR_Draw_RoundRect, Num, Num, Num, Num, Num, Num, AboveZero>;
constexpr OvBuiltinFn F_DrawRoundRectColour =
    ForwardBuiltin<RoundRectColour, Num, Num, Num, Num, Colour, Colour, Flag>;
constexpr OvBuiltinFn F_DrawHealthbar =
    ForwardBuiltin<Healthbar, Num, Num, Num, Num, Num, Colour, Colour, Colour, Int, Flag, Flag>;

// An absolute path is drawn where it lies: x and y are then not read.
void F_DrawPath(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    const int path = OvGetInt32(a.get(), 0);
    const bool absolute = Flag::Read(a.get(), 3);
    const float x = absolute ? 0.0f : Num::Read(a.get(), 1), y = absolute ? 0.0f : Num::Read(a.get(), 2);
    if (!g_GraphicsServices.pathDraw(path, x, y, absolute)) OvErrorC("Trying to drawn non-existing path.");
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
    Function_Add("draw_get_circle_precision", NumberBuiltin<GR_Draw_Get_Circle_Precision>, 0, true);
    Function_Add("draw_primitive_begin", F_DrawPrimitiveBegin, 1, true);
    Function_Add("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, true);
    Function_Add("draw_vertex", F_DrawVertex, 2, true);
    Function_AddColour("draw_vertex_colour", F_DrawVertexColor, 4, true);
    Function_Add("draw_vertex_texture", F_DrawVertexTexture, 4, true);
    Function_AddColour("draw_vertex_texture_colour", F_DrawVertexTextureColor, 6, true);
    Function_Add("draw_primitive_end", CallBuiltin<GR_Draw_Primitive_End>, 0, true);
}
