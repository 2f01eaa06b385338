// Registration routines of the builtin families of this folder.
#include "engine/graphics/builtin_families.h"

// Families whose builtins are not built yet register nothing.
void InitVertexFormats() {}
