// Date values and broken-down times for the date builtins and the
// current_* time variables.
//
// A date value is a real counting days (the time of day as the fraction)
// from 30 December 1899 00:00 UTC; 25569 is 1 January 1970 00:00 UTC. Date
// values are always UTC instants; only breaking them into fields follows the
// time-zone setting (local time at start, or UTC).
//
// Everything here is thread-safe with respect to the process: it uses
// localtime_r/gmtime_r/mktime/timegm and never sets TZ or the locale.
// The setting itself is a plain global written by the main thread.
#pragma once

#include <cstdint>
#include <ctime>

// Local time, or UTC when the date time-zone setting asks for it.
extern bool g_DateUseUTC;

// The current time broken down by the time-zone setting.
struct tm CurrentTimeToTM();

// Seconds since 1970 UTC as a date: (s + 0.5) / 86400 + 25569 (the half
// second makes truncation give s back).
double SecondsToDate(int64_t seconds);
// A date's whole seconds since 1970 UTC, truncated toward zero. Values with no
// 64-bit second count (NaN, infinities, huge magnitudes) give INT64_MIN.
int64_t DateToSeconds(double date);
// Breaks a date into fields, in UTC when utc is set, else in local time.
// False when the C library cannot represent it.
bool DateToTM(double date, bool utc, struct tm* out);
// Builds seconds since 1970 UTC from fields (normalising out-of-range ones):
// timegm for UTC, mktime for local time. -1 on failure, as the C library.
int64_t TMToSeconds(struct tm* fields, bool utc);
// Gregorian leap year (years as written, e.g. 2000).
bool DateIsLeapYear(int year);
// Days of month 0..11 of the year.
int DateDaysInMonth(int year, int month0);
