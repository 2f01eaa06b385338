// Calls a builtin by the name it is registered under, through the call path
// compiled code uses (the arguments are the call's own).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"

#include <string>

// Arguments: a number, and a string holding a copy of text.
inline OvRValue NumArg(double x) {
    OvRValue v;
    InitReal(v, x);
    return v;
}
inline OvRValue TextArg(const std::string& text) {
    OvRValue v;
    OvCreateString(&v, text.c_str());
    return v;
}

// The call with self and other set.
inline OvRValue CallBuiltinAs(CInstance* self, CInstance* other, const char* name,
                              std::vector<OvRValue> args = {}) {
    int id = -1;
    OvRValue result;
    if (!Code_Function_Find(name, &id)) {
        ADD_FAILURE() << name << " is not registered";
        return result;
    }
    std::vector<OvRValue*> pointers;
    for (OvRValue& a : args)
        pointers.push_back(&a);
    OvFRL_CallLegacyFunction(self, other, result, static_cast<int>(args.size()), id, pointers.data());
    return result;
}

inline OvRValue CallBuiltinByName(const char* name, std::vector<OvRValue> args = {}) {
    return CallBuiltinAs(nullptr, nullptr, name, std::move(args));
}

// The real a row answers (a failure when it answers another kind).
inline double CallBuiltinNumber(const char* name, std::vector<OvRValue> args = {}) {
    OvRValue r = CallBuiltinByName(name, std::move(args));
    EXPECT_EQ(r.kind, VALUE_REAL) << name;
    return r.val;
}

// Number arguments.
inline std::vector<OvRValue> NumArgs(std::initializer_list<double> values) {
    std::vector<OvRValue> out;
    for (double v : values)
        out.push_back(NumArg(v));
    return out;
}

// The message of the script error a call raises, or "<no error>".
inline std::string CallBuiltinErrorAs(CInstance* self, const char* name, std::vector<OvRValue> args = {}) {
    try {
        CallBuiltinAs(self, nullptr, name, std::move(args));
    } catch (const OvFRLException& e) {
        return e.Message();
    }
    return "<no error>";
}
inline std::string CallBuiltinError(const char* name, std::vector<OvRValue> args = {}) {
    return CallBuiltinErrorAs(nullptr, name, std::move(args));
}
