// Layers: look-up, creation, destruction, properties, target room, elements, forced depth, activation and
// layer instances: stand-ins until built.
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

#define LAYER_BUILTIN_STUB(fn)                                                                               \
    void fn(RValue& result, CInstance*, CInstance*, int, RValue*) {                                          \
        SetUndefined(result);                                                                                \
        StubCall(#fn);                                                                                       \
    }

LAYER_BUILTIN_STUB(F_LayerGetId)
LAYER_BUILTIN_STUB(F_LayerGetIdAtDepth)
LAYER_BUILTIN_STUB(F_LayerGetDepth)
LAYER_BUILTIN_STUB(F_LayerCreate)
LAYER_BUILTIN_STUB(F_LayerDestroy)
LAYER_BUILTIN_STUB(F_LayerDestroyInstances)
LAYER_BUILTIN_STUB(F_LayerAddInstance)
LAYER_BUILTIN_STUB(F_LayerHasInstance)
LAYER_BUILTIN_STUB(F_LayerSetVisible)
LAYER_BUILTIN_STUB(F_LayerGetVisible)
LAYER_BUILTIN_STUB(F_LayerExists)
LAYER_BUILTIN_STUB(F_LayerX)
LAYER_BUILTIN_STUB(F_LayerY)
LAYER_BUILTIN_STUB(F_LayerGetX)
LAYER_BUILTIN_STUB(F_LayerGetY)
LAYER_BUILTIN_STUB(F_LayerHspeed)
LAYER_BUILTIN_STUB(F_LayerVspeed)
LAYER_BUILTIN_STUB(F_LayerGetHspeed)
LAYER_BUILTIN_STUB(F_LayerGetVspeed)
LAYER_BUILTIN_STUB(F_LayerScriptBegin)
LAYER_BUILTIN_STUB(F_LayerScriptEnd)
LAYER_BUILTIN_STUB(F_LayerShader)
LAYER_BUILTIN_STUB(F_LayerGetScriptBegin)
LAYER_BUILTIN_STUB(F_LayerGetScriptEnd)
LAYER_BUILTIN_STUB(F_LayerGetShader)
LAYER_BUILTIN_STUB(F_LayerSetTargetRoom)
LAYER_BUILTIN_STUB(F_LayerGetTargetRoom)
LAYER_BUILTIN_STUB(F_LayerResetTargetRoom)
LAYER_BUILTIN_STUB(F_LayerGetAll)
LAYER_BUILTIN_STUB(F_LayerGetAllElements)
LAYER_BUILTIN_STUB(F_LayerGetName)
LAYER_BUILTIN_STUB(F_LayerDepth)
LAYER_BUILTIN_STUB(F_LayerGetElementLayer)
LAYER_BUILTIN_STUB(F_LayerGetElementType)
LAYER_BUILTIN_STUB(F_LayerElementMove)
LAYER_BUILTIN_STUB(F_LayerForceDrawDepth)
LAYER_BUILTIN_STUB(F_LayerIsDrawDepthForced)
LAYER_BUILTIN_STUB(F_LayerGetForcedDepth)
LAYER_BUILTIN_STUB(F_LayerActivate)
LAYER_BUILTIN_STUB(F_LayerDeactivate)
LAYER_BUILTIN_STUB(F_LayerInstanceGetInstance)
