// Small builders of script values shared by the script tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"

namespace testvalues {

inline RValue Make(uint32_t kind, int64_t payload = 0) {
    RValue v;
    v.v64 = payload;
    v.flags = 0;
    v.kind = kind;
    return v;
}
inline RValue Unset() {
    return Make(VALUE_UNSET);
}
inline RValue Num(double x) {
    RValue v = Make(VALUE_REAL);
    v.val = x;
    return v;
}
inline RValue Bool(bool b) {
    RValue v = Make(VALUE_BOOL);
    v.val = b ? 1.0 : 0.0;
    return v;
}
// The high word of an int32 is not part of the value: fill it with noise.
inline RValue Int32(int32_t n) {
    RValue v = Make(VALUE_INT32, 0x1234567800000000LL);
    v.v32 = n;
    return v;
}
inline RValue Ref(int32_t n) {
    RValue v = Make(VALUE_REF, 0x7FF8000000000000LL);
    v.v32 = n;
    return v;
}

// Runs the code with errors thrown and returns the message, or "<no error>".
inline std::string ErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const OvFRLException& e) {
        return e.Message();
    }
    return "<no error>";
}

} // namespace testvalues
