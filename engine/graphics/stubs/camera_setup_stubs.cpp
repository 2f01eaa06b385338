// Stand-ins for the camera manager's load steps (camera_setup.h) until
// cameras exist: each accepts its call and reports it (stub_log.h).
#include "engine/graphics/camera_setup.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(CCameraManager_Clean)
OV_STUB_VOID(CreateDefaultCamera)
