// Sprite drawing builtins.
#include "engine/render/graphic_builtins.h"

void RegisterSpriteDrawBuiltins() {}
