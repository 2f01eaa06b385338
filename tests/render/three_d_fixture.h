// A clean engine with the builtin table registered as the program registers
// it for a data file of the current format, errors thrown to the caller.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/runner/frame/builtin_registration.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/value/script_array.h"
#include "engine/support/console.h"
#include "tests/builtins/call_by_name.h"

namespace threed {

inline void RegisterBuiltins() {
    g_fGarbageCollection = false;
    g_fErrorsThrow = true;
    g_fInhibitDefaultOutput = true;
    g_isTarsel = true;
    FINALIZE_Code_Function();
    InitFRLFunctions();
}

class ThreeDTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        RegisterBuiltins();
    }
    void TearDown() override { Engine_ResetForTests(); }
};

// The numbers of an array result (a failure for any other kind).
inline std::vector<double> Numbers(const OvRValue& v) {
    std::vector<double> out;
    RefDynamicArrayOfRValue* a = KindOf(v) == VALUE_ARRAY ? v.pRefArray : nullptr;
    EXPECT_NE(a, nullptr);
    if (a == nullptr) return out;
    for (int i = 0; i < Array_GetLength(a); ++i)
        out.push_back(Array_GetEntry(a, i)->asReal());
    return out;
}

// The number a row answers, from a number or a bool.
inline double Answer(const char* name, std::vector<OvRValue> args = {}) {
    OvRValue r = CallBuiltinByName(name, std::move(args));
    EXPECT_TRUE(KindOf(r) == VALUE_REAL || KindOf(r) == VALUE_BOOL) << name;
    return r.val;
}

// A script array of the numbers.
inline OvRValue ArrayArg(const std::vector<double>& values) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    Array_SetOwner(a);
    OvRValue v;
    InitArray(v, a);
    Array_SetLength(a, static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        InitReal(*Array_GetEntry(a, static_cast<int>(i)), values[i]);
    return v;
}

inline std::vector<OvRValue> Nums(std::initializer_list<double> values) {
    std::vector<OvRValue> out;
    for (double x : values)
        out.push_back(NumArg(x));
    return out;
}

} // namespace threed
