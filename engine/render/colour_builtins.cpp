// Screen saves, pixel reads and colour builtins.
#include "engine/render/graphic_builtins.h"

void RegisterScreenSaveAndColourBuiltins() {}
