// The builtin-family registration routines of this folder (world builtins).
// InitFRLFunctions calls them in its fixed order; each appends its family's
// rows to the function table (Function_Add). A family not built yet
// registers nothing. Main thread, once at start-up.
#pragma once

void InitGameFunctions();
void InitActionFunctions();
void InitInteractionFunctions();
void InitPhysicsFunctions();
void InitGamepadFunctions();
