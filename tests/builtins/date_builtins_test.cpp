// The date builtins under UTC and under two fixed local time zones, the
// calendar counts, spans and comparisons, and that nothing here changes the
// process's time zone or locale.
#include "engine/builtins/date_builtins.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/builtins/date_time.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

using testvalues::Num;
using valuebuiltins::ValueBuiltinTest;

// Sets TZ for one test and restores the previous setting afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* tz) {
        const char* old = getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

class DateBuiltinsTest : public ValueBuiltinTest {
protected:
    void TearDown() override {
        g_DateUseUTC = false;
        ValueBuiltinTest::TearDown();
    }
    static double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return Call(F_DateCreateDateTime, {Num(y), Num(mo), Num(d), Num(h), Num(mi), Num(s)}).val;
    }
    static double Get(valuebuiltins::Builtin fn, double date) { return Call(fn, {Num(date)}).val; }
};

TEST_F(DateBuiltinsTest, CreateAndFieldsUnderUTC) {
    Call(F_DateSetTimezone, {Num(5)});
    EXPECT_EQ(Call(F_DateGetTimezone, {}).val, 1);
    double d = Create(1970, 1, 2);
    EXPECT_DOUBLE_EQ(d, 25570.0 + 0.5 / 86400.0);
    EXPECT_EQ(Get(F_DateGetDay, d), 2);
    EXPECT_EQ(Get(F_DateGetSecond, d), 0);
    // Out-of-range fields are normalised: 30 February 2021 is 2 March.
    double march = Create(2021, 2, 30);
    EXPECT_EQ(Get(F_DateGetMonth, march), 3);
    EXPECT_EQ(Get(F_DateGetDay, march), 2);
    EXPECT_EQ(Get(F_DateGetYear, march), 2021);
    // Increments work on UTC fields and renormalise.
    double jan31 = Create(2021, 1, 31);
    double next = Call(F_DateIncMonth, {Num(jan31), Num(1)}).val;
    EXPECT_EQ(Get(F_DateGetMonth, next), 3);
    EXPECT_EQ(Get(F_DateGetDay, next), 3);
    EXPECT_EQ(Get(F_DateGetWeekday, Create(2024, 3, 10)), 0) << "a Sunday";
    EXPECT_EQ(Call(F_DateIncDay, {Num(NAN), Num(1)}).val, -1);
    EXPECT_EQ(Get(F_DateGetYear, NAN), -1);
}

TEST_F(DateBuiltinsTest, CountsWithinTheYear) {
    Call(F_DateSetTimezone, {Num(1)});
    struct Case {
        int y, mo, d, h, mi;
        int day, week, hourOfYear;
    } cases[] = {
        {2021, 1, 1, 5, 30, 1, 0, 5},         {2021, 1, 6, 0, 0, 6, 0, 120},
        {2021, 1, 7, 0, 0, 7, 1, 144},        {2021, 12, 31, 0, 0, 365, 52, 8736},
        {2020, 12, 31, 23, 0, 366, 52, 8783},
    };
    for (const Case& c : cases) {
        double d = Create(c.y, c.mo, c.d, c.h, c.mi);
        EXPECT_EQ(Get(F_DateGetDayOfYear, d), c.day) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(Get(F_DateGetWeek, d), c.week) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(Get(F_DateGetHourOfYear, d), c.hourOfYear) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(Get(F_DateGetMinuteOfYear, d), c.hourOfYear * 60 + c.mi);
    }
    EXPECT_EQ(Get(F_DateDaysInMonth, Create(2000, 2, 1)), 29);
    EXPECT_EQ(Get(F_DateDaysInMonth, Create(1900 + 200, 2, 1)), 28);
    EXPECT_EQ(Get(F_DateDaysInYear, Create(2024, 6, 1)), 366);
    EXPECT_EQ(Get(F_DateLeapYear, Create(2023, 6, 1)), 0);
}

TEST_F(DateBuiltinsTest, ValidationSpansAndComparisons) {
    struct Valid {
        int y, mo, d, h, mi, s;
        double expect;
    } valid[] = {{2021, 2, 29, 0, 0, 0, 0}, {2000, 2, 29, 0, 0, 0, 1}, {1900, 2, 28, 0, 0, 0, 0},
                 {2021, 13, 1, 0, 0, 0, 0}, {2021, 1, 1, 24, 0, 0, 0}, {2021, 1, 1, 23, 59, 59, 1}};
    for (const Valid& v : valid)
        EXPECT_EQ(
            Call(F_DateValidDateTime, {Num(v.y), Num(v.mo), Num(v.d), Num(v.h), Num(v.mi), Num(v.s)}).val,
            v.expect)
            << v.y << "-" << v.mo << "-" << v.d;

    EXPECT_EQ(Call(F_DateYearSpan, {Num(1000), Num(1730.5)}).val, 2);
    EXPECT_EQ(Call(F_DateHourSpan, {Num(2), Num(1)}).val, 24);
    EXPECT_EQ(Call(F_DateWeekSpan, {Num(0), Num(14)}).val, 2);

    Call(F_DateSetTimezone, {Num(1)});
    double morning = Create(2022, 5, 4, 8), evening = Create(2022, 5, 4, 20),
           nextMorning = Create(2022, 5, 5, 8);
    EXPECT_EQ(Call(F_DateCompareDate, {Num(morning), Num(evening)}).val, 0);
    EXPECT_EQ(Call(F_DateCompareTime, {Num(morning), Num(nextMorning)}).val, 0);
    EXPECT_EQ(Call(F_DateCompareDate, {Num(nextMorning), Num(morning)}).val, 1);
    EXPECT_EQ(Call(F_DateCompareDateTime, {Num(morning), Num(evening)}).val, -1);
    EXPECT_EQ(Call(F_DateDateOf, {Num(morning)}).val, 44685);
    EXPECT_NEAR(Call(F_DateTimeOf, {Num(evening)}).val, 20.0 / 24.0, 1e-5);
}

// Field access follows the local zone; increments stay exact in seconds.
TEST_F(DateBuiltinsTest, LocalTimeInTwoFixedZones) {
    struct Zone {
        const char* tz;
        int offsetHours;
    } zones[] = {{"UTC-3", 3}, {"UTC+5", -5}};
    for (const Zone& z : zones) {
        ZoneScope scope(z.tz);
        g_DateUseUTC = false;
        int expectHour = (24 + z.offsetHours) % 24;
        EXPECT_EQ(Get(F_DateGetHour, 25570.0), expectHour) << z.tz;
        double later = Call(F_DateIncHour, {Num(25570.0), Num(1)}).val;
        EXPECT_DOUBLE_EQ(later, 25570.0 + 3600.5 / 86400.0) << z.tz;
        // A local date built from fields reads back the same fields.
        double d = Create(2021, 7, 15, 10, 20, 30);
        EXPECT_EQ(Get(F_DateGetHour, d), 10) << z.tz;
        EXPECT_EQ(Get(F_DateGetMinute, d), 20) << z.tz;
        EXPECT_EQ(std::lround((d - 25569.0) * 86400.0 - 0.5), 1626344430 - z.offsetHours * 3600) << z.tz;
        g_DateUseUTC = true;
        EXPECT_EQ(Get(F_DateGetHour, 25570.0), 0) << z.tz;
    }
}

// The string builtins format in the user's locale without installing it:
// the process locale and TZ are what they were before.
TEST_F(DateBuiltinsTest, StringsLeaveProcessLocaleAndZoneAlone) {
    ZoneScope scope("UTC-3");
    std::string localeBefore = setlocale(LC_ALL, nullptr);
    const char* tzBefore = getenv("TZ");
    g_DateUseUTC = true;
    double d = Create(2021, 7, 15, 10, 20, 30);
    std::string time = TextOf(Call(F_DateTimeString, {Num(d)}));
    EXPECT_NE(time.find("10:20:30"), std::string::npos) << time;
    EXPECT_FALSE(TextOf(Call(F_DateDateString, {Num(d)})).empty());
    EXPECT_FALSE(TextOf(Call(F_DateDateTimeString, {Num(d)})).empty());
    EXPECT_EQ(TextOf(Call(F_DateTimeString, {Num(NAN)})), "invalid time");
    Call(F_DateSetTimezone, {Num(0)});
    Create(2021, 7, 15);
    EXPECT_EQ(setlocale(LC_ALL, nullptr), localeBefore);
    EXPECT_STREQ(getenv("TZ"), tzBefore);
}

TEST_F(DateBuiltinsTest, CurrentTimeAndToday) {
    time_t before = time(nullptr);
    double now = Call(F_DateCurrentDateTime, {}).val;
    time_t after = time(nullptr);
    EXPECT_GE(DateToSeconds(now), before);
    EXPECT_LE(DateToSeconds(now), after);
    EXPECT_EQ(Get(F_DateIsToday, now), 1);
    EXPECT_EQ(Get(F_DateIsToday, now - 2), 0);
    // Dates near the epoch convert like any other date.
    EXPECT_EQ(DateToSeconds(SecondsToDate(5)), 5);
}

} // namespace
