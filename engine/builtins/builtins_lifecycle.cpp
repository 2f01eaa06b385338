// The builtins subsystem's installer and reset.
#include "engine/builtins/builtins_lifecycle.h"

#include "engine/builtins/buffer.h"
#include "engine/builtins/buffer_async.h"
#include "engine/builtins/date_time.h"
#include "engine/builtins/json_builtins.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/files/load_save.h"
#include "engine/builtins/maths_builtins.h"
#include "engine/builtins/os_events.h"
#include "engine/builtins/type_builtins.h"
#include "engine/script/script_services.h"

void Builtins_InstallServices() {
    // The type family makes methods; an unset global named after a function
    // reads as one of them.
    g_ScriptServices.functionMethodForName = MethodForFunctionName;
    // The object model encodes struct members through the JSON writer.
    g_ScriptServices.encodeValue = EncodeValue;
}

void Builtins_Reset() {
    FreeAllDataStructures();
    BufferAsync_Reset();
    BufferTable_Reset();
    g_DateUseUTC = false;
    g_randomSeedGuard = 0;
    g_OSPauseEventRaised = false;
    Buffer_SetInflateLimit(kReadFileLimit);
}
