// The builtin-family registration routines of this folder (general builtins).
// InitFRLFunctions calls them in its fixed order; each appends its family's
// rows to the function table (Function_Add). InitMathFunctions
// (maths_builtins.cpp), InitMiscFunctions (misc_registration.cpp) and
// InitDataStructuresFunctions (ds_builtins.cpp) register their rows; InitOvkinFunctions
// (builtin_families.cpp) ends with the script object model's builtins (InitJavaScriptFunctions);
// InitFileFunctions registers the file family's 64 rows: text and binary
// files, file system, ini (ini_builtins.cpp), HTTP, JSON (json_builtins.cpp),
// zip and CSV, each group through its routine below; the groups not built yet
// are stand-ins (stubs/file_family_stubs.cpp). Other families not built yet
// register nothing. Main thread, once at start-up.
#pragma once

void InitMathFunctions();
void InitFileFunctions();
// The file family's groups not built yet (stand-ins).
void InitTextAndBinaryFileFunctions();
void InitFileSystemFunctions();
void InitHttpFunctions();
void InitZipAndCsvFunctions();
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
