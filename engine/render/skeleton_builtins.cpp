// Skeleton builtins, registered under their names while skeletal animation
// is not built: each call is reported under the row's name and changes
// nothing; the result stays undefined.
#include "engine/render/graphic_builtins.h"
#include "engine/script/code/function_table.h"
#include "engine/support/stub_log.h"

namespace {

void F_SkeletonStandIn(RValue&, CInstance*, CInstance*, int, RValue*) {
    StubCall(g_pFunction != nullptr ? g_pFunction->f_name : "skeleton");
}

} // namespace

void RegisterSkeletonBuiltins() {
    // Names holding "colour" are registered under both spellings.
    static const struct {
        const char* name;
        int argc;
    } kRows[] = {
        {"skeleton_animation_set", 1},
        {"skeleton_animation_set_ext", 2},
        {"skeleton_animation_get", 0},
        {"skeleton_animation_get_ext", 1},
        {"skeleton_animation_mix", 3},
        {"skeleton_animation_clear", 1},
        {"skeleton_animation_get_duration", 1},
        {"skeleton_animation_get_frames", 1},
        {"skeleton_animation_get_frame", 1},
        {"skeleton_animation_set_frame", 2},
        {"skeleton_animation_get_position", 1},
        {"skeleton_animation_set_position", 2},
        {"skeleton_animation_is_looping", 1},
        {"skeleton_animation_is_finished", 1},
        {"skeleton_animation_get_event_frames", 2},
        {"skeleton_skin_set", 2},
        {"skeleton_skin_get", 2},
        {"skeleton_skin_create", 2},
        {"skeleton_attachment_set", 2},
        {"skeleton_attachment_get", 2},
        {"skeleton_attachment_create", 8},
        {"skeleton_attachment_create_colour", 10},
        {"skeleton_attachment_replace", 8},
        {"skeleton_attachment_replace_colour", 10},
        {"skeleton_attachment_destroy", 1},
        {"skeleton_attachment_exists", 1},
        {"skeleton_slot_colour_set", 3},
        {"skeleton_slot_colour_get", 1},
        {"skeleton_slot_alpha_get", 1},
        {"skeleton_slot_data_instance", 1},
        {"skeleton_bone_data_get", 2},
        {"skeleton_bone_data_set", 2},
        {"skeleton_bone_state_get", 2},
        {"skeleton_bone_state_set", 2},
        {"skeleton_collision_draw_set", 1},
        {"skeleton_get_minmax", 0},
        {"skeleton_get_num_bounds", 0},
        {"skeleton_get_bounds", 1},
        {"skeleton_find_slot", 3},
        {"skeleton_animation_list", 2},
        {"skeleton_skin_list", 2},
        {"skeleton_bone_list", 2},
        {"skeleton_slot_list", 2},
        {"skeleton_slot_data", 2},
        {"draw_skeleton", 11},
        {"draw_skeleton_time", 11},
        {"draw_skeleton_instance", 11},
        {"draw_skeleton_collision", 9},
        {"draw_enable_skeleton_blendmodes", 1},
        {"draw_get_enable_skeleton_blendmodes", 0},
    };
    for (const auto& row : kRows)
        Function_AddColour(row.name, F_SkeletonStandIn, row.argc, true);
}
