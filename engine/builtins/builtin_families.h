// The builtin-family registration routines of this folder (general builtins).
// InitFRLFunctions calls them in its fixed order; each appends its family's
// rows to the function table (Function_Add). InitMathFunctions
// (maths_builtins.cpp), InitMiscFunctions (misc_registration.cpp) and
// InitDataStructuresFunctions (ds_builtins.cpp) register their rows; InitOvkinFunctions
// (builtin_families.cpp) ends with the script object model's builtins (InitJavaScriptFunctions);
// InitFileFunctions registers the JSON rows (json_builtins.cpp); the others
// belong to families not built yet and register nothing. Main thread, once at start-up.
#pragma once

void InitMathFunctions();
void InitFileFunctions();
void InitResourceFunctions();
void InitParticlesFunctions();
void InitMiscFunctions();
void InitDataStructuresFunctions();
void InitSoundFunctions();
void InitBufferFunctions();
void InitOvkinFunctions();

// Binds "ds_grid_set" and "ds_grid_get" to their checked or fast variant
// (ds_builtins.cpp); SetDebugMode calls it.
void Setup_SetupDataStructureFunctions(bool checked);
