// Registration routines of the builtin families of this folder.
#include "engine/render/builtin_families.h"

// Families whose builtins are not built yet register nothing.
void InitGraphicFunctions() {}
void Init3DFunctions() {}
void InitBufferVertexFunctions() {}
void InitShaderFunctions() {}
void InitMetroFunctions() {}
void Setup_VertexBufferFunctions(bool) {}
