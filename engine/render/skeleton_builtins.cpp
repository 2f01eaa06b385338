// Skeleton builtins.
#include "engine/render/graphic_builtins.h"

void RegisterSkeletonBuiltins() {}
