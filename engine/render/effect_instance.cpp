// Filter hosts and effect instances: parameters as host members, and the
// filter's drawing around a layer (layer_begin / layer_end).
#include "engine/render/effect_instance.h"

#include <cstring>
#include <string>

#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/world_transform.h"
#include "engine/render/effects_manager.h"
#include "engine/render/script_texture.h"
#include "engine/render/shader_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/events.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/threads/timing.h"

OvObjectBase* g_pFilterHostPrototype = nullptr;

namespace {

// Event type and number of the draw event that filters act in.
constexpr int kDrawEventType = EVENT_DRAW;
constexpr int kDrawEventNumber = 0;

// The blend factors (eBlend) used here.
constexpr unsigned kBlendOne = 2;
constexpr unsigned kBlendSrcAlpha = 5;
constexpr unsigned kBlendInvSrcAlpha = 6;
constexpr unsigned kBlendInvDestAlpha = 8;

// Sampler state values.
constexpr unsigned kAddressWrap = 1;
constexpr unsigned kAddressClamp = 3;
constexpr unsigned kFilterPoint = 1;
constexpr unsigned kFilterLinear = 2;

FilterHost* HostOf(CInstance* self) {
    auto* obj = reinterpret_cast<OvObjectBase*>(self);
    return obj != nullptr && obj->m_kind == FILTERHOST_OBJECT_KIND ? static_cast<FilterHost*>(obj) : nullptr;
}

int LayerArg(int argc, RValue* args) {
    return argc > 0 ? (int)args[0].asReal() : -1;
}

void F_FilterHost_cleanup(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* h = HostOf(self)) h->Cleanup();
}
void F_FilterHost_step(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* h = HostOf(self)) h->Step();
}
void F_FilterHost_layer_begin(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (FilterHost* h = HostOf(self)) h->LayerBegin(LayerArg(argc, args));
}
void F_FilterHost_layer_end(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (FilterHost* h = HostOf(self)) h->LayerEnd(LayerArg(argc, args));
}
void F_FilterHost_room_start(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* h = HostOf(self)) h->RoomStart();
}
void F_FilterHost_room_end(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* h = HostOf(self)) h->RoomEnd();
}
void F_FilterHost_dispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* h = HostOf(self)) h->Cleanup();
}

void AddMethod(OvObjectBase* obj, const char* name, OvBuiltinFn fn, int argc) {
    obj->Add(name, JS_SetupFunction(fn, argc, false), 6);
}

bool InDrawEvent() {
    return Current_Event_Type == kDrawEventType && Current_Event_Number == kDrawEventNumber;
}

void SetIdentityMatrices() {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(eMatrixWorld, identity);
    Graphics::SetMatrix(eMatrixView, identity);
    Graphics::SetMatrix(eMatrixProjection, identity);
}

void SetVec2(int handle, float a, float b) {
    if (handle >= 0) Shader_Set_Uniform_F(handle, 2, a, b, 0.0, 0.0);
}

float Inverse(float v) {
    return v > 0.0f ? 1.0f / v : 0.0f;
}

// Draws a surface over the whole target in clip space (identity matrices)
// and flushes.
void DrawFullTarget(int surface, int width, int height) {
    GR_Depth = 0.0f;
    GR_Surface_Draw(surface, -1.0f, -1.0f, 2.0f / (float)width, 2.0f / (float)height, 0.0f, 0xFFFFFF, 1.0f);
    Graphics::Flush();
}

} // namespace

// ---------------------------------------------------------------------------
// FilterHost

FilterHost::FilterHost(GameShader* shader, EffectInfo* info)
    : OvObjectBase(0, VALUE_UNSET), m_pShader(shader), m_pInfo(info) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = FILTERHOST_OBJECT_KIND;
    JS_SharedPrototypeObjectConstructor(this, &g_pFilterHostPrototype, "FilterHost", "FilterHostPrototype",
                                        nullptr, 0);
    AddMethod(this, "cleanup", F_FilterHost_cleanup, 0);
    AddMethod(this, "step", F_FilterHost_step, 0);
    AddMethod(this, "layer_begin", F_FilterHost_layer_begin, 1);
    AddMethod(this, "layer_end", F_FilterHost_layer_end, 1);
    AddMethod(this, "room_start", F_FilterHost_room_start, 0);
    AddMethod(this, "room_end", F_FilterHost_room_end, 0);
    AddMethod(this, "@@Dispose@@", F_FilterHost_dispose, 0);
    if (m_pShader != nullptr) GetCommonShaderConstants();
    if (m_pShader != nullptr && m_pInfo != nullptr) GetCustomShaderConstants();
}

FilterHost::~FilterHost() {
    if (m_slot >= 0 && m_slot < g_slotObjects.m_capacity && g_slotObjects.m_pObjects != nullptr &&
        g_slotObjects.m_pObjects[m_slot] == this) {
        g_slotObjects.freeSlot(m_slot);
        m_slot = -1;
    }
    delete[] m_pParamHandles;
    delete[] m_pDimensionHandles;
    delete[] m_pTexelSizeHandles;
}

void FilterHost::Free(bool reuse) {
    OvObjectBase::Free(reuse);
    delete this;
}

void FilterHost::ThreadFree(bool reuse, GCContext* ctx) {
    OvObjectBase::ThreadFree(reuse, ctx);
    delete this;
}

void FilterHost::GetCommonShaderConstants() {
    static const char* const names[6] = {"fr_vTime",
                                         "fr_pTime",
                                         "fr_pSurfaceDimensions",
                                         "fr_pSurfaceTexelSize",
                                         "fr_pCamOffset",
                                         "fr_pPreMultiplyAlpha"};
    for (int i = 0; i < 6; ++i)
        m_commonHandles[i] = Shader_Get_Uniform_Handle(m_pShader, names[i]);
}

void FilterHost::GetCustomShaderConstants() {
    const int n = m_pInfo->m_numParams;
    m_pParamHandles = new int32_t[(size_t)(n > 0 ? n : 1)];
    m_pDimensionHandles = new int32_t[(size_t)(n > 0 ? n : 1)];
    m_pTexelSizeHandles = new int32_t[(size_t)(n > 0 ? n : 1)];
    for (int i = 0; i < n; ++i) {
        const EffectParameterInfo& p = m_pInfo->m_pParams[i];
        const std::string name = p.m_pName != nullptr ? p.m_pName : "";
        if (p.m_type == eEffectParam_Sampler) {
            m_pParamHandles[i] = Shader_Get_Sampler_Index(m_pShader, name.c_str());
            m_pDimensionHandles[i] = Shader_Get_Uniform_Handle(m_pShader, (name + "Dimensions").c_str());
            m_pTexelSizeHandles[i] = Shader_Get_Uniform_Handle(m_pShader, (name + "TexelSize").c_str());
        } else {
            m_pParamHandles[i] = Shader_Get_Uniform_Handle(m_pShader, name.c_str());
            m_pDimensionHandles[i] = -1;
            m_pTexelSizeHandles[i] = -1;
        }
    }
}

void FilterHost::Step() {
    const int64_t now = Timing_Time();
    if (m_startTime < 0)
        m_startTime = now;
    else
        m_elapsed = now - m_startTime;
}

void FilterHost::Cleanup() {
    // Between layer_begin and layer_end the pushed target and states are
    // popped and the pooled surface goes back, so none of them is left held.
    if (m_statesPushed) {
        m_statesPushed = false;
        g_States.RestoreStates();
        OvFRL_surface_reset_target();
    }
    if (m_tempSurface >= 0) g_EffectsManager.ReleaseTempSurface(m_tempSurface);
    m_tempSurface = -1;
}

void FilterHost::RoomEnd() {
    if (m_tempSurface >= 0) GR_Surface_Free(m_tempSurface, false);
    m_tempSurface = -1;
}

void FilterHost::LayerBegin(int) {
    if (!InDrawEvent()) return;
    bool found = false;
    RValue* single = GetObjectVar(this, "frAffectsSingleLayerOnly", &found);
    if (!found || single == nullptr || single->asReal() <= 0.5) return;

    const int target = OvFRL_surface_get_target();
    const int width = target >= 0 ? GR_Surface_Get_Width(target) : g_DeviceWidth;
    const int height = target >= 0 ? GR_Surface_Get_Height(target) : g_DeviceHeight;
    m_tempSurface = g_EffectsManager.AcquireTempSurface(width, height);

    if (!OvFRL_surface_set_target(m_tempSurface)) {
        g_EffectsManager.ReleaseTempSurface(m_tempSurface);
        m_tempSurface = -1;
        return;
    }
    GR_Draw_Clear_Alpha(0, 0.0f);
    // The camera's view is re-applied for the surface target, whose
    // projection is not flipped.
    if (CCamera* camera = g_CM.GetActiveCamera()) camera->ApplyMatrices();
    g_States.SaveStates();
    m_statesPushed = true;
    if (g_States.GetRenderState(eRS_SepAlphaEnable) == 0 &&
        g_States.GetRenderState(eRS_SrcBlend) == kBlendSrcAlpha &&
        g_States.GetRenderState(eRS_DestBlend) == kBlendInvSrcAlpha) {
        g_States.SetRenderState(eRS_SepAlphaEnable, 1);
        g_States.SetRenderState(eRS_SrcBlendAlpha, kBlendInvDestAlpha);
        g_States.SetRenderState(eRS_DestBlendAlpha, kBlendOne);
    }
}

void FilterHost::SetParameterUniforms() {
    for (int i = 0; i < m_pInfo->m_numParams; ++i) {
        const EffectParameterInfo& p = m_pInfo->m_pParams[i];
        bool found = false;
        RValue* v = GetObjectVar(this, p.m_pName, &found);
        if (!found || v == nullptr) continue;
        const int handle = m_pParamHandles[i];
        if (KindOf(*v) == VALUE_ARRAY) {
            RefDynamicArrayOfRValue* a = v->pRefArray;
            const int n = a != nullptr ? Array_GetLength(a) : 0;
            if (n <= 0 || handle < 0) continue;
            if (p.m_type == eEffectParam_Int || p.m_type == eEffectParam_Bool) {
                std::vector<int> values((size_t)n);
                for (int k = 0; k < n; ++k)
                    values[(size_t)k] = (int)Array_GetEntry(a, k)->asReal();
                Shader_Set_Uniform_IA(handle, n, values.data());
            } else if (p.m_type == eEffectParam_Float) {
                std::vector<float> values((size_t)n);
                for (int k = 0; k < n; ++k)
                    values[(size_t)k] = (float)Array_GetEntry(a, k)->asReal();
                Shader_Set_Uniform_FA(handle, n, values.data());
            }
            continue;
        }
        switch (p.m_type) {
        case eEffectParam_Int:
        case eEffectParam_Bool:
            if (handle >= 0) Shader_Set_Uniform_I(handle, 1, (int)v->asReal(), 0.0, 0.0, 0.0);
            break;
        case eEffectParam_Float:
            if (handle >= 0) Shader_Set_Uniform_F(handle, 1, (float)v->asReal(), 0.0, 0.0, 0.0);
            break;
        case eEffectParam_Sampler: {
            CSprite* sprite = Sprite_Data((int)v->asReal());
            if (sprite == nullptr || sprite->i_kind != SPRITE_KIND_BITMAP || handle < 0) break;
            RTexture* slot = ScriptTexture_Slot(ScriptTexture_Resolve((int64_t)sprite->GetTexture(0)));
            if (slot == nullptr) break;
            Shader_Set_Texture(handle, slot->texture);
            SetVec2(m_pDimensionHandles[i], (float)sprite->i_width, (float)sprite->i_height);
            SetVec2(m_pTexelSizeHandles[i], Inverse((float)sprite->i_width),
                    Inverse((float)sprite->i_height));
            const unsigned address = p.m_repeat ? kAddressWrap : kAddressClamp;
            const unsigned filter = p.m_filter ? kFilterLinear : kFilterPoint;
            g_States.SetSamplerState(handle, eSS_AddressU, address);
            g_States.SetSamplerState(handle, eSS_AddressV, address);
            g_States.SetSamplerState(handle, eSS_MagFilter, filter);
            g_States.SetSamplerState(handle, eSS_MinFilter, filter);
            break;
        }
        default:
            break;
        }
    }
}

void FilterHost::LayerEnd(int) {
    if (!InDrawEvent()) return;
    int source = OvFRL_surface_get_target();
    if (source < 0) return;
    const bool single = m_tempSurface >= 0;
    int destination = -1;
    if (!single) {
        destination =
            g_EffectsManager.AcquireTempSurface(GR_Surface_Get_Width(source), GR_Surface_Get_Height(source));
    } else {
        if (m_statesPushed) g_States.RestoreStates();
        m_statesPushed = false;
        Graphics::Flush();
        OvFRL_surface_reset_target();
        source = m_tempSurface;
    }
    const int width = GR_Surface_Get_Width(source);
    const int height = GR_Surface_Get_Height(source);

    GameShader* previousShader = g_NextActiveUserShader;
    g_States.SaveStates();
    float saved[3][16];
    Graphics::GetMatrix(eMatrixView, saved[0]);
    Graphics::GetMatrix(eMatrixProjection, saved[1]);
    Graphics::GetMatrix(eMatrixWorld, saved[2]);
    const float savedDepth = GR_Depth;

    CCamera* camera = g_CM.GetActiveCamera();
    const float camX = camera != nullptr ? camera->GetViewX() : 0.0f;
    const float camY = camera != nullptr ? camera->GetViewY() : 0.0f;

    if (!single) OvFRL_surface_set_target(destination);
    Shader_Set(m_pShader);
    FlushShader();
    g_States.SetRenderState(eRS_ZTestEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
    g_States.SetRenderState(eRS_BlendEnable, 0);
    g_States.SetRenderState(eRS_ColorWriteEnable, 15);
    g_States.SetRenderState(eRS_CullMode, 0);
    SetIdentityMatrices();

    const float seconds = (float)((double)m_elapsed / 1000000.0);
    if (m_commonHandles[0] >= 0) Shader_Set_Uniform_F(m_commonHandles[0], 1, seconds, 0.0, 0.0, 0.0);
    if (m_commonHandles[1] >= 0) Shader_Set_Uniform_F(m_commonHandles[1], 1, seconds, 0.0, 0.0, 0.0);
    SetVec2(m_commonHandles[2], (float)width, (float)height);
    SetVec2(m_commonHandles[3], Inverse((float)width), Inverse((float)height));
    SetVec2(m_commonHandles[4], camX, camY);
    if (m_commonHandles[5] >= 0)
        Shader_Set_Uniform_F(m_commonHandles[5], 1, single ? 1.0 : 0.0, 0.0, 0.0, 0.0);
    if (m_pParamHandles != nullptr) SetParameterUniforms();

    if (single) {
        g_States.SetRenderState(eRS_BlendEnable, 1);
        g_States.SetRenderState(eRS_SepAlphaEnable, 0);
        g_States.SetRenderState(eRS_SrcBlend, kBlendOne);
        g_States.SetRenderState(eRS_DestBlend, kBlendInvSrcAlpha);
    }
    DrawFullTarget(source, width, height);

    if (!single) {
        OvFRL_surface_reset_target();
        SetIdentityMatrices();
        Shader_Set(nullptr);
        FlushShader();
        DrawFullTarget(destination, width, height);
        g_EffectsManager.ReleaseTempSurface(destination);
    } else {
        g_EffectsManager.ReleaseTempSurface(m_tempSurface);
        m_tempSurface = -1;
    }

    g_States.RestoreStates();
    Shader_Set(previousShader);
    FlushShader();
    GR_Depth = savedDepth;
    Graphics::SetMatrix(eMatrixView, saved[0]);
    Graphics::SetMatrix(eMatrixProjection, saved[1]);
    Graphics::SetMatrix(eMatrixWorld, saved[2]);
}

// ---------------------------------------------------------------------------
// EffectInstance

EffectInstance::EffectInstance(OvObjectBase* host, EffectInfo* info, bool)
    : OvObjectBase(0, VALUE_UNSET), m_pHost(host), m_pInfo(info), m_id(GetNextEffectID()) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = EFFECTINSTANCE_OBJECT_KIND;
    if (host != nullptr) DeterminePotentialRoot(this, host);
}

bool EffectInstance::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!OvObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (m_pHost != nullptr) AddGCRefObj(m_pHost, false, this, false);
    return true;
}

void EffectInstance::PreFree() {
    m_pHost = nullptr;
    OvObjectBase::PreFree();
}

void EffectInstance::Free(bool reuse) {
    PreFree();
    FreeVars(this, reuse, nullptr);
    delete this;
}

void EffectInstance::ThreadFree(bool reuse, GCContext* ctx) {
    OvObjectBase::ThreadFree(reuse, ctx);
    delete this;
}

namespace {

void StoreParamValue(RValue* out, int32_t type, const void* values, int i) {
    switch (type) {
    case eEffectParam_Float:
        InitReal(*out, (double)static_cast<const float*>(values)[i]);
        break;
    case eEffectParam_Int:
        InitInt32(*out, static_cast<const int32_t*>(values)[i]);
        break;
    case eEffectParam_Bool:
        InitInt32(*out, static_cast<const uint8_t*>(values)[i] != 0 ? 1 : 0);
        break;
    case eEffectParam_Sampler: {
        const char* name = static_cast<char* const*>(values)[i];
        InitInt32(*out, name != nullptr ? Sprite_Find(name) : -1);
        break;
    }
    default:
        InitUndefined(*out);
        break;
    }
}

} // namespace

void EffectInstance::SetParam(const char* name, int32_t type, int32_t count, const void* values) {
    if (m_pHost == nullptr || name == nullptr || values == nullptr) return;
    RValue* slot = m_pHost->FindOrAllocValue(name);
    if (slot == nullptr) return;
    SetUndefined(*slot);
    if (type < eEffectParam_Float || type > eEffectParam_Sampler || count <= 0) return;
    if (count < 2) {
        StoreParamValue(slot, type, values, 0);
        return;
    }
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    if (Array_SetLength(array, count))
        for (int i = 0; i < count; ++i)
            StoreParamValue(Array_GetEntry(array, i), type, values, i);
    InitArray(*slot, array);
    DeterminePotentialRoot(m_pHost, array);
}

void EffectInstance::SetDefaultValues() {
    if (m_pInfo == nullptr) return;
    for (int i = 0; i < m_pInfo->m_numParams; ++i) {
        const EffectParameterInfo& p = m_pInfo->m_pParams[i];
        if (p.m_pDefaults != nullptr) SetParam(p.m_pName, p.m_type, p.ValueCount(), p.m_pDefaults);
    }
}

RValue* EffectInstance::GetVar(const char* name) {
    return GetObjectVar(m_pHost, name, nullptr);
}

RValue* EffectInstance::GetParamVar(const char* name) {
    if (m_pHost == nullptr || m_pInfo == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < m_pInfo->m_numParams; ++i)
        if (m_pInfo->m_pParams[i].m_pName != nullptr && strcmp(m_pInfo->m_pParams[i].m_pName, name) == 0)
            return m_pHost->FindOrAllocValue(name);
    return nullptr;
}

bool EffectInstance::SetParamVar(const char* name, const RValue& value) {
    RValue* slot = GetParamVar(name);
    if (slot == nullptr) return false;
    RValue copy = value;
    m_pHost->Add(name, copy, 7);
    return true;
}

void EffectInstance::GetParamNames(RValue& result) {
    if (m_pHost == nullptr || m_pInfo == nullptr || m_pInfo->m_numParams <= 0) return;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(result, array);
    if (!Array_SetLength(array, m_pInfo->m_numParams)) return;
    for (int i = 0; i < m_pInfo->m_numParams; ++i)
        OvSetString(Array_GetEntry(array, i), m_pInfo->m_pParams[i].m_pName);
}

void EffectInstance::GetParamVars(RValue& result) {
    if (m_pHost == nullptr || m_pInfo == nullptr || m_pInfo->m_numParams <= 0) return;
    OvObjectBase* values = JS_NewClassedStruct("EffectParameterObject", "[[EffectParameterObject]]");
    FREE_RValue(&result);
    InitKind(result, VALUE_OBJECT);
    result.pObj = values;
    for (int i = 0; i < m_pInfo->m_numParams; ++i) {
        const char* name = m_pInfo->m_pParams[i].m_pName;
        if (name == nullptr) continue;
        values->Add(name, *m_pHost->FindOrAllocValue(name), 7);
    }
}

bool EffectInstance::SetParamVars(OvObjectBase* values) {
    if (m_pHost == nullptr || m_pInfo == nullptr || m_pInfo->m_numParams <= 0 || values == nullptr)
        return false;
    for (int i = 0; i < m_pInfo->m_numParams; ++i) {
        RValue* v = GetObjectVar(values, m_pInfo->m_pParams[i].m_pName, nullptr);
        if (v != nullptr) SetParamVar(m_pInfo->m_pParams[i].m_pName, *v);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Effect structs

void F_Effect_dispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
    auto* obj = reinterpret_cast<OvObjectBase*>(self);
    if (obj != nullptr) CallObjectFunc(obj, "cleanup", 0, nullptr);
}
