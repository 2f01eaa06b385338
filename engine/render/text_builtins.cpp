// Text drawing and measuring builtins: the font and alignment state and the
// text layout of the graphics core (text_draw.h), which splits, aligns and
// hands each line to the current font. Separation and width -1 mean the
// font's line height and no wrapping.
#include "engine/render/text_builtins.h"

#include "engine/graphics/text_draw.h"
#include "engine/render/builtin_forward.h"
#include "engine/render/graphic_builtins.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"

namespace {

using Args = BuiltinArgs<13>;

float F(const Args& a, int n) {
    return (float)OvGetReal(a.get(), n);
}
int I(const Args& a, int n) {
    return OvGetInt32(a.get(), n);
}
const char* S(const Args& a, int n) {
    return OvGetString(a.get(), n);
}

void F_StringWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, GR_Text_Width(S(a, 0), -1, -1));
}
void F_StringHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, GR_Text_Height(S(a, 0), -1, -1));
}
void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    const char* text = S(a, 0);
    const int sep = I(a, 1);
    SetReal(result, GR_Text_Width(text, sep, I(a, 2)));
}
void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    const char* text = S(a, 0);
    const int sep = I(a, 1);
    SetReal(result, GR_Text_Height(text, sep, I(a, 2)));
}
void F_DrawText(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    const float x = F(a, 0), y = F(a, 1);
    GR_Text_Draw(x, y, S(a, 2), -1, -1);
}
void F_DrawTextExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    const float x = F(a, 0), y = F(a, 1);
    const char* text = S(a, 2);
    const int sep = I(a, 3);
    GR_Text_Draw(x, y, text, sep, I(a, 4));
}
// The transformed and colour forms: optional separation and width at
// `ext`, scales and angle at `turn`, four colours and an alpha at `colour`
// (-1 where a form has none).
void DrawTextForm(int argc, RValue* args, int ext, int turn, int colour) {
    Args a(argc, args, 13);
    const float x = F(a, 0), y = F(a, 1);
    const char* text = S(a, 2);
    int sep = -1, width = -1;
    if (ext >= 0) {
        sep = I(a, ext);
        width = I(a, ext + 1);
    }
    float xscale = 1.0f, yscale = 1.0f, angle = 0.0f;
    if (turn >= 0) {
        xscale = F(a, turn);
        yscale = F(a, turn + 1);
        angle = F(a, turn + 2);
    }
    if (colour < 0) {
        GR_Text_Draw_Transformed(x, y, text, sep, width, xscale, yscale, angle);
        return;
    }
    uint32_t c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = (uint32_t)I(a, colour + i);
    const float alpha = F(a, colour + 4);
    if (turn < 0)
        GR_Text_Draw_Color(x, y, text, sep, width, c[0], c[1], c[2], c[3], alpha);
    else
        GR_Text_Draw_Transformed_Color(x, y, text, sep, width, xscale, yscale, angle, c[0], c[1], c[2], c[3],
                                       alpha);
}
void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DrawTextForm(argc, args, -1, 3, -1);
}
void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DrawTextForm(argc, args, 3, 5, -1);
}
void F_DrawTextColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DrawTextForm(argc, args, -1, -1, 3);
}
void F_DrawTextTransformedColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DrawTextForm(argc, args, -1, 3, 6);
}
void F_DrawTextExtColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DrawTextForm(argc, args, 3, -1, 5);
}
void F_DrawTextExtTransformedColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DrawTextForm(argc, args, 3, 5, 8);
}

} // namespace

void OvFRL_draw_set_font(int32_t font) {
    GR_Text_Set_Font(font);
}
void OvFRL_draw_set_halign(int32_t align) {
    GR_Text_Set_HAlign(align);
}
void OvFRL_draw_set_valign(int32_t align) {
    GR_Text_Set_VAlign(align);
}
void OvFRL_draw_text(float x, float y, const char* text) {
    GR_Text_Draw(x, y, text, -1, -1);
}
void OvFRL_draw_text_transformed(float x, float y, const char* text, float xscale, float yscale,
                                 float angle) {
    GR_Text_Draw_Transformed(x, y, text, -1, -1, xscale, yscale, angle);
}
void OvFRL_draw_text_color(float x, float y, const char* text, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                           float alpha) {
    GR_Text_Draw_Color(x, y, text, -1, -1, (uint32_t)c1, (uint32_t)c2, (uint32_t)c3, (uint32_t)c4, alpha);
}
void OvFRL_draw_text_transformed_color(float x, float y, const char* text, float xscale, float yscale,
                                       float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                       float alpha) {
    GR_Text_Draw_Transformed_Color(x, y, text, -1, -1, xscale, yscale, angle, (uint32_t)c1, (uint32_t)c2,
                                   (uint32_t)c3, (uint32_t)c4, alpha);
}
void OvFRL_draw_text_ext_color(float x, float y, const char* text, int32_t sep, int32_t width, int32_t c1,
                               int32_t c2, int32_t c3, int32_t c4, float alpha) {
    GR_Text_Draw_Color(x, y, text, sep, width, (uint32_t)c1, (uint32_t)c2, (uint32_t)c3, (uint32_t)c4, alpha);
}
void OvFRL_draw_text_ext_transformed_color(float x, float y, const char* text, int32_t sep, int32_t width,
                                           float xscale, float yscale, float angle, int32_t c1, int32_t c2,
                                           int32_t c3, int32_t c4, float alpha) {
    GR_Text_Draw_Transformed_Color(x, y, text, sep, width, xscale, yscale, angle, (uint32_t)c1, (uint32_t)c2,
                                   (uint32_t)c3, (uint32_t)c4, alpha);
}

void RegisterTextBuiltins() {
    Function_Add("draw_set_font", ForwardBuiltin<GR_Text_Set_Font, builtin_forward::Int>, 1, true);
    Function_Add("draw_get_font", NumberBuiltin<GR_Text_Get_Font>, 0, true);
    Function_Add("draw_set_halign", ForwardBuiltin<GR_Text_Set_HAlign, builtin_forward::Int>, 1, true);
    Function_Add("draw_get_halign", NumberBuiltin<GR_Text_Get_HAlign>, 0, true);
    Function_Add("draw_set_valign", ForwardBuiltin<GR_Text_Set_VAlign, builtin_forward::Int>, 1, true);
    Function_Add("draw_get_valign", NumberBuiltin<GR_Text_Get_VAlign>, 0, true);
    Function_Add("string_width", F_StringWidth, 1, true);
    Function_Add("string_height", F_StringHeight, 1, true);
    Function_Add("string_width_ext", F_StringWidthExt, 3, true);
    Function_Add("string_height_ext", F_StringHeightExt, 3, true);
    Function_Add("draw_text", F_DrawText, 3, true);
    Function_Add("draw_text_ext", F_DrawTextExt, 5, true);
    Function_Add("draw_text_transformed", F_DrawTextTransformed, 6, true);
    Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8, true);
    Function_AddColour("draw_text_colour", F_DrawTextColour, 8, true);
    Function_AddColour("draw_text_transformed_colour", F_DrawTextTransformedColour, 11, true);
    Function_AddColour("draw_text_ext_colour", F_DrawTextExtColour, 10, true);
    Function_AddColour("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, true);
}
