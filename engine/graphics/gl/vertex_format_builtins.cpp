// The vertex-format builtins: vertex_format_begin, the element adders,
// vertex_format_end and vertex_format_delete, and their registration.
#include "engine/graphics/gl/vertex_formats.h"

#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"

namespace {

// A format is being built and has room for one more element; otherwise the
// error under the builtin's name.
bool CanAddElement(const char* name) {
    if (g_NewFormat == nullptr) {
        OvError("%s(): haven't started a new format.", name);
        return false;
    }
    if (g_FormatBit == 0) {
        OvError("%s(): Too many elements", name);
        return false;
    }
    return true;
}

// Adds an element with the next bit; the bit becomes 0 after the 32nd.
void AddElement(const char* name, ovVertexType type, ovVertexUsage usage) {
    if (!CanAddElement(name)) return;
    g_NewFormat->Add(type, usage, g_FormatBit);
    g_FormatBit <<= 1;
}

} // namespace

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    InitReal(result, -1);
    if (argc != 0) {
        OvErrorC("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (g_NewFormat != nullptr) {
        OvErrorC("vertex_format_begin(): Can't start a new format, still creating another one.");
        return;
    }
    g_NewFormat = new VertexFormat;
    g_FormatBit = 1;
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitUndefined(result);
    if (g_NewFormat == nullptr) {
        OvErrorC("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    VertexFormat* format = AddVertexFormat(g_NewFormat);
    g_NewFormat = nullptr;
    g_FormatBit = 0;
    CreateNativeVertexFormat(format);
    InitReal(result, format->id);
}

void F_VertexFormatDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    BuiltinArgs<1> a(argc, args, 1);
    const int id = OvGetInt32(a.get(), 0);
    Graphics::Flush();
    VertexFormat* format = GetVertexFormat(id);
    if (format == nullptr) return;
    FreeVertexFormat(format);
    DeleteVertexFormat(format);
}

// The fixed adders: one element type and usage each, errors under the name.
#define OV_VERTEX_FORMAT_ADDER(fn, name, type, usage)                                                        \
    void fn(RValue& result, CInstance*, CInstance*, int, RValue*) {                                          \
        InitUndefined(result);                                                                               \
        AddElement(name, type, usage);                                                                       \
    }
OV_VERTEX_FORMAT_ADDER(F_VertexFormatAddPosition, "vertex_format_add_position", eVertexType_Float2,
                       eVertexUsage_Position)
OV_VERTEX_FORMAT_ADDER(F_VertexFormatAddPosition3D, "vertex_format_add_position_3d", eVertexType_Float3,
                       eVertexUsage_Position)
OV_VERTEX_FORMAT_ADDER(F_VertexFormatAddColour, "vertex_format_add_colour", eVertexType_Colour,
                       eVertexUsage_Colour)
OV_VERTEX_FORMAT_ADDER(F_VertexFormatAddNormal, "vertex_format_add_normal", eVertexType_Float3,
                       eVertexUsage_Normal)
OV_VERTEX_FORMAT_ADDER(F_VertexFormatAddTexcoord, "vertex_format_add_textcoord", eVertexType_Float2,
                       eVertexUsage_TexCoord)
#undef OV_VERTEX_FORMAT_ADDER

// Checks the format first, as the fixed adders do, so nothing is added
// outside a format or past 32 elements.
void F_VertexFormatAddCustom(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    BuiltinArgs<2> a(argc, args, 2);
    const int type = OvGetInt32(a.get(), 0);
    int usage = OvGetInt32(a.get(), 1);
    if (!CanAddElement("vertex_format_add_custom")) return;
    if (type < eVertexType_Float || type > eVertexType_UByte4) {
        OvErrorC("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14) {
        OvErrorC("vertex_format_add_custom(): illegal usage");
        return;
    }
    if (usage == 5 || usage == 6) usage = eVertexUsage_TexCoord;
    AddElement("vertex_format_add_custom", type, usage);
}

void InitVertexFormats() {
    Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, false);
    Function_Add("vertex_format_end", F_VertexFormatEnd, 0, false);
    Function_Add("vertex_format_delete", F_VertexFormatDelete, 1, false);
    Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0, false);
    Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0, false);
    Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0, false);
    Function_Add("vertex_format_add_color", F_VertexFormatAddColour, 0, false);
    Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0, false);
    Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, false);
    Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, false);
    Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2, false);
}
