// Stand-ins for the extension reader (extension_load.h) until extensions are
// loaded: each accepts its call and reports it (stub_log.h).
#include "engine/builtins/extension_load.h"

#include "engine/support/stub_log.h"

OV_STUB_READER(Extension_Load)
OV_STUB_VOID(Extension_PrePrepare)
