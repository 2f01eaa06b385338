// Stand-ins for the default camera's creation and the camera builtins'
// registration (camera_setup.h) until their owners exist: each accepts its
// call and reports it (stub_log.h).
#include "engine/graphics/camera_setup.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(CreateDefaultCamera)
OV_STUB_VOID(CCameraManager_SetupFRLFunctions)
