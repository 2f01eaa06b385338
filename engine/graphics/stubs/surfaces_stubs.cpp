// Stand-in for the surfaces (surfaces.h) until they exist: there are none to
// free (the call is reported, stub_log.h), none is ever the target and no id
// holds one.
#include "engine/graphics/surfaces.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(GR_Surface_FreeAll)

int OvFRL_surface_get_target() {
    return -1;
}
int GR_Surface_Get_Width(int) {
    return -1;
}
int GR_Surface_Get_Height(int) {
    return -1;
}
