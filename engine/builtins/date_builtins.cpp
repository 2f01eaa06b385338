// The date builtins.
#include "engine/builtins/date_builtins.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "engine/script/code/builtin_args.h"
#include "engine/builtins/date_time.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"

namespace {

using Args6 = BuiltinArgs<6>;

// --- increments: one UTC field -------------------------------------------------------

enum class Field { Year, Month, Week, Day, Hour, Minute, Second };

void Increment(RValue& r, int argc, RValue* args, Field field) {
    double date = RealArgOr(argc, args, 0, 0.0);
    int amount = Int32ArgOr(argc, args, 1, 0);
    struct tm t;
    if (!DateToTM(date, true, &t)) {
        InitReal(r, -1);
        return;
    }
    switch (field) {
    case Field::Year:
        t.tm_year += amount;
        break;
    case Field::Month:
        t.tm_mon += amount;
        break;
    case Field::Week:
        t.tm_mday += amount * 7;
        break;
    case Field::Day:
        t.tm_mday += amount;
        break;
    case Field::Hour:
        t.tm_hour += amount;
        break;
    case Field::Minute:
        t.tm_min += amount;
        break;
    case Field::Second:
        t.tm_sec += amount;
        break;
    }
    t.tm_isdst = 0;
    InitReal(r, SecondsToDate(TMToSeconds(&t, true)));
}

// --- getters: fields under the setting ------------------------------------------------

bool Fields(RValue* args, int argc, int n, struct tm* t) {
    return DateToTM(RealArgOr(argc, args, n, 0.0), g_DateUseUTC, t);
}

// 1-based day of the year by the month table, 0 for a negative year.
int DayOfYear(const struct tm& t) {
    int year = t.tm_year + 1900;
    if (year < 0) return 0;
    int days = t.tm_mday;
    for (int m = 0; m < t.tm_mon && m < 12; ++m)
        days += DateDaysInMonth(year, m);
    return days;
}

int64_t SecondOfYear(const struct tm& t) {
    int days = DayOfYear(t);
    if (days == 0) return 0;
    return static_cast<int64_t>(days - 1) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

template <typename Get> void Getter(RValue& r, int argc, RValue* args, Get get) {
    struct tm t;
    InitReal(r, Fields(args, argc, 0, &t) ? static_cast<double>(get(t)) : -1.0);
}

void Span(RValue& r, int argc, RValue* args, double factor) {
    InitReal(r, std::fabs(RealArgOr(argc, args, 0, 0.0) - RealArgOr(argc, args, 1, 0.0)) * factor);
}

template <typename T> double Compare(T a, T b) {
    return a == b ? 0.0 : (a > b ? 1.0 : -1.0);
}

template <typename Key> void CompareBy(RValue& r, int argc, RValue* args, Key key) {
    struct tm a, b;
    bool okA = Fields(args, argc, 0, &a);
    bool okB = Fields(args, argc, 1, &b);
    if (!okA) a = {};
    if (!okB) b = {};
    InitReal(r, Compare(key(a), key(b)));
}

// The user's environment locale, made once and never installed: formatting
// uses it through strftime_l so no other thread sees a locale change.
locale_t UserLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        if (l == static_cast<locale_t>(0)) l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

void Format(RValue& r, int argc, RValue* args, const char* format) {
    struct tm t;
    if (!Fields(args, argc, 0, &t)) {
        OvCreateString(&r, "invalid time");
        return;
    }
    char text[1024];
    size_t n = 0;
    locale_t loc = UserLocale();
    if (loc != static_cast<locale_t>(0))
        n = strftime_l(text, sizeof text, format, &t, loc);
    else
        n = strftime(text, sizeof text, format, &t);
    text[n < sizeof text ? n : sizeof text - 1] = '\0';
    OvCreateString(&r, text);
}

} // namespace

void F_DateCurrentDateTime(RValue& r, CInstance*, CInstance*, int, RValue*) {
    InitReal(r, SecondsToDate(static_cast<int64_t>(time(nullptr))));
}

void F_DateCreateDateTime(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Args6 a(argc, args, 6);
    struct tm t = {};
    int year = OvGetInt32(a.get(), 0);
    t.tm_year = year < 1900 ? 0 : year - 1900;
    t.tm_mon = OvGetInt32(a.get(), 1) - 1;
    t.tm_mday = OvGetInt32(a.get(), 2);
    t.tm_hour = OvGetInt32(a.get(), 3);
    t.tm_min = OvGetInt32(a.get(), 4);
    t.tm_sec = OvGetInt32(a.get(), 5);
    t.tm_isdst = -1;
    int64_t s = TMToSeconds(&t, g_DateUseUTC);
    if (s == -1) {
        OvError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    InitReal(r, SecondsToDate(s));
}

void F_DateValidDateTime(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Args6 a(argc, args, 6);
    int year = OvGetInt32(a.get(), 0), month = OvGetInt32(a.get(), 1), day = OvGetInt32(a.get(), 2);
    int hour = OvGetInt32(a.get(), 3), minute = OvGetInt32(a.get(), 4), second = OvGetInt32(a.get(), 5);
    bool ok = year >= 1970 && month >= 1 && month <= 12 && day >= 1 &&
              day <= DateDaysInMonth(year, month - 1) && hour >= 0 && hour <= 23 && minute >= 0 &&
              minute <= 59 && second >= 0 && second <= 59;
    InitReal(r, ok ? 1 : 0);
}

void F_DateIncYear(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Increment(r, argc, args, Field::Year);
}
void F_DateIncMonth(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Increment(r, argc, args, Field::Month);
}
void F_DateIncWeek(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Increment(r, argc, args, Field::Week);
}
void F_DateIncDay(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Increment(r, argc, args, Field::Day);
}
void F_DateIncHour(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Increment(r, argc, args, Field::Hour);
}
void F_DateIncMinute(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Increment(r, argc, args, Field::Minute);
}
void F_DateIncSecond(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Increment(r, argc, args, Field::Second);
}

void F_DateGetYear(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return t.tm_year + 1900; });
}
void F_DateGetMonth(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return t.tm_mon + 1; });
}
void F_DateGetWeek(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return DayOfYear(t) / 7; });
}
void F_DateGetDay(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return t.tm_mday; });
}
void F_DateGetHour(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return t.tm_hour; });
}
void F_DateGetMinute(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return t.tm_min; });
}
void F_DateGetSecond(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return t.tm_sec; });
}
void F_DateGetWeekday(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return t.tm_wday; });
}

void F_DateGetDayOfYear(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return DayOfYear(t); });
}
void F_DateGetHourOfYear(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return SecondOfYear(t) / 3600; });
}
void F_DateGetMinuteOfYear(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return SecondOfYear(t) / 60; });
}
void F_DateGetSecondOfYear(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(r, argc, args, [](const struct tm& t) { return SecondOfYear(t); });
}

void F_DateYearSpan(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Span(r, argc, args, 0.0027378507871321013);
}
void F_DateMonthSpan(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Span(r, argc, args, 0.03285420944558522);
}
void F_DateWeekSpan(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(r, std::fabs(RealArgOr(argc, args, 0, 0.0) - RealArgOr(argc, args, 1, 0.0)) / 7.0);
}
void F_DateDaySpan(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Span(r, argc, args, 1.0);
}
void F_DateHourSpan(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Span(r, argc, args, 24.0);
}
void F_DateMinuteSpan(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Span(r, argc, args, 1440.0);
}
void F_DateSecondSpan(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Span(r, argc, args, 86400.0);
}

void F_DateCompareDateTime(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(r, Compare(RealArgOr(argc, args, 0, 0.0), RealArgOr(argc, args, 1, 0.0)));
}
void F_DateCompareDate(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    CompareBy(r, argc, args, [](const struct tm& t) { return t.tm_mday + t.tm_mon * 31 + t.tm_year * 366; });
}
void F_DateCompareTime(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    CompareBy(r, argc, args, [](const struct tm& t) { return t.tm_sec + t.tm_min * 60 + t.tm_hour * 3600; });
}

void F_DateDateOf(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(r, OvTruncToInt32(RealArgOr(argc, args, 0, 0.0)));
}
void F_DateTimeOf(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    double whole;
    InitReal(r, std::modf(RealArgOr(argc, args, 0, 0.0), &whole));
}

void F_DateDateTimeString(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Format(r, argc, args, "%c");
}
void F_DateDateString(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Format(r, argc, args, "%x");
}
void F_DateTimeString(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    Format(r, argc, args, "%X");
}

void F_DateDaysInMonth(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    struct tm t;
    InitReal(r, Fields(args, argc, 0, &t) ? DateDaysInMonth(t.tm_year + 1900, t.tm_mon) : 0);
}
void F_DateDaysInYear(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    struct tm t;
    InitReal(r, Fields(args, argc, 0, &t) && DateIsLeapYear(t.tm_year + 1900) ? 366 : 365);
}
void F_DateLeapYear(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    struct tm t;
    InitReal(r, Fields(args, argc, 0, &t) && DateIsLeapYear(t.tm_year + 1900) ? 1 : 0);
}
void F_DateIsToday(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    struct tm t;
    struct tm now = CurrentTimeToTM();
    bool same = Fields(args, argc, 0, &t) && t.tm_year == now.tm_year && t.tm_mon == now.tm_mon &&
                t.tm_yday == now.tm_yday;
    InitReal(r, same ? 1 : 0);
}

void F_DateSetTimezone(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    g_DateUseUTC = Int32ArgOr(argc, args, 0, 0) != 0;
    InitReal(r, 0);
}
void F_DateGetTimezone(RValue& r, CInstance*, CInstance*, int, RValue*) {
    InitReal(r, g_DateUseUTC ? 1 : 0);
}
