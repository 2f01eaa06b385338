// Date values and broken-down times.
#include "engine/builtins/date_time.h"

#include "engine/script/value/conversions.h"

bool g_DateUseUTC = false;

struct tm CurrentTimeToTM() {
    time_t now = time(nullptr);
    struct tm out = {};
    if (g_DateUseUTC)
        gmtime_r(&now, &out);
    else
        localtime_r(&now, &out);
    return out;
}

double SecondsToDate(int64_t seconds) {
    return (static_cast<double>(seconds) + 0.5) / 86400.0 + 25569.0;
}

int64_t DateToSeconds(double date) {
    // Dates close to 25569 convert like every other date: the distance from
    // the epoch is what is scaled, so 1 Jan 1970 00:00:05 stays 5 seconds.
    return OvTruncToInt64((date - 25569.0) * 86400.0);
}

bool DateToTM(double date, bool utc, struct tm* out) {
    int64_t s = DateToSeconds(date);
    if (s == INT64_MIN) return false;
    time_t t = static_cast<time_t>(s);
    *out = {};
    return (utc ? gmtime_r(&t, out) : localtime_r(&t, out)) != nullptr;
}

int64_t TMToSeconds(struct tm* fields, bool utc) {
    return static_cast<int64_t>(utc ? timegm(fields) : mktime(fields));
}

bool DateIsLeapYear(int year) {
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int DateDaysInMonth(int year, int month0) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month0 < 0 || month0 > 11) return 0;
    return month0 == 1 && DateIsLeapYear(year) ? 29 : kDays[month0];
}
