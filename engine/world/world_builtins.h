// Registration of the world builtin groups. InitGameFunctions,
// InitInteractionFunctions and InitGamepadFunctions call them in their fixed
// order; each appends its group's rows with Function_Add. Main thread, once at
// start-up.
#pragma once

// InitGameFunctions, in this order.
void RegisterInstanceBuiltins();
void RegisterCollisionQueryBuiltins();
void RegisterActivationBuiltins();
void RegisterMovementBuiltins();
void RegisterRoomGameBuiltins();
void RegisterGeometryBuiltins();
void RegisterMotionGridBuiltins();
void RegisterMotionStepBuiltins();

// InitInteractionFunctions, in this order.
void RegisterKeyboardMouseBuiltins();
void RegisterDialogBuiltins();

// InitGamepadFunctions.
void RegisterGamepadBuiltins();
