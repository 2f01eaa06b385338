// Names of other platforms' store, tile and app-bar features: registered so
// that games using them load, answered by two stubs that return 0.
#include "engine/render/builtin_families.h"
#include "engine/render/three_d_builtins.h"
#include "engine/script/code/function_table.h"
#include "engine/support/console.h"

namespace {

void F_Ovkin_Win8_NULL(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitReal(result, 0.0);
    dbg_csol.Output("Windows8 functionality not supported\n");
}

void F_Ovkin_WinUWP_NULL(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitReal(result, 0.0);
    dbg_csol.Output("Windows UWP functionality not supported\n");
}

struct StubRow {
    const char* name;
    int argc;
};
constexpr StubRow kWin8Rows[] = {
    {"win8_livetile_tile_notification", 4},
    {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1},
    {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3},
    {"win8_share_screenshot", 2},
    {"win8_share_file", 3},
    {"win8_share_url", 3},
    {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1},
    {"win8_search_enable", 1},
    {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1},
    {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1},
    {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1},
    {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1},
    {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};
constexpr StubRow kUwpRows[] = {
    {"uwp_livetile_tile_clear", 0},
    {"uwp_livetile_badge_notification", 1},
    {"uwp_livetile_badge_clear", 0},
    {"uwp_livetile_queue_enable", 1},
    {"uwp_secondarytile_pin", 8},
    {"uwp_secondarytile_delete", 1},
    {"uwp_secondarytile_badge_notification", 2},
    {"uwp_secondarytile_tile_clear", 1},
    {"uwp_secondarytile_badge_clear", 1},
    {"uwp_livetile_notification_begin", 1},
    {"uwp_livetile_notification_secondary_begin", 2},
    {"uwp_livetile_notification_expiry", 1},
    {"uwp_livetile_notification_tag", 1},
    {"uwp_livetile_notification_text_add", 1},
    {"uwp_livetile_notification_image_add", 1},
    {"uwp_livetile_notification_end", 0},
    {"uwp_livetile_notification_template_add", 1},
    {"uwp_appbar_enable", 1},
    {"uwp_appbar_add_element", 7},
    {"uwp_appbar_remove_element", 1},
    {"uwp_device_touchscreen_available", 0},
};
static_assert(sizeof kWin8Rows / sizeof kWin8Rows[0] + sizeof kUwpRows / sizeof kUwpRows[0] == 54);

} // namespace

void InitMetroFunctions() {
    for (const StubRow& row : kWin8Rows)
        Function_Add(row.name, F_Ovkin_Win8_NULL, row.argc, false);
    for (const StubRow& row : kUwpRows)
        Function_Add(row.name, F_Ovkin_WinUWP_NULL, row.argc, false);
}
