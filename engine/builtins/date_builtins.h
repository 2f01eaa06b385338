// The date builtins: dates as reals (see date_time.h), built from and broken
// into calendar fields under the time-zone setting, incremented in UTC
// fields, compared, measured and formatted. Registered by InitMiscFunctions.
//
// Arguments are read as reals (dates) or int32 (fields, amounts, the zone);
// results are reals unless stated. Only date_create_datetime reports a script
// error; other conversion failures give the fallback stated. Main thread only
// (the setting is a plain global); no builtin here changes TZ or the locale.
#pragma once

#include "engine/script/value/rvalue.h"

class CInstance;

#define FAROLT_DATE_BUILTIN(name)                                                                            \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// date_current_datetime(): now, whatever the setting.
FAROLT_DATE_BUILTIN(F_DateCurrentDateTime);
// date_create_datetime(y, mo, d, h, mi, s): fields normalised by the C library;
// "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect"
// when it answers -1.
FAROLT_DATE_BUILTIN(F_DateCreateDateTime);
// date_valid_datetime(y, mo, d, h, mi, s): 1 for year >= 1970 and every field in range.
FAROLT_DATE_BUILTIN(F_DateValidDateTime);
// date_inc_*(date, amount): adds to one UTC field and renormalises; -1 on failure.
FAROLT_DATE_BUILTIN(F_DateIncYear);
FAROLT_DATE_BUILTIN(F_DateIncMonth);
FAROLT_DATE_BUILTIN(F_DateIncWeek);
FAROLT_DATE_BUILTIN(F_DateIncDay);
FAROLT_DATE_BUILTIN(F_DateIncHour);
FAROLT_DATE_BUILTIN(F_DateIncMinute);
FAROLT_DATE_BUILTIN(F_DateIncSecond);
// date_get_*(date): one field under the setting (month 1..12, weekday 0 =
// Sunday, week = day of year / 7); -1 on failure.
FAROLT_DATE_BUILTIN(F_DateGetYear);
FAROLT_DATE_BUILTIN(F_DateGetMonth);
FAROLT_DATE_BUILTIN(F_DateGetWeek);
FAROLT_DATE_BUILTIN(F_DateGetDay);
FAROLT_DATE_BUILTIN(F_DateGetHour);
FAROLT_DATE_BUILTIN(F_DateGetMinute);
FAROLT_DATE_BUILTIN(F_DateGetSecond);
FAROLT_DATE_BUILTIN(F_DateGetWeekday);
// Counts within the year (1 January is day 1, hour/minute/second 0); -1 on failure.
FAROLT_DATE_BUILTIN(F_DateGetDayOfYear);
FAROLT_DATE_BUILTIN(F_DateGetHourOfYear);
FAROLT_DATE_BUILTIN(F_DateGetMinuteOfYear);
FAROLT_DATE_BUILTIN(F_DateGetSecondOfYear);
// date_*_span(a, b): |a - b| in the unit (years of 365.25 days), not rounded.
FAROLT_DATE_BUILTIN(F_DateYearSpan);
FAROLT_DATE_BUILTIN(F_DateMonthSpan);
FAROLT_DATE_BUILTIN(F_DateWeekSpan);
FAROLT_DATE_BUILTIN(F_DateDaySpan);
FAROLT_DATE_BUILTIN(F_DateHourSpan);
FAROLT_DATE_BUILTIN(F_DateMinuteSpan);
FAROLT_DATE_BUILTIN(F_DateSecondSpan);
// date_compare_*(a, b): -1, 0 or 1 on the whole value, the day or the time of day.
FAROLT_DATE_BUILTIN(F_DateCompareDateTime);
FAROLT_DATE_BUILTIN(F_DateCompareDate);
FAROLT_DATE_BUILTIN(F_DateCompareTime);
// date_date_of(d): d truncated to an int32; date_time_of(d): its fraction.
FAROLT_DATE_BUILTIN(F_DateDateOf);
FAROLT_DATE_BUILTIN(F_DateTimeOf);
// Strings in the user's environment locale ("%c", "%x", "%X"); "invalid time"
// when the date cannot be broken down.
FAROLT_DATE_BUILTIN(F_DateDateTimeString);
FAROLT_DATE_BUILTIN(F_DateDateString);
FAROLT_DATE_BUILTIN(F_DateTimeString);
// Month length (0 on failure), year length (365 on failure), leap flag, today flag.
FAROLT_DATE_BUILTIN(F_DateDaysInMonth);
FAROLT_DATE_BUILTIN(F_DateDaysInYear);
FAROLT_DATE_BUILTIN(F_DateLeapYear);
FAROLT_DATE_BUILTIN(F_DateIsToday);
// date_set_timezone(0 local, else UTC) -> 0; date_get_timezone() -> 0 local, 1 UTC.
FAROLT_DATE_BUILTIN(F_DateSetTimezone);
FAROLT_DATE_BUILTIN(F_DateGetTimezone);

#undef FAROLT_DATE_BUILTIN
