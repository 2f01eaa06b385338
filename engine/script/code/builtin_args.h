// Argument access shared by the builtins of every family: padding for calls
// with fewer arguments than the row's count, the count and array checks with
// the error texts the builtins report, and optional arguments with defaults.
//
// A builtin registered with a fixed count may still be called with fewer
// arguments (compiled code calls by id), so nothing here reads past argc.
// Reports go through OvError (they throw once the game data is loaded; while
// errors are suppressed the check answers its failure). Main thread only.
#pragma once

#include <cstring>

#include "engine/script/object/script_ref.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"

// At least `need` readable arguments: args itself when argc covers them,
// else a copy in local storage padded with undefined (raw copies: the
// builtin only reads them), so that a reader names the missing argument.
// need must not exceed kMax.
template <int kMax> class BuiltinArgs {
public:
    BuiltinArgs(int argc, RValue* args, int need) : m_p(args) {
        if (argc >= need) return;
        for (int i = 0; i < kMax; ++i)
            InitUndefined(m_store[i]);
        if (argc > 0) memcpy(static_cast<void*>(m_store), args, sizeof(RValue) * static_cast<size_t>(argc));
        m_p = m_store;
    }
    RValue* get() const { return m_p; }
    RValue& operator[](int i) const { return m_p[i]; }

private:
    RValue* m_p;
    RValue m_store[kMax];
};

// --- counts: true when the count fits, else false after the report ---------------
// At least n: "<name>() - wrong number of arguments".
bool NeedArgs(int argc, int n, const char* name);
// Exactly n: "<name> :: takes <n> arguments".
bool TakesArgs(int argc, int n, const char* name);
// At least n: "<name> :: needs at least <n> argument[s] to operate on".
bool NeedsAtLeast(int argc, int n, const char* name);

// --- arrays ----------------------------------------------------------------------
// The array v holds; null for any other kind and for an array value without one.
inline RefDynamicArrayOfRValue* ArrayOf(const RValue& v) {
    return KindOf(v) == VALUE_ARRAY ? v.pRefArray : nullptr;
}
// The array argument n holds; null after "<name> :: argument <n> is not an
// array" when it was not given or holds none.
RefDynamicArrayOfRValue* ArrayArg(int argc, RValue* args, int n, const char* name);

// --- functions ---------------------------------------------------------------------
// What a builtin takes as a function: a method, or a builtin or script id given
// as a number, int32 or int64.
inline bool IsFunctionArg(const RValue& v) {
    const uint32_t k = KindOf(v);
    return MethodOfValue(v) != nullptr || k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
}

// --- optional arguments: argument n through its reader (conversions.h), or
// `missing` when fewer arguments were given ------------------------------------
inline double RealArgOr(int argc, RValue* args, int n, double missing) {
    return n < argc ? OvGetReal(args, n) : missing;
}
inline int32_t Int32ArgOr(int argc, RValue* args, int n, int32_t missing) {
    return n < argc ? OvGetInt32(args, n) : missing;
}
inline bool BoolArgOr(int argc, RValue* args, int n, bool missing) {
    return n < argc ? OvGetBool(args, n) : missing;
}
inline const char* StringArgOr(int argc, RValue* args, int n, const char* missing) {
    return n < argc ? OvGetString(args, n) : missing;
}
