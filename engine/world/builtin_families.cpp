// Registration routines of the builtin families of this folder.
#include "engine/world/builtin_families.h"

#include "engine/world/world_builtins.h"

void InitGameFunctions() {
    RegisterInstanceBuiltins();
    RegisterCollisionQueryBuiltins();
    RegisterActivationBuiltins();
    RegisterMovementBuiltins();
    RegisterRoomGameBuiltins();
    RegisterGeometryBuiltins();
    RegisterMotionGridBuiltins();
    RegisterMotionStepBuiltins();
}

void InitActionFunctions() {}

void InitInteractionFunctions() {
    RegisterKeyboardMouseBuiltins();
    RegisterDialogBuiltins();
}

void InitPhysicsFunctions() {}

void InitGamepadFunctions() { RegisterGamepadBuiltins(); }
