// The GL side of the state cache: one render or sampler value applied to
// OpenGL (Graphics::SetRenderState / SetSamplerState), the values kept for the
// shaders, and the translations of the state numbering to GL enums.
#include <bit>
#include <iterator>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"

KeptRenderStates g_KeptStates;

namespace {

// The GL defaults, which a new context starts with.
struct KeptDefaults {
    KeptDefaults() { KeptRenderStates_Reset(); }
} s_keptDefaults;

void EnableIf(GLenum cap, bool on) {
    if (on)
        g_GL.Enable(cap);
    else
        g_GL.Disable(cap);
}

void ApplyBlend() {
    const unsigned* b = g_KeptStates.blend;
    g_GL.BlendFuncSeparate(b[0], b[1], b[2], b[3]);
}

void ApplyStencilOp() {
    const unsigned* op = g_KeptStates.stencilOp;
    g_GL.StencilOp(op[0], op[1], op[2]);
}

void ApplyStencilFunc() {
    g_GL.StencilFunc(g_KeptStates.stencilFunc, g_KeptStates.stencilRef, g_KeptStates.stencilReadMask);
}

// 1 and 2 cull back faces; which winding is the front depends on whether the
// projection is flipped (the window) or not (a surface).
void ApplyCull(unsigned mode) {
    if (mode != 1 && mode != 2) {
        g_GL.Disable(GL_CULL_FACE);
        return;
    }
    g_GL.Enable(GL_CULL_FACE);
    const bool window = g_RenderTargetActive >= 0;
    g_GL.FrontFace((mode == 1) == window ? GL_CCW : GL_CW);
}

} // namespace

void KeptRenderStates_Reset() {
    g_KeptStates = KeptRenderStates{};
    g_KeptStates.fogColour[3] = 1.0f;
    g_KeptStates.fogEnd = 1.0f;
    g_KeptStates.blend[0] = GL_ONE;
    g_KeptStates.blend[1] = GL_ZERO;
    g_KeptStates.blend[2] = GL_ONE;
    g_KeptStates.blend[3] = GL_ZERO;
    for (unsigned& op : g_KeptStates.stencilOp)
        op = GL_KEEP;
    g_KeptStates.stencilFunc = GL_ALWAYS;
    g_KeptStates.stencilReadMask = 0xFFFFFFFFu;
}

unsigned ConvertBlend(unsigned blend) {
    static constexpr GLenum kFactors[] = {GL_ZERO,
                                          GL_ZERO,
                                          GL_ONE,
                                          GL_SRC_COLOR,
                                          GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_DST_COLOR,
                                          GL_ONE_MINUS_DST_COLOR,
                                          GL_SRC_ALPHA_SATURATE};
    return blend < std::size(kFactors) ? kFactors[blend] : GL_ZERO;
}

// The alpha channel has no colour factors: colour ones read as their alpha twin.
unsigned ConvertBlendAlpha(unsigned blend) {
    static constexpr GLenum kFactors[] = {GL_ZERO,
                                          GL_ZERO,
                                          GL_ONE,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_SRC_ALPHA_SATURATE};
    return blend < std::size(kFactors) ? kFactors[blend] : GL_ZERO;
}

unsigned ConvertComparison(unsigned cmp) {
    static constexpr GLenum kFuncs[] = {GL_ALWAYS, GL_NEVER,   GL_LESS,     GL_EQUAL,
                                        GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    return cmp < std::size(kFuncs) ? kFuncs[cmp] : GL_ALWAYS;
}

// 7 and 8 saturate like 4 and 5.
unsigned ConvertStencilOp(unsigned op) {
    static constexpr GLenum kOps[] = {GL_KEEP, GL_KEEP,   GL_ZERO, GL_REPLACE, GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
    return op < std::size(kOps) ? kOps[op] : GL_KEEP;
}

float ConvertFogMode(int fog) {
    return fog != 0 ? float(GL_LINEAR) : 0.0f;
}

void Graphics::SetRenderState(eRenderState state, unsigned value) {
    KeptRenderStates& k = g_KeptStates;
    switch (state) {
    case eRS_ZTestEnable:
        EnableIf(GL_DEPTH_TEST, value != 0);
        break;
    case eRS_ZWriteEnable:
        g_GL.DepthMask(value != 0 ? GL_TRUE : GL_FALSE);
        break;
    case eRS_AlphaTestEnable:
        k.alphaTestEnable = value != 0;
        break;
    case eRS_SrcBlend:
    case eRS_DestBlend:
        k.blend[state - eRS_SrcBlend] = ConvertBlend(value);
        ApplyBlend();
        break;
    case eRS_SrcBlendAlpha:
    case eRS_DestBlendAlpha:
        k.blend[2 + state - eRS_SrcBlendAlpha] = ConvertBlendAlpha(value);
        ApplyBlend();
        break;
    case eRS_CullMode:
        k.cullMode = value;
        ApplyCull(value);
        break;
    case eRS_ZFunc:
        g_GL.DepthFunc(ConvertComparison(value));
        break;
    case eRS_AlphaTestRef:
        k.alphaTestRef = value;
        break;
    case eRS_BlendEnable:
        EnableIf(GL_BLEND, value != 0);
        break;
    case eRS_FogEnable:
        k.fogEnable = value != 0;
        break;
    case eRS_FogColor:
        k.fogColour[0] = float(value & 0xFF) / 255.0f;
        k.fogColour[1] = float((value >> 8) & 0xFF) / 255.0f;
        k.fogColour[2] = float((value >> 16) & 0xFF) / 255.0f;
        k.fogColour[3] = 1.0f;
        break;
    case eRS_FogStart:
        k.fogStart = std::bit_cast<float>(value);
        break;
    case eRS_FogEnd:
        k.fogEnd = std::bit_cast<float>(value);
        break;
    case eRS_Lighting:
        k.lighting = value != 0;
        break;
    case eRS_ColorWriteEnable:
        g_GL.ColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
        break;
    case eRS_StencilEnable:
        EnableIf(GL_STENCIL_TEST, value != 0);
        break;
    case eRS_StencilFail:
    case eRS_StencilZFail:
    case eRS_StencilPass:
        k.stencilOp[state - eRS_StencilFail] = ConvertStencilOp(value);
        ApplyStencilOp();
        break;
    case eRS_StencilFunc:
        k.stencilFunc = ConvertComparison(value);
        ApplyStencilFunc();
        break;
    case eRS_StencilRef:
        k.stencilRef = int(value);
        ApplyStencilFunc();
        break;
    case eRS_StencilReadMask:
        k.stencilReadMask = value;
        ApplyStencilFunc();
        break;
    case eRS_StencilWriteMask:
        g_GL.StencilMask(value);
        break;
    default: // kept nowhere and not applied
        break;
    }
}

void Graphics::SetSamplerState(int stage, eSamplerState state, unsigned value) {
    if (unsigned(stage) >= unsigned(kSamplerStageCount) ||
        unsigned(state) >= unsigned(kSamplerStatesPerStage))
        return;
    // Where each state is stored, by index; mip enable (9) is stored nowhere:
    // the textures read it back through GetCurrentSamplerState.
    static int* const kIntSettings[kSamplerStatesPerStage] = {g_TextureFilterMag,
                                                              g_TextureFilterMin,
                                                              g_TextureWrapModeU,
                                                              g_TextureWrapModeV,
                                                              g_TextureFilterMip,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              g_TextureMaxAniso,
                                                              nullptr};
    static float* const kFloatSettings[kSamplerStatesPerStage] = {
        nullptr,         nullptr,         nullptr,          nullptr, nullptr,
        g_TextureMinMip, g_TextureMaxMip, g_TextureMipBias, nullptr, nullptr};
    if (kIntSettings[state] != nullptr) kIntSettings[state][stage] = int(value);
    if (kFloatSettings[state] != nullptr) kFloatSettings[state][stage] = std::bit_cast<float>(value);
    ++g_TexParamUpdateID;
    UpdateCurrentTextureSettings(stage);
}

void Graphics::SetRenderStateEx(int state, unsigned value) {
    SetRenderState(state, value);
}
void Graphics::SetSamplerStateEx(int, int, unsigned) {}
void Graphics::ResetBlends() {}
void Graphics::PushRenderStates() {}
void Graphics::PopRenderStates() {}
