// The current time broken down.
#include "engine/builtins/date_time.h"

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
