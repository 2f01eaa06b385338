// Stand-ins for texture binding (textures.h) until textures are uploaded:
// the stage settings are kept as the state cache writes them, and every bind
// binds one 1 x 1 opaque white texture, made on first use, so that textured
// drawing shows its vertex colours. Each bind and settings update is
// reported (stub_log.h).
#include "engine/graphics/gl/textures.h"

#include <algorithm>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/device.h"
#include "engine/support/stub_log.h"

int g_TextureFilterMag[8];
int g_TextureFilterMin[8];
int g_TextureWrapModeU[8];
int g_TextureWrapModeV[8];
int g_TextureFilterMip[8];
float g_TextureMinMip[8];
float g_TextureMaxMip[8];
float g_TextureMipBias[8];
int g_TextureMaxAniso[8];
int g_TexParamUpdateID = 0;
Texture* _pLastTexture[8];
bool g_LastTextureDirty[8];
bool g_ForceTextureSet = false;
int g_CurrActiveTexture = 0;
bool g_bForceSurfaceFlush = false;

namespace {

GLuint s_blank = 0;   // the white texture's GL name; 0 until made
bool s_blankBound[8]; // the white texture is bound on the stage

// The settings' start values: the sampler states' defaults.
struct DefaultSettings {
    DefaultSettings() { Textures_Reset(); }
} s_defaults;

} // namespace

void Textures_Reset() {
    std::fill_n(g_TextureFilterMag, 8, 1);
    std::fill_n(g_TextureFilterMin, 8, 1);
    std::fill_n(g_TextureWrapModeU, 8, 1);
    std::fill_n(g_TextureWrapModeV, 8, 1);
    std::fill_n(g_TextureFilterMip, 8, 1);
    std::fill_n(g_TextureMinMip, 8, 0.0f);
    std::fill_n(g_TextureMaxMip, 8, 16.0f);
    std::fill_n(g_TextureMipBias, 8, 0.0f);
    std::fill_n(g_TextureMaxAniso, 8, 16);
    std::fill_n(_pLastTexture, 8, nullptr);
    std::fill_n(g_LastTextureDirty, 8, false);
    std::fill_n(s_blankBound, 8, false);
    g_TexParamUpdateID = 0;
    g_ForceTextureSet = false;
    s_blank = 0;
    g_CurrActiveTexture = 0;
    g_bForceSurfaceFlush = false;
}

void Graphics::SetTexture(int stage, Texture* texture) {
    StubCall("Graphics::SetTexture");
    if (unsigned(stage) > 7u) return;
    _pLastTexture[stage] = texture;
    if (!g_ForceTextureSet && s_blankBound[stage]) return;
    if (!g_GraphicsInitialised) return;
    if (stage != g_CurrActiveTexture) {
        g_GL.ActiveTexture(GL_TEXTURE0 + GLenum(stage));
        g_CurrActiveTexture = stage;
    }
    if (s_blank == 0) {
        const uint32_t white = 0xFFFFFFFFu;
        g_GL.GenTextures(1, &s_blank);
        g_GL.BindTexture(GL_TEXTURE_2D, s_blank);
        g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        g_GL.BindTexture(GL_TEXTURE_2D, s_blank);
    }
    s_blankBound[stage] = true;
}

void Graphics::SetTextureBlending(bool) {}

void UpdateCurrentTextureSettings(int) {
    StubCall("UpdateCurrentTextureSettings");
}

void Graphics::TextureFlush(bool) {
    StubCall("Graphics::TextureFlush");
}

// The blank texture is made on first bind; forgetting the bindings makes the
// next bind of every stage happen.
OV_STUB_VOID(InitTextureResources)
OV_STUB_VOID(FreeTextureResources)
void _InvalidateTextureState() {
    StubCall("_InvalidateTextureState");
    std::fill_n(s_blankBound, 8, false);
}

// The stage's texture unit holds something else now: its next bind must
// happen.
void SetLastTextureDirty() {
    StubCall("SetLastTextureDirty");
    if (unsigned(g_CurrActiveTexture) > 7u) return;
    g_LastTextureDirty[g_CurrActiveTexture] = true;
    s_blankBound[g_CurrActiveTexture] = false;
}
