// Stand-in for the particles' embedded images (path_load.h) until they are
// loaded: it accepts its call and reports it (stub_log.h).
#include "engine/world/path_load.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(Part_SetupEmbeddedImages)
