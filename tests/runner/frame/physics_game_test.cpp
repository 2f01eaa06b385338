// A writer-made physics game run by velmora (its code is bytecode): a physics room whose
// box object falls onto a static ground object; the box's collision event
// with the ground ends the game with 40 plus the other object's index.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/runner/frame/e2e_run.h"

namespace {

namespace fs = std::filesystem;

const char kGame[] = R"({
  "header": {"version": 15, "name": "Drop", "width": 128, "height": 128, "room_order": [0],
             "last_instance_id": 100002, "game_speed": 60},
  "texture_page_entries": [{"x": 0, "y": 0, "w": 16, "h": 16, "cropw": 16, "croph": 16, "ow": 16, "oh": 16}],
  "sprites": [{"name": "spr_block", "width": 16, "height": 16, "bbox_right": 15, "bbox_bottom": 15,
               "frames": [0]}],
  "objects": [
    {"name": "obj_box", "sprite": 0, "event_type_count": 15, "physics": true, "shape": 1, "density": 0.5,
     "vertices": [[0, 0], [16, 0], [16, 16], [0, 16]],
     "events": [{"type": 4, "number": 1, "code_index": 0}]},
    {"name": "obj_ground", "sprite": 0, "event_type_count": 15, "physics": true, "shape": 1, "density": 0,
     "vertices": [[0, 0], [128, 0], [128, 16], [0, 16]], "events": []}],
  "code": [{"name": "frl_Object_obj_box_Collision_1", "locals": 0, "args": 0,
            "asm": "push.v other.object_index\npush.i 40\nadd.i.v\ncall.i game_end, 1\npopz.v\nexit\n"}],
  "rooms": [{"name": "rm_drop", "width": 128, "height": 128, "speed": 60,
             "physics": true, "gravity_x": 0, "gravity_y": 10, "pix_to_meters": 0.1,
             "instances": [{"x": 40, "y": 40, "object": 0, "id": 100001},
                           {"x": 0, "y": 64, "object": 1, "id": 100002}],
             "layers": [{"name": "Instances", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001, 100002]}]}]
})";

TEST(PhysicsGame, ABoxFallsOntoTheGroundAndItsCollisionEventEndsTheGame) {
    const fs::path dir = fs::temp_directory_path() / ("physics_game_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "drop.json") << kGame;
    const e2e::RunResult made = e2e::RunIn(dir, {FAROLT_MKGAMEDATA_EXE, "drop.json", "drop.win"});
    ASSERT_EQ(made.status, 0) << made.all;
    // A box that never lands would hang the run: it is ended and the test fails.
    const e2e::RunResult r =
        e2e::RunInWithin(dir, 60, {FAROLT_VELMORA_EXE, "-headless", "-game", "drop.win"});
    EXPECT_EQ(r.status, 41) << r.all;
    EXPECT_NE(r.all.find("###game_end###41"), std::string::npos) << r.all;
    EXPECT_EQ(r.all.find("ERROR"), std::string::npos) << r.all;
    fs::remove_all(dir);
}

} // namespace
