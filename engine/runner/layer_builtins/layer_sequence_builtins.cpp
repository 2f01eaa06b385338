// Sequence elements and sequence instances: stand-ins until built.
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

#define LAYER_BUILTIN_STUB(fn)                                                                               \
    void fn(RValue& result, CInstance*, CInstance*, int, RValue*) {                                          \
        SetUndefined(result);                                                                                \
        StubCall(#fn);                                                                                       \
    }

LAYER_BUILTIN_STUB(F_LayerSequenceCreate)
LAYER_BUILTIN_STUB(F_LayerSequenceDestroy)
LAYER_BUILTIN_STUB(F_LayerSequenceExists)
LAYER_BUILTIN_STUB(F_LayerSequenceX)
LAYER_BUILTIN_STUB(F_LayerSequenceY)
LAYER_BUILTIN_STUB(F_LayerSequenceAngle)
LAYER_BUILTIN_STUB(F_LayerSequenceXscale)
LAYER_BUILTIN_STUB(F_LayerSequenceYscale)
LAYER_BUILTIN_STUB(F_LayerSequenceHeadpos)
LAYER_BUILTIN_STUB(F_LayerSequenceHeaddir)
LAYER_BUILTIN_STUB(F_LayerSequencePause)
LAYER_BUILTIN_STUB(F_LayerSequencePlay)
LAYER_BUILTIN_STUB(F_LayerSequenceSpeedScale)
LAYER_BUILTIN_STUB(F_LayerSequenceGetX)
LAYER_BUILTIN_STUB(F_LayerSequenceGetY)
LAYER_BUILTIN_STUB(F_LayerSequenceGetAngle)
LAYER_BUILTIN_STUB(F_LayerSequenceGetXscale)
LAYER_BUILTIN_STUB(F_LayerSequenceGetYscale)
LAYER_BUILTIN_STUB(F_LayerSequenceGetHeadpos)
LAYER_BUILTIN_STUB(F_LayerSequenceGetHeaddir)
LAYER_BUILTIN_STUB(F_LayerSequenceGetSequence)
LAYER_BUILTIN_STUB(F_LayerSequenceGetInstance)
LAYER_BUILTIN_STUB(F_LayerSequenceIsPaused)
LAYER_BUILTIN_STUB(F_LayerSequenceIsFinished)
LAYER_BUILTIN_STUB(F_LayerSequenceGetSpeedScale)
LAYER_BUILTIN_STUB(F_LayerSequenceGetLength)
LAYER_BUILTIN_STUB(F_SequenceInstanceExists)
