// A writer-made particle game run by velmora: a physics room with a static
// ground; the emitter's create event builds a particle group over the ground
// and one single particle, its step event counts steps and after the tenth
// reads physics_particle_count, ending the game with 3 when every particle is
// still there (4 when not).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/runner/frame/asm_calls.h"
#include "tests/runner/frame/e2e_run.h"

namespace {

namespace fs = std::filesystem;

using namespace asmtext;

std::string Description() {
    const std::string kFixture = "push.v self.fix\\n";
    const std::string ground = "call.i physics_fixture_create, 0\\npop.v.v self.fix\\n" +
                               Call("physics_fixture_set_box_shape", {kFixture, Int(64), Int(8)}) +
                               Call("physics_fixture_set_density", {kFixture, Int(0)}) +
                               Call("physics_fixture_bind", {kFixture, Int(-1)}) + "exit\\n";
    // Group: flags 0, group flags 0, at (64, 60), angle 0, still, colour 255, alpha 1,
    // strength 1, category 1; a 6 x 6 pixel box. Then one particle at (20, 60).
    const std::string emitter =
        Call("physics_particle_group_begin", {Int(0), Int(0), Int(64), Int(60), Int(0), Int(0), Int(0),
                                              Int(0), Int(255), Int(1), Int(1), Int(1)}) +
        Call("physics_particle_group_box", {Int(6), Int(6), Int(0)}) +
        "call.i physics_particle_group_end, 0\\npop.v.v self.group\\n" +
        Call("physics_particle_create",
             {Int(0), Int(20), Int(60), Int(0), Int(0), Int(255), Int(1), Int(2)}) +
        "push.v self.group\\ncall.i physics_particle_group_count, 1\\npush.i 1\\nadd.i.v\\n"
        "pop.v.v self.made\\npush.i 0\\npop.v.i self.steps\\nexit\\n";
    const std::string step =
        "push.v self.steps\\npush.i 1\\nadd.i.v\\npop.v.v self.steps\\n"
        "push.v self.steps\\npush.i 10\\ncmp.i.v ge\\nbf done\\n"
        "push.v self.made\\npush.i 2\\ncmp.i.v ge\\nbf still\\n"
        "call.i physics_particle_count, 0\\npush.v self.made\\ncmp.v.v eq\\nbf still\\n" +
        Call("game_end", {Int(3)}) + "b done\\nstill:\\n" + Call("game_end", {Int(4)}) + "done:\\nexit\\n";
    return R"({
  "header": {"version": 15, "name": "ParticleGame", "width": 128, "height": 96, "room_order": [0],
             "last_instance_id": 100002, "game_speed": 60},
  "objects": [{"name": "obj_ground", "sprite": -1, "event_type_count": 15,
               "events": [{"type": 0, "number": 0, "code_index": 0}]},
              {"name": "obj_emitter", "sprite": -1, "event_type_count": 15,
               "events": [{"type": 0, "number": 0, "code_index": 1}, {"type": 3, "number": 0, "code_index": 2}]}],
  "code": [{"name": "frl_Object_obj_ground_Create_0", "locals": 0, "args": 0, "asm": ")" +
           ground + R"("},
           {"name": "frl_Object_obj_emitter_Create_0", "locals": 0, "args": 0, "asm": ")" +
           emitter + R"("},
           {"name": "frl_Object_obj_emitter_Step_0", "locals": 0, "args": 0, "asm": ")" +
           step + R"("}],
  "rooms": [{"name": "rm_particles", "width": 128, "height": 96, "speed": 60,
             "physics": true, "gravity_x": 0, "gravity_y": 10, "pix_to_meters": 0.1,
             "instances": [{"x": 64, "y": 88, "object": 0, "id": 100001},
                           {"x": 0, "y": 0, "object": 1, "id": 100002}],
             "layers": [{"name": "Instances", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001, 100002]}]}]
})";
}

TEST(PhysicsParticleGame, BytecodeMakesParticlesOnAGroundStepsAndCountsThem) {
    const fs::path dir =
        fs::temp_directory_path() / ("farolt_physics_particle_game_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "particles.json") << Description();
    const e2e::RunResult made = e2e::RunIn(dir, {FAROLT_MKGAMEDATA_EXE, "particles.json", "particles.win"});
    ASSERT_EQ(made.status, 0) << made.all;
    const e2e::RunResult run = e2e::RunIn(dir, {FAROLT_VELMORA_EXE, "-headless", "-game", "particles.win"});
    fs::remove_all(dir);
    EXPECT_EQ(run.status, 3) << run.all;
    EXPECT_NE(run.all.find("###game_end###3"), std::string::npos) << run.all;
    EXPECT_EQ(run.all.find("ERROR"), std::string::npos) << run.all;
}

} // namespace
