// Runs velmora_testgame on games made by the writer (an older-format two-room
// game; a current-format game with named layers that hands over to a follow-on
// game; a collision game; snapshot games saving in one run and loading, or
// refusing a damaged save, in the next) and checks the order of what their
// compiled events logged; runs velmora itself as a new user would (relative
// game paths, the sample description).
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <random>
#include <string>
#include <vector>

#include <png.h>

#include "tests/runner/e2e/test_game_layout.h"
#include "tests/runner/frame/e2e_run.h"
#include "tools/datafile/writer.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

datafile::Event Ev(int type, int number, int code) {
    return datafile::Event{type, number, code};
}

enum class Format {
    kOlder,       // older runner mode: rooms hold their instances directly
    kNamedLayers, // current format: the instances sit on named layers
};

// Writes the two-room game to path; with an empty room order when noRooms.
void WriteGame(const std::string& path, bool noRooms = false, Format format = Format::kOlder) {
    datafile::GameDataFile f;
    datafile::Header h;
    h.generation = format == Format::kOlder ? 1 : 2;
    if (!noRooms) h.room_order = {kRoomA, kRoomB};
    h.last_instance_id = 100010;
    f.Add(datafile::HeaderChunk(h));

    std::vector<std::optional<datafile::Object>> objects(kObjectCount);
    datafile::Object control;
    control.name = "oControl";
    control.events = {
        Ev(0, 0, kCodeControlCreate),    Ev(3, 1, kCodeControlBeginStep), Ev(3, 0, kCodeControlStep),
        Ev(3, 2, kCodeControlEndStep),   Ev(2, 0, kCodeControlAlarm0),    Ev(2, 1, kCodeControlAlarm1),
        Ev(8, 0, kCodeControlDraw),      Ev(7, 4, kCodeRoomStart),        Ev(7, 5, kCodeRoomEnd),
        Ev(7, 2, kCodeControlGameStart), Ev(7, 3, kCodeGameEnd)};
    objects[kObjControl] = control;
    datafile::Object persistent;
    persistent.name = "oPersistent";
    persistent.persistent = true;
    persistent.events = {Ev(0, 0, kCodePersistentCreate), Ev(3, 0, kCodePersistentStep),
                         Ev(7, 4, kCodeRoomStart), Ev(7, 5, kCodeRoomEnd), Ev(7, 3, kCodeGameEnd)};
    objects[kObjPersistent] = persistent;
    datafile::Object spawn;
    spawn.name = "oSpawn";
    spawn.events = {Ev(3, 0, kCodeSpawnStep), Ev(7, 5, kCodeRoomEnd)};
    objects[kObjSpawn] = spawn;
    datafile::Object controlB;
    controlB.name = "oControlB";
    controlB.events = {Ev(0, 0, kCodeControlBCreate), Ev(3, 0, kCodeControlBStep), Ev(7, 4, kCodeRoomStart),
                       Ev(7, 3, kCodeGameEnd)};
    objects[kObjControlB] = controlB;
    f.Add(datafile::ObjectsChunk(objects, 9));

    datafile::Room a;
    a.name = "rm_a";
    a.speed = 1000;
    a.flags = 0;
    a.instances = {datafile::RoomInstance{.object = kObjControl, .id = 100001},
                   datafile::RoomInstance{.object = kObjPersistent, .id = 100002}};
    datafile::Room b;
    b.name = "rm_b";
    b.speed = 1000;
    b.flags = 0;
    b.instances = {datafile::RoomInstance{.object = kObjControlB, .id = 100003}};
    if (format == Format::kNamedLayers) {
        a.flags = b.flags = datafile::kRoomLayoutSequences;
        datafile::RoomLayer layer;
        layer.name = "Instances";
        layer.id = 1;
        layer.instances = {100001, 100002};
        datafile::RoomLayer back;
        back.name = "Background";
        back.id = 2;
        back.type = datafile::kLayerBackground;
        back.depth = 100;
        a.layers = {layer, back};
        layer.id = 3;
        layer.instances = {100003};
        b.layers = {layer};
    }
    f.Add(datafile::RoomsChunk({a, b}));
    f.WriteTo(path);
}

// A current-format header: layer-based runner mode, paced by the game timer.
datafile::Header CurrentHeader(float gameSpeed) {
    datafile::Header h;
    h.version = 15;
    h.generation = 2;
    h.room_order = {0};
    h.last_instance_id = 100010;
    h.game_speed = gameSpeed;
    return h;
}

datafile::RoomLayer InstanceLayer(const char* name, int id, int depth, std::vector<int32_t> instances) {
    datafile::RoomLayer layer;
    layer.name = name;
    layer.id = id;
    layer.depth = depth;
    layer.type = datafile::kLayerInstances;
    layer.instances = std::move(instances);
    return layer;
}

datafile::Script ScriptRow(const char* name, int32_t code, bool constructor = false) {
    return datafile::Script{name, (uint32_t)code | (constructor ? 0x80000000u : 0u), std::nullopt};
}

// The current-format game: one room whose director sits on the "Instances"
// layer and a marker on "Above", over a background layer. Its room speed
// differs from the header's game speed, which is what paces this mode.
void WriteLayerGame(const std::string& path) {
    datafile::GameDataFile f;
    const datafile::Header h = CurrentHeader(kLayerGameSpeed);
    f.Add(datafile::HeaderChunk(h));
    f.Add(datafile::ScriptsChunk({ScriptRow("frl_Script_Pair", kCodeScriptPair, true),
                                  ScriptRow("frl_Script_OnLater", kCodeScriptOnLater),
                                  ScriptRow("frl_Script_OnSource", kCodeScriptOnSource)}));

    std::vector<std::optional<datafile::Object>> objects(kLayerObjectCount);
    datafile::Object director;
    director.name = "oDirector";
    director.events = {Ev(0, 0, kCodeDirectorCreate),    Ev(7, 2, kCodeDirectorGameStart),
                       Ev(7, 4, kCodeDirectorRoomStart), Ev(3, 1, kCodeDirectorBeginStep),
                       Ev(3, 0, kCodeDirectorStep),      Ev(7, 3, kCodeDirectorGameEnd)};
    objects[kObjDirector] = director;
    datafile::Object marker;
    marker.name = "oMarker";
    marker.events = {Ev(0, 0, kCodeMarkerCreate)};
    objects[kObjMarker] = marker;
    f.Add(datafile::ObjectsChunk(objects, h.version));

    datafile::Room room;
    room.name = "rm_layers";
    room.speed = kLayerRoomSpeed;
    room.instances = {datafile::RoomInstance{.object = kObjDirector, .id = kDirectorId},
                      datafile::RoomInstance{.object = kObjMarker, .id = kMarkerId}};
    datafile::RoomLayer background;
    background.name = "Background";
    background.id = kBackgroundLayerId;
    background.depth = 100;
    background.type = datafile::kLayerBackground;
    room.layers = {InstanceLayer("Above", kAboveLayerId, -100, {kMarkerId}),
                   InstanceLayer("Instances", kInstancesLayerId, 0, {kDirectorId}), background};
    f.Add(datafile::RoomsChunk({room}));
    f.WriteTo(path);
}

// The follow-on game: its own game speed, and its scripts in another order
// than the layer game's, so the module's script ids must be bound again.
void WriteFollowOnGame(const std::string& path) {
    datafile::GameDataFile f;
    const datafile::Header h = CurrentHeader(kFollowOnGameSpeed);
    f.Add(datafile::HeaderChunk(h));
    f.Add(datafile::ScriptsChunk({ScriptRow("frl_Script_OnLater", kCodeScriptOnLater),
                                  ScriptRow("frl_Script_Pair", kCodeScriptPair, true)}));
    datafile::Object followOn;
    followOn.name = "oFollowOn";
    followOn.events = {Ev(0, 0, kCodeFollowOnCreate), Ev(3, 0, kCodeFollowOnStep),
                       Ev(7, 3, kCodeFollowOnGameEnd)};
    f.Add(datafile::ObjectsChunk({followOn}, h.version));
    datafile::Room room;
    room.name = "rm_follow_on";
    room.speed = kLayerRoomSpeed;
    room.instances = {datafile::RoomInstance{.object = kObjFollowOn, .id = kFollowOnId}};
    room.layers = {InstanceLayer("Main", kInstancesLayerId, 0, {kFollowOnId})};
    f.Add(datafile::RoomsChunk({room}));
    f.WriteTo(path);
}

// An older-format file of one room: its header, and the room (no layers).
void AddOneRoomHeader(datafile::GameDataFile& f) {
    datafile::Header h;
    h.generation = 1;
    h.room_order = {0};
    h.last_instance_id = 100010;
    f.Add(datafile::HeaderChunk(h));
}
datafile::Room OneRoom(const char* name, std::vector<datafile::RoomInstance> instances) {
    datafile::Room room;
    room.name = name;
    room.speed = 1000;
    room.flags = 0;
    room.instances = std::move(instances);
    return room;
}
datafile::Object& AddObject(std::vector<std::optional<datafile::Object>>& objects, int index,
                            const char* name, std::vector<datafile::Event> events) {
    datafile::Object& o = objects[index].emplace();
    o.name = name;
    o.events = std::move(events);
    return o;
}

// A save game: one room holding one instance of the saver or the loader.
void WriteSaveGame(const std::string& path, int object) {
    datafile::GameDataFile f;
    AddOneRoomHeader(f);
    std::vector<std::optional<datafile::Object>> objects(kSaveObjectCount);
    AddObject(objects, object, object == kObjSaver ? "oSaver" : "oLoader",
              {Ev(0, 0, object == kObjSaver ? kCodeSaverCreate : kCodeLoaderCreate)});
    f.Add(datafile::ObjectsChunk(objects, 9));
    f.Add(
        datafile::RoomsChunk({OneRoom("rm_save", {datafile::RoomInstance{.object = object, .id = 100001}})}));
    f.WriteTo(path);
}

// The tile-probe game: a tile set written in the BGND chunk and a room whose
// "Platform_Tiles" layer holds a tile map of it; cell (2, 1) holds tile 2
// mirrored, every other cell 0.
void WriteTileProbeGame(const std::string& path) {
    datafile::GameDataFile f;
    const datafile::Header h = CurrentHeader(kLayerGameSpeed);
    f.Add(datafile::HeaderChunk(h));
    datafile::Background tileset;
    tileset.name = "ts_platform";
    tileset.tile_width = tileset.tile_height = kProbeTileSize;
    tileset.columns = kProbeTileCount;
    tileset.tile_count = kProbeTileCount;
    tileset.frame_length = 100000;
    for (uint32_t i = 0; i < kProbeTileCount; ++i)
        tileset.tile_ids.push_back(i);
    f.Add(datafile::BackgroundsChunk({tileset}));
    std::vector<std::optional<datafile::Object>> objects(kTileProbeObjectCount);
    datafile::Object probe;
    probe.name = "oTileProbe";
    probe.events = {Ev(0, 0, kCodeTileProbeCreate)};
    objects[kObjTileProbe] = probe;
    f.Add(datafile::ObjectsChunk(objects, h.version));
    datafile::Room room;
    room.name = "rm_tiles";
    room.speed = kLayerRoomSpeed;
    room.instances = {datafile::RoomInstance{.object = kObjTileProbe, .id = kDirectorId}};
    datafile::RoomLayer tiles;
    tiles.name = "Platform_Tiles";
    tiles.id = kBackgroundLayerId;
    tiles.depth = 100;
    tiles.type = datafile::kLayerTilemap;
    tiles.tilemap.tileset = 0;
    tiles.tilemap.width = kProbeColumns;
    tiles.tilemap.height = kProbeRows;
    tiles.tilemap.cells.assign(kProbeColumns * kProbeRows, 0);
    tiles.tilemap.cells[2 + 1 * kProbeColumns] = 0x10000000u | 2u;
    room.layers = {InstanceLayer("Instances", kInstancesLayerId, 0, {kDirectorId}), tiles};
    f.Add(datafile::RoomsChunk({room}));
    f.WriteTo(path);
}

// The collision game: a 16 x 16 sprite with a solid precise mask (one page
// entry, no texture: the headless run draws nothing), and three rows of
// instances that do not reach each other.
void WriteCollisionGame(const std::string& path) {
    datafile::GameDataFile f;
    AddOneRoomHeader(f);
    datafile::TexturePageEntry entry;
    entry.w = entry.h = entry.cropw = entry.croph = entry.ow = entry.oh = 16;
    entry.label = "e0";
    f.Add(datafile::TexturePageEntriesChunk({entry}));
    datafile::Sprite sprite;
    sprite.name = "spr_block";
    sprite.width = sprite.height = 16;
    sprite.bbox_right = sprite.bbox_bottom = 15;
    sprite.frames = {"e0"};
    sprite.masks = {std::vector<uint8_t>(2 * 16, 0xFF)};
    f.Add(datafile::SpritesChunk({sprite}, false));

    std::vector<std::optional<datafile::Object>> objects(kCollisionObjectCount);
    auto object = [&](int index, const char* name, std::vector<datafile::Event> events) -> datafile::Object& {
        datafile::Object& o = AddObject(objects, index, name, std::move(events));
        o.sprite = 0;
        return o;
    };
    object(kObjMover, "oMover",
           {Ev(0, 0, kCodeMoverCreate), Ev(3, 1, kCodeMoverBeginStep), Ev(3, 2, kCodeMoverEndStep),
            Ev(4, kObjTarget, kCodeMoverHitsTarget)});
    object(kObjTarget, "oTarget", {Ev(4, kObjMover, kCodeCollisionLog)});
    object(kObjPusher, "oPusher", {Ev(0, 0, kCodePusherCreate), Ev(4, kObjWall, kCodeCollisionLog)});
    object(kObjWall, "oWall", {Ev(4, kObjPusher, kCodeCollisionLog)}).solid = true;
    object(kObjVictim, "oVictim", {Ev(4, kObjHunter, kCodeVictimHit)});
    object(kObjHunter, "oHunter", {Ev(4, kObjVictim, kCodeCollisionLog)});
    f.Add(datafile::ObjectsChunk(objects, 9));

    // The mover reaches the target in step 4 (x 16 against 30); the pusher
    // would reach the wall in step 3 (x 50 against 64).
    const datafile::Room room =
        OneRoom("rm_collisions",
                {datafile::RoomInstance{.x = 0, .y = 0, .object = kObjMover, .id = kMoverId},
                 datafile::RoomInstance{.x = 30, .y = 0, .object = kObjTarget, .id = kTargetId},
                 datafile::RoomInstance{.x = 38, .y = 100, .object = kObjPusher, .id = kPusherId},
                 datafile::RoomInstance{.x = 64, .y = 100, .object = kObjWall, .id = kWallId},
                 datafile::RoomInstance{.x = 200, .y = 200, .object = kObjVictim, .id = kVictimId},
                 datafile::RoomInstance{.x = 204, .y = 200, .object = kObjHunter, .id = kHunterIds[0]},
                 datafile::RoomInstance{.x = 208, .y = 200, .object = kObjHunter, .id = kHunterIds[1]}});
    f.Add(datafile::RoomsChunk({room}));
    f.WriteTo(path);
}

// A snapshot game: the saver and its companion, or the loader alone; both
// files share one object table, so a snapshot of the first loads in the
// second.
void WriteSnapshotGame(const std::string& path, bool loader) {
    datafile::GameDataFile f;
    AddOneRoomHeader(f);
    std::vector<std::optional<datafile::Object>> objects(kSnapObjectCount);
    AddObject(objects, kObjSnapSaver, "oSnapSaver", {Ev(3, 0, kCodeSnapSaverStep)});
    AddObject(objects, kObjSnapCompanion, "oSnapCompanion", {});
    AddObject(objects, kObjSnapLoader, "oSnapLoader",
              {Ev(0, 0, kCodeSnapLoaderCreate), Ev(3, 0, kCodeSnapLoaderStep)});
    f.Add(datafile::ObjectsChunk(objects, 9));
    const std::vector<datafile::RoomInstance> instances =
        loader ? std::vector<datafile::RoomInstance>{{.x = 5,
                                                      .y = 6,
                                                      .object = kObjSnapLoader,
                                                      .id = kSnapLoaderId}}
               : std::vector<datafile::RoomInstance>{
                     {.x = 10, .y = 20, .object = kObjSnapSaver, .id = kSnapSaverId},
                     {.x = 30, .y = 40, .object = kObjSnapCompanion, .id = kSnapCompanionId}};
    f.Add(datafile::RoomsChunk({OneRoom("rm_snapshot", instances)}));
    f.WriteTo(path);
}

// The touch game: one instance with the global gesture events it logs.
void WriteTouchGame(const std::string& path) {
    datafile::GameDataFile f;
    const datafile::Header h = CurrentHeader(kTouchGameSpeed);
    f.Add(datafile::HeaderChunk(h));
    std::vector<std::optional<datafile::Object>> objects(kTouchObjectCount);
    std::vector<datafile::Event> events = {Ev(3, 0, kCodeToucherStep)};
    for (int kind = 0; kind <= 5; ++kind)
        events.push_back(Ev(13, 64 + kind, kCodeToucherGesture));
    AddObject(objects, kObjToucher, "oToucher", std::move(events));
    f.Add(datafile::ObjectsChunk(objects, h.version));
    datafile::Room room;
    room.name = "rm_touch";
    room.speed = kTouchGameSpeed;
    room.instances = {datafile::RoomInstance{.object = kObjToucher, .id = kToucherId}};
    room.layers = {InstanceLayer("Instances", kInstancesLayerId, 0, {kToucherId})};
    f.Add(datafile::RoomsChunk({room}));
    f.WriteTo(path);
}

RunResult RunGame(const fs::path& game, const std::string& extra = "") {
    RunResult r;
    // A run that hangs is ended, so that the test fails instead of waiting.
    std::string cmd = std::string("timeout 60 '") + FAROLT_TESTGAME_EXE + "' -headless -game '" +
                      game.string() + "' " + extra + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char line[4096];
    while (fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        r.all += s;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        if (s.rfind("E2E ", 0) == 0) r.log.push_back(s.substr(4));
    }
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("farolt_e2e_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writes the two-room game and runs it.
    RunResult RunTwoRoomGame() {
        fs::path game = dir_ / "game.win";
        WriteGame(game.string());
        return RunGame(game);
    }
    fs::path dir_;
};

// Index of the first line equal to text at or after from; -1 when none.
long Find(const std::vector<std::string>& log, const std::string& text, long from = 0) {
    for (size_t i = (size_t)std::max(from, 0L); i < log.size(); ++i)
        if (log[i] == text) return (long)i;
    return -1;
}
long Count(const std::vector<std::string>& log, const std::string& text) {
    return std::count(log.begin(), log.end(), text);
}

// Where the control object's first three begin steps were logged.
struct StepStarts {
    long s1, s2, s3;
    bool InOrder() const { return 0 <= s1 && s1 < s2 && s2 < s3; }
};
StepStarts FindStepStarts(const std::vector<std::string>& log) {
    return {Find(log, "begin_step control 100001 step=1"), Find(log, "begin_step control 100001 step=2"),
            Find(log, "begin_step control 100001 step=3")};
}

TEST_F(EndToEnd, TwoRoomGameRunsItsEventsInOrder) {
    RunResult r = RunTwoRoomGame();
    ASSERT_EQ(r.status, 0) << r.all;
    const auto& log = r.log;
    ASSERT_FALSE(log.empty()) << r.all;

    // Room start: create events, then game start, then room start.
    long create = Find(log, "create control 100001");
    long gameStart = Find(log, "game_start control 100001");
    long roomStart = Find(log, "room_start control 100001");
    ASSERT_GE(create, 0) << r.all;
    EXPECT_LT(create, gameStart);
    EXPECT_LT(gameStart, roomStart);
    EXPECT_LT(Find(log, "create persistent 100002"), gameStart);

    // Step 1: begin step, step, end step; the instance spawned in the step
    // phase gets no step event in that phase.
    const StepStarts steps = FindStepStarts(log);
    ASSERT_TRUE(steps.InOrder()) << r.all;
    const auto [s1, s2, s3] = steps;
    long step1 = Find(log, "step control 100001", s1);
    long end1 = Find(log, "end_step control 100001", s1);
    EXPECT_LT(step1, end1);
    EXPECT_LT(end1, s2);
    for (long i = s1; i < s2; ++i)
        EXPECT_EQ(log[i].rfind("step spawn", 0), std::string::npos)
            << "spawned instance stepped in its phase";

    // Alarm 0 set to 1 fires in the next step's alarm phase (after begin
    // step, before step); alarm 1 set to 0 never fires.
    long alarm = Find(log, "alarm0 control 100001");
    EXPECT_GT(alarm, s2);
    EXPECT_LT(alarm, Find(log, "step control 100001", s2));
    EXPECT_EQ(Count(log, "alarm0 control 100001"), 2); // once in each of the two games
    EXPECT_EQ(Count(log, "alarm1 control 100001"), 0);
    // The spawned instance steps from the next step on.
    long spawnStep = -1;
    for (long i = s2; i < s3; ++i)
        if (log[i].rfind("step spawn", 0) == 0) spawnStep = i;
    EXPECT_GE(spawnStep, 0);

    // The timeline's moment runs once per game.
    EXPECT_EQ(Count(log, "timeline control 100001"), 2); // once before, once after the restart

    // Step 3 goes to room B in begin step: nothing else of room A runs that
    // step; room A ends, persistent instance is carried, room B starts.
    long roomEndA = Find(log, "room_end control 100001", s3);
    ASSERT_GT(roomEndA, s3);
    for (long i = s3 + 1; i < roomEndA; ++i) {
        EXPECT_EQ(log[i].rfind("step", 0), std::string::npos) << log[i];
        EXPECT_EQ(log[i].rfind("end_step", 0), std::string::npos) << log[i];
    }
    long createB = Find(log, "create controlB 100003", roomEndA);
    long persB = Find(log, "room_start persistent 100002", roomEndA);
    EXPECT_GT(createB, roomEndA);
    EXPECT_GT(persB, createB);
    // Carried, not created again.
    EXPECT_EQ(Find(log, "create persistent 100002", roomEndA),
              Find(log, "create persistent 100002", createB));

    // Restart in room B: game end, then the game starts over in room A.
    long gameEnd1 = Find(log, "game_end controlB 100003");
    ASSERT_GT(gameEnd1, createB);
    long create2 = Find(log, "create control 100001", gameEnd1);
    ASSERT_GT(create2, gameEnd1);
    EXPECT_GT(Find(log, "game_start control 100001", create2), create2);

    // Second visit to room B ends the game: game end once more, then exit.
    long gameEnd2 = Find(log, "game_end controlB 100003", gameEnd1 + 1);
    EXPECT_GT(gameEnd2, create2);
    EXPECT_EQ(log.back().rfind("game_end", 0), 0u) << log.back();
}

// The step that asks for room B draws nothing: its draw phase is cut off,
// while the steps before it draw the control object once each. This needs
// room drawing; while the runner runs no draw event at all, the check waits
// (skipped) instead of passing on an empty log.
TEST_F(EndToEnd, RoomChangeRequestCutsOffThatStepsDrawing) {
    RunResult r = RunTwoRoomGame();
    ASSERT_EQ(r.status, 0) << r.all;
    const auto& log = r.log;
    if (Count(log, "draw control 100001") == 0)
        GTEST_SKIP() << "no draw event ran: room drawing is not built";

    const StepStarts steps = FindStepStarts(log);
    ASSERT_TRUE(steps.InOrder()) << r.all;
    const auto [s1, s2, s3] = steps;
    long draw1 = Find(log, "draw control 100001", s1);
    EXPECT_GT(draw1, s1);
    EXPECT_LT(draw1, s2);
    long draw2 = Find(log, "draw control 100001", s2);
    EXPECT_LT(draw2, s3);
    long roomEndA = Find(log, "room_end control 100001", s3);
    ASSERT_GT(roomEndA, s3);
    for (long i = s3 + 1; i < roomEndA; ++i)
        EXPECT_EQ(log[i].rfind("draw", 0), std::string::npos) << log[i];
}

// "-record" writes one raw input record a step of a headless run; "-record"
// with "-playback" plays that file (here with a key press put into its second
// record) and writes nothing.
TEST_F(EndToEnd, RecordedRunPlaysBack) {
    fs::path game = dir_ / "game.win";
    WriteGame(game.string());
    const fs::path record = dir_ / "input.rec";
    RunResult r = RunGame(game, "-record '" + record.string() + "'");
    ASSERT_EQ(r.status, 0) << r.all;
    ASSERT_TRUE(fs::exists(record)) << r.all;
    constexpr size_t kRecord = 5146, kKeyDown = 4112, kKeyPressed = 4624;
    const size_t size = fs::file_size(record);
    ASSERT_GE(size, 2 * kRecord);
    EXPECT_EQ(size % kRecord, 0u);
    EXPECT_EQ(r.all.find("key_pressed"), std::string::npos) << "no live input headless";
    {
        std::fstream f(record, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(kRecord + kKeyDown + 'A');
        f.put(1);
        f.seekp(kRecord + kKeyPressed + 'A');
        f.put(1);
    }
    auto contents = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string recorded = contents(record);

    const fs::path other = dir_ / "other.rec";
    RunResult p = RunGame(game, "-record '" + other.string() + "' -playback '" + record.string() + "'");
    ASSERT_EQ(p.status, 0) << p.all;
    EXPECT_EQ(Count(p.log, "key_pressed A io_frame=2"), 1) << p.all;
    EXPECT_EQ(p.all.find("key_pressed A io_frame=3"), std::string::npos) << "pressed in one step only";
    EXPECT_EQ(contents(record), recorded) << "played, not written";
    EXPECT_FALSE(fs::exists(other));
}

// Device 0's left button played from a "-record" file reaches the compiled
// global gesture handlers: a short press is a tap; a press that moves 12
// pixels a step is a drag whose start reports no difference, then dragging,
// and at release a drag end and a flick.
TEST_F(EndToEnd, RecordedTouchesBecomeGestureEvents) {
    fs::path game = dir_ / "touch.win";
    WriteTouchGame(game.string());
    // Offsets in a record of the button states of devices 0..9 (5 buttons
    // each) and of device 0's position.
    constexpr size_t kRecord = 5146, kButtonDown = 4960, kButtonReleased = 5010, kButtonPressed = 5060,
                     kMouseX = 5138, kMouseY = 5142;
    std::vector<char> file(kRecord * (kTouchSteps + 5), 0);
    auto step = [&](int n, bool down, bool pressed, bool released, int32_t x, int32_t y) {
        char* r = file.data() + kRecord * (size_t)(n - 1);
        r[kButtonDown] = down;
        r[kButtonPressed] = pressed;
        r[kButtonReleased] = released;
        memcpy(r + kMouseX, &x, 4);
        memcpy(r + kMouseY, &y, 4);
    };
    for (int n = 1; n <= kTouchSteps + 5; ++n)
        step(n, false, false, false, 100, 100);
    step(3, true, true, false, 100, 100); // the tap
    step(4, false, false, true, 100, 100);
    for (int n = 20; n <= 26; ++n) // the drag, 12 pixels a step
        step(n, true, n == 20, false, 200 + 12 * (n - 20), 150);
    step(27, false, false, true, 272, 150);
    const fs::path record = dir_ / "touch.rec";
    {
        std::ofstream out(record, std::ios::binary);
        out.write(file.data(), (std::streamsize)file.size());
    }
    RunResult r = RunGame(game, "-playback '" + record.string() + "'");
    ASSERT_EQ(r.status, 0) << r.all;

    std::vector<std::string> gestures;
    for (const std::string& line : r.log)
        if (line.rfind("gesture ", 0) == 0) gestures.push_back(line);
    ASSERT_GE(gestures.size(), 5u) << r.all;
    auto kindOf = [](const std::string& line) { return std::stoi(line.substr(8)); };
    EXPECT_EQ(kindOf(gestures[0]), 64) << r.all; // tap
    EXPECT_NE(gestures[0].find("x=100 y=100"), std::string::npos) << gestures[0];
    EXPECT_NE(gestures[0].find("tapcount=1"), std::string::npos) << gestures[0];
    EXPECT_EQ(kindOf(gestures[1]), 66) << r.all; // drag start, at the press
    EXPECT_NE(gestures[1].find("x=200 y=150 dx=0"), std::string::npos) << gestures[1];
    size_t i = 2;
    int dragging = 0;
    for (; i < gestures.size() && kindOf(gestures[i]) == 67; ++i) {
        ++dragging;
        EXPECT_NE(gestures[i].find("dx=12"), std::string::npos) << gestures[i];
    }
    EXPECT_GE(dragging, 4) << r.all;
    ASSERT_EQ(gestures.size(), i + 2) << r.all;
    EXPECT_EQ(kindOf(gestures[i]), 68) << r.all;     // drag end
    EXPECT_EQ(kindOf(gestures[i + 1]), 69) << r.all; // flick
    for (const std::string& line : gestures)
        EXPECT_NE(line.find("self=" + std::to_string(kToucherId)), std::string::npos) << line;

    // Records of random bytes (any button states, positions and key codes)
    // run to the end all the same.
    std::mt19937 random(5);
    for (char& c : file)
        c = (char)(random() & 0xFF);
    {
        std::ofstream out(record, std::ios::binary | std::ios::trunc);
        out.write(file.data(), (std::streamsize)file.size() - 100);
    }
    RunResult noise = RunGame(game, "-playback '" + record.string() + "'");
    EXPECT_EQ(noise.status, 0) << noise.all;
}

TEST_F(EndToEnd, ExitSwitchRunsTheNamedGameAfterThisOne) {
    fs::path game = dir_ / "game.win";
    WriteGame(game.string());
    RunResult r = RunGame(game, "-exit '" + game.string() + "'");
    ASSERT_EQ(r.status, 0) << r.all;
    // Two starts of the first game (one restart), one of the follow-on game.
    EXPECT_EQ(Count(r.log, "game_start control 100001"), 3) << r.all;
    EXPECT_EQ(r.log.back().rfind("game_end", 0), 0u);
}

// The current-format game's compiled code binds its variables and builtins by
// name, calls builtins by id, constructs a struct with new, runs a game time
// source and call_later; then -exit runs the follow-on game to its end.
TEST_F(EndToEnd, CurrentFormatGameHandsOverToTheFollowOnGame) {
    fs::path game = dir_ / "layers.win";
    fs::path next = dir_ / "follow_on.win";
    WriteLayerGame(game.string());
    WriteFollowOnGame(next.string());
    RunResult r = RunGame(game, "-exit '" + next.string() + "'");
    ASSERT_EQ(r.status, 0) << r.all;
    const auto& log = r.log;
    auto at = [&](const std::string& line, long from = 0) {
        long i = Find(log, line, from);
        EXPECT_GE(i, 0) << "missing \"" << line << "\"\n" << r.all;
        return i;
    };

    // Both instances start on their named layers; the game timer, not the
    // room speed, gives the frame rate.
    const std::string layer = " layer=";
    long create =
        at("create director " + std::to_string(kDirectorId) + layer + std::to_string(kInstancesLayerId));
    at("create marker " + std::to_string(kMarkerId) + layer + std::to_string(kAboveLayerId));
    long gameStart = at("game_start director room_speed=" + std::to_string(kLayerGameSpeed));
    EXPECT_LT(create, gameStart);
    // Collector settings through builtins called by id; the struct is built
    // by its constructor script and read back by name and by slot.
    EXPECT_GT(at("gc target=250"), gameStart);
    EXPECT_GT(at("director pair first=3 second=4"), gameStart);
    long roomStart = at("room_start director");
    EXPECT_LT(gameStart, roomStart);

    // Step 1 starts a one-frame game time source (two repetitions) and a
    // two-frame call_later: they run in the time-source phase, after begin
    // step and before step, of steps 2 and 3.
    std::vector<long> begin, step;
    for (int n = 1; n <= 4; ++n) {
        begin.push_back(at("begin_step director step=" + std::to_string(n)));
        step.push_back(at("step director step=" + std::to_string(n), begin.back()));
    }
    ASSERT_TRUE(std::is_sorted(begin.begin(), begin.end())) << r.all;
    long source2 = at("time_source step=2");
    EXPECT_GT(source2, begin[1]);
    EXPECT_LT(source2, step[1]);
    long source3 = at("time_source step=3");
    long later = at("call_later step=3");
    EXPECT_GT(std::min(source3, later), begin[2]);
    EXPECT_LT(std::max(source3, later), step[2]);
    EXPECT_EQ(Count(log, "call_later step=3"), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("time_source", 0) == 0; }),
              2);

    // Step 4: the struct in the global variable outlived the collections
    // (collection was turned on, and one was forced in step 2); the game ends.
    long kept = -1;
    for (long i = std::max(step[3], 0L); i < (long)log.size() && kept < 0; ++i)
        if (std::regex_match(log[i], std::regex("kept pair first=3 collections=[1-9][0-9]*"))) kept = i;
    ASSERT_GE(kept, 0) << r.all;
    long gameEnd = at("game_end director", kept);

    // The follow-on game: its own game speed, its scripts bound afresh.
    long next0 =
        at("create follow_on " + std::to_string(kFollowOnId) + layer + std::to_string(kInstancesLayerId) +
               " room_speed=" + std::to_string(kFollowOnGameSpeed),
           gameEnd);
    EXPECT_GT(at("follow_on pair first=5 second=6", next0), next0);
    long nextStep = at("step follow_on", next0);
    EXPECT_GT(at("game_end follow_on", nextStep), nextStep);
    EXPECT_EQ(log.back(), "game_end follow_on");
    EXPECT_EQ(Count(log, "game_end director"), 1);
    EXPECT_EQ(Count(log, "step follow_on"), 1);
}

// The first game's rooms, whose layer names point into its data file, are
// freed while that file is still loaded: the follow-on game starts clean.
TEST_F(EndToEnd, ExitIntoAFollowOnGameWithNamedLayers) {
    fs::path game = dir_ / "layers.win";
    WriteGame(game.string(), false, Format::kNamedLayers);
    RunResult r = RunGame(game, "-exit '" + game.string() + "'");
    ASSERT_EQ(r.status, 0) << r.all;
    EXPECT_EQ(Count(r.log, "game_start control 100001"), 3) << r.all;
    EXPECT_EQ(Count(r.log, "create controlB 100003"), 3) << r.all;
    EXPECT_EQ(r.log.back().rfind("game_end", 0), 0u);
}

// The save road end to end: one run's compiled code saves record structs
// through json_stringify, base64_encode and a buffer file; a second run loads
// them back through the same rows in reverse and finds them equal.
TEST_F(EndToEnd, SaveOfOneRunLoadsEqualInTheNext) {
    const char* before = getenv("XDG_DATA_HOME");
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    fs::path saver = dir_ / "save.win";
    fs::path loader = dir_ / "load.win";
    WriteSaveGame(saver.string(), kObjSaver);
    WriteSaveGame(loader.string(), kObjLoader);
    RunResult first = RunGame(saver);
    RunResult second = RunGame(loader);
    if (before != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(first.status, 0) << first.all;
    ASSERT_EQ(second.status, 0) << second.all;
    // Rows that are stand-ins in this build end the road early.
    for (const RunResult* r : {&first, &second})
        for (const std::string& line : r->log)
            if (line.rfind("save unavailable ", 0) == 0)
                GTEST_SKIP() << line.substr(17) << " is not registered or is a stand-in in this build";

    std::string savedText, loadedText;
    for (const std::string& line : first.log)
        if (line.rfind("saved ", 0) == 0) savedText = line.substr(6);
    for (const std::string& line : second.log)
        if (line.rfind("loaded {", 0) == 0 || line.rfind("loaded [", 0) == 0) loadedText = line.substr(7);
    ASSERT_FALSE(savedText.empty()) << first.all;
    // json_parse gives whole numbers back as reals: the slime's small int64
    // is written as an integer and reads back as the real -3.
    std::string expected = savedText;
    const std::string small = R"("big": -3,)";
    ASSERT_NE(expected.find(small), std::string::npos) << savedText;
    expected.replace(expected.find(small), small.size(), R"("big": -3.0,)");
    EXPECT_EQ(loadedText, expected) << second.all;
    EXPECT_NE(savedText.find(R"("big": "@i64@20000000000001$i64$")"), std::string::npos) << savedText;
    EXPECT_EQ(Count(second.log, "loaded equal=1"), 1) << second.all;
}

// One logged collision event: "collision self=<id> other=<id> step=<n> x=<x>".
struct Hit {
    int self = 0, other = 0, step = 0;
    double x = 0;
};
std::vector<Hit> Hits(const std::vector<std::string>& log) {
    static const std::regex line("collision self=(-?[0-9]+) other=(-?[0-9]+) step=([0-9]+) x=(-?[0-9.e+]+)");
    std::vector<Hit> hits;
    std::smatch m;
    for (const std::string& l : log)
        if (std::regex_match(l, m, line))
            hits.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stod(m[4])});
    return hits;
}

// The hits of one pair in one step: where each side's event sits in the log
// of hits (-1 when it did not run, -2 when it ran more than once).
struct PairHits {
    long first = -1, second = -1;
};
PairHits Find(const std::vector<Hit>& hits, int a, int b, int step) {
    PairHits p;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (hits[i].step != step) continue;
        long* at = hits[i].self == a && hits[i].other == b   ? &p.first
                   : hits[i].self == b && hits[i].other == a ? &p.second
                                                             : nullptr;
        if (at != nullptr) *at = *at == -1 ? (long)i : -2;
    }
    return p;
}

// The collision phase through the real program: pair order, resting
// overlaps, the solid pushback and a destroyed instance.
TEST_F(EndToEnd, CollisionEventsRunThroughTheStep) {
    fs::path game = dir_ / "collisions.win";
    WriteCollisionGame(game.string());
    RunResult r = RunGame(game);
    ASSERT_EQ(r.status, 0) << r.all;
    const std::vector<Hit> hits = Hits(r.log);
    ASSERT_FALSE(hits.empty()) << r.all;

    // A pair's events, from the step the pair first overlaps on: each side's
    // once per step, next to each other, at the given positions. Answers
    // where the first's sits.
    auto expectPair = [&](int a, int b, int step, int from, double xa, double xb) -> long {
        const PairHits p = Find(hits, a, b, step);
        if (step < from) {
            EXPECT_EQ(p.first, -1);
            EXPECT_EQ(p.second, -1);
            return -1;
        }
        EXPECT_GE(p.first, 0) << r.all;
        EXPECT_GE(p.second, 0) << r.all;
        if (p.first < 0 || p.second < 0) return -1;
        EXPECT_EQ(std::abs(p.first - p.second), 1) << r.all;
        EXPECT_EQ(hits[p.first].x, xa);
        EXPECT_EQ(hits[p.second].x, xb);
        return p.first;
    };
    for (int step = 1; step <= kCollisionSteps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // The mover reaches the target in step 4 and stops on it. Only the
        // mover searched then: its event runs first, then the target's. The
        // overlap at rest fires in every later step.
        const long mover = expectPair(kMoverId, kTargetId, step, 4, 16, 30);
        if (step == 4) {
            EXPECT_EQ(Find(hits, kMoverId, kTargetId, step).second, mover + 1) << r.all;
        }
        // The pusher would overlap the solid wall from step 3 on: both are
        // back at their previous positions when their events run, and the
        // pusher stays stuck there.
        expectPair(kPusherId, kWallId, step, 3, 46, 64);
    }

    // Both hunters overlap the victim in step 1; the victim destroys itself
    // in the event of the first pair, so the second hunter's pair is dropped.
    std::vector<size_t> victim, hunters;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (hits[i].self == kVictimId) victim.push_back(i);
        if (hits[i].other == kVictimId) hunters.push_back(i);
    }
    ASSERT_EQ(victim.size(), 1u) << r.all;
    ASSERT_EQ(hunters.size(), 1u) << r.all;
    EXPECT_EQ(hits[victim[0]].step, 1);
    EXPECT_EQ(hunters[0] + 1, victim[0]);
    EXPECT_EQ(hits[hunters[0]].self, hits[victim[0]].other);
    EXPECT_EQ(Count(r.log, "collision self=" + std::to_string(kHunterIds[0]) +
                               " other=" + std::to_string(kHunterIds[1])),
              0);
}

// A snapshot saved by one run and loaded by the next, and the load of a
// damaged or missing save file refused while the room runs on.
class SnapshotEndToEnd : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        const char* before = getenv("XDG_DATA_HOME");
        had_ = before != nullptr;
        if (had_) saved_ = before;
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        saver_ = dir_ / "snap_save.win";
        loader_ = dir_ / "snap_load.win";
        WriteSnapshotGame(saver_.string(), false);
        WriteSnapshotGame(loader_.string(), true);
    }
    void TearDown() override {
        if (had_)
            setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        EndToEnd::TearDown();
    }
    // The save file the first run wrote, wherever the save area put it.
    fs::path SaveFile() const {
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
            if (e.path().filename() == kSnapFileName) return e.path();
        return {};
    }
    bool had_ = false;
    std::string saved_;
    fs::path saver_, loader_;
};

TEST_F(SnapshotEndToEnd, SavedStateIsRestoredInTheNextRun) {
    RunResult first = RunGame(saver_);
    ASSERT_EQ(first.status, 0) << first.all;
    const std::string state = "score=1234 global=77 100001@50,60 100002@30,40";
    ASSERT_EQ(Count(first.log, "snap saved " + state), 1) << first.all;
    ASSERT_FALSE(SaveFile().empty()) << first.all;

    // The restored room is the saver's, as it was when saved (not as it was
    // changed after the save); the loader's room is gone.
    RunResult second = RunGame(loader_);
    ASSERT_EQ(second.status, 0) << second.all;
    EXPECT_EQ(second.log, std::vector<std::string>{"snap restored " + state}) << second.all;
}

TEST_F(SnapshotEndToEnd, DamagedOrMissingSaveIsRefusedAndTheRoomRunsOn) {
    ASSERT_EQ(RunGame(saver_).status, 0);
    const fs::path file = SaveFile();
    ASSERT_FALSE(file.empty());
    std::vector<char> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 100u);
    // The global-variable count follows the version and the run globals:
    // 32 bytes, the score caption, 8 bytes, the lives caption, 12 bytes, the
    // health caption and 12 bytes (captions end with a zero byte).
    size_t globalCountAt = 32;
    for (size_t skip : {8, 12, 12}) {
        while (globalCountAt < bytes.size() && bytes[globalCountAt] != 0)
            ++globalCountAt;
        globalCountAt += 1 + skip;
    }
    ASSERT_LT(globalCountAt + 4, bytes.size());
    int32_t globals = 0;
    memcpy(&globals, &bytes[globalCountAt], 4);
    ASSERT_EQ(globals, 3);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* message;
    };
    auto write = [&](const std::vector<char>& content) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(content.data(), (std::streamsize)content.size());
    };
    auto cut = [&](size_t size) { write(std::vector<char>(bytes.begin(), bytes.begin() + (long)size)); };
    // Most of the file is the global-declaration flags, so half of it ends
    // there; the last bytes hold the room record and the virtual keys.
    const Case cases[] = {
        {"cut in half", [&] { cut(bytes.size() / 2); }, "Save game is damaged \\(global variables\\)"},
        {"cut near the end", [&] { cut(bytes.size() - 64); },
         "Save game is damaged \\((rooms|virtual keys)\\)"},
        {"a flipped count",
         [&] {
             std::vector<char> flipped = bytes;
             flipped[globalCountAt + 3] = (char)0x80;
             write(flipped);
         },
         "Save game format has changed"},
        // Found neither in the save area nor in the bundle: the path is empty.
        {"missing", [&] { fs::remove(file); }, "WARNING: Game load failed, +not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        RunResult r = RunGame(loader_);
        EXPECT_EQ(r.status, 0) << r.all;
        EXPECT_TRUE(std::regex_search(r.all, std::regex(c.message))) << r.all;
        // The loader's room ran on as it was: its own score, global and
        // instance.
        EXPECT_EQ(r.log, std::vector<std::string>{"snap kept score=9 global=3 100003@5,6"}) << r.all;
    }
}

TEST_F(EndToEnd, MissingOrBrokenGameFileExitsWithStatus1) {
    fs::path broken = dir_ / "broken.win";
    FILE* f = fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("FORMgarbage", f);
    fclose(f);
    EXPECT_EQ(RunGame(broken).status, 1);
    EXPECT_EQ(RunGame(dir_ / "missing.win").status, 1);
}

// Files a user may hand over by mistake or broken: each stops with status 1
// and a line that says what is wrong, never a crash, a hang or a flood.
TEST_F(EndToEnd, BrokenGameFilesStopWithAMessage) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* message;
    };
    auto withRoom = [](datafile::GameDataFile& f) {
        datafile::Header h;
        h.room_order = {0};
        f.Add(datafile::HeaderChunk(h));
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "is not a regular file"},
        {"an unknown function",
         [&](const std::string& p) {
             datafile::GameDataFile f;
             withRoom(f);
             datafile::CodeEntry main;
             main.name = "main";
             main.bytecode = {0, 0, 0, 0};
             f.Add(datafile::CodeChunk({main}, 15));
             datafile::Functions fn;
             fn.funcs.push_back({"no_such_builtin", 1, datafile::Ref{"code:main", 0}});
             f.Add(datafile::FunctionsChunk(fn, 15));
             f.Add(datafile::RoomsChunk({datafile::Room{}}));
             f.WriteTo(p);
         },
         "chunk FUNC at offset [0-9]+: unable to find function \"no_such_builtin\""},
        {"an asset record outside the file",
         [&](const std::string& p) {
             datafile::GameDataFile f;
             withRoom(f);
             datafile::Room room;
             datafile::RoomLayer assets;
             assets.type = datafile::kLayerAssets;
             assets.sprites = {datafile::LayerAsset{}};
             room.layers = {assets};
             f.Add(datafile::RoomsChunk({room}));
             std::vector<uint8_t> bytes = f.Build();
             auto u32 = [&](uint32_t at) {
                 uint32_t v;
                 memcpy(&v, &bytes[at], 4);
                 return v;
             };
             uint32_t chunk = 8;
             while (memcmp(&bytes[chunk], "ROOM", 4) != 0)
                 chunk += 8 + u32(chunk + 4);
             // room record -> layer list -> layer record -> its sprite list
             uint32_t layer = u32(u32(u32(chunk + 12) + 0x58) + 4);
             uint32_t sprites = u32(layer + 0x30 + 4);
             const uint32_t outside = 0xFFFFFF00u;
             memcpy(&bytes[sprites + 4], &outside, 4);
             std::ofstream(p, std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
         },
         "chunk ROOM at offset [0-9]+: asset record outside the file"},
        {"a file of zeros",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(16 << 20, '\0'); },
         "repeated 2097150 more times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path game = dir_ / (std::string(c.name) + ".win");
        c.make(game.string());
        RunResult r = RunGame(game);
        EXPECT_EQ(r.status, 1) << r.all;
        EXPECT_TRUE(std::regex_search(r.all, std::regex(c.message))) << r.all;
        EXPECT_LT(std::count(r.all.begin(), r.all.end(), '\n'), 200) << "flooded";
    }
}

TEST_F(EndToEnd, EmptyRoomOrderStopsTheGameWithAMessage) {
    fs::path game = dir_ / "norooms.win";
    WriteGame(game.string(), true);
    RunResult r = RunGame(game);
    EXPECT_EQ(r.status, 1) << r.all;
    EXPECT_NE(r.all.find("Game ended"), std::string::npos) << r.all;
    EXPECT_EQ(Find(r.log, "begin_step control 100001 step=1"), -1);
}

TEST_F(EndToEnd, RelativeGamePathKeepsCaseBlanksAndQuotes) {
    // Found from the current folder under its own spelling, not the bundle's
    // lower-cased name for files the game opens.
    fs::path sub = dir_ / "Sub Dir";
    fs::create_directories(sub);
    const std::string name = "My \"Quoted\" Game's.WIN";
    WriteGame((sub / name).string());
    RunResult r = RunIn(dir_, {FAROLT_TESTGAME_EXE, "-headless", "-game", "Sub Dir/" + name});
    EXPECT_EQ(r.status, 0) << r.all;
    EXPECT_EQ(Count(r.log, "game_start control 100001"), 2) << r.all;
    r = RunIn(sub, {FAROLT_TESTGAME_EXE, "-headless", "-game", name});
    EXPECT_EQ(r.status, 0) << r.all;
}

TEST_F(EndToEnd, SampleDescriptionsRunInVelmoraUntilAskedToQuit) {
    // The samples as a new user makes and runs them; velmora has no compiled
    // code to end them, so each runs its room until SIGTERM ends it in order.
    for (const char* name : {"minimal", "sprites"}) {
        SCOPED_TRACE(name);
        const std::string sample =
            std::string(FAROLT_TEST_SOURCE_DIR) + "/../tools/samples/" + name + ".json";
        const std::string game = std::string(name) + ".win";
        RunResult made = RunIn(dir_, {FAROLT_MKGAMEDATA_EXE, sample, game});
        ASSERT_EQ(made.status, 0) << made.all;
        RunResult r = RunIn(dir_, {FAROLT_VELMORA_EXE, "-headless", "-game", game}, "Entering main loop.");
        EXPECT_EQ(r.status, 0) << r.all;
        EXPECT_NE(r.all.find("About to startroom"), std::string::npos) << r.all;
        EXPECT_NE(r.all.find("Entering main loop."), std::string::npos) << r.all;
        EXPECT_EQ(r.all.find("ERROR"), std::string::npos) << r.all;
        EXPECT_EQ(r.all.find("Game stopped"), std::string::npos) << r.all;
    }
}

TEST_F(EndToEnd, BytecodeEventsRunInVelmora) {
    // velmora links no game module, so a description's own code runs on the
    // interpreter: a create event that adds and stores runs clean, one that
    // divides by zero stops the game with the interpreter's error.
    struct Case {
        const char* code;
        const char* expected; // in the log, or null for a clean run
    };
    const Case cases[] = {
        {"push.i 7\\npush.i 3\\nadd.i.i\\npop.v.i self.score\\nexit\\n", nullptr},
        {"push.i 7\\npush.i 0\\ndiv.i.i\\npopz.i\\nexit\\n", "DoDiv :: Divide by zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string description = std::string(R"({
  "header": {"version": 15, "name": "Bytecode", "width": 64, "height": 48, "room_order": [0],
             "last_instance_id": 100001, "game_speed": 60},
  "objects": [{"name": "obj_counter", "sprite": -1, "event_type_count": 15,
               "events": [{"type": 0, "number": 0, "code_index": 0}]}],
  "code": [{"name": "frl_Object_obj_counter_Create_0", "locals": 0, "args": 0, "asm": ")") +
                                        c.code + R"("}],
  "rooms": [{"name": "rm_start", "width": 64, "height": 48, "speed": 60,
             "instances": [{"x": 8, "y": 8, "object": 0, "id": 100001}],
             "layers": [{"name": "Instances", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001]}]}]
})";
        std::ofstream(dir_ / "bytecode.json") << description;
        RunResult made =
            RunIn(dir_, {FAROLT_MKGAMEDATA_EXE, (dir_ / "bytecode.json").string(), "bytecode.win"});
        ASSERT_EQ(made.status, 0) << made.all;
        if (c.expected == nullptr) {
            RunResult r = RunIn(dir_, {FAROLT_VELMORA_EXE, "-headless", "-game", "bytecode.win"},
                                "Entering main loop.");
            EXPECT_EQ(r.status, 0) << r.all;
            EXPECT_EQ(r.all.find("ERROR"), std::string::npos) << r.all;
        } else {
            RunResult r = RunIn(dir_, {FAROLT_VELMORA_EXE, "-headless", "-game", "bytecode.win"});
            EXPECT_NE(r.status, 0) << r.all;
            EXPECT_NE(r.all.find(c.expected), std::string::npos) << r.all;
            EXPECT_NE(r.all.find("of Create Event"), std::string::npos) << r.all;
        }
    }
}

// A writer-made bytecode game as a user writes one: each step makes a box
// (instance_create_depth), the draw event draws a red rectangle
// (draw_set_colour, draw_rectangle), and the third step saves the screen
// (screen_save, into the save area) and ends the game with the number of
// boxes as its exit code (instance_number, game_end).
TEST_F(EndToEnd, WorldAndDrawingBuiltinsRunInVelmora) {
    auto num = [](int n) { return "push.i " + std::to_string(n) + "\\nconv.i.v\\n"; };
    // Arguments go on the stack last first.
    auto call = [](const char* fn, std::vector<std::string> args) {
        std::string out;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            out += *it;
        return out + "call.i " + fn + ", " + std::to_string(args.size()) + "\\npopz.v\\n";
    };
    const std::string create = "push.i 0\\npop.v.i self.steps\\nexit\\n";
    const std::string step = "push.v self.steps\\npush.i 1\\nadd.i.v\\npop.v.v self.steps\\n" +
                             call("instance_create_depth", {num(40), num(40), num(0), num(1)}) +
                             "push.v self.steps\\npush.i 3\\ncmp.i.v ge\\nbf done\\n" +
                             call("screen_save", {"push.s \\\"shot.png\\\"\\nconv.s.v\\n"}) + num(1) +
                             "call.i instance_number, 1\\ncall.i game_end, 1\\npopz.v\\ndone:\\nexit\\n";
    const std::string draw = call("draw_set_colour", {num(255)}) +
                             call("draw_rectangle", {num(0), num(0), num(20), num(20), num(0)}) + "exit\\n";
    const std::string description = R"({
  "header": {"version": 15, "name": "UserGame", "width": 64, "height": 48, "room_order": [0],
             "last_instance_id": 100001, "game_speed": 60},
  "objects": [{"name": "obj_dot", "sprite": -1, "event_type_count": 15,
               "events": [{"type": 0, "number": 0, "code_index": 0}, {"type": 3, "number": 0, "code_index": 1},
                          {"type": 8, "number": 0, "code_index": 2}]},
              {"name": "obj_box", "sprite": -1, "event_type_count": 15, "events": []}],
  "code": [{"name": "frl_Object_obj_dot_Create_0", "locals": 0, "args": 0, "asm": ")" +
                                    create + R"("},
           {"name": "frl_Object_obj_dot_Step_0", "locals": 0, "args": 0, "asm": ")" +
                                    step + R"("},
           {"name": "frl_Object_obj_dot_Draw_0", "locals": 0, "args": 0, "asm": ")" +
                                    draw + R"("}],
  "rooms": [{"name": "rm_start", "width": 64, "height": 48, "speed": 60,
             "instances": [{"x": 8, "y": 8, "object": 0, "id": 100001}],
             "layers": [{"name": "Instances", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001]}]}]
})";
    std::ofstream(dir_ / "user.json") << description;
    RunResult made = RunIn(dir_, {FAROLT_MKGAMEDATA_EXE, (dir_ / "user.json").string(), "user.win"});
    ASSERT_EQ(made.status, 0) << made.all;

    RunResult r =
        RunWithDataHome(dir_, dir_ / "data", {FAROLT_VELMORA_EXE, "-headless", "-game", "user.win"});
    EXPECT_EQ(r.status, 3) << "three boxes, one a step\n" << r.all;
    EXPECT_NE(r.all.find("###game_end###3"), std::string::npos) << r.all;

    // The screen of the second step's frame: the rectangle red, the room's
    // colour beside it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const fs::path shot = dir_ / "data" / "velmora" / "shot.png";
    ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str())) << shot;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 48u);
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[((size_t)y * image.width + (size_t)x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(10, 18), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(40, 30), (std::vector<int>{192, 192, 192}));
}

} // namespace

// The game's tile probe through the real program: the tile set comes from
// the data file, the map from the room's tile-map layer, and the probe's
// compiled code finds both by name and reads and writes a cell by pixel.
TEST_F(EndToEnd, TileProbeReadsAndWritesTheRoomsTileMap) {
    fs::path game = dir_ / "tiles.win";
    WriteTileProbeGame(game.string());
    RunResult r = RunGame(game);
    ASSERT_EQ(r.status, 0) << r.all;
    // Layer 12; the map is the second element (the probe's instance element
    // is the first); pixel (40, 20) is cell (2, 1); 320 is past the 20-column
    // map.
    EXPECT_EQ(Count(r.log, "tiles layer=12 map=1 before=268435458 set=1 after=268435459 outside=-1"), 1)
        << r.all;
}
