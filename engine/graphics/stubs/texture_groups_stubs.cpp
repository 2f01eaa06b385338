// Stand-ins for the texture groups (texture/texture_groups.h) until they are
// read: there are no groups and no embedded images; the chunk readers accept
// their chunk and report it (stub_log.h).
#include "engine/graphics/texture/texture_groups.h"

#include "engine/support/stub_log.h"

TextureGroupInfo* g_TextureGroupInfo = nullptr;
int g_NumTextureGroupInfo = 0;
EmbeddedImage* g_EmbeddedImages = nullptr;
int g_NumEmbeddedImages = 0;
EmbeddedImage* g_pFallbackTexture = nullptr;

OV_STUB_READER(TextureGroupInfo_Load)
OV_STUB_VOID(TextureGroupInfo_RemapIndices)
OV_STUB_VOID(TextureGroupInfo_UpdateTextureGroupIDs)
OV_STUB_READER(EmbeddedImages_Load)
OV_STUB_VOID(SetupFallbackTexture)

TextureGroupInfo* TextureGroupInfo_GetFromIndex(int) {
    return nullptr;
}
void GR_Refresh_Texture_Status(int) {}
