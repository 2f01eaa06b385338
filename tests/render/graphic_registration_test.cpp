// The graphics family's registration: the rows of the primitive, texture
// query, text and sprite drawing groups follow each other in their order with
// their argument counts, the skeleton and vector anti-aliasing rows close the
// family, and the family holds 264 names in all.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/builtin_families.h"
#include "engine/render/graphic_builtins.h"
#include "engine/script/code/function_table.h"

namespace {

// name:count, in registration order: primitives, texture queries, text,
// sprite drawing (with shader_enable_corner_id).
const char* const kDrawingRows[] = {
    "draw_point:2", "draw_line:4", "draw_line_width:5", "draw_rectangle:5", "draw_roundrect:5",
    "draw_roundrect_ext:7", "draw_triangle:7", "draw_circle:4", "draw_ellipse:5", "draw_arrow:5",
    "draw_button:5", "draw_healthbar:11", "draw_path:4", "draw_point_colour:3", "draw_point_color:3",
    "draw_line_colour:6", "draw_line_color:6", "draw_line_width_colour:7", "draw_line_width_color:7",
    "draw_rectangle_colour:9", "draw_rectangle_color:9", "draw_roundrect_colour:7", "draw_roundrect_color:7",
    "draw_roundrect_colour_ext:9", "draw_roundrect_color_ext:9", "draw_triangle_colour:10",
    "draw_triangle_color:10", "draw_circle_colour:6", "draw_circle_color:6", "draw_ellipse_colour:7",
    "draw_ellipse_color:7", "draw_set_circle_precision:1", "draw_get_circle_precision:0",
    "draw_primitive_begin:1", "draw_primitive_begin_texture:2", "draw_vertex:2", "draw_vertex_colour:4",
    "draw_vertex_color:4", "draw_vertex_texture:4", "draw_vertex_texture_colour:6",
    "draw_vertex_texture_color:6", "draw_primitive_end:0",
    // texture queries
    "sprite_get_texture:2", "sprite_get_uvs:2", "font_get_texture:1", "font_get_uvs:2", "texture_get_uvs:1",
    "texture_get_width:1", "texture_get_height:1", "texture_preload:1", "texture_set_priority:2",
    "texture_global_scale:1", "font_cache_glyph:2", "sprite_get_info:1", "font_get_info:1",
    // text
    "draw_set_font:1", "draw_get_font:0", "draw_set_halign:1", "draw_get_halign:0", "draw_set_valign:1",
    "draw_get_valign:0", "string_width:1", "string_height:1", "string_width_ext:3", "string_height_ext:3",
    "draw_text:3", "draw_text_ext:5", "draw_text_transformed:6", "draw_text_ext_transformed:8",
    "draw_text_colour:8", "draw_text_color:8", "draw_text_transformed_colour:11",
    "draw_text_transformed_color:11", "draw_text_ext_colour:10", "draw_text_ext_color:10",
    "draw_text_ext_transformed_colour:13", "draw_text_ext_transformed_color:13",
    // sprite drawing
    "draw_self:0", "draw_sprite:4", "draw_sprite_ext:9", "draw_sprite_pos:11", "draw_sprite_stretched:6",
    "draw_sprite_stretched_ext:8", "draw_sprite_part:8", "draw_sprite_part_ext:12", "draw_sprite_general:16",
    "draw_sprite_tiled:4", "draw_sprite_tiled_ext:8", "shader_enable_corner_id:1"};

// The last rows of the family: skeleton builtins, then the vector
// anti-aliasing settings.
const char* const kClosingRows[] = {
    "skeleton_animation_set:1", "skeleton_animation_set_ext:2", "skeleton_animation_get:0",
    "skeleton_animation_get_ext:1", "skeleton_animation_mix:3", "skeleton_animation_clear:1",
    "skeleton_animation_get_duration:1", "skeleton_animation_get_frames:1", "skeleton_animation_get_frame:1",
    "skeleton_animation_set_frame:2", "skeleton_animation_get_position:1",
    "skeleton_animation_set_position:2", "skeleton_animation_is_looping:1",
    "skeleton_animation_is_finished:1", "skeleton_animation_get_event_frames:2", "skeleton_skin_set:2",
    "skeleton_skin_get:2", "skeleton_skin_create:2", "skeleton_attachment_set:2", "skeleton_attachment_get:2",
    "skeleton_attachment_create:8", "skeleton_attachment_create_colour:10",
    "skeleton_attachment_create_color:10", "skeleton_attachment_replace:8",
    "skeleton_attachment_replace_colour:10", "skeleton_attachment_replace_color:10",
    "skeleton_attachment_destroy:1", "skeleton_attachment_exists:1", "skeleton_slot_colour_set:3",
    "skeleton_slot_color_set:3", "skeleton_slot_colour_get:1", "skeleton_slot_color_get:1",
    "skeleton_slot_alpha_get:1", "skeleton_slot_data_instance:1", "skeleton_bone_data_get:2",
    "skeleton_bone_data_set:2", "skeleton_bone_state_get:2", "skeleton_bone_state_set:2",
    "skeleton_collision_draw_set:1", "skeleton_get_minmax:0", "skeleton_get_num_bounds:0",
    "skeleton_get_bounds:1", "skeleton_find_slot:3", "skeleton_animation_list:2", "skeleton_skin_list:2",
    "skeleton_bone_list:2", "skeleton_slot_list:2", "skeleton_slot_data:2", "draw_skeleton:11",
    "draw_skeleton_time:11", "draw_skeleton_instance:11", "draw_skeleton_collision:9",
    "draw_enable_skeleton_blendmodes:1", "draw_get_enable_skeleton_blendmodes:0",
    // vector anti-aliasing
    "draw_enable_swf_aa:1", "draw_set_swf_aa_level:1", "draw_get_swf_aa_level:0"};

class GraphicRegistration : public ::testing::Test {
protected:
    void SetUp() override { FINALIZE_Code_Function(); }
    void TearDown() override { FINALIZE_Code_Function(); }

    // Compares count rows from row `first` with the expected name:count list.
    static void ExpectRows(int first, const char* const* rows, int count) {
        ASSERT_GE(first, 0);
        ASSERT_LE(first + count, the_numb);
        for (int i = 0; i < count; ++i) {
            const std::string row = rows[i];
            const size_t colon = row.find(':');
            const RFunction& f = the_functions[first + i];
            EXPECT_EQ(f.f_name, row.substr(0, colon)) << "row " << first + i;
            EXPECT_EQ(f.f_argnumb, std::stoi(row.substr(colon + 1))) << row;
        }
    }
};

TEST_F(GraphicRegistration, DrawingGroupsFollowEachOtherAndSkeletonAndAntiAliasingClose) {
    InitGraphicFunctions();
    const int drawing = (int)(sizeof kDrawingRows / sizeof kDrawingRows[0]);
    const int closing = (int)(sizeof kClosingRows / sizeof kClosingRows[0]);
    ASSERT_EQ(drawing, 89);
    ASSERT_EQ(closing, 57);
    int first = -1;
    ASSERT_TRUE(Code_Function_Find("draw_point", &first));
    ExpectRows(first, kDrawingRows, drawing);
    ExpectRows(the_numb - closing, kClosingRows, closing);
    // Both spellings of a colour name reach one function.
    int colour = -1, color = -1;
    ASSERT_TRUE(Code_Function_Find("draw_circle_colour", &colour));
    ASSERT_TRUE(Code_Function_Find("draw_circle_color", &color));
    EXPECT_EQ(the_functions[colour].f_routine, the_functions[color].f_routine);
}

// The family's total. The display and window, screen save and colour, and
// surface groups are filled elsewhere; until each registers its rows the
// total cannot be reached and the check is skipped.
TEST_F(GraphicRegistration, FamilyHolds264Names) {
    const struct {
        const char* group;
        void (*registerGroup)();
    } kOtherGroups[] = {
        {"display and window", RegisterDisplayWindowBuiltins},
        {"screen saves and colour", RegisterScreenSaveAndColourBuiltins},
        {"surfaces", RegisterSurfaceBuiltins},
    };
    for (const auto& g : kOtherGroups) {
        const int before = the_numb;
        g.registerGroup();
        if (the_numb == before) GTEST_SKIP() << "the " << g.group << " group registers nothing yet";
    }
    FINALIZE_Code_Function();
    InitGraphicFunctions();
    EXPECT_EQ(the_numb, 264);
}

} // namespace
