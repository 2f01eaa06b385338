// Render and sampler state builtins: thin requests to and reads of the state
// cache g_States, its save stack, and the state as a ds_map and back.
#include <cstdlib>
#include <cstring>

#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/render/three_d_builtins.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/stub_log.h"

namespace {

// --- state-map keys ----------------------------------------------------------------
struct StateKey {
    const char* key;
    int state;
    bool isFloat;
};
// The render states of a state map, in map order.
constexpr StateKey kRenderKeys[] = {
    {"blendenable", eRS_BlendEnable, false},
    {"ztestenable", eRS_ZTestEnable, false},
    {"zfunc", eRS_ZFunc, false},
    {"zwriteenable", eRS_ZWriteEnable, false},
    {"fogenable", eRS_FogEnable, false},
    {"fogcolor", eRS_FogColor, false},
    {"fogstart", eRS_FogStart, true},
    {"fogend", eRS_FogEnd, true},
    {"cullmode", eRS_CullMode, false},
    {"srcblend", eRS_SrcBlend, false},
    {"destblend", eRS_DestBlend, false},
    {"srcblendalpha", eRS_SrcBlendAlpha, false},
    {"destblendalpha", eRS_DestBlendAlpha, false},
    {"sepalphaenable", eRS_SepAlphaEnable, false},
    {"colorwriteenable", eRS_ColorWriteEnable, false},
    {"alphatestenable", eRS_AlphaTestEnable, false},
    {"alphatestref", eRS_AlphaTestRef, false},
    {"alphatestfunc", eRS_AlphaTestFunc, false},
};
static_assert(sizeof kRenderKeys / sizeof kRenderKeys[0] == 18);
// The sampler key stems, each followed by the stage number in a map.
constexpr StateKey kSamplerStems[] = {
    {"magfilter", eSS_MagFilter, false}, {"minfilter", eSS_MinFilter, false},
    {"mipfilter", eSS_MipFilter, false}, {"addressu", eSS_AddressU, false},
    {"addressv", eSS_AddressV, false},   {"mipmip", eSS_MinMip, true},
    {"maxmip", eSS_MaxMip, true},        {"mipbias", eSS_MipBias, true},
    {"maxaniso", eSS_MaxAniso, false},   {"mipenable", eSS_MipEnable, false},
};
static_assert(sizeof kSamplerStems / sizeof kSamplerStems[0] == 10);

uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}
float BitsFloat(uint32_t u) {
    float f;
    memcpy(&f, &u, sizeof f);
    return f;
}
// A script value as a cache word: float states keep their bit pattern.
uint32_t StateWord(const RValue* value, bool isFloat) {
    return isFloat ? FloatBits(OvGetFloat(value, 0)) : static_cast<uint32_t>(OvGetInt32(value, 0));
}
double StateNumber(uint32_t word, bool isFloat) {
    return isFloat ? static_cast<double>(BitsFloat(word)) : static_cast<double>(word);
}

void Set(int state, uint32_t value) {
    g_States.SetRenderState(state, value);
}
uint32_t Get(int state) {
    return g_States.GetRenderState(state);
}

// The n values of a call given either as n arguments or as one array of n
// (at least n with atLeast); null after the matching error.
const RValue* ValuesOrArray(int argc, RValue* args, int n, bool atLeast, const char* countError,
                            const char* arrayError) {
    if (argc == n) return args;
    if (argc != 1) {
        OvError("%s", countError);
        return nullptr;
    }
    RefDynamicArrayOfRValue* array = ArrayOf(args[0]);
    const int length = array != nullptr ? Array_GetLength(array) : 0;
    if (array == nullptr || length < n || (!atLeast && length != n)) {
        OvError("%s", arrayError);
        return nullptr;
    }
    return Array_GetEntry(array, 0);
}

void SetBlend(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, bool separate) {
    Set(eRS_SrcBlend, src);
    Set(eRS_DestBlend, dest);
    Set(eRS_SrcBlendAlpha, srcAlpha);
    Set(eRS_DestBlendAlpha, destAlpha);
    Set(eRS_SepAlphaEnable, separate ? 1 : 0);
}

// --- one-argument render-state setters ----------------------------------------------
struct RenderSetter {
    int state;
    bool asBool;
    const char* error;
};
template <const RenderSetter& R>
void SetRender(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (argc != 1) return OvError("%s", R.error);
    Set(R.state, R.asBool ? (OvGetBool(args, 0) ? 1u : 0u) : static_cast<uint32_t>(OvGetInt32(args, 0)));
}
constexpr RenderSetter kSetBlendEnable = {
    eRS_BlendEnable, false,
    "gpu_set_blendenable() - wrong number of parameters (takes a single true\\false parameter)"};
constexpr RenderSetter kSetZTestEnable = {
    eRS_ZTestEnable, false,
    "gpu_set_ztestenable() - wrong number of parameters (takes a single true\\false parameter)"};
constexpr RenderSetter kSetZFunc = {eRS_ZFunc, false,
                                    "gpu_set_zfunc() - should be passed a single parameter"};
constexpr RenderSetter kSetZWriteEnable = {
    eRS_ZWriteEnable, true,
    "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\\false parameter)"};
constexpr RenderSetter kSetCullMode = {eRS_CullMode, false,
                                       "gpu_set_cullmode() - should be passed a single parameter"};
constexpr RenderSetter kSetAlphaTestEnable = {
    eRS_AlphaTestEnable, true,
    "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\\false parameter)"};
constexpr RenderSetter kSetAlphaTestRef = {
    eRS_AlphaTestRef, false,
    "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"};

// --- render-state setters with several forms --------------------------------------------
void SetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (argc != 1) return OvError("gpu_set_blendmode() - should be passed a single parameter");
    uint32_t src = 5, dest = 6; // source alpha, inverse source alpha
    switch (OvGetInt32(args, 0)) {
    case 1:
        dest = 2;
        break;
    case 2:
        dest = 4;
        break;
    case 3:
        src = 1, dest = 4;
        break;
    default:
        break;
    }
    SetBlend(src, dest, src, dest, false);
}

void SetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    const RValue* v =
        ValuesOrArray(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                      "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (v == nullptr) return;
    const uint32_t src = static_cast<uint32_t>(OvGetInt32(v, 0)),
                   dest = static_cast<uint32_t>(OvGetInt32(v, 1));
    SetBlend(src, dest, src, dest, false);
}

void SetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    const RValue* v = ValuesOrArray(argc, args, 4, false,
                                    "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                                    "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (v == nullptr) return;
    uint32_t f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = static_cast<uint32_t>(OvGetInt32(v, i));
    SetBlend(f[0], f[1], f[2], f[3], true);
}

void SetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    const RValue* v =
        ValuesOrArray(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                      "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (v == nullptr) return;
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (OvGetInt32(v, i) != 0) mask |= 1u << i;
    Set(eRS_ColorWriteEnable, mask);
}

// Fog off keeps the colour and range that were set.
void SetFog(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    const RValue* v = ValuesOrArray(
        argc, args, 4, false,
        "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
        "gpu_set_fog() - invalid array (must be 4 values)");
    if (v == nullptr) return;
    const int32_t enable = OvGetInt32(v, 0);
    Set(eRS_FogEnable, static_cast<uint32_t>(enable));
    if (enable == 0) return;
    Set(eRS_FogColor, (static_cast<uint32_t>(OvGetInt32(v, 1)) & 0xFFFFFFu) | 0xFF000000u);
    Set(eRS_FogStart, FloatBits(OvGetFloat(v, 2)));
    Set(eRS_FogEnd, FloatBits(OvGetFloat(v, 3)));
}

// --- sampler setters: every stage, or one ---------------------------------------------------
enum class Read { Bool, BoolWrap, Int, Float };
struct SamplerFamily {
    int states[2];
    int stateCount;
    Read read;
    bool aniso; // the value must lie in 1..16
    const char* allError;
    const char* extError;
    const char* getError;
    const char* getExtError;
    double getStart;
};

// The cache word of a value; false (after the console line) when refused.
bool SamplerWord(const SamplerFamily& f, const RValue* args, int n, uint32_t& word) {
    switch (f.read) {
    case Read::Bool:
        word = OvGetBool(args, n) ? 1u : 0u;
        break;
    case Read::BoolWrap:
        word = OvGetBool(args, n) ? 0u : 1u;
        break;
    case Read::Int:
        word = static_cast<uint32_t>(OvGetInt32(args, n));
        break;
    case Read::Float:
        word = FloatBits(OvGetFloat(args, n));
        break;
    }
    if (f.aniso && (static_cast<int32_t>(word) < 1 || static_cast<int32_t>(word) > 16)) {
        dbg_csol.Output("gpu_set_tex_max_aniso() - value must be between 1 and 16");
        return false;
    }
    return true;
}
void SetStage(const SamplerFamily& f, int stage, uint32_t word) {
    for (int i = 0; i < f.stateCount; ++i)
        g_States.SetSamplerState(stage, f.states[i], word);
}

template <const SamplerFamily& F>
void SamplerSetAll(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (argc != 1) return OvError("%s", F.allError);
    uint32_t word;
    if (!SamplerWord(F, args, 0, word)) return;
    for (int stage = 0; stage < kSamplerStageCount; ++stage)
        SetStage(F, stage, word);
}
template <const SamplerFamily& F>
void SamplerSetExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (argc != 2) return OvError("%s", F.extError);
    const int32_t stage = OvGetInt32(args, 0);
    uint32_t word;
    if (!SamplerWord(F, args, 1, word)) return;
    if (stage >= 0 && stage < kSamplerStageCount) SetStage(F, stage, word);
}

// The getter's result for one stage's cached value.
void SamplerResult(const SamplerFamily& f, RValue& result, int stage) {
    const uint32_t word = g_States.GetSamplerState(stage, f.states[0]);
    switch (f.read) {
    case Read::Bool:
        InitBool(result, word == 1);
        break;
    case Read::BoolWrap:
        InitBool(result, word == 0);
        break;
    case Read::Int:
        InitReal(result, static_cast<double>(word));
        break;
    case Read::Float:
        InitReal(result, BitsFloat(word));
        break;
    }
}
template <const SamplerFamily& F> void SamplerGet(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    InitReal(result, F.getStart);
    if (argc != 0) return OvError("%s", F.getError);
    SamplerResult(F, result, 0);
}
template <const SamplerFamily& F>
void SamplerGetExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, F.getStart);
    if (argc != 1) return OvError("%s", F.getExtError);
    const int32_t stage = OvGetInt32(args, 0);
    if (stage >= 0 && stage < kSamplerStageCount) SamplerResult(F, result, stage);
}

constexpr SamplerFamily kTexFilter = {
    {eSS_MagFilter, eSS_MinFilter},
    2,
    Read::Bool,
    false,
    "gpu_set_texfilter() - should be passed a single parameter",
    "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
    "gpu_get_texfilter() - shouldn't take any arguments",
    "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index",
    0.0};
constexpr SamplerFamily kTexRepeat = {
    {eSS_AddressU, eSS_AddressV},
    2,
    Read::BoolWrap,
    false,
    "gpu_set_texrepeat() - should be passed a single parameter",
    "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
    "gpu_get_texrepeat() - shouldn't take any arguments",
    "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
    0.0};
constexpr SamplerFamily kMipFilter = {
    {eSS_MipFilter, 0},
    1,
    Read::Int,
    false,
    "gpu_set_texmipfilter() - should be passed a single parameter",
    "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
    "gpu_get_texmipfilter() - shouldn't take any arguments",
    "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index",
    -1.0};
constexpr SamplerFamily kMipBias = {
    {eSS_MipBias, 0},
    1,
    Read::Float,
    false,
    "gpu_set_texmipbias() - should be passed a single parameter",
    "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
    "gpu_get_texmipbias() - shouldn't take any parameters",
    "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index",
    -1.0};
constexpr SamplerFamily kMinMip = {
    {eSS_MinMip, 0},
    1,
    Read::Float,
    false,
    "gpu_set_texminmip() - should be passed a single parameter",
    "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
    "gpu_get_texminmip() - shouldn't take any parameters",
    "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index",
    -1.0};
constexpr SamplerFamily kMaxMip = {
    {eSS_MaxMip, 0},
    1,
    Read::Float,
    false,
    "gpu_set_texmaxmip() - should be passed a single parameter",
    "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
    "gpu_get_texmaxmip() - shouldn't take any parameters",
    "gpu_get_texmaxmip_ext() - should take stage index",
    -1.0};
constexpr SamplerFamily kMaxAniso = {
    {eSS_MaxAniso, 0},
    1,
    Read::Int,
    true,
    "gpu_set_texmaxaniso() - should be passed a single parameter",
    "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
    "gpu_get_texmaxaniso() - shouldn't take any parameters",
    "gpu_get_texmaxaniso_ext() - should take stage index",
    -1.0};
constexpr SamplerFamily kMipEnable = {
    {eSS_MipEnable, 0},
    1,
    Read::Int,
    false,
    "gpu_set_texmipenable() - should be passed a single parameter",
    "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
    "gpu_get_texmipenable() - shouldn't take any parameters",
    "gpu_get_texmipenable_ext() - should take stage index",
    -1.0};

// --- render-state getters ----------------------------------------------------------------
struct RenderGetter {
    int state;
    bool asBool;
    const char* name; // errors: "<name>() - shouldn't take any arguments"
};
template <const RenderGetter& G> void GetRender(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    InitReal(result, 0.0);
    if (argc != 0) return OvError("%s() - shouldn't take any arguments", G.name);
    if (G.asBool)
        InitBool(result, Get(G.state) != 0);
    else
        InitReal(result, static_cast<double>(Get(G.state)));
}
constexpr RenderGetter kGetBlendEnable = {eRS_BlendEnable, true, "gpu_get_blendenable"};
constexpr RenderGetter kGetZTestEnable = {eRS_ZTestEnable, true, "gpu_get_ztestenable"};
constexpr RenderGetter kGetZFunc = {eRS_ZFunc, false, "gpu_get_zfunc"};
constexpr RenderGetter kGetZWriteEnable = {eRS_ZWriteEnable, true, "gpu_get_zwriteenable"};
constexpr RenderGetter kGetCullMode = {eRS_CullMode, false, "gpu_get_cullmode"};
constexpr RenderGetter kGetBlendSrc = {eRS_SrcBlend, false, "gpu_get_blendmode_src"};
constexpr RenderGetter kGetBlendDest = {eRS_DestBlend, false, "gpu_get_blendmode_dest"};
constexpr RenderGetter kGetBlendSrcAlpha = {eRS_SrcBlendAlpha, false, "gpu_get_blendmode_srcalpha"};
constexpr RenderGetter kGetBlendDestAlpha = {eRS_DestBlendAlpha, false, "gpu_get_blendmode_destalpha"};
constexpr RenderGetter kGetAlphaTestEnable = {eRS_AlphaTestEnable, true, "gpu_get_alphatestenable"};
constexpr RenderGetter kGetAlphaTestRef = {eRS_AlphaTestRef, false, "gpu_get_alphatestref"};

void GetFog(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const float fog[4] = {Get(eRS_FogEnable) != 0 ? 1.0f : 0.0f, 0.0f, BitsFloat(Get(eRS_FogStart)),
                          BitsFloat(Get(eRS_FogEnd))};
    NumberArrayResult(result, fog, 4);
    // The colour keeps all 32 bits (a float would round it).
    InitReal(*Array_GetEntry(ArrayOf(result), 1), static_cast<double>(Get(eRS_FogColor)));
}

void GetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    InitReal(result, -1.0);
    if (argc != 0) return OvError("gpu_get_blendmode() - shouldn't take any arguments");
    const uint32_t src = Get(eRS_SrcBlend), dest = Get(eRS_DestBlend);
    if (Get(eRS_SrcBlendAlpha) != src || Get(eRS_DestBlendAlpha) != dest) return;
    double mode = -1.0;
    if (src == 1 && dest == 4)
        mode = 3.0;
    else if (src == 5 && dest == 2)
        mode = 1.0;
    else if (src == 5 && dest == 4)
        mode = 2.0;
    else if (src == 5 && dest == 6)
        mode = 0.0;
    InitReal(result, mode);
}

// The first n of source, destination, source alpha, destination alpha.
void BlendFactors(RValue& result, int argc, int n, const char* error) {
    InitReal(result, -1.0);
    if (argc != 0) return OvError("%s", error);
    const float f[4] = {static_cast<float>(Get(eRS_SrcBlend)), static_cast<float>(Get(eRS_DestBlend)),
                        static_cast<float>(Get(eRS_SrcBlendAlpha)),
                        static_cast<float>(Get(eRS_DestBlendAlpha))};
    NumberArrayResult(result, f, n);
}
void GetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    BlendFactors(result, argc, 2, "gpu_get_blendmode_ext() - shouldn't take any arguments");
}
void GetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    BlendFactors(result, argc, 4, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments");
}

void GetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    InitReal(result, 0.0);
    if (argc != 0) return OvError("gpu_get_colorwriteenable_r() - shouldn't take any arguments");
    const uint32_t mask = Get(eRS_ColorWriteEnable);
    float bits[4];
    for (int i = 0; i < 4; ++i)
        bits[i] = (mask >> i) & 1u ? 1.0f : 0.0f;
    NumberArrayResult(result, bits, 4);
}

// --- the state stack and state maps ----------------------------------------------------
void PushState(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_States.SaveStates();
}
void PopState(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_States.RestoreStates();
}

void GetState(RValue& result, CInstance*, CInstance*, int, RValue*) {
    DS_AutoMutex lock;
    const int map = CreateDsMap(0);
    InitReal(result, map);
    if (map < 0) return;
    for (const StateKey& k : kRenderKeys)
        AddToDsMap(map, k.key, StateNumber(Get(k.state), k.isFloat));
    char key[32];
    for (const StateKey& k : kSamplerStems)
        for (int stage = 0; stage < kSamplerStageCount; ++stage) {
            snprintf(key, sizeof key, "%s%d", k.key, stage);
            AddToDsMap(map, key, StateNumber(g_States.GetSamplerState(stage, k.state), k.isFloat));
        }
}

// One map entry: a render-state key, else a sampler stem and a stage number
// (no digits: stage 0); other keys are skipped.
void ApplyStateEntry(const char* key, const RValue* value) {
    for (const StateKey& k : kRenderKeys)
        if (strcmp(key, k.key) == 0) return Set(k.state, StateWord(value, k.isFloat));
    for (const StateKey& k : kSamplerStems) {
        const size_t stem = strlen(k.key);
        if (strncmp(key, k.key, stem) != 0) continue;
        const long stage = strtol(key + stem, nullptr, 10);
        const int inRange = stage >= 0 && stage < kSamplerStageCount ? static_cast<int>(stage) : -1;
        return g_States.SetSamplerState(inRange, k.state, StateWord(value, k.isFloat));
    }
}

void SetState(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (argc != 1) return OvError("gpu_set_state() - wrong number of arguments - should take ds_map");
    CDS_Map* map = GetDsMap(OvGetInt32(args, 0));
    if (map == nullptr) return OvError("gpu_set_state() - ds_map index is invalid");
    DS_AutoMutex lock;
    map->ForEachEntry([](MapStore& entry) {
        if (KindOf(entry.m_key) == VALUE_STRING && entry.m_key.pRefString != nullptr &&
            entry.m_key.pRefString->get() != nullptr)
            ApplyStateEntry(entry.m_key.pRefString->get(), &entry.m_value);
        return true;
    });
}

// --- registration ----------------------------------------------------------------------------
const BuiltinRow kRows[] = {
    {"gpu_set_blendenable", SetRender<kSetBlendEnable>, 1},
    {"gpu_set_ztestenable", SetRender<kSetZTestEnable>, 1},
    {"gpu_set_zfunc", SetRender<kSetZFunc>, 1},
    {"gpu_set_zwriteenable", SetRender<kSetZWriteEnable>, 1},
    {"gpu_set_cullmode", SetRender<kSetCullMode>, 1},
    {"gpu_set_alphatestenable", SetRender<kSetAlphaTestEnable>, 1},
    {"gpu_set_alphatestref", SetRender<kSetAlphaTestRef>, 1},
    {"gpu_set_blendmode", SetBlendMode, 1},
    {"gpu_set_blendmode_ext", SetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", SetBlendModeExtSepAlpha, -1},
    {"gpu_set_colourwriteenable", SetColourWriteEnable, -1},
    {"gpu_set_fog", SetFog, -1},
    {"gpu_set_texfilter", SamplerSetAll<kTexFilter>, 1},
    {"gpu_set_tex_filter", SamplerSetAll<kTexFilter>, 1},
    {"gpu_set_texfilter_ext", SamplerSetExt<kTexFilter>, 2},
    {"gpu_set_tex_filter_ext", SamplerSetExt<kTexFilter>, 2},
    {"gpu_set_texrepeat", SamplerSetAll<kTexRepeat>, 1},
    {"gpu_set_tex_repeat", SamplerSetAll<kTexRepeat>, 1},
    {"gpu_set_texrepeat_ext", SamplerSetExt<kTexRepeat>, 2},
    {"gpu_set_tex_repeat_ext", SamplerSetExt<kTexRepeat>, 2},
    {"gpu_set_tex_mip_filter", SamplerSetAll<kMipFilter>, 1},
    {"gpu_set_tex_mip_filter_ext", SamplerSetExt<kMipFilter>, 2},
    {"gpu_set_tex_mip_bias", SamplerSetAll<kMipBias>, 1},
    {"gpu_set_tex_mip_bias_ext", SamplerSetExt<kMipBias>, 2},
    {"gpu_set_tex_min_mip", SamplerSetAll<kMinMip>, 1},
    {"gpu_set_tex_min_mip_ext", SamplerSetExt<kMinMip>, 2},
    {"gpu_set_tex_max_mip", SamplerSetAll<kMaxMip>, 1},
    {"gpu_set_tex_max_mip_ext", SamplerSetExt<kMaxMip>, 2},
    {"gpu_set_tex_max_aniso", SamplerSetAll<kMaxAniso>, 1},
    {"gpu_set_tex_max_aniso_ext", SamplerSetExt<kMaxAniso>, 2},
    {"gpu_set_tex_mip_enable", SamplerSetAll<kMipEnable>, 1},
    {"gpu_set_tex_mip_enable_ext", SamplerSetExt<kMipEnable>, 2},
    {"gpu_get_blendenable", GetRender<kGetBlendEnable>, 0},
    {"gpu_get_ztestenable", GetRender<kGetZTestEnable>, 0},
    {"gpu_get_zfunc", GetRender<kGetZFunc>, 0},
    {"gpu_get_zwriteenable", GetRender<kGetZWriteEnable>, 0},
    {"gpu_get_fog", GetFog, 0},
    {"gpu_get_cullmode", GetRender<kGetCullMode>, 0},
    {"gpu_get_blendmode", GetBlendMode, 0},
    {"gpu_get_blendmode_ext", GetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", GetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", GetRender<kGetBlendSrc>, 0},
    {"gpu_get_blendmode_dest", GetRender<kGetBlendDest>, 0},
    {"gpu_get_blendmode_srcalpha", GetRender<kGetBlendSrcAlpha>, 0},
    {"gpu_get_blendmode_destalpha", GetRender<kGetBlendDestAlpha>, 0},
    {"gpu_get_colourwriteenable", GetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", GetRender<kGetAlphaTestEnable>, 0},
    {"gpu_get_alphatestref", GetRender<kGetAlphaTestRef>, 0},
    {"gpu_get_texfilter", SamplerGet<kTexFilter>, 0},
    {"gpu_get_tex_filter", SamplerGet<kTexFilter>, 0},
    {"gpu_get_texfilter_ext", SamplerGetExt<kTexFilter>, 1},
    {"gpu_get_tex_filter_ext", SamplerGetExt<kTexFilter>, 1},
    {"gpu_get_texrepeat", SamplerGet<kTexRepeat>, 0},
    {"gpu_get_tex_repeat", SamplerGet<kTexRepeat>, 0},
    {"gpu_get_texrepeat_ext", SamplerGetExt<kTexRepeat>, 1},
    {"gpu_get_tex_repeat_ext", SamplerGetExt<kTexRepeat>, 1},
    {"gpu_get_tex_mip_filter", SamplerGet<kMipFilter>, 0},
    {"gpu_get_tex_mip_filter_ext", SamplerGetExt<kMipFilter>, 1},
    {"gpu_get_tex_mip_bias", SamplerGet<kMipBias>, 0},
    {"gpu_get_tex_mip_bias_ext", SamplerGetExt<kMipBias>, 1},
    {"gpu_get_tex_min_mip", SamplerGet<kMinMip>, 0},
    {"gpu_get_tex_min_mip_ext", SamplerGetExt<kMinMip>, 1},
    {"gpu_get_tex_max_mip", SamplerGet<kMaxMip>, 0},
    {"gpu_get_tex_max_mip_ext", SamplerGetExt<kMaxMip>, 1},
    {"gpu_get_tex_max_aniso", SamplerGet<kMaxAniso>, 0},
    {"gpu_get_tex_max_aniso_ext", SamplerGetExt<kMaxAniso>, 1},
    {"gpu_get_tex_mip_enable", SamplerGet<kMipEnable>, 0},
    {"gpu_get_tex_mip_enable_ext", SamplerGetExt<kMipEnable>, 1},
    {"gpu_push_state", PushState, 0},
    {"gpu_pop_state", PopState, 0},
    {"gpu_get_state", GetState, 0},
    {"gpu_set_state", SetState, 1},
};

} // namespace

// Submits the batch, then unloads every texture not marked to stay loaded.
void F_Ovkin_DrawTextureFlush(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitReal(result, 0.0);
    Graphics::Flush();
    Graphics::TextureFlush(false);
    // The remote debugger's tag list is not built; the stand-in records the call.
    if (g_isTarsel && g_DebugBuild == 0) StubCall("Debug_AddTag", "Flushed all textures");
}

void RegisterGpuStateBuiltins() {
    Function_AddRows(kRows, true);
}
