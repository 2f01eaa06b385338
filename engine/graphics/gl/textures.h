// The back end's texture records as the device, the shader manager and the
// clears reach them: the binding cache of the eight stages, binding, flushing
// from the GPU and the blank texture's resources. Main thread only.
#pragma once

struct Texture;

// The texture bound on each stage, and the active stage.
extern Texture* _pLastTexture[8];
extern int g_CurrActiveTexture;
// Lets Graphics::TextureFlush remove render targets too.
extern bool g_bForceSurfaceFlush;

namespace Graphics {
// Binds a texture on stage 0..7 (null binds the blank texture).
void SetTexture(int stage, Texture* texture);
// Removes every texture of the list from the GPU.
void TextureFlush(bool all);
} // namespace Graphics

// Create and delete the blank texture.
void InitTextureResources();
void FreeTextureResources();
// Forgets the cached bindings: binds the blank texture on the active stage.
void _InvalidateTextureState();
