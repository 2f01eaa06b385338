// Legacy tile elements: stand-ins until built.
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

#define LAYER_BUILTIN_STUB(fn)                                                                               \
    void fn(RValue& result, CInstance*, CInstance*, int, RValue*) {                                          \
        SetUndefined(result);                                                                                \
        StubCall(#fn);                                                                                       \
    }

LAYER_BUILTIN_STUB(F_LayerTileExists)
LAYER_BUILTIN_STUB(F_LayerTileCreate)
LAYER_BUILTIN_STUB(F_LayerTileDestroy)
LAYER_BUILTIN_STUB(F_LayerTileChange)
LAYER_BUILTIN_STUB(F_LayerTileXScale)
LAYER_BUILTIN_STUB(F_LayerTileYScale)
LAYER_BUILTIN_STUB(F_LayerTileBlend)
LAYER_BUILTIN_STUB(F_LayerTileAlpha)
LAYER_BUILTIN_STUB(F_LayerTileX)
LAYER_BUILTIN_STUB(F_LayerTileY)
LAYER_BUILTIN_STUB(F_LayerTileRegion)
LAYER_BUILTIN_STUB(F_LayerTileVisible)
LAYER_BUILTIN_STUB(F_LayerTileGetSprite)
LAYER_BUILTIN_STUB(F_LayerTileGetXScale)
LAYER_BUILTIN_STUB(F_LayerTileGetYScale)
LAYER_BUILTIN_STUB(F_LayerTileGetBlend)
LAYER_BUILTIN_STUB(F_LayerTileGetAlpha)
LAYER_BUILTIN_STUB(F_LayerTileGetX)
LAYER_BUILTIN_STUB(F_LayerTileGetY)
LAYER_BUILTIN_STUB(F_LayerTileGetRegion)
LAYER_BUILTIN_STUB(F_LayerTileGetVisible)
