// Stand-ins for the gamepad driver until it is built: no pads, nothing to
// poll or shut down; each call is reported (stub_log.h).
#include "engine/host/input/gamepad_driver.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(GamepadUpdateM)
OV_STUB_VOID(GamepadQuitM)
