// Registration routines of the builtin families of this folder.
#include "engine/builtins/builtin_families.h"

// Families whose builtins are not built yet register nothing.
void InitFileFunctions() {}
void InitResourceFunctions() {}
void InitParticlesFunctions() {}
void InitDataStructuresFunctions() {}
void InitSoundFunctions() {}
void InitBufferFunctions() {}
void InitOvkinFunctions() {}
void Setup_SetupDataStructureFunctions(bool) {}
