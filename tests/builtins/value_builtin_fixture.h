// A small engine for the value-builtin tests: the collector world of the
// script tests with errors thrown, and helpers to call a builtin with a list
// of values and to build and read arrays.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "tests/script/gc_fixture.h"
#include "tests/script/value_builders.h"

namespace valuebuiltins {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

class ValueBuiltinTest : public gcfixture::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_fErrorsThrow = true;
    }
    void TearDown() override { CollectorTest::TearDown(); }

    // The builtin's result for these arguments (the arguments are borrowed).
    static OvRValue Call(Builtin fn, std::initializer_list<RValue> args, CInstance* self = nullptr) {
        std::vector<RValue> argv(args);
        OvRValue result;
        result.kind = VALUE_UNDEFINED;
        fn(result, self, self, static_cast<int>(argv.size()), argv.data());
        return result;
    }
    // The error a call reports, or "<no error>".
    static std::string Error(Builtin fn, std::initializer_list<RValue> args) {
        return testvalues::ErrorOf([&] { Call(fn, args); });
    }

    // An array of numbers kept alive by the global object under a fresh name.
    RValue Numbers(std::initializer_list<double> values) {
        RefDynamicArrayOfRValue* a =
            ArrayIn(global_, ("a" + std::to_string(next_++)).c_str(), (int)values.size());
        int i = 0;
        for (double d : values)
            a->m_Array[i++] = testvalues::Num(d);
        RValue v = testvalues::Make(VALUE_ARRAY);
        v.pRefArray = a;
        return v;
    }
    // Keeps a value (a new array the builtin returned) reachable.
    void Keep(const RValue& v) {
        RValue copy = v;
        global_->Add(("k" + std::to_string(next_++)).c_str(), copy, 7);
    }
    static std::vector<double> Elements(const RValue& v) {
        std::vector<double> out;
        if ((v.kind & MASK_KIND_RVALUE) != VALUE_ARRAY || v.pRefArray == nullptr) return out;
        for (int i = 0; i < v.pRefArray->length; ++i)
            out.push_back(v.pRefArray->m_Array[i].val);
        return out;
    }
    static RValue Text(const char* text) {
        RValue v = testvalues::Make(VALUE_STRING);
        OvSetString(&v, text);
        return v;
    }
    static std::string TextOf(const RValue& v) {
        if ((v.kind & MASK_KIND_RVALUE) != VALUE_STRING || v.pRefString == nullptr) return "<not a string>";
        return v.pRefString->get() ? v.pRefString->get() : "";
    }

    int next_ = 0;
};

} // namespace valuebuiltins
