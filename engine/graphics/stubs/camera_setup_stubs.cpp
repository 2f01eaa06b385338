// Stand-in for the default camera's creation (camera_setup.h) until the room
// drawing builds it: it accepts its call and reports it (stub_log.h).
#include "engine/graphics/camera_setup.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(CreateDefaultCamera)
