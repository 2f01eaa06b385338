// The back end's texture binding and per-stage sampling settings, as the
// device, the state cache, the shader manager, the clears and the batcher use
// them: the stage settings that sampler states are stored in, the binding of
// a texture to a stage, the marks of stages whose binding must be
// re-established before a draw, flushing from the GPU and the blank
// texture's resources. Main thread only. Until textures are uploaded
// (stubs/texture_stubs.cpp), every bind binds one 1 x 1 opaque white texture.
#pragma once

#include <cstdint>

struct Texture;

// Sampling settings per stage 0..7, written by Graphics::SetSamplerState.
extern int g_TextureFilterMag[8]; // 0 point, 1 linear
extern int g_TextureFilterMin[8]; // 0 point, 1 linear, 2 anisotropic
extern int g_TextureWrapModeU[8]; // 0 repeat, 1 clamp
extern int g_TextureWrapModeV[8]; // 0 repeat, 1 clamp
extern int g_TextureFilterMip[8]; // mipmap filter
extern float g_TextureMinMip[8];  // lowest mip level
extern float g_TextureMaxMip[8];  // highest mip level
extern float g_TextureMipBias[8]; // mip level bias
extern int g_TextureMaxAniso[8];  // maximum anisotropy
// Raised whenever a sampler setting changes, so bound textures re-apply theirs.
extern int g_TexParamUpdateID;

// The texture last bound on each stage, and whether that binding is stale
// (the batcher binds it again, forced, before it draws).
extern Texture* _pLastTexture[8];
extern bool g_LastTextureDirty[8];
// Bind even when the texture is already bound.
extern bool g_ForceTextureSet;
// The active stage.
extern int g_CurrActiveTexture;
// Lets Graphics::TextureFlush remove render targets too.
extern bool g_bForceSurfaceFlush;

namespace Graphics {
// Binds a texture on a stage 0..7 (null: the blank texture); nothing before
// the device is up.
void SetTexture(int stage, Texture* texture);
// Nothing in this back end.
void SetTextureBlending(bool on);
// Removes every texture of the list from the GPU.
void TextureFlush(bool all);
} // namespace Graphics

// Activates the stage and re-applies the sampling settings to the texture
// bound there.
void UpdateCurrentTextureSettings(int stage);
// Create and delete the blank texture.
void InitTextureResources();
void FreeTextureResources();
// Forgets the cached bindings: binds the blank texture on the active stage.
void _InvalidateTextureState();
// Marks the active stage's cached binding stale (a texture was bound outside
// the texture layer): the batcher binds that stage's texture again, forced,
// before its next draw.
void SetLastTextureDirty();
// Back to the start values (tests): no bindings, default settings, the
// blank texture forgotten.
void Textures_Reset();
