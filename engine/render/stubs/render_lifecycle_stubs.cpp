// Stand-ins for the render modules' shutdown (render_lifecycle.h) until those
// modules exist: each accepts its call and reports it (stub_log.h).
#include "engine/render/render_lifecycle.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(FINALIZE_Font_Main)
