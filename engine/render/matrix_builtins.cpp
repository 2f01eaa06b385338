// Matrix, lighting and GPU state builtins (the 3D family).
#include "engine/render/builtin_families.h"

void Init3DFunctions() {}
