// Fuzz target of the data-file loader: any bytes run as a game, headless, the
// way the host runs one (command line, Init, both start-up passes, frames,
// shutdown); a game that loads starts its first room and runs a few frames.
// The seed corpus is written by this program itself when run with
// "--write-seeds DIR": writer-made games holding every chunk the writer makes,
// and the sample games of tools/samples made from their descriptions.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "engine/host/engine_services.h"
#include "engine/host/app/host.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/runner.h"
#include "engine/runner/load/command_line.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/code/code.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/object/object_base.h"
#include "engine/script/script_services.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "fuzz/seed_option.h"
#include "tools/datafile/image_encoders.h"
#include "tools/datafile/json_description.h"
#include "tools/datafile/writer.h"

namespace {

// Frames a game that starts may run before the input is done with.
constexpr int kFrameBudget = 4;

// What the engine would end the process with: thrown back to the target.
struct ProgramExit {
    int code;
};

// A small game module: compiled scripts and events that do nothing, so that
// code indices 0 to 3 name rows of both kinds, and one variable and one
// function for the binding after the load.
OvRValue& frl_Script_fuzz_a(CInstance*, CInstance*, OvRValue& result, int, OvRValue**) {
    return result;
}
OvRValue& frl_Script_fuzz_b(CInstance*, CInstance*, OvRValue& result, int, OvRValue**) {
    return result;
}
void frl_Object_fuzz_Create_0(CInstance*, CInstance*) {}
void frl_Object_fuzz_Step_0(CInstance*, CInstance*) {}

OvVariableRecord g_scriptA{"frl_Script_fuzz_a", 100000};
OvVariableRecord g_scriptB{"frl_Script_fuzz_b", 100001};
SOvFuncRow g_rows[] = {
    {"frl_Script_fuzz_a", reinterpret_cast<OvAnyFn>(frl_Script_fuzz_a), &g_scriptA},
    {"frl_Script_fuzz_b", reinterpret_cast<OvAnyFn>(frl_Script_fuzz_b), &g_scriptB},
    {"frl_Object_fuzz_Create_0", reinterpret_cast<OvAnyFn>(frl_Object_fuzz_Create_0), nullptr},
    {"frl_Object_fuzz_Step_0", reinterpret_cast<OvAnyFn>(frl_Object_fuzz_Step_0), nullptr},
};
OvVariableRecord g_var{"score", 0};
OvVariableRecord* g_vars[] = {&g_var, nullptr};
OvVariableRecord g_func{"frl_Script_fuzz_a", -1};
OvVariableRecord* g_funcs[] = {&g_func, nullptr};

void FuzzInitLLVM(SLLVMVars* vars) {
    vars->nGlobalVariables = 1;
    vars->nOvCode = sizeof g_rows / sizeof g_rows[0];
    vars->pFRLFuncs = g_rows;
    vars->ppVars = g_vars;
    vars->ppFuncs = g_funcs;
    vars->ppStackTraceHead = &SOvStackTrace::s_pStart;
}

std::string g_gamePath;

// What the fuzz target puts in place of the program's own services: its small
// game module, and an exit that unwinds to RunGameFile instead of ending the
// process; assertions and console output stay quiet.
void InstallFuzzServices() {
    Engine_InstallServices();
    g_RunnerDataServices.initLLVM = FuzzInitLLVM;
    g_ScriptServices.programExit = [](int code) { throw ProgramExit{code}; };
    g_pAssertHook = [](const char*, const char*, int) {};
    g_fInhibitDefaultOutput = true;
}

// One life of the engine for the game file, as the host runs it
// (Host_StartEngine, frames, Host_EndEngine), with at most kFrameBudget frames.
void RunGameFile() {
    InstallFuzzServices();
    MemoryManager::Init();
    ProcessCommandLine(("-headless -game \"" + g_gamePath + "\"").c_str());
    g_bGetResolution = true;
    New_Room = -1;
    try {
        if (Init()) {
            BeginToEnd();
            BeginToEnd();
            g_bRoomSpeedSync = false; // no waiting between frames
            for (int frame = 0; Run_Running && frame < kFrameBudget; ++frame)
                MainLoop_Process();
        }
    } catch (const ProgramExit&) {
        // A script error ended the game; the shutdown below still runs.
    }
    try {
        Host_EndEngine();
    } catch (const ProgramExit&) {
    }
    // What the shutdown keeps for a next game but the next input must not
    // see, reset as the test fixtures reset it.
    Engine_ResetForTests();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(g_gamePath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    RunGameFile();
    return 0;
}

namespace {

using namespace datafile;

// Bytecode with a variable reference (an instruction and its operand) and a
// call whose word is the function reference.
std::vector<uint8_t> SomeBytecode() {
    std::vector<uint8_t> code;
    for (uint32_t w : {0x45000000u, 0u, 0u, 0x01000000u})
        for (int i = 0; i < 4; ++i)
            code.push_back((uint8_t)(w >> (8 * i)));
    return code;
}

RoomLayer SeedLayer(const char* name, int32_t id, int32_t type) {
    RoomLayer l;
    l.name = name;
    l.id = id;
    l.type = type;
    return l;
}

Room SeedRoom(bool layers) {
    Room r;
    r.name = "rm_fuzz";
    r.caption = "Fuzz";
    r.speed = 60;
    r.creation_code = 3;
    r.backgrounds[0].visible = true;
    r.views[0].visible = true;
    r.flags = kRoomFlagEnableViews | (layers ? kRoomLayoutSequences : 0u);
    r.instances = {RoomInstance{.x = 8, .y = 8, .object = 0, .id = 100001, .creation_code = 3},
                   RoomInstance{.x = 16, .y = 8, .object = 1, .id = 100002}};
    r.tiles = {RoomTile{}};
    r.physics = true;
    if (!layers) return r;
    RoomLayer inst = SeedLayer("Instances", 1, kLayerInstances);
    inst.instances = {100001, 100002};
    RoomLayer back = SeedLayer("Background", 2, kLayerBackground);
    back.depth = 100;
    RoomLayer assets = SeedLayer("Assets", 3, kLayerAssets);
    assets.tiles = {RoomTile{}};
    LayerAsset sprite;
    sprite.name = "spr";
    assets.sprites = {sprite};
    assets.sequences = {sprite};
    RoomLayer map = SeedLayer("Tiles", 4, kLayerTilemap);
    map.tilemap = {0, 2, 2, {1, 2, 3, 0x10000004}};
    RoomLayer effect = SeedLayer("Effect", 5, kLayerEffect);
    effect.effect_type = "_filter_tintfilter";
    effect.params = {LayerEffectParam{0, "g_Amount", "0.5"}, LayerEffectParam{1, "g_Colour", "#FF00FF00"},
                     LayerEffectParam{2, "g_Tex", "spr"}};
    r.layers = {inst, back, assets, map, effect};
    r.sequences = {0};
    return r;
}

// Sprites of every record form: plain with masks, plain with the count at 60,
// extended bitmap with a sequence and a nine-slice block, vector, skeleton.
std::vector<std::optional<Sprite>> SeedSprites() {
    Sprite plain;
    plain.name = "spr";
    plain.width = plain.height = 16;
    plain.frames = {"tpe:0", "tpe:1"};
    plain.masks = {std::vector<uint8_t>(32, 0xF0), std::vector<uint8_t>(32, 0x0F)};
    Sprite counted = plain;
    counted.name = "spr_counted";
    counted.count_at_60 = true;
    counted.masks.clear();
    Sprite extended = plain;
    extended.name = "spr_extended";
    extended.extended = true;
    extended.sequence = SpriteSequence{"seq", 4, 4};
    extended.nine_slice = SpriteNineSlice{2, 2, 2, 2, true, {0, 1, 2, 3, 4}};
    Sprite vector;
    vector.name = "spr_vector";
    vector.extended = true;
    vector.kind = 1;
    vector.vector_entries = {"tpe:1"};
    vector.vector_data = {0, 0, 0, 0};
    // A skeleton of two region slots, a bounding box and an animation with
    // an event, on two atlas pages from two texture records; the same texts
    // again in a one-texture block.
    Sprite skeleton;
    skeleton.name = "spr_skeleton";
    skeleton.extended = true;
    skeleton.kind = 2;
    skeleton.skeleton_json = R"({"skeleton": {"spine": "3.8.99"},
"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 4, "rotation": 30}],
"slots": [{"name": "body", "bone": "root", "attachment": "r1"},
          {"name": "arm", "bone": "arm", "attachment": "r2", "blend": "additive"},
          {"name": "hit", "bone": "root", "attachment": "box"}],
"skins": [{"name": "default", "attachments": {
  "body": {"r1": {"width": 8, "height": 8}}, "arm": {"r2": {"width": 4, "height": 4}},
  "hit": {"box": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 8, 0, 0, 8]}}}}],
"events": {"step": {"int": 1}},
"animations": {"walk": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
                        "events": [{"time": 0.5, "name": "step"}]}}})";
    skeleton.skeleton_atlas =
        "p1.png\nsize: 8,8\nr1\n  bounds: 0, 0, 8, 8\n\np2.png\nsize: 4,4\nr2\n  bounds: 0, 0, 4, 4\n";
    const std::vector<uint8_t> white(8 * 8 * 4, 0xFF);
    skeleton.skeleton_textures = {SkeletonTexture{8, 8, EncodePNG(white.data(), 8, 8, PNG_FORMAT_RGBA)},
                                  SkeletonTexture{4, 4, EncodePNG(white.data(), 4, 4, PNG_FORMAT_RGBA)}};
    Sprite single = skeleton;
    single.name = "spr_skeleton_single";
    single.skeleton_version = 1;
    return {plain, std::nullopt, counted, extended, vector, skeleton, single};
}

// A game with every chunk the writer makes, in a format version and runner mode.
// A plain shader, a skipped slot, and an extended record with every block.
// One font with kerning, an empty slot, and one without glyphs.
std::vector<std::optional<Font>> SeedFonts() {
    Font f;
    f.name = "fntMain";
    f.face = "Sans";
    f.size = -12.0f;
    f.range = 0x02040041;
    f.last = 90;
    f.glyphs = {{'A', 0, 0, 7, 11, 7, 0, {}}, {'V', 8, 0, 7, 11, 7, 0, {{'A', -1}}}};
    Font empty;
    empty.name = "fntEmpty";
    return {f, std::nullopt, empty};
}

std::vector<std::optional<ShaderEntry>> SeedShaders() {
    ShaderEntry plain;
    plain.name = "shd_fuzz_plain";
    plain.sources[2] = "void main() { gl_Position = vec4(0.0); }";
    plain.sources[3] = "void main() { gl_FragColor = vec4(1.0); }";
    plain.attributes = {std::string("in_Position"), std::nullopt};
    ShaderEntry extended = plain;
    extended.name = "shd_fuzz_extended";
    extended.extended = true;
    extended.version = 2;
    extended.data = {std::vector<uint8_t>{1, 2, 3}, {}, {4}, {5, 6}};
    extended.further = {std::vector<uint8_t>{7}, std::vector<uint8_t>{8}};
    return {plain, std::nullopt, extended};
}

GameDataFile SeedGame(int version, int generation) {
    GameDataFile f;
    Header h;
    h.version = (uint8_t)version;
    h.generation = generation;
    h.room_order = {0, 1};
    h.last_instance_id = 100010;
    f.Add(HeaderChunk(h));
    Options o;
    o.flag_layout = version >= 15;
    o.constants = {{"VersionMajor", "1"}, {"@@SleepMargin", "2"}};
    f.Add(OptionsChunk(o));
    Languages l;
    l.ids = {"hello"};
    l.languages = {Language{"en", "GB", {"Hello"}}};
    f.Add(LanguagesChunk(l));
    f.Add(ScriptsChunk({Script{"frl_Script_fuzz_a", 0, std::nullopt}, std::nullopt,
                        Script{"frl_Script_fuzz_b", 1, std::nullopt}}));
    f.Add(CodeIndexListChunk("GLOB", {0}));
    std::vector<std::optional<Object>> objects(2);
    Object& player = objects[0].emplace();
    player.name = "oPlayer";
    player.events = {Event{0, 0, 2}, Event{3, 0, 3}, Event{4, 1, 3}, Event{7, 4, 3}};
    Object& child = objects[1].emplace();
    child.name = "oChild";
    child.parent = 0;
    child.solid = true;
    child.vertices = {{0.0f, 0.0f}, {8.0f, 0.0f}, {8.0f, 8.0f}};
    f.Add(ObjectsChunk(objects, version));
    TexturePageEntry e;
    e.w = e.h = 16;
    TexturePageEntry e2 = e;
    e.label = "tpe:0";
    e2.label = "tpe:1";
    f.Add(TexturePageEntriesChunk({e, e2}));
    CodeEntry main;
    main.name = "main";
    main.bytecode = SomeBytecode();
    f.Add(CodeChunk({main}, version));
    Variables v;
    v.globals = 1;
    v.vars.push_back({"score", -1, 0, 1, Ref{"code:main", 0}});
    v.vars.push_back({"hp", 0, 0, 0, Ref{}});
    f.Add(VariablesChunk(v, version));
    Functions fn;
    fn.funcs.push_back({"frl_Script_fuzz_a", 1, Ref{"code:main", version >= 15 ? 12 : 8}});
    if (version >= 15) fn.locals.push_back({"main", {"i"}});
    f.Add(FunctionsChunk(fn, version));
    f.AddStringTable();
    TexturePage p;
    p.data = {1, 2, 3, 4};
    TexturePage q;
    q.external = true;
    q.width = q.height = 32;
    f.Add(TexturePagesChunk({p, q}));
    f.Add(CodeIndexListChunk("GMEN", {1}));
    f.Add(FeaturesChunk({std::string("audio-fx"), std::nullopt}));
    Tags t;
    t.texts = {"player"};
    t.assets = {TaggedAsset{0, 0, {std::string("player")}}};
    f.Add(TagsChunk(t));
    f.Add(RoomsChunk({SeedRoom(generation >= 2), SeedRoom(false)}));
    // The runner reads the newer-runtime flag from header word 44: the
    // generation, or the room count below format version 8.
    const bool tarsel = version < 8 ? h.room_order.size() >= 2 : generation >= 2;
    f.Add(SpritesChunk(SeedSprites(), tarsel));
    f.Add(ShadersChunk(SeedShaders()));
    std::vector<std::optional<Path>> paths(3);
    paths[0] = Path{"pathStraight", 0, false, 4, {{0, 0, 100}, {64, 0, 50}, {64, 48, 100}}};
    paths[2] = Path{"pathSmooth", 1, true, 8, {{0, 0, 100}, {32, 32, 100}, {0, 64, 100}, {-32, 32, 100}}};
    f.Add(PathsChunk(paths));
    std::vector<std::optional<Background>> backgrounds(3);
    backgrounds[0] = Background{};
    backgrounds[0]->name = "bgPlain";
    backgrounds[0]->tileset_version = 1;
    backgrounds[2] = Background{};
    backgrounds[2]->name = "tsGrass";
    backgrounds[2]->tile_width = backgrounds[2]->tile_height = 16;
    backgrounds[2]->columns = 2;
    backgrounds[2]->frames_per_tile = 2;
    backgrounds[2]->tile_count = 2;
    backgrounds[2]->frame_length = 100000;
    backgrounds[2]->tile_ids = {0, 1, 2, 3};
    f.Add(BackgroundsChunk(backgrounds));
    f.Add(FontsChunk(SeedFonts(), version));
    f.Add(EffectDefsChunk(
        {{"_filter_fuzz", R"({"name":"_filter_fuzz","type":"filter","parameters":[)"
                          R"({"name":"g_Tint","type":"float","elements":4,"default":[1,1,1,1]}]})"},
         {"effect_fuzz", R"({"type":"effect","parameters":[7]})"},
         {"_filter_fuzz", "not json"}}));
    for (const char* tag : {"SOND", "AUDO", "TMLN", "ACRV", "SEQN", "EMBI", "TGIN", "NINE", "EXTN", "DAFL"})
        f.Add(RawChunk(tag, {1, 2, 3, 4}));
    f.Add(RawChunk("STAT", {}));
    return f;
}

void WriteSeeds(const std::string& dir) {
    std::filesystem::create_directories(dir);
    int n = 0;
    auto save = [&](const GameDataFile& f) { f.WriteTo(dir + "/seed" + std::to_string(n++) + ".ios"); };
    for (int version : {7, 13, 14, 15})
        for (int generation : {1, 2})
            save(SeedGame(version, generation));
    for (const char* name : {"minimal", "sprites"}) {
        std::ifstream in(std::string(FAROLT_SAMPLES_DIR) + "/" + name + ".json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        save(FileFromJson(text.str(), FAROLT_SAMPLES_DIR));
    }
}

} // namespace

// libFuzzer calls this before fuzzing; "--write-seeds DIR" writes the corpus and stops.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    InstallFuzzServices();
    // Each process writes its inputs to a game file of its own.
    char dir[] = "/tmp/loader_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        perror("loader_fuzz: mkdtemp");
        exit(1);
    }
    g_gamePath = std::string(dir) + "/game.win";
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(g_gamePath).parent_path(), ignored);
    });
    return 0;
}
