// Values shared by the query and movement builtins: the calling instance when
// self is one, and the answer of a query that finds an instance.
#pragma once

#include <cstdint>

#include "engine/runner/collision/collision_targets.h"
#include "engine/script/instance/instance.h"
#include "engine/script/value/rvalue.h"

// Self as an instance; null for a struct or another script object.
inline CInstance* CallerInstance(CInstance* self) {
    return CollisionIsInstance(self) ? self : nullptr;
}

// A single-answer query's result: a reference to found, or -4 as a number.
inline void SetFoundInstance(RValue& result, const CInstance* found) {
    if (found == nullptr) {
        SetReal(result, -4.0);
        return;
    }
    FREE_RValue(&result);
    InitInstanceRef(result, found->i_id);
}
