// Fuzz target of the data-file loader: any bytes through both chunk walks.
// The seed corpus is written by this program itself when run with
// "--write-seeds DIR" (writer output: a header, code tables, texture pages).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics/texture_load.h"
#include "engine/runner/load/code_chunks.h"
#include "engine/support/console.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/function_table.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "tools/datafile/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        g_fInhibitDefaultOutput = true;
        g_pAssertHook = [](const char*, const char*, int) {};
        return true;
    }();
    (void)quiet;
    // The loader patches the image in place, so it gets its own copy.
    unsigned char* image =
        static_cast<unsigned char*>(MemoryManager::Alloc(size + 1, __FILE__, __LINE__, true));
    if (size > 0) memcpy(image, data, size);
    // An unknown name in "VARI" or "FUNC" ends the process by design (the game's
    // code cannot run without it), which the fuzzer would count as a crash: those
    // two chunks are renamed to unknown tags and reach the walks as such.
    for (size_t i = 0; i + 4 <= size; ++i)
        if (memcmp(image + i, "VARI", 4) == 0 || memcmp(image + i, "FUNC", 4) == 0) image[i] = '_';
    g_pGameFileBuffer = image;
    g_GameFileLength = (unsigned)size;
    GetResolution(image, (unsigned)size);
    LoadGameData(image, (unsigned)size);
    // Each input starts from an empty builtin and script table, as a new run would.
    Script_Free();
    FINALIZE_Code_Function();
    GameData_Reset();
    Header_Reset();
    CodeChunks_Reset();
    GR_Texture_FreeAll();
    return 0;
}

namespace {

void WriteSeeds(const std::string& dir) {
    using namespace datafile;
    std::filesystem::create_directories(dir);
    int n = 0;
    auto save = [&](GameDataFile& f) { f.WriteTo(dir + "/seed" + std::to_string(n++) + ".ios"); };
    for (int version : {7, 13, 14, 15}) {
        GameDataFile f;
        Header h;
        h.version = (uint8_t)version;
        h.room_order = {0, 1};
        f.Add(HeaderChunk(h));
        Variables v;
        v.vars.push_back({"x"});
        f.Add(VariablesChunk(v, version));
        f.Add(CodeChunk({CodeEntry{"main", {0, 0, 0, 0}}}, version));
        f.Add(FeaturesChunk({std::string("audio-fx")}));
        f.Add(CodeIndexListChunk("GLOB", {0}));
        f.Add(ScriptsChunk({Script{"frl_Script_a", 0, std::nullopt}, std::nullopt}));
        TexturePageEntry e;
        e.page = 0;
        f.Add(TexturePageEntriesChunk({e, e}));
        TexturePage p;
        p.data = {1, 2, 3, 4};
        TexturePage q;
        q.external = true;
        q.width = q.height = 32;
        f.Add(TexturePagesChunk({p, q}));
        f.Add(RawChunk("SPRT", {1, 2, 3, 4}));
        f.Add(RawChunk("NINE", {1, 2, 3, 4}));
        save(f);
    }
}

} // namespace

// libFuzzer calls this before fuzzing; "--write-seeds DIR" writes the corpus and stops.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i + 1 < *argc; ++i) {
        if (strcmp((*argv)[i], "--write-seeds") == 0) {
            WriteSeeds((*argv)[i + 1]);
            exit(0);
        }
    }
    return 0;
}
