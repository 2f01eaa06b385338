// Matrix builtins (get, set, build, multiply, transform) and the 3D family's
// registration. Script matrices are arrays of 16 numbers read as floats.
#include <cmath>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/render/builtin_families.h"
#include "engine/render/three_d_builtins.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"
#include "engine/support/containers/matrix.h"

bool ScriptMatrixRead(RefDynamicArrayOfRValue* array, float* out) {
    if (array == nullptr || Array_GetLength(array) != 16) return false;
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<float>(Array_GetEntry(array, i)->asReal());
    return true;
}

void NumberArrayResult(RValue& result, const float* values, int n) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    InitArray(result, array);
    if (!Array_SetLength(array, n)) return;
    for (int i = 0; i < n; ++i)
        InitReal(*Array_GetEntry(array, i), values[i]);
}

namespace {

void MatrixResult(RValue& result, const ovMatrix& m) {
    NumberArrayResult(result, m.m, 16);
}

ovMatrix Identity() {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// The matrix kind of argument 0 (0 view, 1 projection, 2 world); false after
// the error for any other.
bool MatrixKind(RValue* args, eMatrix& kind) {
    const int32_t k = OvGetInt32(args, 0);
    if (k < eMatrixView || k > eMatrixWorld) {
        OvError("Illegal matrix type");
        return false;
    }
    kind = static_cast<eMatrix>(k);
    return true;
}

float F(RValue* args, int n) {
    return OvGetFloat(args, n);
}

} // namespace

void F_D3DGetMatrix(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    eMatrix kind;
    if (!MatrixKind(a.get(), kind)) return;
    ovMatrix m;
    Graphics::GetMatrix(kind, m.m);
    MatrixResult(result, m);
}

void F_D3DSetMatrix(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    eMatrix kind;
    if (!MatrixKind(a.get(), kind)) return;
    RefDynamicArrayOfRValue* array = ArrayOf(a[1]);
    if (array == nullptr) return OvError("Illegal argument type, expecting matrix");
    ovMatrix m;
    if (!ScriptMatrixRead(array, m.m)) return OvError("Illegal matrix");
    if (kind == eMatrixWorld) DirtyRoomExtents();
    Graphics::SetMatrix(kind, m.m);
}

void F_D3DBuildMatrixIdentity(RValue& result, CInstance*, CInstance*, int, RValue*) {
    MatrixResult(result, Identity());
}

// Rotation Ry(b) x Rx(a) x Rz(c) of the negated angles, scales on the
// columns, translation in the last row.
void F_D3DBuildMatrix(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 9) return OvError("Illegal argument count or type");
    const float toRadians = -0.017453292f;
    const float a = F(args, 3) * toRadians, b = F(args, 4) * toRadians, c = F(args, 5) * toRadians;
    const float sx = F(args, 6), sy = F(args, 7), sz = F(args, 8);
    const float sa = sinf(a), ca = cosf(a), sb = sinf(b), cb = cosf(b), sc = sinf(c), cc = cosf(c);
    const ovMatrix m = {{(cb * cc - sa * sb * sc) * sx, (cb * sc + sa * sb * cc) * sy, -sb * ca * sz, 0, //
                         -sc * ca * sx, cc * ca * sy, sa * sz, 0,                                        //
                         (sa * sc * cb + sb * cc) * sx, (sb * sc - sa * cb * cc) * sy, ca * cb * sz, 0,  //
                         F(args, 0), F(args, 1), F(args, 2), 1}};
    MatrixResult(result, m);
}

void F_D3DBuildMatrixLookat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<9> a(argc, args, 9);
    ovMatrix m;
    ovMatrix::LookAtLH(m, {F(a.get(), 0), F(a.get(), 1), F(a.get(), 2)},
                       {F(a.get(), 3), F(a.get(), 4), F(a.get(), 5)},
                       {F(a.get(), 6), F(a.get(), 7), F(a.get(), 8)});
    MatrixResult(result, m);
}

void F_D3DBuildMatrixProjOrtho(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    ovMatrix m;
    ovMatrix::OrthoLH(m, F(a.get(), 0), F(a.get(), 1), F(a.get(), 2), F(a.get(), 3));
    MatrixResult(result, m);
}

void F_D3DBuildMatrixProjPersp(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    const float w = F(a.get(), 0), h = F(a.get(), 1);
    if (w == 0.0f || h == 0.0f)
        return OvError("matrix_build_projection_perspective() - can't have width or height of zero");
    ovMatrix m;
    ovMatrix::PerspectiveLH(m, w, h, F(a.get(), 2), F(a.get(), 3));
    MatrixResult(result, m);
}

void F_D3DBuildMatrixProjPerspFov(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    const float fov = F(a.get(), 0), aspect = F(a.get(), 1);
    if (fov == 0.0f || aspect == 0.0f)
        return OvError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    ovMatrix m;
    ovMatrix::PerspectiveFovLH(m, fov * 0.017453292f, aspect, F(a.get(), 2), F(a.get(), 3));
    MatrixResult(result, m);
}

void F_D3DMatrixMultiply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) return OvError("Illegal argument count expected 2 got %d", argc);
    ovMatrix m[2];
    for (int i = 0; i < 2; ++i) {
        RefDynamicArrayOfRValue* array = ArrayOf(args[i]);
        if (array == nullptr) return OvError("Illegal argument type expected array");
        if (!ScriptMatrixRead(array, m[i].m))
            return OvError("Illegal matrix expected array with 16 elements");
    }
    ovMatrix product;
    ovMatrix::Multiply(product, m[0], m[1]);
    MatrixResult(result, product);
}

// With four arguments w is 1 and three values come back; with five, four.
// A matrix of any length but 16 is refused rather than read past its end.
void F_D3DMatrixTransformVertex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    RefDynamicArrayOfRValue* array = ArrayOf(a[0]);
    if (array == nullptr) return OvError("Illegal argument type");
    ovMatrix m;
    if (!ScriptMatrixRead(array, m.m)) return OvError("Illegal matrix expected array with 16 elements");
    const float x = F(a.get(), 1), y = F(a.get(), 2), z = F(a.get(), 3);
    const bool withW = argc >= 5;
    const float w = withW ? F(args, 4) : 1.0f;
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = m.m[c] * x + m.m[4 + c] * y + m.m[8 + c] * z + m.m[12 + c] * w;
    NumberArrayResult(result, out, withW ? 4 : 3);
}

// Submits the batch now.
void F_Ovkin_DrawFlush(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitReal(result, 0.0);
    Graphics::Flush();
}

void Init3DFunctions() {
    Function_Add("matrix_get", F_D3DGetMatrix, 1, true);
    Function_Add("matrix_set", F_D3DSetMatrix, 2, true);
    Function_Add("matrix_build_identity", F_D3DBuildMatrixIdentity, 0, true);
    Function_Add("matrix_build", F_D3DBuildMatrix, 9, true);
    Function_Add("matrix_build_lookat", F_D3DBuildMatrixLookat, 9, true);
    Function_Add("matrix_build_projection_ortho", F_D3DBuildMatrixProjOrtho, 4, true);
    Function_Add("matrix_build_projection_perspective", F_D3DBuildMatrixProjPersp, 4, true);
    Function_Add("matrix_build_projection_perspective_fov", F_D3DBuildMatrixProjPerspFov, 4, true);
    Function_Add("matrix_multiply", F_D3DMatrixMultiply, 2, true);
    Function_Add("matrix_transform_vertex", F_D3DMatrixTransformVertex, 4, true);
    Function_Add("draw_texture_flush", F_Ovkin_DrawTextureFlush, 0, false);
    Function_Add("draw_flush", F_Ovkin_DrawFlush, 0, false);
    if (!g_isTarsel) return;

    Draw_Color = 0xFFFFFFFFu;
    MatrixStack_Clear();
    Function_Add("matrix_stack_push", F_D3DMatrixStackPush, -1, true);
    Function_Add("matrix_stack_pop", F_D3DMatrixStackPop, 0, true);
    Function_Add("matrix_stack_set", F_D3DMatrixStackSet, 1, true);
    Function_Add("matrix_stack_clear", F_D3DMatrixStackClear, 0, true);
    Function_Add("matrix_stack_top", F_D3DMatrixStackTop, 0, true);
    Function_Add("matrix_stack_is_empty", F_D3DMatrixStackIsEmpty, 0, true);
    Function_Add("draw_light_define_ambient", F_D3DLightSetAmbient, 1, true);
    Function_Add("draw_light_define_direction", F_D3DLightDefineDirection, 5, true);
    Function_Add("draw_light_define_point", F_D3DLightDefinePoint, 6, true);
    Function_Add("draw_light_enable", F_D3DLightEnable, 2, true);
    Function_Add("draw_set_lighting", F_D3DSetLighting, 1, true);
    Function_Add("draw_light_get_ambient", F_D3DLightGetAmbient, 0, true);
    Function_Add("draw_light_get", F_D3DLightGet, 1, true);
    Function_Add("draw_get_lighting", F_D3DGetLighting, 0, true);
    RegisterGpuStateBuiltins();
}
