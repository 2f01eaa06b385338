// The data file loader: both chunk walks, dispatch, failures and the game start.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/audio/audio_load.h"
#include "engine/builtins/ini_file.h"
#include "engine/host/app/host_setup.h"
#include "engine/host/app/window.h"
#include "engine/support/files/load_save.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/code/variable_names.h"
#include "tests/common/temp_save_area.h"
#include "tests/runner/loader_fixture.h"

using namespace loader_test;
using datafile::GameDataFile;
using datafile::RawChunk;

namespace {

std::vector<uint8_t> Bytes4() {
    return {1, 2, 3, 4};
}

class GameData : public LoaderTest {};

TEST_F(GameData, FullLoadHandsEveryKnownChunkToItsReader) {
    GameDataFile f;
    f.Add(datafile::HeaderChunk(SmallHeader()));
    const std::vector<std::pair<const char*, const char*>> routes = {
        {"OPTN", "Option_Load"},
        {"LANG", "CLangMan::Language_Load"},
        {"SOND", "Audio_Load"},
        {"AUDO", "Audio_WAVs"},
        {"SPRT", "Sprite_Load"},
        {"BGND", "Background_Load"},
        {"PATH", "Path_Load"},
        {"SCPT", "Script_Load"},
        {"SHDR", "Shader_Load"},
        {"FONT", "Font_Load"},
        {"TMLN", "TimeLine_Load"},
        {"OBJT", "Object_Load"},
        {"ACRV", "AnimCurve_Load"},
        {"SEQN", "Sequence_Load"},
        {"ROOM", "Room_Load"},
        {"EMBI", "EmbeddedImages_Load"},
        {"TGIN", "TextureGroupInfo_Load"},
        {"FEDS", "EffectDefs_Load"},
    };
    // Readers that exist for real get a well-formed (empty) body.
    for (auto& [tag, reader] : routes) {
        if (!strcmp(tag, "OPTN"))
            f.Add(datafile::OptionsChunk(datafile::Options{}));
        else if (!strcmp(tag, "LANG"))
            f.Add(datafile::LanguagesChunk(datafile::Languages{}));
        else if (!strcmp(tag, "SCPT"))
            f.Add(datafile::ScriptsChunk({}));
        else if (!strcmp(tag, "OBJT"))
            f.Add(datafile::ObjectsChunk({}, 9));
        else if (!strcmp(tag, "ROOM"))
            f.Add(datafile::RoomsChunk({}));
        else if (!strcmp(tag, "SPRT"))
            f.Add(datafile::SpritesChunk({}));
        else if (!strcmp(tag, "BGND"))
            f.Add(datafile::BackgroundsChunk({}));
        else if (!strcmp(tag, "SHDR"))
            f.Add(datafile::ShadersChunk({}));
        else if (!strcmp(tag, "PATH"))
            f.Add(datafile::PathsChunk({}));
        else if (!strcmp(tag, "FONT"))
            f.Add(datafile::FontsChunk({}));
        else if (!strcmp(tag, "FEDS"))
            f.Add(datafile::EffectDefsChunk({}));
        else
            f.Add(RawChunk(tag, Bytes4()));
    }
    for (const char* skipped : {"DAFL", "HELP", "RASP", "PSPS", "STAT", "AGRP", "EXTN"})
        f.Add(RawChunk(skipped, Bytes4()));
    f.Add(RawChunk("NINE", Bytes4()));
    ASSERT_TRUE(BothWalks(f.Build()));

    std::vector<std::string> expected = {"GEN8>Header_Load"};
    for (auto& [tag, reader] : routes)
        expected.push_back(std::string(tag) + ">" + reader);
    expected.push_back("NINE>NINE");
    EXPECT_EQ(Readers(2), expected);
    EXPECT_TRUE(HasLine("Nine-slice resource type not handled yet\n"));
    EXPECT_TRUE(HasLine("Done LoadGameData\n"));
}

TEST_F(GameData, AudioGroupsAreReadOnlyWithTheNewAudioSystem) {
    GameDataFile f;
    f.Add(RawChunk("AGRP", Bytes4()));
    g_UseNewAudio = true;
    bool ok = BothWalks(f.Build());
    g_UseNewAudio = false;
    EXPECT_TRUE(ok);
    EXPECT_EQ(Readers(2), std::vector<std::string>{"AGRP>AudioGroup_Load"});
}

TEST_F(GameData, FirstWalkReadsHeaderCodeNamesAndExtensions) {
    GameDataFile f;
    datafile::Header h = SmallHeader();
    h.generation = 2;
    f.Add(datafile::HeaderChunk(h));
    f.Add(datafile::VariablesChunk({}, 15));
    f.Add(datafile::CodeChunk({}, 15));
    f.Add(RawChunk("EXTN", Bytes4()));
    f.Add(RawChunk("SPRT", Bytes4())); // ignored by the first walk
    f.AddStringTable();
    f.Strings().Add("hello");
    unsigned char* image = Load(f.Build());
    EXPECT_TRUE(GetResolution(image, g_GameFileLength));

    EXPECT_EQ(Readers(1), (std::vector<std::string>{"GEN8>Header", "VARI>VARI_Load", "CODE>Code_Load",
                                                    "EXTN>Extension_Load", "STRG>STRG_Load"}));
    EXPECT_EQ(CountLines("HighScore.."), 1); // the builtins were registered once
    EXPECT_EQ(CountLines("Fini\n"), 1);
    EXPECT_TRUE(g_isTarsel);
    EXPECT_EQ(g_pWADBaseAddress, image);
    EXPECT_EQ(g_pWADEndAddress, image + g_GameFileLength);
    for (const char* line :
         {"Get Header Information\n", "InitFRLFunctions\n", "VARI_Load()\n", "Code_Load()\n", "ID_STRG\n"})
        EXPECT_TRUE(HasLine(line)) << line;
    EXPECT_NE(std::find(Cap().stubs.begin(), Cap().stubs.end(), "Extension_PrePrepare"), Cap().stubs.end());
}

TEST_F(GameData, GenerationBelowTwoSelectsTheOlderMode) {
    GameDataFile f;
    datafile::Header h = SmallHeader();
    h.generation = 1;
    f.Add(datafile::HeaderChunk(h));
    g_isTarsel = true;
    unsigned char* image = Load(f.Build());
    EXPECT_TRUE(GetResolution(image, g_GameFileLength));
    EXPECT_FALSE(g_isTarsel);
}

TEST_F(GameData, UnknownChunkIsReportedFailsTheLoadAndTheWalkGoesOn) {
    GameDataFile f;
    f.Add(RawChunk("ZZZZ", Bytes4()));
    f.Add(RawChunk("SPRT", Bytes4()));
    EXPECT_FALSE(BothWalks(f.Build()));
    int32_t asInt;
    memcpy(&asInt, "ZZZZ", 4);
    EXPECT_TRUE(HasLine("unknown Chunk ZZZZ:" + std::to_string(asInt) + "\n"));
    EXPECT_EQ(Readers(2), std::vector<std::string>{"SPRT>Sprite_Load"});
    EXPECT_TRUE(HasLine("Done LoadGameData\n"));
}

TEST_F(GameData, ZeroLengthChunkIsLoggedButNeitherReadNorReported) {
    GameDataFile f;
    f.Add(RawChunk("ZZZZ", {}));
    f.Add(RawChunk("SPRT", {}));
    EXPECT_TRUE(BothWalks(f.Build()));
    EXPECT_TRUE(HasLine("Process Chunk: ZZZZ   0  (0.00MB)\n"));
    EXPECT_TRUE(HasLine("Process Chunk: SPRT   0  (0.00MB)\n"));
    EXPECT_TRUE(Readers(2).empty());
    for (const std::string& l : Cap().lines)
        EXPECT_EQ(l.find("unknown Chunk"), std::string::npos) << l;
}

TEST_F(GameData, OlderHeaderTagsPassTheFirstWalkButFailTheFullLoad) {
    for (const char* tag : {"GEN7", "GENL"}) {
        SCOPED_TRACE(tag);
        Cap() = Captured{};
        datafile::Header h = SmallHeader();
        h.tag = tag;
        h.width = 800;
        GameDataFile f;
        f.Add(datafile::HeaderChunk(h));
        unsigned char* image = Load(f.Build());
        EXPECT_TRUE(GetResolution(image, g_GameFileLength));
        EXPECT_EQ(g_InitialScreenSizeX, 800);
        EXPECT_FALSE(LoadGameData(image, g_GameFileLength));
        int32_t asInt;
        memcpy(&asInt, tag, 4);
        EXPECT_TRUE(HasLine(std::string("unknown Chunk ") + tag + ":" + std::to_string(asInt) + "\n"));
        ResetLoader();
    }
}

TEST_F(GameData, ImageOfEightBytesOrFewerIsNotWalked) {
    for (size_t size : {0u, 4u, 8u}) {
        SCOPED_TRACE(size);
        Cap() = Captured{};
        std::vector<uint8_t> bytes = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
        bytes.resize(size);
        EXPECT_TRUE(BothWalks(bytes));
        for (const std::string& l : Cap().lines)
            EXPECT_EQ(l.rfind("Process Chunk", 0), std::string::npos);
        EXPECT_TRUE(HasLine("Done LoadGameData\n"));
        ResetLoader();
    }
}

TEST_F(GameData, FileWithoutFormTagIsStillWalked) {
    GameDataFile f;
    f.Add(datafile::SpritesChunk({}));
    std::vector<uint8_t> bytes = f.Build();
    memcpy(bytes.data(), "JUNK", 4);
    EXPECT_TRUE(BothWalks(bytes));
    EXPECT_EQ(Readers(2), std::vector<std::string>{"SPRT>Sprite_Load"});
}

TEST_F(GameData, MisalignedChunkHeadIsReportedByEachWalk) {
    GameDataFile f;
    datafile::Chunk odd = RawChunk("SPRT", {0, 0, 0, 0, 5}); // no sprites, one stray byte
    odd.pad = false;
    f.Add(std::move(odd));
    f.Add(datafile::FontsChunk({}));
    EXPECT_TRUE(BothWalks(f.Build()));
    using A = std::tuple<std::string, std::string, int>;
    EXPECT_EQ(Cap().asserts, (std::vector<A>{{"(offset&0x3) == 0", "Files/Runner/Runner_Form", 1199},
                                             {"(offset&0x3) == 0", "Files/Runner/Runner_Form", 1575}}));
    // The walk reads on from the unaligned head.
    EXPECT_EQ(Readers(2), (std::vector<std::string>{"SPRT>Sprite_Load", "FONT>Font_Load"}));
}

TEST_F(GameData, ChunkRunningPastTheEndFailsBothWalksWithoutReadingIt) {
    GameDataFile f;
    f.Add(RawChunk("SPRT", Bytes4()));
    datafile::Chunk big = RawChunk("FONT", Bytes4());
    big.length_override = 1000;
    f.Add(std::move(big));
    std::vector<uint8_t> bytes = f.Build();
    uint32_t at = FindChunk(bytes, "FONT");
    unsigned char* image = Load(bytes);
    EXPECT_FALSE(GetResolution(image, g_GameFileLength));
    EXPECT_FALSE(LoadGameData(image, g_GameFileLength));
    std::string msg = "Corrupt game data: chunk FONT at offset " + std::to_string(at) +
                      ": chunk length runs past the end of the file\n";
    EXPECT_EQ(CountLines(msg), 2);
    EXPECT_EQ(Readers(2), std::vector<std::string>{"SPRT>Sprite_Load"});
}

TEST_F(GameData, TruncatedChunkHeadFailsTheWalk) {
    GameDataFile f;
    f.Add(RawChunk("SPRT", Bytes4()));
    std::vector<uint8_t> bytes = f.Build();
    uint32_t end = (uint32_t)bytes.size();
    bytes.insert(bytes.end(), {'F', 'O', 'N', 'T', 9, 0}); // head cut after 6 bytes
    EXPECT_FALSE(BothWalks(bytes));
    EXPECT_TRUE(HasLine("Corrupt game data: chunk FONT at offset " + std::to_string(end) +
                        ": chunk head past the end of the file\n"));
}

TEST_F(GameData, NullImageFailsTheFullLoad) {
    EXPECT_FALSE(LoadGameData(nullptr, 100));
}

TEST_F(GameData, FirstWalkFailsWhenACodeTableIsCorrupt) {
    GameDataFile f;
    f.Add(datafile::HeaderChunk(SmallHeader()));
    f.Add(datafile::OffsetTableChunk("STRG", {0xFFFFFF00u}));
    EXPECT_FALSE(BothWalks(f.Build()));
}

// What the first walk could not read fails the game's load, though the full
// walk passes over those chunks.
TEST_F(GameData, FirstWalkFailureFailsTheGameLoad) {
    GameDataFile strings;
    strings.Add(datafile::HeaderChunk(SmallHeader()));
    strings.Add(datafile::OffsetTableChunk("STRG", {0xFFFFFF00u}));
    // A second variable chunk whose last record has no name.
    GameDataFile variables;
    variables.Add(datafile::HeaderChunk(SmallHeader(14)));
    datafile::Variables v;
    for (const char* name : {"a", "b", "c"})
        v.vars.push_back({name, 0, 0, 0, datafile::Ref{}});
    variables.Add(datafile::VariablesChunk(v, 14));
    v.vars[2].name = "unnamed";
    variables.Add(datafile::VariablesChunk(v, 14));
    std::vector<uint8_t> unnamed = variables.Build();
    uint32_t second = FindChunk(unnamed, "VARI");
    second += 8 + Wad_ReadU32(&unnamed[second + 4]);
    memset(&unnamed[second + 8 + 24], 0, 4);

    for (const std::vector<uint8_t>& bytes : {strings.Build(), unnamed}) {
        ResetLoader();
        Cap() = Captured{};
        unsigned char* image = Load(bytes);
        EXPECT_FALSE(GetResolution(image, g_GameFileLength));
        EXPECT_FALSE(RunnerLoadWad());
    }
    EXPECT_TRUE(HasLine("Error on load: chunk VARI at offset " + std::to_string(second + 8 + 24) +
                        ": variable record has no name\n"));
}

TEST_F(GameData, RunOfEmptyChunksIsLoggedOnceWithItsLength) {
    // A file of zeros: every chunk head is an empty chunk with a tag of zeros.
    std::vector<uint8_t> bytes(8 + 8 * 1000, 0);
    // Then a run of "PAD0" heads, a chunk with a body, and one more empty head.
    GameDataFile f;
    for (int i = 0; i < 3; ++i)
        f.Add(RawChunk("PAD0", {}));
    f.Add(datafile::SpritesChunk({}));
    f.Add(RawChunk("PAD0", {}));
    std::vector<uint8_t> tail = f.Build();
    bytes.insert(bytes.end(), tail.begin() + 8, tail.end());

    EXPECT_TRUE(BothWalks(bytes));
    EXPECT_EQ(CountLines(std::string("Process Chunk: ") + "   0  (0.00MB)\n"), 1);
    EXPECT_TRUE(HasLine("Process Chunk:    0  repeated 999 more times\n"));
    EXPECT_EQ(CountLines("Process Chunk: PAD0   0  (0.00MB)\n"), 2);
    EXPECT_TRUE(HasLine("Process Chunk: PAD0   0  repeated 2 more times\n"));
    EXPECT_EQ(Readers(2), std::vector<std::string>{"SPRT>Sprite_Load"});
    int processLines = 0;
    for (const std::string& l : Cap().lines)
        processLines += l.rfind("Process Chunk", 0) == 0;
    EXPECT_EQ(processLines, 6);
}

// The global object is made before the walk, with the object container inside it.
TEST_F(GameData, FullLoadMakesTheGlobalObjectWithItsContainer) {
    ASSERT_TRUE(g_fGarbageCollection);
    const int savedGlobals = g_nGlobalVariables, savedInstances = g_nInstanceVariables;
    Code_HandOff([](SLLVMVars* r) { r->nGlobalVariables = 4; }); // a module with globals
    GameDataFile f;
    f.Add(datafile::HeaderChunk(SmallHeader()));
    ASSERT_TRUE(BothWalks(f.Build()));
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_EQ(g_pScopeHead, g_pGlobal);
    EXPECT_EQ(g_pGlobal->m_pSlotValues, nullptr) << "globals live in the variable map";
    EXPECT_EQ((int)g_pGlobal->m_numSlotValues, std::max(4, g_nInstanceVariables));
    ASSERT_NE(g_pGCObjectContainer, nullptr);
    RValue* held = g_pGlobal->FindValue("ObjectContainer");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->kind & MASK_KIND_RVALUE, (uint32_t)VALUE_OBJECT);
    EXPECT_EQ(held->pObj, g_pGCObjectContainer);
    EXPECT_TRUE(g_GCGens[4].IsRoot(g_pGlobal));
    EXPECT_NE(g_pGCThread, nullptr);
    EXPECT_EQ(g_NewObjGCgen, 0);
    EndGCThread();
    g_nGlobalVariables = savedGlobals;
    g_nInstanceVariables = savedInstances;
}

// The module's tables, bound after the walk: names are looked up among the
// data file's scripts, the extensions and the builtins.
TEST_F(GameData, BindsTheModuleFunctionAndScriptTables) {
    static OvVariableRecord knownFunc{"known_script", 0};
    static OvVariableRecord missingFunc{"missing", 7};
    static OvVariableRecord* funcs[] = {&knownFunc, &missingFunc, nullptr};
    static OvVariableRecord script{"known_script", 0};
    static OvVariableRecord unknownScript{"missing", 42};
    static SOvFuncRow code[] = {{"known_script", nullptr, &script},
                                {"missing", nullptr, &unknownScript},
                                {"known_script", nullptr, nullptr}};
    Code_HandOff([](SLLVMVars* r) {
        r->ppFuncs = funcs;
        r->pFRLFuncs = code;
        r->nOvCode = 3;
    });
    GameDataFile f;
    f.Add(datafile::HeaderChunk(SmallHeader()));
    f.Add(datafile::ScriptsChunk({std::nullopt, datafile::Script{"known_script", 0, std::nullopt}}));
    EXPECT_TRUE(BothWalks(f.Build()));
    EXPECT_EQ(knownFunc.id, 100001);
    EXPECT_EQ(missingFunc.id, -1);
    EXPECT_EQ(script.id, 100001);
    EXPECT_EQ(unknownScript.id, 42);
    Script_Free();
}

TEST_F(GameData, PrepareGameStopsAtTheFirstFailedStep) {
    EXPECT_TRUE(PrepareGame());
    for (const char* line :
         {"Audio_Init()\n", "Game_Prepare()\n", "Script_Prepare() \n", "TimeLine_Prepare() \n",
          "Object_Prepare() \n", "Room_Prepare() \n", "Finished PrepareGame() \n"})
        EXPECT_TRUE(HasLine(line)) << line;
    EXPECT_TRUE(InitGraphics());
    EXPECT_TRUE(HasLine("Sprite_InitTextures()\n"));
}

// --- locating and reading the file -----------------------------------------------------------
class GameDataFiles : public GameData {
protected:
    void SetUp() override {
        GameData::SetUp();
        area_.emplace("farolt_ld", "home");
        dir_ = area_->Folder();
    }
    void TearDown() override {
        GameData::TearDown();
        LoadSave_SetGameFile(nullptr);
        area_.reset();
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::optional<testsupport::TempSaveArea> area_;
    std::filesystem::path dir_;
};

TEST_F(GameDataFiles, ReadsTheFileAndTheOptionsBesideIt) {
    GameDataFile f;
    f.Add(datafile::HeaderChunk(SmallHeader()));
    f.WriteTo((dir_ / "game.ios").string());
    Write("options.ini", "[Mac]\nDisplayName=\"My Game\"\n[IPAD_OPTIONS]\nCLICK_ON_TAP=1\n");
    std::string path = (dir_ / "game.ios").string();
    g_pGameName = OvStrDup(path.c_str());

    EXPECT_EQ(RunnerLoadGame(), 0);
    ASSERT_NE(g_pGameFileBuffer, nullptr);
    EXPECT_EQ(g_GameFileLength, (unsigned)std::filesystem::file_size(dir_ / "game.ios"));
    EXPECT_EQ(g_GameFileSize, g_GameFileLength + 128);
    EXPECT_STREQ(g_pGameFileName, path.c_str());
    EXPECT_STREQ(g_pGameININame, (dir_ / "options.ini").c_str());
    ASSERT_NE(g_pGameINI, nullptr);
    EXPECT_STREQ(DisplayedGameName, "My Game");
    EXPECT_EQ(g_IO_ClickOnTap, 1);
    EXPECT_TRUE(HasLine("IFF wad found\n"));
    EXPECT_TRUE(HasLine("Loaded File " + path + "(" + std::to_string(g_GameFileLength) + ")\n"));
    EXPECT_TRUE(RunnerLoadWad());
    EXPECT_TRUE(HasLine("LoadGameData()\n"));
}

// A FIFO has no writer here: reading it would wait forever.
TEST_F(GameDataFiles, GameThatIsNotARegularFileIsRefusedWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string path = (dir_ / "game.ios").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    g_pGameName = OvStrDup(path.c_str());
    EXPECT_EXIT(
        {
            alarm(20); // without the refusal the read blocks: the alarm ends the child
            g_pConsoleListener = [](bool, const char* text) { fputs(text, stderr); };
            RunnerLoadGame();
        },
        ::testing::ExitedWithCode(1), "_ReadFile : .*game.ios is not a regular file");
}

TEST_F(GameDataFiles, MissingGameNameOrFileEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "");
    std::string path = (dir_ / "absent.ios").string();
    g_pGameName = OvStrDup(path.c_str());
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "");
}

TEST_F(GameDataFiles, RelativeNameIsReadFromTheCurrentFolderElseTheSaveArea) {
    GameDataFile f;
    f.Add(datafile::HeaderChunk(SmallHeader()));
    std::filesystem::create_directories(dir_ / "Sub Dir");
    f.WriteTo((dir_ / "Sub Dir" / "My Game.IOS").string());
    std::filesystem::create_directories(area_->SaveArea() + "Saved");
    f.WriteTo(area_->SaveArea() + "Saved/Other Game.IOS");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"Sub Dir/My Game.IOS", std::filesystem::canonical(dir_).string() + "/Sub Dir/My Game.IOS"},
        {"Saved/Other Game.IOS", area_->SaveArea() + "Saved/Other Game.IOS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OvStrFree(g_pGameName);
        g_pGameName = OvStrDup(c.name);
        EXPECT_EQ(RunnerLoadGame(), 0);
        EXPECT_NE(g_pGameFileBuffer, nullptr);
        EXPECT_STREQ(g_pGameFileName, c.path.c_str());
    }
    std::filesystem::current_path(previous);
}

} // namespace
