// Stand-ins for the builtins' shutdown steps (builtins_lifecycle.h) until
// those families exist: each accepts its call and reports it (stub_log.h).
#include "engine/builtins/builtins_lifecycle.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(QuitOvkinFunctions)
OV_STUB_VOID(FINALIZE_Function_File)
