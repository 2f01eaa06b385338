// Argument access shared by the value builtins: a builtin registered with a
// fixed count may still be called with fewer arguments (compiled code calls
// by id), so the missing ones read as undefined instead of past the array.
#pragma once

#include <cstring>

#include "engine/script/value/rvalue.h"

// At least `need` readable arguments: args itself when argc covers them,
// else a copy in local storage padded with undefined (raw copies: the
// builtin only reads them). need must not exceed kMax.
template <int kMax> class BuiltinArgs {
public:
    BuiltinArgs(int argc, RValue* args, int need) : m_p(args) {
        if (argc >= need) return;
        for (int i = 0; i < kMax; ++i) {
            m_store[i].v64 = 0;
            m_store[i].flags = 0;
            m_store[i].kind = VALUE_UNDEFINED;
        }
        if (argc > 0) memcpy(static_cast<void*>(m_store), args, sizeof(RValue) * static_cast<size_t>(argc));
        m_p = m_store;
    }
    RValue* get() const { return m_p; }
    RValue& operator[](int i) const { return m_p[i]; }

private:
    RValue* m_p;
    RValue m_store[kMax];
};

// Result writers.
inline void SetReal(RValue& result, double v) {
    result.val = v;
    result.flags = 0;
    result.kind = VALUE_REAL;
}
inline void SetBool(RValue& result, bool b) {
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}
inline void SetUndefined(RValue& result) {
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
}
inline uint32_t KindOfValue(const RValue& v) {
    return v.kind & MASK_KIND_RVALUE;
}
