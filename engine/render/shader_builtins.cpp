// The shader table and the shader builtins.
#include "engine/render/builtin_families.h"

void InitShaderFunctions() {}
