// Stand-ins for the texture slots and texture groups (texture_load.h) until
// textures are uploaded. The slots keep the least state the texture-page
// reader writes, so that what the loader hands over can be checked; the group
// steps accept their call and report it (stub_log.h).
#include "engine/graphics/texture_load.h"

#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"

OV_STUB_READER(TextureGroupInfo_Load)
OV_STUB_VOID(TextureGroupInfo_RemapIndices)
OV_STUB_VOID(TextureGroupInfo_UpdateTextureGroupIDs)
OV_STUB_VOID(GR_Texture_Init)

// No texture can be filled yet: no slot is made.
int GR_Texture_Create_And_Fill(int, int, const unsigned char*, int) {
    StubCall("GR_Texture_Create_And_Fill");
    return -1;
}

void GR_Texture_Free(int) {
    StubCall("GR_Texture_Free");
}

int g_DefaultTextureStage = 0;

namespace {
RTexture** s_textures = nullptr;
int s_textureCount = 0;
} // namespace

int GR_Texture_Create(const unsigned char* data, uint32_t length, bool, int flag2) {
    RTexture** grown = static_cast<RTexture**>(MemoryManager::ReAlloc(
        s_textures, sizeof(RTexture*) * (size_t)(s_textureCount + 1), __FILE__, __LINE__, false));
    if (grown == nullptr) return -1;
    s_textures = grown;
    RTexture* t = static_cast<RTexture*>(MemoryManager::Alloc(sizeof(RTexture), __FILE__, __LINE__, true));
    t->m_hasTexture = data != nullptr;
    t->m_pData = data;
    t->m_dataLength = length;
    t->m_flags = flag2;
    s_textures[s_textureCount] = t;
    return s_textureCount++;
}

RTexture* GR_Texture_Get(int id) {
    return id >= 0 && id < s_textureCount ? s_textures[id] : nullptr;
}

bool GR_Texture_Exists(int id, bool acceptInUse, bool, bool, bool) {
    const RTexture* t = GR_Texture_Get(id);
    return t != nullptr && (t->m_hasTexture || acceptInUse);
}

void FINALIZE_Graphics_Texture() {
    GR_Texture_FreeAll();
}

void GR_Texture_FreeAll() {
    for (int i = 0; i < s_textureCount; ++i)
        MemoryManager::Free(s_textures[i]);
    MemoryManager::Free(s_textures);
    s_textures = nullptr;
    s_textureCount = 0;
}
