// The current time broken down for the date builtins and the time variables.
#pragma once

#include <ctime>

// Local time, or UTC when the date time-zone setting asks for it.
extern bool g_DateUseUTC;
struct tm CurrentTimeToTM();
