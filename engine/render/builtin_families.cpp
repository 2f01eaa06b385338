// The graphics builtin family: its groups in their fixed registration order.
#include "engine/render/builtin_families.h"

#include "engine/render/graphic_builtins.h"

void InitGraphicFunctions() {
    RegisterDisplayWindowBuiltins();
    RegisterScreenSaveAndColourBuiltins();
    RegisterPrimitiveBuiltins();
    RegisterTextureQueryBuiltins();
    RegisterTextBuiltins();
    RegisterSpriteDrawBuiltins();
    RegisterSurfaceBuiltins();
    RegisterSkeletonBuiltins();
    RegisterVectorAntiAliasBuiltins();
}
