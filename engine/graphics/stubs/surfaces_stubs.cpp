// Stand-in for the surfaces (surfaces.h) until they exist: there are none to
// free; the call is reported (stub_log.h).
#include "engine/graphics/surfaces.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(GR_Surface_FreeAll)
