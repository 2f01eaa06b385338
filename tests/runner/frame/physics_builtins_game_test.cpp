// A writer-made physics game run by velmora (which interprets the game's
// bytecode; the test program's compiled module would replace it): a physics room whose
// one instance builds its body from bytecode (physics_world_create,
// physics_fixture_create, shape, density, bind), pushes itself with
// physics_apply_force every step, and after the third step reads phy_speed_x
// and ends the game with 3 when it moves to the right (4 when it does not).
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

using asmtext::Call;
using asmtext::Int;
const std::string kFixture = "push.v self.fix\\n";

std::string Description() {
    const std::string create = "push.d 0.1\\nconv.d.v\\ncall.i physics_world_create, 1\\npopz.v\\n"
                               "call.i physics_fixture_create, 0\\npop.v.v self.fix\\n" +
                               Call("physics_fixture_set_box_shape", {kFixture, Int(8), Int(8)}) +
                               Call("physics_fixture_set_density", {kFixture, Int(1)}) +
                               Call("physics_fixture_bind", {kFixture, Int(-1)}) +
                               Call("physics_world_gravity", {Int(0), Int(0)}) +
                               "push.i 0\\npop.v.i self.steps\\nexit\\n";
    const std::string step =
        Call("physics_apply_force", {"push.v self.x\\n", "push.v self.y\\n", Int(50), Int(0)}) +
        "push.v self.steps\\npush.i 1\\nadd.i.v\\npop.v.v self.steps\\n" +
        "push.v self.steps\\npush.i 3\\ncmp.i.v ge\\nbf done\\n"
        "push.v self.phy_speed_x\\npush.i 0\\ncmp.i.v gt\\nbf still\\n" +
        Call("game_end", {Int(3)}) + "b done\\nstill:\\n" + Call("game_end", {Int(4)}) + "done:\\nexit\\n";
    return R"({
  "header": {"version": 15, "name": "PhysicsGame", "width": 128, "height": 96, "room_order": [0],
             "last_instance_id": 100001, "game_speed": 60},
  "objects": [{"name": "obj_crate", "sprite": -1, "event_type_count": 15,
               "events": [{"type": 0, "number": 0, "code_index": 0}, {"type": 3, "number": 0, "code_index": 1}]}],
  "code": [{"name": "frl_Object_obj_crate_Create_0", "locals": 0, "args": 0, "asm": ")" +
           create + R"("},
           {"name": "frl_Object_obj_crate_Step_0", "locals": 0, "args": 0, "asm": ")" +
           step + R"("}],
  "rooms": [{"name": "rm_physics", "width": 128, "height": 96, "speed": 60,
             "physics": true, "gravity_x": 0, "gravity_y": 10, "pix_to_meters": 0.1,
             "instances": [{"x": 32, "y": 48, "object": 0, "id": 100001}],
             "layers": [{"name": "Instances", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001]}]}]
})";
}

TEST(PhysicsBuiltinsGame, BytecodeBuildsABodyPushesItAndReadsItsSpeed) {
    const fs::path dir =
        fs::temp_directory_path() / ("farolt_physics_builtins_game_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "physics.json") << Description();
    const e2e::RunResult made =
        e2e::RunInWithin(dir, 60, {FAROLT_MKGAMEDATA_EXE, "physics.json", "physics.win"});
    ASSERT_EQ(made.status, 0) << made.all;
    const e2e::RunResult run =
        e2e::RunInWithin(dir, 60, {FAROLT_VELMORA_EXE, "-headless", "-game", "physics.win"});
    const std::string& out = run.all;
    fs::remove_all(dir);
    EXPECT_EQ(run.status, 3) << out;
    EXPECT_NE(out.find("###game_end###3"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

} // namespace
