// Runs velmora_testgame on a two-room game made by the writer and checks the
// order of what its compiled events logged.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/runner/e2e/test_game_layout.h"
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

struct RunResult {
    int status = -1;
    std::vector<std::string> log; // the "E2E " lines without the prefix
    std::string all;
};

RunResult RunGame(const fs::path& game, const std::string& extra = "") {
    RunResult r;
    std::string cmd = std::string("'") + FAROLT_TESTGAME_EXE + "' -headless -game '" + game.string() + "' " +
                      extra + " 2>&1";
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

TEST_F(EndToEnd, TwoRoomGameRunsItsEventsInOrder) {
    fs::path game = dir_ / "game.win";
    WriteGame(game.string());
    RunResult r = RunGame(game);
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
    long s1 = Find(log, "begin_step control 100001 step=1");
    long s2 = Find(log, "begin_step control 100001 step=2");
    long s3 = Find(log, "begin_step control 100001 step=3");
    ASSERT_GE(s1, 0);
    ASSERT_GT(s2, s1);
    ASSERT_GT(s3, s2);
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
        EXPECT_EQ(log[i].rfind("draw", 0), std::string::npos) << log[i];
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

TEST_F(EndToEnd, ExitSwitchRunsTheNamedGameAfterThisOne) {
    fs::path game = dir_ / "game.win";
    WriteGame(game.string());
    RunResult r = RunGame(game, "-exit '" + game.string() + "'");
    ASSERT_EQ(r.status, 0) << r.all;
    // Two starts of the first game (one restart), one of the follow-on game.
    EXPECT_EQ(Count(r.log, "game_start control 100001"), 3) << r.all;
    EXPECT_EQ(r.log.back().rfind("game_end", 0), 0u);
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

TEST_F(EndToEnd, MissingOrBrokenGameFileExitsWithStatus1) {
    fs::path broken = dir_ / "broken.win";
    FILE* f = fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("FORMgarbage", f);
    fclose(f);
    EXPECT_EQ(RunGame(broken).status, 1);
    EXPECT_EQ(RunGame(dir_ / "missing.win").status, 1);
}

TEST_F(EndToEnd, EmptyRoomOrderStopsTheGameWithAMessage) {
    fs::path game = dir_ / "norooms.win";
    WriteGame(game.string(), true);
    RunResult r = RunGame(game);
    EXPECT_EQ(r.status, 1) << r.all;
    EXPECT_NE(r.all.find("Game ended"), std::string::npos) << r.all;
    EXPECT_EQ(Find(r.log, "begin_step control 100001 step=1"), -1);
}

} // namespace
