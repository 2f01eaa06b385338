// The shader builtins and their direct fast paths.
#include "engine/render/shader_builtins.h"

#include <cstring>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/builtin_families.h"
#include "engine/render/script_texture.h"
#include "engine/render/shader_table.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"

namespace {

// The index of a shader argument, or -1 after "Illegal shader handle".
GameShader* ShaderArg(const RValue* args) {
    GameShader* s = GetShader(OvGetInt32(args, 0));
    if (s == nullptr) OvErrorC("Illegal shader handle");
    return s;
}

// Uniform setters first draw what was batched under the old values and apply
// a pending shader change, so the value lands in the shader that will draw.
void PrepareUniform() {
    Graphics::Flush();
    if (g_ShaderDirty) FlushShader();
}

// The array argument of the array setters with its length rounded down to a
// multiple of unit, after the uniform preparation; null after "Illegal
// argument type" (checked before anything is flushed) or "Illegal array
// count" (fewer than unit elements).
RefDynamicArrayOfRValue* UniformArray(int argc, RValue* args, int unit, int* count) {
    if (argc < 2 || args[1].kind != VALUE_ARRAY || args[1].pRefArray == nullptr) {
        OvErrorC("Illegal argument type");
        return nullptr;
    }
    *count = Array_GetLength(args[1].pRefArray) / unit * unit;
    if (*count < unit) {
        OvErrorC("Illegal array count");
        return nullptr;
    }
    PrepareUniform();
    return args[1].pRefArray;
}

std::vector<float> ReadFloats(RefDynamicArrayOfRValue* array, int count, int padding) {
    std::vector<float> values((size_t)count + (size_t)padding, 0.0f);
    for (int i = 0; i < count; ++i)
        values[(size_t)i] = (float)REAL_RValue_Ex(Array_GetEntry(array, i));
    return values;
}

// Up to four components after the handle, the missing ones 0.
template <bool (*Set)(int, int, double, double, double, double)>
void SetComponents(int argc, const double* values, int handle) {
    const int count = argc - 1 < 4 ? argc - 1 : 4;
    if (count < 0) return;
    PrepareUniform();
    Set(handle, count, values[0], values[1], values[2], values[3]);
}

template <bool (*Set)(int, int, double, double, double, double)>
void SetComponentsFromArgs(int argc, RValue* args) {
    if (argc < 1) return;
    double values[4] = {};
    for (int i = 1; i < argc && i <= 4; ++i)
        values[i - 1] = REAL_RValue_Ex(&args[i]);
    SetComponents<Set>(argc, values, OvGetInt32(args, 0));
}

template <bool (*Set)(int, int, double, double, double, double)>
void SetComponentsFromPointers(int argc, RValue** args) {
    if (argc < 1 || args == nullptr) return;
    double values[4] = {};
    for (int i = 1; i < argc && i <= 4; ++i)
        values[i - 1] = REAL_RValue_Ex(args[i]);
    SetComponents<Set>(argc, values, (int)REAL_RValue_Ex(args[0]));
}

void F_ShaderSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = OvGetInt32(args, 0);
    if (index != -1 && !ShaderExists(index)) {
        OvErrorC("Illegal shader handle");
        return;
    }
    F_Shader_Set(index);
}

void F_ShaderGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int index = OvGetInt32(args, 0);
    if (!ShaderExists(index)) {
        OvError("Illegal shader index %d", index);
        return;
    }
    OvCreateString(&result, Shader_Name(index));
}

void F_ShaderReset(RValue&, CInstance*, CInstance*, int, RValue*) {
    F_Shader_Reset();
}

void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_NextActiveUserShader != nullptr ? g_NextActiveUserShader->id : -1);
}

void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (GameShader* s = ShaderArg(args)) SetReal(result, Shader_Get_Uniform_Handle(s, OvGetString(args, 1)));
}

void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (GameShader* s = ShaderArg(args)) SetReal(result, Shader_Get_Sampler_Index(s, OvGetString(args, 1)));
}

void F_ShaderSetUniformI(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    SetComponentsFromArgs<Shader_Set_Uniform_I>(argc, args);
}

void F_ShaderSetUniformF(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    SetComponentsFromArgs<Shader_Set_Uniform_F>(argc, args);
}

void F_ShaderSetUniformIArray(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    int count;
    RefDynamicArrayOfRValue* array = UniformArray(argc, args, 1, &count);
    if (array == nullptr) return;
    std::vector<int> values((size_t)count);
    for (int i = 0; i < count; ++i)
        values[(size_t)i] = (int)(int64_t)REAL_RValue_Ex(Array_GetEntry(array, i));
    Shader_Set_Uniform_IA(OvGetInt32(args, 0), count, values.data());
}

// Four zero floats follow the values, as far as a part element reads on.
void F_ShaderSetUniformFArray(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    int count;
    RefDynamicArrayOfRValue* array = UniformArray(argc, args, 1, &count);
    if (array == nullptr) return;
    std::vector<float> values = ReadFloats(array, count, 4);
    Shader_Set_Uniform_FA(OvGetInt32(args, 0), count, values.data());
}

void F_ShaderSetUniformFBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = OvGetInt32(args, 1);
    const int offset = OvGetInt32(args, 2);
    const int count = OvGetInt32(args, 3);
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        OvError("Illegal Buffer Index %d", index);
        return;
    }
    if (offset < 0) {
        OvError("Illegal Buffer Offset %d", offset);
        return;
    }
    if (count < 1 || (int64_t)offset + 4 * (int64_t)count > (int64_t)buffer->GetSize() ||
        buffer->GetData() == nullptr) {
        OvError("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
        return;
    }
    PrepareUniform();
    std::vector<float> values((size_t)count);
    memcpy(values.data(), buffer->GetData() + offset, sizeof(float) * (size_t)count);
    Shader_Set_Uniform_FA(OvGetInt32(args, 0), count, values.data());
}

void F_ShaderSetUniformMatrix(RValue&, CInstance*, CInstance*, int, RValue* args) {
    PrepareUniform();
    Shader_Set_Uniform_Matrix_N(OvGetInt32(args, 0), 1, Graphics::m_CurrentMatrix[eMatrixWorld].m);
}

void F_ShaderSetUniformMatrixArray(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    int count;
    RefDynamicArrayOfRValue* array = UniformArray(argc, args, 16, &count);
    if (array == nullptr) return;
    std::vector<float> values = ReadFloats(array, count, 0);
    Shader_Set_Uniform_Matrix_N(OvGetInt32(args, 0), count / 16, values.data());
}

void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    if (GameShader* s = ShaderArg(args)) SetReal(result, s->m_pErrorText == nullptr ? 1 : 0);
}

void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_UsingGL2 == 1 ? 1 : 0);
}

void F_TextureSetStage(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int stage = OvGetInt32(args, 0);
    const ScriptTexture texture = ScriptTexture_Resolve(OvGetPtrOrInt(args, 1));
    Graphics::Flush();
    if (texture.kind == ScriptTextureKind::kNone) {
        Shader_Set_Texture(stage, nullptr);
        return;
    }
    // An entry whose page is gone changes nothing.
    if (RTexture* slot = ScriptTexture_Slot(texture)) Shader_Set_Texture(stage, slot->texture);
}

double TexelSize(const RValue* args, bool width) {
    const RTexture* slot = ScriptTexture_Slot(ScriptTexture_Resolve(OvGetPtrOrInt(args, 0)));
    if (slot == nullptr) return 1.0;
    const float texel = width ? slot->texelW : slot->texelH;
    return texel > 0.0f ? texel : 1.0;
}

void F_TextureGetTexelWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, TexelSize(args, true));
}

void F_TextureGetTexelHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, TexelSize(args, false));
}

constexpr BuiltinRow kShaderRows[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

} // namespace

void OvFRL_shader_set(int shader) {
    if (shader != -1 && !ShaderExists(shader)) {
        OvErrorC("Illegal shader handle");
        return;
    }
    F_Shader_Set(shader);
}

void OvFRL_shader_reset() {
    F_Shader_Reset();
}

void OvFRL_shader_set_uniform_f(int argc, RValue** args) {
    SetComponentsFromPointers<Shader_Set_Uniform_F>(argc, args);
}

void OvFRL_shader_set_uniform_i(int argc, RValue** args) {
    SetComponentsFromPointers<Shader_Set_Uniform_I>(argc, args);
}

void InitShaderFunctions() {
    Function_AddRows(kShaderRows, true);
}
