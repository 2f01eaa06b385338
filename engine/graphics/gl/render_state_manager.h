// The render and sampler state cache (g_States): drawing code and script
// builtins request values; the batcher's flush (Graphics::Flush) applies only
// the requested values that differ from the applied ones, through
// Graphics::SetRenderState / Graphics::SetSamplerState. A pending request
// also makes the next vertex reservation flush first, so vertices draw with
// the states requested when they were reserved. Main thread only, no lock.
//
// Value layout (116 words): render states 0..35, then sampler states
// stage-major (stage * 10 + state) for stages 0..7. Pending bits: render state
// i is bit i of the render mask; sampler (stage, state) is bit stage*10+state
// of the 80-bit pair of sampler masks (bits 0..63 in the first, 64..79 in the
// second). Float states hold the bit pattern of a 32-bit float.
//
// Render states (index: key, default; what applying does):
//   0  -                 0      unused; a reset leaves its value alone
//   1  ztestenable       0      GL_DEPTH_TEST on / off
//   2  -                 3      not applied
//   3  -                 2      shading 1 flat, 2 smooth; not applied
//   4  zwriteenable      1      glDepthMask
//   5  alphatestenable   0      kept for the shaders
//   6  srcblend          5      colour source factor (eBlend)
//   7  destblend         6      colour destination factor (eBlend)
//   8  cullmode          0      eCull; kept for re-application after projection changes
//   9  zfunc             4      glDepthFunc (eCmpFunc)
//  10  alphatestref      0      kept (0..255)
//  11  alphatestfunc     5      not applied
//  12  blendenable       1      GL_BLEND on / off
//  13  fogenable         0      kept
//  14  -                 0      not applied
//  15  fogcolor          0      kept as red/255, green/255, blue/255, 1.0
//  16  -                 1      fog mode; not applied
//  17  fogstart (float)  0.0    kept
//  18  fogend (float)    1.0    kept
//  19, 20, 22  -         0      not applied
//  21  -                 0      lighting; kept
//  23  -                 3      not applied
//  24  colorwriteenable  15     glColorMask(bit 0 red, 1 green, 2 blue, 3 alpha)
//  25  -                 0      GL_STENCIL_TEST on / off
//  26..28  -             1      stencil fail, depth-fail, pass (eStencilOp): glStencilOp
//  29  -                 8      stencil comparison: glStencilFunc
//  30  -                 0      stencil reference: glStencilFunc
//  31  -           0xFFFFFFFF   stencil read mask: glStencilFunc
//  32  -           0xFFFFFFFF   stencil write mask: glStencilMask
//  33  sepalphaenable    0      not applied (34 and 35 always take part)
//  34  srcblendalpha     5      alpha source factor (eBlend)
//  35  destblendalpha    6      alpha destination factor (eBlend)
// Sampler states per stage (index: key, default), stored in the texture
// settings of textures.h and re-applied to the stage's texture:
//   0 magfilter 1, 1 minfilter 1, 2 addressu 1, 3 addressv 1, 4 mipfilter 1,
//   5 mipmip (float) 0.0, 6 maxmip (float) 16.0, 7 mipbias (float) 0.0,
//   8 maxaniso 16, 9 mipenable 2 (nothing stored; the stage is re-applied).
#pragma once

#include <cstdint>

using eRenderState = int;  // 0..35
using eSamplerState = int; // 0..9 per stage 0..7

enum : int {
    eRS_ZTestEnable = 1,
    eRS_ShadeMode = 3,
    eRS_ZWriteEnable = 4,
    eRS_AlphaTestEnable = 5,
    eRS_SrcBlend = 6,
    eRS_DestBlend = 7,
    eRS_CullMode = 8,
    eRS_ZFunc = 9,
    eRS_AlphaTestRef = 10,
    eRS_AlphaTestFunc = 11,
    eRS_BlendEnable = 12,
    eRS_FogEnable = 13,
    eRS_FogColor = 15,
    eRS_FogMode = 16,
    eRS_FogStart = 17,
    eRS_FogEnd = 18,
    eRS_Lighting = 21,
    eRS_ColorWriteEnable = 24,
    eRS_StencilEnable = 25,
    eRS_StencilFail = 26,
    eRS_StencilZFail = 27,
    eRS_StencilPass = 28,
    eRS_StencilFunc = 29,
    eRS_StencilRef = 30,
    eRS_StencilReadMask = 31,
    eRS_StencilWriteMask = 32,
    eRS_SepAlphaEnable = 33,
    eRS_SrcBlendAlpha = 34,
    eRS_DestBlendAlpha = 35,
};
enum : int {
    eSS_MagFilter = 0,
    eSS_MinFilter = 1,
    eSS_AddressU = 2,
    eSS_AddressV = 3,
    eSS_MipFilter = 4,
    eSS_MinMip = 5,
    eSS_MaxMip = 6,
    eSS_MipBias = 7,
    eSS_MaxAniso = 8,
    eSS_MipEnable = 9,
};

constexpr int kRenderStateCount = 36;
constexpr int kSamplerStageCount = 8;
constexpr int kSamplerStatesPerStage = 10;
constexpr int kSamplerStateCount = kSamplerStageCount * kSamplerStatesPerStage; // 80
constexpr int kStateValueCount = kRenderStateCount + kSamplerStateCount;        // 116
constexpr int kStateStackSlots = 32;

class Buffer_Standard;

class RenderStateManager {
public:
    // Every state pending with its default value; stack depth 0.
    RenderStateManager();
    // Marks all 36 render and 80 sampler states pending and loads the
    // defaults into both the applied and the requested values.
    void Reset();
    // Requests a value (state 0..35, else ignored). Equal to the requested
    // value: nothing; equal to the applied value: no longer pending.
    void SetRenderState(eRenderState state, unsigned value);
    // The same for a sampler state (stage 0..7, state 0..9, else ignored).
    void SetSamplerState(int stage, eSamplerState state, unsigned value);
    // The requested value; 0 out of range.
    unsigned GetRenderState(eRenderState state) const;
    unsigned GetSamplerState(int stage, eSamplerState state) const;
    // The applied value of a sampler state; 0 out of range.
    unsigned GetCurrentSamplerState(int stage, eSamplerState state) const;

    // The state stack: SaveStates copies the requested values into the slot
    // at the depth and grows it while below 31 (at 31 it logs "GPU state
    // stack has run out of space" and stays); RestoreStates drops it by one
    // (at 0 it logs the underflow and uses slot 0) and re-requests every
    // differing value of that slot. Nothing reaches GL before the next flush.
    void SaveStates();
    void RestoreStates();
    // The value saved in slot depth - 1; 0 (and a log line) with an empty
    // stack, 0 out of range.
    unsigned PeekPrevState(eRenderState state) const;
    unsigned PeekPrevSamplerState(int stage, eSamplerState state) const;

    // Applies the pending states in index order, render states first.
    void Flush();
    // Marks every state pending, then Flush: the whole cache goes to GL.
    void Force();
    // Writes the requested values of render states 1..35 as 35 four-byte
    // words (native byte order) into the buffer; returns 35.
    int WriteStatesToBuffer(Buffer_Standard* buffer);

    // Non-zero while a render or sampler state is pending (read by
    // Graphics::AllocVerts).
    bool AnyDirty() const { return m_anyDirty != 0; }
    int Depth() const { return m_depth; }

private:
    void Request(int index, unsigned value);
    void MarkAllPending();

    uint64_t m_renderDirty;
    uint64_t m_samplerDirty[2];
    uint32_t m_applied[kStateValueCount];
    uint32_t m_requested[kStateValueCount];
    uint64_t m_anyDirty;
    uint32_t m_stack[kStateStackSlots][kStateValueCount];
    int32_t m_depth;
};

extern RenderStateManager g_States;

// The runner's hooks (installed by RunnerFrame_InstallServices): the whole
// cache to GL at every step (Force); restore then save at game start; reset
// at game end.
void RenderStates_Force();
void RenderStates_RestoreAndSave();
void RenderStates_Reset();
// Texture interpolation for every stage from the window's interpolate-pixels
// option (GR_D3D_Set_Texture_Interpolation), at game start.
void RenderStates_ApplyTextureInterpolation();

// --- the settings family: requests written into g_States -------------------------
// Blend factors to states 6 = src, 7 = dest, 34 = src, 35 = dest.
void GR_D3D_Set_Blend_Ext(int src, int dest);
// Predefined modes: 0 normal (5, 6), 1 additive (5, 2), 2 (5, 4),
// 3 subtractive (1, 4); any other mode is normal.
void GR_D3D_Set_Blend(int mode);
void GR_D3D_Set_Culling(bool on);  // state 8 = 2 or 0
void GR_D3D_Set_Lighting(bool on); // state 21 = 1 or 0
void GR_D3D_Set_Shading(bool on);  // state 3 = 2 (smooth) or 1 (flat)
// On: 13 = 1, 16 = 3, 15 = 0xFF000000 | colour, 17 / 18 = start / end as
// floats. Off: 13 = 0.
void GR_D3D_Set_Fog(bool on, unsigned colour, short start, short end);
void GR_D3D_Set_Alpha_Test_Ref(unsigned value);
void GR_D3D_Set_Alpha_Test_Func(unsigned value);
bool GR_D3D_Get_Alpha_Test_Enable();
unsigned GR_D3D_Get_Alpha_Test_Ref();
unsigned GR_D3D_Get_Alpha_Test_Func();
// Sampler states 0 and 1 = 1 (on) or 0, every stage or one stage 0..7.
void GR_D3D_Set_Texture_Interpolation(bool on);
void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool on);
// Sampler states 2 and 3 = 0 (repeat, on) or 1 (clamp), every stage or one.
void GR_D3D_Set_Texture_Repeat(bool on);
void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool on);
bool GR_D3D_Get_Texture_Interpolation();
bool GR_D3D_Get_Texture_Repeat();
bool GR_D3D_Get_Texture_Repeat_Ext(int stage); // false outside 0..7
// Flushes the batcher, then sets texture blending.
void GR_D3D_Set_Texture_Blending(bool on);
// Once the device is up (nothing before): default texture stage 0, blending
// on, no texture on stage 0, texture interpolation from the window option,
// a batcher flush, texture blending on, and the whole cache sent to GL.
void GR_D3D_Settings_Init();

// --- the GL side -----------------------------------------------------------------
namespace Graphics {
// Applies one value to GL as the tables above say (no cache).
void SetRenderState(eRenderState state, unsigned value);
// Stores one sampler value in the stage's texture settings and re-applies
// them to the stage's texture.
void SetSamplerState(int stage, eSamplerState state, unsigned value);
void SetRenderStateEx(int state, unsigned value);             // forwards to SetRenderState
void SetSamplerStateEx(int stage, int state, unsigned value); // nothing here
void ResetBlends();                                           // nothing here
void PushRenderStates();                                      // nothing here
void PopRenderStates();                                       // nothing here
} // namespace Graphics

// The values Graphics::SetRenderState keeps (the applied ones): the built-in
// shaders' uniform setup reads fog, alpha test and lighting from here, and
// the matrices re-apply the cull mode after a projection change.
struct KeptRenderStates {
    bool alphaTestEnable;
    unsigned alphaTestRef;
    bool fogEnable;
    float fogColour[4];
    float fogStart;
    float fogEnd;
    bool lighting;
    unsigned cullMode;
    // GL blend factors: source / destination colour, source / destination alpha.
    unsigned blend[4];
    // GL stencil operations (fail, depth-fail, pass) and function (comparison,
    // reference, read mask).
    unsigned stencilOp[3];
    unsigned stencilFunc;
    int stencilRef;
    unsigned stencilReadMask;
};
extern KeptRenderStates g_KeptStates;
// Back to the GL defaults (tests, a new context).
void KeptRenderStates_Reset();

// Translations to GL enums.
unsigned ConvertBlend(unsigned blend);      // eBlend -> colour factor; other: GL_ZERO
unsigned ConvertBlendAlpha(unsigned blend); // eBlend -> alpha factor; other: GL_ZERO
unsigned ConvertComparison(unsigned cmp);   // eCmpFunc 1..7; other: GL_ALWAYS
unsigned ConvertStencilOp(unsigned op);     // eStencilOp 2..8; other: GL_KEEP
float ConvertFogMode(int fog);              // 9729.0 (GL_LINEAR) for non-zero, else 0
