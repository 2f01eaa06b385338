// Stand-ins for the graphics modules' start-up and shutdown
// (graphics_lifecycle.h) until those modules exist: each accepts its call and
// reports it (stub_log.h).
#include "engine/graphics/graphics_lifecycle.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(FINALIZE_Graphics_Text)
