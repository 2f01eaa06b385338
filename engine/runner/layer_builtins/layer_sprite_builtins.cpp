// Sprite elements: stand-ins until built.
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

#define LAYER_BUILTIN_STUB(fn)                                                                               \
    void fn(RValue& result, CInstance*, CInstance*, int, RValue*) {                                          \
        SetUndefined(result);                                                                                \
        StubCall(#fn);                                                                                       \
    }

LAYER_BUILTIN_STUB(F_LayerSpriteGetID)
LAYER_BUILTIN_STUB(F_LayerSpriteExists)
LAYER_BUILTIN_STUB(F_LayerSpriteCreate)
LAYER_BUILTIN_STUB(F_LayerSpriteDestroy)
LAYER_BUILTIN_STUB(F_LayerSpriteChange)
LAYER_BUILTIN_STUB(F_LayerSpriteIndex)
LAYER_BUILTIN_STUB(F_LayerSpriteSpeed)
LAYER_BUILTIN_STUB(F_LayerSpriteXScale)
LAYER_BUILTIN_STUB(F_LayerSpriteYScale)
LAYER_BUILTIN_STUB(F_LayerSpriteAngle)
LAYER_BUILTIN_STUB(F_LayerSpriteBlend)
LAYER_BUILTIN_STUB(F_LayerSpriteAlpha)
LAYER_BUILTIN_STUB(F_LayerSpriteX)
LAYER_BUILTIN_STUB(F_LayerSpriteY)
LAYER_BUILTIN_STUB(F_LayerSpriteGetSprite)
LAYER_BUILTIN_STUB(F_LayerSpriteGetIndex)
LAYER_BUILTIN_STUB(F_LayerSpriteGetSpeed)
LAYER_BUILTIN_STUB(F_LayerSpriteGetXScale)
LAYER_BUILTIN_STUB(F_LayerSpriteGetYScale)
LAYER_BUILTIN_STUB(F_LayerSpriteGetAngle)
LAYER_BUILTIN_STUB(F_LayerSpriteGetBlend)
LAYER_BUILTIN_STUB(F_LayerSpriteGetAlpha)
LAYER_BUILTIN_STUB(F_LayerSpriteGetX)
LAYER_BUILTIN_STUB(F_LayerSpriteGetY)
