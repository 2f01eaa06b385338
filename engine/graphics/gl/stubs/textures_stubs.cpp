// Stand-ins for the back end's textures (textures.h) until they exist: no
// texture is ever bound, the calls are accepted and reported (stub_log.h).
#include "engine/graphics/gl/textures.h"

#include "engine/support/stub_log.h"

Texture* _pLastTexture[8] = {};
int g_CurrActiveTexture = 0;
bool g_bForceSurfaceFlush = false;

void Graphics::SetTexture(int stage, Texture* texture) {
    StubCall("Graphics::SetTexture");
    if (stage >= 0 && stage < 8) _pLastTexture[stage] = texture;
}

void Graphics::TextureFlush(bool) {
    StubCall("Graphics::TextureFlush");
}

OV_STUB_VOID(InitTextureResources)
OV_STUB_VOID(FreeTextureResources)
OV_STUB_VOID(_InvalidateTextureState)
