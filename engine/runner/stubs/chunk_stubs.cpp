// Stand-ins for the asset readers and services whose owners are not built yet:
// each accepts its call and reports it (see chunk_stubs.h). The texture slots,
// the room order and the host's name and copyright keep the least state the
// loader's readers write, so that what the loader hands over can be checked.
#include "engine/runner/stubs/chunk_stubs.h"

#include <cstring>

#include "engine/audio/audio_load.h"
#include "engine/builtins/extension_load.h"
#include "engine/builtins/ini_file.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite_load.h"
#include "engine/graphics/texture_load.h"
#include "engine/host/host_setup.h"
#include "engine/render/asset_load.h"
#include "engine/runner/load/camera_setup.h"
#include "engine/support/console.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/sequence/sequence_load.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/path_load.h"

StubCallListener g_pStubCallListener = nullptr;

void StubCall(const char* function, const char* detail) {
    if (g_pStubCallListener != nullptr) g_pStubCallListener(function, detail);
}

#define OV_STUB_READER(name)                                                                                 \
    bool name(const unsigned char*, uint32_t, const unsigned char*, uint32_t) {                              \
        StubCall(#name);                                                                                     \
        return true;                                                                                         \
    }
#define OV_STUB_VOID(name)                                                                                   \
    void name() {                                                                                            \
        StubCall(#name);                                                                                     \
    }
#define OV_STUB_BOOL(name)                                                                                   \
    bool name() {                                                                                            \
        StubCall(#name);                                                                                     \
        return true;                                                                                         \
    }

// --- graphics -----------------------------------------------------------------------
OV_STUB_VOID(Sprite_Init)
OV_STUB_READER(Sprite_Load)
OV_STUB_VOID(Sprite_InitTextures)
OV_STUB_READER(EmbeddedImages_Load)
OV_STUB_VOID(SetupFallbackTexture)
OV_STUB_READER(TextureGroupInfo_Load)
OV_STUB_VOID(TextureGroupInfo_RemapIndices)
OV_STUB_VOID(TextureGroupInfo_UpdateTextureGroupIDs)
OV_STUB_VOID(Graphics_EndInit)
OV_STUB_VOID(RenderStateManager_SaveStates)

int g_ApplicationWidth = 0;
int g_ApplicationHeight = 0;

bool GR_D3D_Init(void*, int, int, unsigned) {
    StubCall("GR_D3D_Init");
    return true;
}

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

void GR_Texture_FreeAll() {
    for (int i = 0; i < s_textureCount; ++i)
        MemoryManager::Free(s_textures[i]);
    MemoryManager::Free(s_textures);
    s_textures = nullptr;
    s_textureCount = 0;
}

// --- rendering ------------------------------------------------------------------------
OV_STUB_VOID(Background_Init)
OV_STUB_READER(Background_Load)
OV_STUB_VOID(Background_InitTextures)
OV_STUB_VOID(Font_Init)
OV_STUB_READER(Font_Load)
OV_STUB_READER(Shader_Load)
OV_STUB_READER(EffectDefs_Load)

// --- world ------------------------------------------------------------------------------
OV_STUB_VOID(Path_Init)
OV_STUB_READER(Path_Load)
OV_STUB_VOID(Path_Quit)
OV_STUB_VOID(Part_SetupEmbeddedImages)

// --- audio ------------------------------------------------------------------------------
OV_STUB_READER(Audio_Load)
OV_STUB_READER(AudioGroup_Load)
OV_STUB_VOID(Audio_Init)
OV_STUB_VOID(Audio_Prepare)
bool Audio_WAVs(const unsigned char*, uint32_t, const unsigned char*, uint32_t, int) {
    StubCall("Audio_WAVs");
    return true;
}

// --- timelines and sequences -------------------------------------------------------------
OV_STUB_VOID(TimeLine_Init)
OV_STUB_READER(TimeLine_Load)
OV_STUB_BOOL(TimeLine_Prepare)
OV_STUB_VOID(TimeLine_Quit)
OV_STUB_READER(AnimCurve_Load)
OV_STUB_READER(Sequence_Load)
OV_STUB_BOOL(Sequence_Prepare)

// --- objects ---------------------------------------------------------------------

// --- rooms -------------------------------------------------------------------------------------
// Game_Prepare: room_lifecycle.cpp.

// --- cameras -------------------------------------------------------------------------------------
OV_STUB_VOID(CCameraManager_Clean)
OV_STUB_VOID(CreateDefaultCamera)

// --- extensions ------------------------------------------------------------------------------------
OV_STUB_READER(Extension_Load)
OV_STUB_VOID(Extension_PrePrepare)

// --- host ---------------------------------------------------------------------------------------------
int g_IO_ClickOnTap = 0;
char* g_pPropagatedGameName = nullptr;
char* g_pPropagatedCopyright = nullptr;

void IO_Setup(IniFile* ini) {
    StubCall("IO_Setup");
    g_IO_ClickOnTap = ini != nullptr ? ini->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0) : 0;
}
void LoadSave::SetUp(IniFile*) {}
void RestrictOrientation(bool, bool, bool, bool) {
    StubCall("RestrictOrientation");
}
void ShowMessage(const char* text) {
    StubCall("ShowMessage", text);
    rel_csol.Output("%s\n", text);
}

namespace {
void KeepUnquoted(char** slot, const char* text) {
    MemoryManager::Free(*slot);
    *slot = nullptr;
    if (text == nullptr) return;
    size_t n = strlen(text);
    if (n > 0 && text[0] == '"') {
        ++text;
        n = n >= 2 ? n - 2 : 0;
    }
    *slot = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    memcpy(*slot, text, n);
    (*slot)[n] = '\0';
}
} // namespace

void PropagateGameName(const char* text) {
    KeepUnquoted(&g_pPropagatedGameName, text);
}
void PropagateCopyright(const char* text) {
    KeepUnquoted(&g_pPropagatedCopyright, text);
}
