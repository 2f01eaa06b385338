// Background elements: stand-ins until built.
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

#define LAYER_BUILTIN_STUB(fn)                                                                               \
    void fn(RValue& result, CInstance*, CInstance*, int, RValue*) {                                          \
        SetUndefined(result);                                                                                \
        StubCall(#fn);                                                                                       \
    }

LAYER_BUILTIN_STUB(F_LayerBackgroundGetID)
LAYER_BUILTIN_STUB(F_LayerBackgroundExists)
LAYER_BUILTIN_STUB(F_LayerBackgroundCreate)
LAYER_BUILTIN_STUB(F_LayerBackgroundDestroy)
LAYER_BUILTIN_STUB(F_LayerBackgroundVisible)
LAYER_BUILTIN_STUB(F_LayerBackgroundHtiled)
LAYER_BUILTIN_STUB(F_LayerBackgroundVtiled)
LAYER_BUILTIN_STUB(F_LayerBackgroundXscale)
LAYER_BUILTIN_STUB(F_LayerBackgroundYscale)
LAYER_BUILTIN_STUB(F_LayerBackgroundStretch)
LAYER_BUILTIN_STUB(F_LayerBackgroundBlend)
LAYER_BUILTIN_STUB(F_LayerBackgroundAlpha)
LAYER_BUILTIN_STUB(F_LayerBackgroundIndex)
LAYER_BUILTIN_STUB(F_LayerBackgroundSpeed)
LAYER_BUILTIN_STUB(F_LayerBackgroundSprite)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetVisible)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetSprite)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetHtiled)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetVtiled)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetXscale)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetYscale)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetStretch)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetBlend)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetAlpha)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetIndex)
LAYER_BUILTIN_STUB(F_LayerBackgroundGetSpeed)
