// InitMiscFunctions: the misc registration's rows of the variable, collector
// and date families, in their fixed order.
#include "engine/builtins/builtin_families.h"
#include "engine/builtins/date_builtins.h"
#include "engine/builtins/gc_builtins.h"
#include "engine/builtins/variable_builtins.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/function_table.h"

namespace {

struct MiscRow {
    const char* name;
    OvBuiltinFn function;
    int argc;
    bool currentFormatOnly; // registered only when g_isTarsel is set
};

// Rows of the misc families that are not built yet (events, native calls,
// window, debug output, GIF, alarms, clipboard, game speed, extensions) are
// absent; the rows here keep their order relative to each other.
const MiscRow kMiscRows[] = {
    {"variable_global_exists", F_VariableGlobalExists, 1, false},
    {"variable_global_get", F_VariableGlobalGet, 1, false},
    {"variable_global_set", F_VariableGlobalSet, 2, false},
    {"variable_instance_exists", F_VariableInstanceExists, 2, false},
    {"variable_instance_get", F_VariableInstanceGet, 2, false},
    {"variable_instance_set", F_VariableInstanceSet, 3, false},
    {"variable_instance_get_names", F_VariableInstanceGetNames, 1, false},
    {"variable_instance_names_count", F_VariableInstanceNamesCount, 1, false},
    {"variable_struct_exists", F_VariableInstanceExists, 2, false},
    {"variable_struct_get", F_VariableInstanceGet, 2, false},
    {"variable_struct_set", F_VariableInstanceSet, 3, false},
    {"variable_struct_set_pre", F_VariableInstanceSetPre, 3, false},
    {"variable_struct_set_post", F_VariableInstanceSetPost, 3, false},
    {"variable_struct_get_names", F_VariableInstanceGetNames, 1, false},
    {"variable_struct_names_count", F_VariableInstanceNamesCount, 1, false},
    {"variable_struct_remove", F_VariableInstanceRemove, 2, false},
    {"gc_collect", F_GCCollect, 0, true},
    {"gc_enable", F_GCEnable, 1, true},
    {"gc_is_enabled", F_GCIsEnabled, 0, true},
    {"gc_get_stats", F_GCGetStats, 0, true},
    {"gc_target_frame_time", F_GCTargetFrameTime, 1, true},
    {"gc_get_target_frame_time", F_GCGetTargetFrameTime, 1, true},
    {"date_current_datetime", F_DateCurrentDateTime, 0, false},
    {"date_create_datetime", F_DateCreateDateTime, 6, false},
    {"date_valid_datetime", F_DateValidDateTime, 6, false},
    {"date_inc_year", F_DateIncYear, 2, false},
    {"date_inc_month", F_DateIncMonth, 2, false},
    {"date_inc_week", F_DateIncWeek, 2, false},
    {"date_inc_day", F_DateIncDay, 2, false},
    {"date_inc_hour", F_DateIncHour, 2, false},
    {"date_inc_minute", F_DateIncMinute, 2, false},
    {"date_inc_second", F_DateIncSecond, 2, false},
    {"date_get_year", F_DateGetYear, 1, false},
    {"date_get_month", F_DateGetMonth, 1, false},
    {"date_get_week", F_DateGetWeek, 1, false},
    {"date_get_day", F_DateGetDay, 1, false},
    {"date_get_hour", F_DateGetHour, 1, false},
    {"date_get_minute", F_DateGetMinute, 1, false},
    {"date_get_second", F_DateGetSecond, 1, false},
    {"date_get_weekday", F_DateGetWeekday, 1, false},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1, false},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1, false},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, false},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1, false},
    {"date_year_span", F_DateYearSpan, 2, false},
    {"date_month_span", F_DateMonthSpan, 2, false},
    {"date_week_span", F_DateWeekSpan, 2, false},
    {"date_day_span", F_DateDaySpan, 2, false},
    {"date_hour_span", F_DateHourSpan, 2, false},
    {"date_minute_span", F_DateMinuteSpan, 2, false},
    {"date_second_span", F_DateSecondSpan, 2, false},
    {"date_compare_datetime", F_DateCompareDateTime, 2, false},
    {"date_compare_date", F_DateCompareDate, 2, false},
    {"date_compare_time", F_DateCompareTime, 2, false},
    {"date_date_of", F_DateDateOf, 1, false},
    {"date_time_of", F_DateTimeOf, 1, false},
    {"date_datetime_string", F_DateDateTimeString, 1, false},
    {"date_date_string", F_DateDateString, 1, false},
    {"date_time_string", F_DateTimeString, 1, false},
    {"date_days_in_month", F_DateDaysInMonth, 1, false},
    {"date_days_in_year", F_DateDaysInYear, 1, false},
    {"date_leap_year", F_DateLeapYear, 1, false},
    {"date_is_today", F_DateIsToday, 1, false},
    {"date_set_timezone", F_DateSetTimezone, 1, false},
    {"date_get_timezone", F_DateGetTimezone, 0, false},
};

} // namespace

void InitMiscFunctions() {
    for (const MiscRow& row : kMiscRows)
        if (!row.currentFormatOnly || g_isTarsel) Function_Add(row.name, row.function, row.argc, false);
}
