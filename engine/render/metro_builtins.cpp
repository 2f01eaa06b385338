// Names of other platforms' store and tile features, answered by stubs.
#include "engine/render/builtin_families.h"

void InitMetroFunctions() {}
