// Registration routines of the builtin families of this folder.
#include "engine/world/builtin_families.h"

// Families whose builtins are not built yet register nothing.
void InitGameFunctions() {}
void InitActionFunctions() {}
void InitInteractionFunctions() {}
void InitPhysicsFunctions() {}
void InitGamepadFunctions() {}
