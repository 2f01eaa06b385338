// The settings family (GR_D3D_...): the engine's named requests of blending,
// culling, lighting, fog, alpha test and texture sampling, written into the
// state cache, and the settings set-up once the device is up.
#include <bit>

#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/texture/texture_slots.h"

namespace {

// Both sampler states of a pair on one stage.
void SetStagePair(int stage, eSamplerState a, eSamplerState b, unsigned value) {
    g_States.SetSamplerState(stage, a, value);
    g_States.SetSamplerState(stage, b, value);
}

bool ValidStage(int stage) {
    return unsigned(stage) < unsigned(kSamplerStageCount);
}

} // namespace

void GR_D3D_Set_Blend_Ext(int src, int dest) {
    g_States.SetRenderState(eRS_SrcBlend, unsigned(src));
    g_States.SetRenderState(eRS_DestBlend, unsigned(dest));
    g_States.SetRenderState(eRS_SrcBlendAlpha, unsigned(src));
    g_States.SetRenderState(eRS_DestBlendAlpha, unsigned(dest));
}

void GR_D3D_Set_Blend(int mode) {
    switch (mode) {
    case 1: // additive
        GR_D3D_Set_Blend_Ext(5, 2);
        break;
    case 2:
        GR_D3D_Set_Blend_Ext(5, 4);
        break;
    case 3: // subtractive
        GR_D3D_Set_Blend_Ext(1, 4);
        break;
    default: // normal
        GR_D3D_Set_Blend_Ext(5, 6);
        break;
    }
}

void GR_D3D_Set_Culling(bool on) {
    g_States.SetRenderState(eRS_CullMode, on ? 2 : 0);
}

void GR_D3D_Set_Lighting(bool on) {
    g_States.SetRenderState(eRS_Lighting, on ? 1 : 0);
}

void GR_D3D_Set_Shading(bool on) {
    g_States.SetRenderState(eRS_ShadeMode, on ? 2 : 1);
}

void GR_D3D_Set_Fog(bool on, unsigned colour, short start, short end) {
    if (!on) {
        g_States.SetRenderState(eRS_FogEnable, 0);
        return;
    }
    g_States.SetRenderState(eRS_FogEnable, 1);
    g_States.SetRenderState(eRS_FogMode, 3);
    g_States.SetRenderState(eRS_FogColor, 0xFF000000u | colour);
    g_States.SetRenderState(eRS_FogStart, std::bit_cast<unsigned>(float(start)));
    g_States.SetRenderState(eRS_FogEnd, std::bit_cast<unsigned>(float(end)));
}

void GR_D3D_Set_Alpha_Test_Ref(unsigned value) {
    g_States.SetRenderState(eRS_AlphaTestRef, value);
}

void GR_D3D_Set_Alpha_Test_Func(unsigned value) {
    g_States.SetRenderState(eRS_AlphaTestFunc, value);
}

bool GR_D3D_Get_Alpha_Test_Enable() {
    return g_States.GetRenderState(eRS_AlphaTestEnable) != 0;
}

unsigned GR_D3D_Get_Alpha_Test_Ref() {
    return g_States.GetRenderState(eRS_AlphaTestRef);
}

unsigned GR_D3D_Get_Alpha_Test_Func() {
    return g_States.GetRenderState(eRS_AlphaTestFunc);
}

void GR_D3D_Set_Texture_Interpolation(bool on) {
    for (int stage = 0; stage < kSamplerStageCount; ++stage)
        GR_D3D_Set_Texture_Interpolation_Ext(stage, on);
}

void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool on) {
    if (ValidStage(stage)) SetStagePair(stage, eSS_MagFilter, eSS_MinFilter, on ? 1 : 0);
}

void GR_D3D_Set_Texture_Repeat(bool on) {
    for (int stage = 0; stage < kSamplerStageCount; ++stage)
        GR_D3D_Set_Texture_Repeat_Ext(stage, on);
}

void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool on) {
    if (ValidStage(stage)) SetStagePair(stage, eSS_AddressU, eSS_AddressV, on ? 0 : 1);
}

bool GR_D3D_Get_Texture_Interpolation() {
    return g_States.GetSamplerState(0, eSS_MagFilter) == 1;
}

bool GR_D3D_Get_Texture_Repeat() {
    return GR_D3D_Get_Texture_Repeat_Ext(0);
}

bool GR_D3D_Get_Texture_Repeat_Ext(int stage) {
    return ValidStage(stage) && g_States.GetSamplerState(stage, eSS_AddressU) == 0;
}

void GR_D3D_Set_Texture_Blending(bool on) {
    Graphics::Flush();
    Graphics::SetTextureBlending(on);
}

void RenderStates_ApplyTextureInterpolation() {
    GR_D3D_Set_Texture_Interpolation(g_InterpolatePixels);
}

void GR_D3D_Settings_Init() {
    if (!g_GraphicsInitialised) return;
    g_DefaultTextureStage = 0;
    g_States.SetRenderState(eRS_BlendEnable, 1);
    Graphics::SetTexture(0, nullptr);
    GR_D3D_Set_Texture_Interpolation(g_InterpolatePixels);
    Graphics::Flush();
    GR_D3D_Set_Texture_Blending(true);
    g_States.Force();
}
