// Linear and potential-field motion steps.
#include "engine/world/world_builtins.h"

void RegisterMotionStepBuiltins() {}
