// Builtin registration: the families in their fixed order, and the debug-mode swap.
#include "engine/runner/frame/builtin_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/support/run_globals.h"
#include "engine/script/code/function_table.h"
#include "engine/host/engine_services.h"

namespace {

std::vector<std::string> g_lines;

TEST(BuiltinRegistration, FamiliesRegisterInTheirFixedOrder) {
    Engine_ResetForTests();
    g_lines.clear();
    g_pConsoleListener = [](bool debug, const char* text) {
        if (debug) g_lines.emplace_back(text);
    };
    InitFRLFunctions();
    g_pConsoleListener = nullptr;

    // The group lines, in order, with nothing else written between the first and the last.
    std::vector<std::string> groups;
    bool inside = false;
    for (const std::string& l : g_lines) {
        if (l == "HighScore..") inside = true;
        if (inside) groups.push_back(l);
        if (l == "Fini\n") inside = false;
    }
    const std::vector<std::string> expected = {
        "HighScore..", "Game..",        "Math..",        "Graphic..",  "Action..",  "File..",
        "Resource..",  "Interaction..", "3D..",          "Particle..", "Misc..",    "Time..",
        "DS..",        "Sound..",       "Physics..",     "Gamepad..",  "Buffers..", "Networking..",
        "Shaders..",   "Ovkin..",       "Multiplayer..", "Fini\n"};
    EXPECT_EQ(groups, expected);

    // Every row the families added is reachable by its name, at its own id.
    for (int id = 0; id < the_numb; ++id) {
        int found = -1;
        ASSERT_TRUE(Code_Function_Find(the_functions[id].f_name, &found)) << the_functions[id].f_name;
        EXPECT_LE(found, id) << the_functions[id].f_name;
    }
    Engine_ResetForTests();
}

// Each family's rows follow the previous family's: the first and last row of
// every family that registers rows, in the fixed family order (a family whose
// last row is not fixed here only has to start after the previous one). The
// platform family holds the 8 string encodings, then the object model's 27
// builtins. The graphics family ends with the vector anti-aliasing settings.
TEST(BuiltinRegistration, FamiliesTakeConsecutiveIdsInTheirOrder) {
    FINALIZE_Code_Function();
    InitFRLFunctions();
    struct Family {
        const char* name;
        const char* first;
        const char* last; // null: not fixed here
        int count;        // 0: not fixed here
    };
    const Family families[] = {
        {"Game", "instance_create_depth", "mp_potential_path_object", 0},
        {"Math", "is_bool", "weak_ref_any_alive", 171},
        {"Graphic", "display_get_width", "draw_get_swf_aa_level", 264},
        {"File", "file_bin_open", "load_csv", 64},
        {"Interaction", "keyboard_check", "draw_highscore", 21 + 21},
        {"3D (always: matrices and flushes)", "matrix_get", "draw_flush", 12},
        {"Misc", "variable_global_exists", "date_get_timezone", 0},
        {"Time", "time_source_create", "call_cancel", 21},
        {"DS", "ds_set_precision", "ds_grid_sort", 136},
        {"Physics", "physics_world_create", "physics_particle_set_gravity_scale", 98},
        {"Gamepad", "gamepad_is_supported", "gamepad_get_hardware_mappings", 28 + 1},
        {"Buffers", "buffer_create", "buffer_decompress", 41},
        // vertex_colour counts under both spellings.
        {"Buffers (vertex buffers)", "vertex_create_buffer", "vertex_create_buffer_from_buffer_ext", 23},
        {"Shaders", "shader_set", "texture_get_texel_height", 18},
        {"Shaders (vertex formats)", "vertex_format_begin", "vertex_format_add_custom", 11},
        {"Ovkin", "base64_encode", "@@CopyStatic@@", 8 + 27},
    };
    int next = 0, previousFirst = -1;
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        int first = -1, last = -1;
        ASSERT_TRUE(Code_Function_Find(f.first, &first));
        if (next >= 0)
            EXPECT_EQ(first, next) << "the family starts where the previous one ended";
        else
            EXPECT_GT(first, previousFirst) << "the family follows the previous one";
        previousFirst = first;
        if (f.last == nullptr) {
            next = -1;
            continue;
        }
        ASSERT_TRUE(Code_Function_Find(f.last, &last));
        EXPECT_GE(last, first);
        if (f.count != 0) {
            EXPECT_EQ(last - first + 1, f.count);
        }
        next = last + 1;
    }
    // "new", struct literals and the other object syntax resolve to builtins.
    for (const char* name : {"@@NewObject@@", "@@NewFRLArray@@", "@@Other@@", "@@typeof@@"}) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    }
    FINALIZE_Code_Function();
}

TEST(BuiltinRegistration, DebugModeIsCheckedAtLoadAndSwitchable) {
    EXPECT_TRUE(g_DebugMode);
    SetDebugMode(false);
    EXPECT_FALSE(g_DebugMode);
    SetDebugMode(true);
    EXPECT_TRUE(g_DebugMode);
}

} // namespace
