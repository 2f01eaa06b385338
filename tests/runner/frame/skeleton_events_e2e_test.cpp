// A writer-made game with a skeleton sprite run by the real program: the
// instance is drawn every frame, its animation passes an event key, and the
// object's animation-event handler logs event_data's map and ends the game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runner/frame/e2e_run.h"

namespace {

namespace fs = std::filesystem;

// The skeleton: a 2-second "walk" whose event "hit" fires at 0.5 s (frame
// 30 at room speed 60), with its own integer, float and string.
const char* const kSkeletonJson =
    R"({"bones": [{"name": "root"}], )"
    R"("slots": [{"name": "body", "bone": "root", "attachment": "box"}], )"
    R"("skins": [{"name": "default", "attachments": {"body": {"box": {"type": "boundingbox", )"
    R"("vertexCount": 3, "vertices": [0, 0, 10, 0, 0, 10]}}}}], )"
    R"("events": {"hit": {"int": 1, "float": 0.5, "string": "dflt"}}, )"
    R"("animations": {"walk": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}}, )"
    R"("events": [{"time": 0.5, "name": "hit", "int": 3, "float": 0.25, "string": "x"}]}}})";
const char* const kAtlas =
    "page.png\nsize: 16,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "box\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n"
    "  index: -1\n";

// Escapes text for a JSON string.
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Assembly lines (already escaped for the description) that show a text and
// each key of event_data's map, then end the game.
std::string EventHandler() {
    auto log = [](const std::string& pushes) { return pushes + "call.i show_message, 1\\npopz.v\\n"; };
    std::string code = log("push.s \\\"E2E event59\\\"\\nconv.s.v\\n");
    for (const char* key : {"name", "track", "integer", "float", "string"})
        code += log(std::string("push.s \\\"") + key +
                    "\\\"\\nconv.s.v\\npushbltn.v builtin.event_data\\ncall.i ds_map_find_value, 2\\n");
    return code + "push.i 0\\nconv.i.v\\ncall.i game_end, 1\\npopz.v\\nexit\\n";
}

// A step event that ends the game with code 2 after two loops of the
// animation, so that a missing event fails at once.
const char* const kGiveUp = "push.v self.steps\\npush.i 1\\nadd.i.v\\npop.v.v self.steps\\n"
                            "push.v self.steps\\npush.i 240\\ncmp.i.v ge\\nbf done\\n"
                            "push.i 2\\nconv.i.v\\ncall.i game_end, 1\\npopz.v\\ndone:\\nexit\\n";

// show_message logs "Farolt: <text>" when there is no window: the
// "E2E event59" line and the five lines after it, without that prefix.
std::vector<std::string> EventLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    bool logging = false;
    for (std::string s; std::getline(in, s) && lines.size() < 6;) {
        if (s == "Farolt: E2E event59") logging = true;
        if (logging && s.rfind("Farolt: ", 0) == 0) lines.push_back(s.substr(8));
    }
    return lines;
}

TEST(SkeletonEventsEndToEnd, AnAnimationEventRunsTheHandlerWithItsMap) {
    const fs::path dir = fs::temp_directory_path() / ("farolt_skeleton_e2e_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string description = R"({
  "header": {"version": 15, "name": "SkeletonEvents", "width": 64, "height": 48, "room_order": [0],
             "last_instance_id": 100001, "game_speed": 60},
  "sprites": [{"name": "spr_skeleton", "width": 16, "height": 16, "extended": true, "version": 3, "kind": 2,
               "skeleton_version": 3, "skeleton_json": )" +
                                    Json(kSkeletonJson) + R"(, "skeleton_atlas": )" + Json(kAtlas) + R"(}],
  "objects": [{"name": "obj_skeleton", "sprite": 0, "event_type_count": 15,
               "events": [{"type": 7, "number": 59, "code_index": 0}, {"type": 0, "number": 0, "code_index": 1},
                          {"type": 3, "number": 0, "code_index": 2}]}],
  "code": [{"name": "frl_Object_obj_skeleton_Other_59", "locals": 0, "args": 0, "asm": ")" +
                                    EventHandler() + R"("},
           {"name": "frl_Object_obj_skeleton_Create_0", "locals": 0, "args": 0,
            "asm": "push.i 0\npop.v.i self.steps\nexit\n"},
           {"name": "frl_Object_obj_skeleton_Step_0", "locals": 0, "args": 0, "asm": ")" +
                                    kGiveUp + R"("}],
  "rooms": [{"name": "rm_start", "width": 64, "height": 48, "speed": 60,
             "instances": [{"x": 32, "y": 24, "object": 0, "id": 100001}],
             "layers": [{"name": "Instances", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001]}]}]
})";
    std::ofstream(dir / "skeleton.json") << description;
    e2e::RunResult made = e2e::RunInWithin(dir, 60, {FAROLT_MKGAMEDATA_EXE, "skeleton.json", "skeleton.win"});
    ASSERT_EQ(made.status, 0) << made.all;
    e2e::RunResult r = e2e::RunInWithin(dir, 60, {FAROLT_VELMORA_EXE, "-headless", "-game", "skeleton.win"});
    EXPECT_EQ(r.status, 0) << r.all;
    EXPECT_EQ(EventLines(r.all), (std::vector<std::string>{"E2E event59", "hit", "0", "3", "0.25", "x"}))
        << r.all;
    fs::remove_all(dir);
}

} // namespace
