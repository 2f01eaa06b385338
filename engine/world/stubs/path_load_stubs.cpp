// Stand-ins for the path reader and the particles' embedded images
// (path_load.h) until they are loaded: each accepts its call and reports it
// (stub_log.h).
#include "engine/world/path_load.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(Path_Init)
OV_STUB_READER(Path_Load)
OV_STUB_VOID(Path_Quit)
OV_STUB_VOID(Part_SetupEmbeddedImages)
