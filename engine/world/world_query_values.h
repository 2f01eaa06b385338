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

// An instance reference (kind ref: the id in the low 32 bits, 0x7FF80000 in
// the high ones), the form of the built-in variable id.
inline void InitInstanceRef(RValue& v, int32_t id) {
    InitKind(v, VALUE_REF);
    v.v64 = static_cast<int64_t>(0x7FF8000000000000ULL | static_cast<uint32_t>(id));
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
