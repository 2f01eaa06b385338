// The game data file: reading it, the two chunk walks, dispatch and binding.
#include "engine/runner/load/game_data.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio/audio_load.h"
#include "engine/builtins/extension_load.h"
#include "engine/builtins/ini_file.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite/sprite_load.h"
#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/host/app/host_setup.h"
#include "engine/support/files/load_save.h"
#include "engine/render/asset_load.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/camera_setup.h"
#include "engine/runner/load/code_chunks.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/load/options_file.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/runner/frame/builtin_registration.h"
#include "engine/runner/load/script_main.h"
#include "engine/runner/load/texture_pages.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/language.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/options.h"
#include "engine/script/value/ref_string.h"
#include "engine/sequence/sequence_load.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/containers/tag_manager.h"
#include "engine/world/path_load.h"
#include "engine/runner/rooms/runner_data_services.h"

unsigned char* g_pGameFileBuffer = nullptr;
unsigned int g_GameFileLength = 0;
unsigned int g_GameFileSize = 0;
const unsigned char* g_pWADBaseAddress = nullptr;
const unsigned char* g_pWADEndAddress = nullptr;
char* g_pGameFileName = nullptr;
char* g_pGameININame = nullptr;
IniFile* g_pGameINI = nullptr;
char* g_pOrigName = nullptr;
unsigned char* g_pDebugFile = nullptr;
unsigned int g_DebugFileSize = 0;
const unsigned char* g_pTexturePageChunk = nullptr;
uint32_t g_TexturePageChunkLength = 0;
ChunkDispatchListener g_pChunkDispatchListener = nullptr;

namespace {
// The first walk's verdict on the image: a header, code, string or variable
// chunk it could not read leaves the game unable to run.
bool s_firstWalkOk = true;
} // namespace

const char* Wad_String(const unsigned char* image, uint32_t imageSize, uint32_t offset) {
    if (image == nullptr || offset == 0 || offset >= imageSize) return nullptr;
    const void* end = memchr(image + offset, 0, imageSize - offset);
    return end != nullptr ? reinterpret_cast<const char*>(image + offset) : nullptr;
}

void Wad_ReportCorrupt(const char* tag, uint32_t offset, const char* what) {
    dbg_csol.Output("Corrupt game data: chunk %s at offset %u: %s\n", tag, offset, what);
}

namespace {

constexpr const char* kFormSource = "Files/Runner/Runner_Form";
constexpr int kFirstWalkLine = 1199;
constexpr int kFullWalkLine = 1575;

using ReaderFn = bool (*)(const unsigned char* body, uint32_t length, const unsigned char* image,
                          uint32_t size);

struct ChunkView {
    char tag[5];
    uint32_t offset; // of the chunk head
    uint32_t length; // of the body
    const unsigned char* body;
};

// Walks the chunks from offset 8. A head or body running past the end ends
// the walk with false; a misaligned head is reported and the walk goes on.
template <typename F> bool WalkChunks(const unsigned char* image, uint32_t length, int line, F&& onChunk) {
    if (image == nullptr || length <= 8) return true;
    uint64_t offset = 8;
    while (offset < length) {
        ChunkView c{};
        if (offset + 8 > length) {
            // Zero bytes too few for a chunk head are the last body's padding.
            bool padding = true;
            for (uint64_t i = offset; i < length; ++i)
                padding = padding && image[i] == 0;
            if (padding) return true;
            size_t n = length - offset < 4 ? length - offset : 4;
            memcpy(c.tag, image + offset, n);
            Wad_ReportCorrupt(c.tag, (uint32_t)offset, "chunk head past the end of the file");
            return false;
        }
        OV_ASSERT_NAMED((offset & 0x3) == 0, "(offset&0x3) == 0", kFormSource, line);
        memcpy(c.tag, image + offset, 4);
        c.offset = (uint32_t)offset;
        c.length = Wad_ReadU32(image + offset + 4);
        if (c.length > length - offset - 8) {
            Wad_ReportCorrupt(c.tag, c.offset, "chunk length runs past the end of the file");
            return false;
        }
        c.body = image + offset + 8;
        onChunk(c);
        offset += 8 + (uint64_t)c.length;
    }
    return true;
}

void NotifyDispatch(int pass, const char* tag, const char* reader) {
    if (g_pChunkDispatchListener != nullptr) g_pChunkDispatchListener(pass, tag, reader);
}

// --- the full load's dispatch table -------------------------------------------------------
bool ReadAudioWavs(const unsigned char* b, uint32_t l, const unsigned char* i, uint32_t s) {
    return Audio_WAVs(b, l, i, s, 0);
}
// The two texture-group readers answer whether they took the chunk's
// version; a version they do not read is ignored, only a corrupt chunk fails
// the load.
bool ReadEmbeddedImages(const unsigned char* b, uint32_t l, const unsigned char* i, uint32_t s) {
    bool ok = EmbeddedImages_Load(b, l, i, s);
    Part_SetupEmbeddedImages();
    return ok || (l >= 4 && Wad_ReadU32(b) != 1);
}
bool ReadTextureGroups(const unsigned char* b, uint32_t l, const unsigned char* i, uint32_t s) {
    return TextureGroupInfo_Load(b, l, i, s) || (l >= 4 && Wad_ReadU32(b) > 1);
}
bool ReadNineSlice(const unsigned char*, uint32_t, const unsigned char*, uint32_t) {
    rel_csol.Output("Nine-slice resource type not handled yet\n");
    return true;
}
bool KeepTexturePages(const unsigned char* b, uint32_t l, const unsigned char*, uint32_t) {
    g_pTexturePageChunk = b;
    g_TexturePageChunkLength = l;
    return true;
}
// The code readers patch the image in place; it is the loader's own writable buffer.
bool ReadCodePatch(const unsigned char* b, uint32_t l, const unsigned char* i, uint32_t s) {
    return Code_Patch(const_cast<unsigned char*>(b), l, const_cast<unsigned char*>(i), s);
}
bool ReadFunctions(const unsigned char* b, uint32_t l, const unsigned char* i, uint32_t s) {
    return FUNC_Load(const_cast<unsigned char*>(b), l, const_cast<unsigned char*>(i), s);
}

struct ChunkRoute {
    const char* tag;
    const char* reader; // null: the chunk is skipped
    ReaderFn fn;
};

const ChunkRoute kFullLoadRoutes[] = {
    {"GEN8", "Header_Load", Header_Load},
    {"OPTN", "Option_Load", Option_Load},
    {"LANG", "CLangMan::Language_Load", CLangMan::Language_Load},
    {"EXTN", nullptr, nullptr},
    {"SOND", "Audio_Load", Audio_Load},
    {"AGRP", "AudioGroup_Load", AudioGroup_Load}, // only with the new audio system
    {"SPRT", "Sprite_Load", Sprite_Load},
    {"BGND", "Background_Load", Background_Load},
    {"PATH", "Path_Load", Path_Load},
    {"SCPT", "Script_Load", Script_Load},
    {"GLOB", "GLOB_Load", GLOB_Load},
    {"GMEN", "GMEN_Load", GMEN_Load},
    {"SHDR", "Shader_Load", Shader_Load},
    {"FONT", "Font_Load", Font_Load},
    {"TMLN", "TimeLine_Load", TimeLine_Load},
    {"OBJT", "Object_Load", Object_Load},
    {"FEAT", "FEAT_Load", FEAT_Load},
    {"ACRV", "AnimCurve_Load", AnimCurve_Load},
    {"SEQN", "Sequence_Load", Sequence_Load},
    {"TAGS", "Tags_Load", Tags_Load},
    {"ROOM", "Room_Load", Room_Load},
    {"DAFL", nullptr, nullptr},
    {"TPAG", "TPAG", KeepTexturePages},
    {"TXTR", "Texture_Load", Texture_Load},
    {"CODE", "Code_Patch", ReadCodePatch},
    {"VARI", nullptr, nullptr},
    {"FUNC", "FUNC_Load", ReadFunctions},
    {"STRG", nullptr, nullptr},
    {"TGIN", "TextureGroupInfo_Load", ReadTextureGroups},
    {"AUDO", "Audio_WAVs", ReadAudioWavs},
    {"EMBI", "EmbeddedImages_Load", ReadEmbeddedImages},
    {"FEDS", "EffectDefs_Load", EffectDefs_Load},
    {"NINE", "NINE", ReadNineSlice},
    {"HELP", nullptr, nullptr},
    {"RASP", nullptr, nullptr},
    {"PSPS", nullptr, nullptr},
    {"STAT", nullptr, nullptr},
};

const ChunkRoute* FindRoute(const char* tag) {
    for (const ChunkRoute& r : kFullLoadRoutes)
        if (memcmp(r.tag, tag, 4) == 0) return &r;
    return nullptr;
}

char* ReplaceFromLast(const char* path, char sep, const char* replacement) {
    const char* cut = strrchr(path, sep);
    size_t keep = cut != nullptr ? (size_t)(cut - path) : strlen(path);
    size_t add = strlen(replacement);
    char* out = static_cast<char*>(MemoryManager::Alloc(keep + add + 1, __FILE__, __LINE__, false));
    memcpy(out, path, keep);
    memcpy(out + keep, replacement, add + 1);
    return out;
}

void SetOwned(char** slot, const char* text) {
    MemoryManager::Free(*slot);
    *slot = OvStrDup(text);
}

// The global-variables object with the object container inside it, made once
// per run; with collection on it is an old-generation root and the collector
// thread starts. It has no slot array: the globals live in its variable map.
void MakeGlobalObject() {
    int slots = g_nGlobalVariables > g_nInstanceVariables ? g_nGlobalVariables : g_nInstanceVariables;
    g_pGlobal = OvObjectBase::Alloc(slots, 0xFFFFFF, 0, false);
    g_pGCObjectContainer = new GCObjectContainer();
    g_pGlobal->Add("ObjectContainer", g_pGCObjectContainer, 0);
    if (g_fGarbageCollection) {
        g_GCGens[4].AddRoot(g_pGlobal);
        StartGCThread();
    }
}

} // namespace

// --- start-up pass 1: locating and reading the file ---------------------------------------------
int RunnerLoadGame() {
    rel_csol.Output("RunnerLoadGame: %s\n", g_pGameName != nullptr ? g_pGameName : "");
    Code_HandOff(g_RunnerDataServices.initLLVM);

    if (g_pGameName == nullptr || g_pGameName[0] == '\0') exit(1);

    // A relative game file is taken from the current folder, spelled exactly as
    // given: the bundle's lower-casing is for the names the game opens itself.
    if (g_pGameName[0] == '/') {
        SetOwned(&g_pGameFileName, g_pGameName);
    } else {
        char* cwd = GetCurrentDir();
        size_t n = strlen(cwd), size = n + strlen(g_pGameName) + 2;
        MemoryManager::Free(g_pGameFileName);
        g_pGameFileName = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
        snprintf(g_pGameFileName, size, "%s%s%s", cwd, n > 0 && cwd[n - 1] == '/' ? "" : "/", g_pGameName);
        MemoryManager::Free(cwd);
    }
    LoadSave_SetGameFile(g_pGameFileName);
    char path[4096];
    bool inBundle = LoadSave::BundleFileExists(g_pGameFileName);
    if (inBundle) {
        LoadSave::_GetBundleFileName(path, sizeof path, g_pGameFileName);
    } else {
        // A relative name is looked for below the save area as it was given.
        LoadSave::_GetSaveFileName(path, sizeof path, g_pGameName);
        // A name the save area refuses stays as given (and fails to read below).
        if (path[0] == '\0') snprintf(path, sizeof path, "%s", g_pGameFileName);
        rel_csol.Output("not in bundle\n");
    }
    rel_csol.Output("RunnerLoadGame() - %s\n", path);
    SetOwned(&g_pGameFileName, path);
    SetOwned(&g_pGameName, path);
    LoadSave_SetGameFile(g_pGameFileName);

    // options.ini beside the game file.
    bool hasSeparator = strchr(path, '/') != nullptr || strchr(path, '\\') != nullptr;
    MemoryManager::Free(g_pGameININame);
    g_pGameININame =
        ReplaceFromLast(path, strchr(path, '/') != nullptr ? '/' : '\\', hasSeparator ? "/options.ini" : "");
    rel_csol.Output("OVK Game launching. Game file: %s\n", g_pGameFileName);
    if (hasSeparator) {
        rel_csol.Output("Checking if INIFile exists at %s\n", g_pGameININame);
        if (LoadSave::_FileExists(g_pGameININame)) {
            rel_csol.Output("INIFile %s Exists, loading....\n", g_pGameININame);
            delete g_pGameINI;
            g_pGameINI = new IniFile(g_pGameININame, true);
            IO_Setup(g_pGameINI);
            LoadSave::SetUp(g_pGameINI);
            Platform_Setup(g_pGameINI);
        }
    }

    // The optional debug file beside the game file.
    char* debugName = ReplaceFromLast(path, '.', ".ovdebug");
    if (LoadSave::BundleFileExists(debugName)) {
        ClearDebugInfo();
        MemoryManager::Free(g_pDebugFile);
        g_pDebugFile = LoadSave::ReadBundleFile(debugName, &g_DebugFileSize);
        if (g_pDebugFile != nullptr) LoadDebugInfo(g_pDebugFile, g_DebugFileSize);
    }
    MemoryManager::Free(debugName);

    rel_csol.Output("Reading File %s\n", g_pGameFileName);
    memLogPushContext("WAD file");
    unsigned len = 0;
    MemoryManager::Free(g_pGameFileBuffer);
    g_pGameFileBuffer = inBundle ? LoadSave::ReadBundleFile(g_pGameFileName, &len)
                                 : LoadSave::ReadSaveFile(g_pGameFileName, &len);
    memLogPopContext();
    g_GameFileLength = g_pGameFileBuffer != nullptr ? len : 0;
    if (g_pGameFileBuffer != nullptr)
        rel_csol.Output("Loaded File %s(%d)\n", g_pGameFileName, (int)len);
    else
        rel_csol.Output("FAILED to load File %s\n", g_pGameFileName);
    g_GameFileSize = g_GameFileLength + 128;

    if (g_pGameFileBuffer == nullptr) {
        char message[4200];
        snprintf(message, sizeof message, "Unable to find game!!: %s", g_pGameName);
        ShowMessage(message);
        exit(1);
    }
    if (g_GameFileLength >= 4 &&
        (memcmp(g_pGameFileBuffer, "FORM", 4) == 0 || memcmp(g_pGameFileBuffer, "MROF", 4) == 0))
        rel_csol.Output("IFF wad found\n");
    if (g_pOrigName == nullptr) g_pOrigName = OvStrDup(g_pGameName);
    return 0;
}

// --- the first walk ---------------------------------------------------------------------------------
bool GetResolution(unsigned char* image, unsigned int length) {
    g_pWADBaseAddress = image;
    g_pWADEndAddress = image != nullptr ? image + length : nullptr;
    s_firstWalkOk = true;
    if (image == nullptr || length < 9) return true;
    bool ok = true;
    bool walked = WalkChunks(image, length, kFirstWalkLine, [&](const ChunkView& c) {
        if (c.length == 0) return;
        const char* t = c.tag;
        if (!strcmp(t, "GEN7") || !strcmp(t, "GEN8") || !strcmp(t, "GENL")) {
            rel_csol.Output("Get Header Information\n");
            NotifyDispatch(1, t, "Header");
            bool read = Header_ReadFirstPass(c.body, c.length, image, length);
            ok = ok && read;
            rel_csol.Output("InitFRLFunctions\n");
            if (c.length >= 48) g_isTarsel = (int32_t)Wad_ReadU32(c.body + 44) >= 2;
            InitFRLFunctions();
        } else if (!strcmp(t, "CODE")) {
            rel_csol.Output("Code_Load()\n");
            NotifyDispatch(1, t, "Code_Load");
            ok = Code_Load(c.body, c.length, image, length) && ok;
        } else if (!strcmp(t, "STRG")) {
            rel_csol.Output("ID_STRG\n");
            NotifyDispatch(1, t, "STRG_Load");
            ok = STRG_Load(c.body, c.length, image, length) && ok;
        } else if (!strcmp(t, "VARI")) {
            rel_csol.Output("VARI_Load()\n");
            NotifyDispatch(1, t, "VARI_Load");
            ok = VARI_Load(const_cast<unsigned char*>(c.body), c.length, image, length) && ok;
        } else if (!strcmp(t, "EXTN")) {
            NotifyDispatch(1, t, "Extension_Load");
            Extension_Load(c.body, c.length, image, length);
            Extension_PrePrepare();
        }
    });
    s_firstWalkOk = walked && ok;
    return s_firstWalkOk;
}

bool RunnerLoadWad() {
    rel_csol.Output("LoadGameData()\n");
    bool loaded = LoadGameData(g_pGameFileBuffer, g_GameFileLength);
    return loaded && s_firstWalkOk;
}

// --- the full load ---------------------------------------------------------------------------------------
bool LoadGameData(void* imagePtr, unsigned int length) {
    unsigned char* image = static_cast<unsigned char*>(imagePtr);
    rel_csol.Output("initialise everything! %p, %u\n", imagePtr, length);
    Sprite_Init();
    Background_Init();
    Path_Init();
    Script_Init();
    Font_Init();
    TimeLine_Init();
    Object_Init();
    Room_Init();
    Option_Init();
    if (g_isTarsel) {
        g_CM.Clean();
        CreateDefaultCamera();
    }

    Code_BindModuleGlobals(g_pGlobal != nullptr);

    g_NewObjGCgen = 4;
    if (g_pGlobal == nullptr) MakeGlobalObject();
    g_pScopeHead = g_pGlobal;
    g_RunnerDataServices.setLLVMVar(0, &g_pGlobal);

    if (image == nullptr) {
        g_NewObjGCgen = 0;
        return false;
    }

    // Texture-page entries belong to this image only.
    g_pTexturePageChunk = nullptr;
    g_TexturePageChunkLength = 0;

    bool result = true;
    // A run of empty chunks with one tag (a file of zeros is nothing else) is
    // logged once, then counted: one line per head would flood the log.
    char emptyTag[5] = {};
    uint64_t emptyRepeats = 0;
    bool inEmptyRun = false;
    auto endEmptyRun = [&] {
        if (inEmptyRun && emptyRepeats > 0)
            rel_csol.Output("Process Chunk: %s   0  repeated %llu more times\n", emptyTag,
                            (unsigned long long)emptyRepeats);
        inEmptyRun = false;
        emptyRepeats = 0;
    };
    bool walked = WalkChunks(image, length, kFullWalkLine, [&](const ChunkView& c) {
        if (c.length == 0 && inEmptyRun && memcmp(c.tag, emptyTag, 4) == 0) {
            ++emptyRepeats;
            return;
        }
        endEmptyRun();
        rel_csol.Output("Process Chunk: %s   %u  (%4.2fMB)\n", c.tag, c.length,
                        (double)((float)c.length / 1048576.0f));
        if (c.length == 0) {
            memcpy(emptyTag, c.tag, 4);
            inEmptyRun = true;
            return;
        }
        memLogPushContext(c.tag);
        const ChunkRoute* route = FindRoute(c.tag);
        if (route == nullptr) {
            dbg_csol.Output("unknown Chunk %s:%d\n", c.tag, (int32_t)Wad_ReadU32(image + c.offset));
            result = false;
        } else if (route->fn != nullptr && (memcmp(c.tag, "AGRP", 4) != 0 || g_UseNewAudio)) {
            NotifyDispatch(2, c.tag, route->reader);
            if (!route->fn(c.body, c.length, image, length)) result = false;
        }
        memLogPopContext();
    });
    endEmptyRun();
    if (!walked) result = false;

    SetupFallbackTexture();

    // Bind the game module's tables to the runner's ids.
    Code_BindModule();

    g_NewObjGCgen = 0;
    rel_csol.Output("Done LoadGameData\n");
    return result;
}

// --- graphics start and preparation ------------------------------------------------------------------------
bool InitGraphics() {
    rel_csol.Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(nullptr, g_InitialScreenSizeX, g_InitialScreenSizeY, g_InitialScreenFlags)) return false;
    rel_csol.Output("Background_InitTextures()\n");
    Background_InitTextures();
    rel_csol.Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    Graphics_EndInit();
    return true;
}

bool PrepareGame() {
    rel_csol.Output("Audio_Init()\n");
    Audio_Init();
    rel_csol.Output("Game_Prepare()\n");
    Game_Prepare();
    rel_csol.Output("Script_Prepare() \n");
    if (!Script_Prepare()) {
        ShowMessage("Failed to compile the scripts.");
        return false;
    }
    rel_csol.Output("TimeLine_Prepare() \n");
    if (!TimeLine_Prepare()) {
        ShowMessage("Failed to compile the actions in the time lines.");
        return false;
    }
    rel_csol.Output("Object_Prepare() \n");
    if (!Object_Prepare()) {
        ShowMessage("Failed to compile the actions in the objects.");
        return false;
    }
    rel_csol.Output("Room_Prepare() \n");
    if (!Sequence_Prepare()) {
        ShowMessage("Failed to prepare Sequences");
        return false;
    }
    Audio_Prepare();
    g_States.SaveStates();
    rel_csol.Output("Finished PrepareGame() \n");
    return true;
}

// --- shutdown
// ------------------------------------------------------------------------------------------------
void FINALIZE_Runner_Form() {
    Path_Quit();
    TimeLine_Quit();
    GameData_Reset(); // clears the debug tables too
}

void GameData_Reset() {
    s_firstWalkOk = true;
    MemoryManager::Free(g_pGameFileBuffer);
    g_pGameFileBuffer = nullptr;
    g_GameFileLength = 0;
    g_GameFileSize = 0;
    g_pWADBaseAddress = g_pWADEndAddress = nullptr;
    g_pTexturePageChunk = nullptr;
    g_TexturePageChunkLength = 0;
    SetOwned(&g_pGameFileName, nullptr);
    SetOwned(&g_pGameININame, nullptr);
    SetOwned(&g_pOrigName, nullptr);
    delete g_pGameINI;
    g_pGameINI = nullptr;
    Code_ReleaseModule();
    // The code tables point into the image and the debug file: forget them first.
    CodeChunks_Reset();
    ClearDebugInfo();
    MemoryManager::Free(g_pDebugFile);
    g_pDebugFile = nullptr;
    g_DebugFileSize = 0;
    Texture_Reset();
}
