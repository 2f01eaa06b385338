// Stand-ins for the camera manager's load steps and start-up (camera_setup.h)
// until cameras exist: each accepts its call and reports it (stub_log.h); the
// manager holds no instance.
#include "engine/graphics/camera_setup.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(CCameraManager_Clean)
OV_STUB_VOID(CreateDefaultCamera)
OV_STUB_VOID(CCameraManager_SetupFRLFunctions)

CInstance* CCameraManager_Instance() {
    return nullptr;
}
