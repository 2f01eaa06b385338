// The builtins subsystem's installer and reset.
#include "engine/builtins/builtins_lifecycle.h"

#include "engine/builtins/date_time.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/builtins/maths_builtins.h"

void Builtins_InstallServices() {}

void Builtins_Reset() {
    FreeAllDataStructures();
    g_DateUseUTC = false;
    g_randomSeedGuard = 0;
}
