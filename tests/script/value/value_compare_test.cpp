// The three-way value comparison, the data-structure tolerance and the cell operation.
#include <gtest/gtest.h>

#include "tests/script/value_builders.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/value/value_compare.h"

namespace {

using namespace testvalues;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ValueCompareTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (RValue& v : m_owned)
            FREE_RValue(&v);
        g_fErrorsThrow = false;
        g_fSuppressErrors = false;
        Code_Error_Occured = false;
        theprec = 1e-8;
    }
    RValue Str(const char* text) {
        RValue v = Make(VALUE_UNSET);
        OvSetString(&v, text);
        m_owned.push_back(v);
        return v;
    }
    RValue Array() {
        RValue v = Make(VALUE_ARRAY);
        v.pRefArray = ARRAY_RefAlloc();
        return v;
    }
    std::vector<RValue> m_owned;
};

TEST_F(ValueCompareTest, DefaultsAndPrecision) {
    EXPECT_EQ(theprec, 1e-8);
    EXPECT_EQ(g_FRLMathEpsilon, 1e-5);
    EXPECT_EQ(DS_SetPrecision(-0.5), 0.5);
    EXPECT_EQ(theprec, 0.5);
    EXPECT_EQ(OvCompareVal(Num(1), Num(1.4), theprec, false), 0);
}

TEST_F(ValueCompareTest, RulesByKindPair) {
    OvObjectBase a(0, static_cast<int>(VALUE_UNSET)), b(0, static_cast<int>(VALUE_UNSET));
    OvObjectBase* lo = &a < &b ? &a : &b;
    OvObjectBase* hi = &a < &b ? &b : &a;
    RValue sLo = Make(VALUE_OBJECT), sHi = Make(VALUE_OBJECT);
    sLo.pObj = lo;
    sHi.pObj = hi;
    RValue arr = Array(), arr2 = Array(), noArr = Make(VALUE_ARRAY, 0);
    RValue pLo = Make(VALUE_PTR, 0x100), pHi = Make(VALUE_PTR, 0x200);
    RValue undef = Make(VALUE_UNDEFINED);
    RValue noText = Make(VALUE_STRING, 0);
    const double eps = 1e-8;

    struct Case {
        const char* label;
        RValue l, r;
        int expected;
    };
    const Case cases[] = {
        {"0.1+0.2 vs 0.3", Num(0.1 + 0.2), Num(0.3), 0},
        {"1 vs 1.00000002", Num(1), Num(1.00000002), -1},
        {"1.00000002 vs 1", Num(1.00000002), Num(1), 1},
        {"NaN vs 1", Num(kNaN), Num(1), 1},
        {"1 vs NaN", Num(1), Num(kNaN), 1},
        {"inf vs inf", Num(kInf), Num(kInf), 0},
        {"inf vs -inf", Num(kInf), Num(-kInf), 1},
        {"-inf vs inf", Num(-kInf), Num(kInf), -1},
        {"number 0 vs false", Num(0), Bool(false), 0},
        {"true vs 0.5", Bool(true), Num(0.5), 1},
        {"number vs int64", Num(5), Make(VALUE_INT64, 6), -1},
        {"int64 vs number", Make(VALUE_INT64, 6), Num(6.000000001), 0},
        {"int32 16777217 vs 16777216", Int32(16777217), Num(16777216), 0},
        {"16777216 vs int32 16777217", Num(16777216), Int32(16777217), 0},
        {"number vs ref", Num(2), Ref(3), -1},
        {"string 5 vs 5", Str("5"), Num(5), 0},
        {"string 5.0000001 vs 5", Str("5.0000001"), Num(5), 1},
        {"5 vs string 5.0000001", Num(5), Str("5.0000001"), -1},
        {"string abc vs 5", Str("abc"), Num(5), 1},
        {"5 vs string abc", Num(5), Str("abc"), 1},
        {"string inf vs inf", Str("inf"), Num(kInf), 0},
        {"abc vs abd", Str("abc"), Str("abd"), -1},
        {"abd vs abc", Str("abd"), Str("abc"), 1},
        {"bytes, not case", Str("psy"), Str("PSY"), 1},
        {"no text vs empty", noText, Str(""), 0},
        {"no text vs text", noText, Str("a"), 1},
        {"text vs no text", Str("a"), noText, 1},
        {"string 7 vs int32 7", Str("7"), Int32(7), 0},
        {"int32 8 vs string 7", Int32(8), Str("7"), 1},
        {"string 4294967303 vs int32 7", Str("4294967303"), Int32(7), 0},
        {"string vs int64", Str("-9000000000"), Make(VALUE_INT64, 1), -1},
        {"string x vs int64", Str("x"), Make(VALUE_INT64, 1), 1},
        {"string true vs bool", Str("true"), Bool(true), 0},
        {"bool false vs string 0.9", Bool(false), Str("0.9"), -1},
        {"int32 vs int32", Int32(-3), Int32(2), -1},
        {"int64 vs int64", Make(VALUE_INT64, 1LL << 40), Make(VALUE_INT64, 1), 1},
        {"ref vs ref", Ref(4), Ref(4), 0},
        {"int32 vs int64", Int32(-1), Make(VALUE_INT64, -1), 0},
        {"int64 vs ref", Make(VALUE_INT64, 5), Ref(4), 1},
        {"int32 vs bool", Int32(1), Bool(true), 0},
        {"bool vs int64", Bool(true), Make(VALUE_INT64, 2), -1},
        {"int32 3 vs ref 3", Int32(3), Ref(3), 1},
        {"same array", arr, arr, 0},
        {"two arrays", arr, arr2, 1},
        {"no array vs no array", noArr, noArr, 1},
        {"no array vs undefined", noArr, undef, 0},
        {"undefined vs array", undef, arr, 1},
        {"struct vs itself", sLo, sLo, 0},
        {"lower struct vs higher", sLo, sHi, 1},
        {"higher struct vs lower", sHi, sLo, -1},
        {"ptr low vs high", pLo, pHi, 1},
        {"undefined vs undefined", undef, undef, 0},
        {"undefined vs number", undef, Num(1), -2},
        {"number vs undefined", Num(1), undef, -2},
        {"undefined vs struct", undef, sLo, -2},
        {"undefined vs string", undef, Str("x"), 1},
        {"string vs undefined", Str("x"), undef, 1},
        {"number vs struct", Num(1), sLo, -1},
        {"struct vs number", sLo, Num(1), 1},
        {"number vs ptr", Num(1), pLo, -1},
        {"number vs vec3", Num(1), Make(VALUE_VEC3), -1},
        {"null vs null", Make(VALUE_NULL), Make(VALUE_NULL), 1},
        {"array vs number", arr, Num(1), 1},
        {"string vs array", Str("a"), arr, 1},
        {"unset vs string", Make(VALUE_UNSET), Str("a"), 1},
        {"unknown kind vs string", Make(0x101), Str("a"), 1},
        {"number vs unknown kind", Num(1), Make(0x21), -1},
        {"marked kind word", Make(VALUE_REAL | KIND_FLAG_NESTED_MAP), Num(0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OvCompareVal(c.l, c.r, eps, false), c.expected) << c.label;

    // Without tolerance a NaN equals everything; with it NaN differs.
    EXPECT_EQ(OvCompareVal(Num(kNaN), Num(1), 0.0, false), 0);
    // Single precision: the double is rounded to a float before the difference.
    EXPECT_EQ(OvCompareVal(Num(16777216.9), Int32(16777216), 0.0, false), 0);
    EXPECT_EQ(OvCompareVal(Num(1.5), Int32(1), 0.5, false), 0);
}

TEST_F(ValueCompareTest, ReportsUnsetArraysAndUnreadableStrings) {
    RValue arr = Array();
    RValue unset = Make(VALUE_UNSET);
    g_fErrorsThrow = true;
    for (bool strict : {false, true}) {
        EXPECT_EQ(ErrorOf([&] { OvCompareVal(unset, Num(1), 1e-5, strict); }),
                  "Cannot compare unset variables");
        EXPECT_EQ(ErrorOf([&] { OvCompareVal(arr, unset, 1e-5, strict); }), "Cannot compare unset variables");
        EXPECT_EQ(ErrorOf([&] { OvCompareVal(unset, unset, 1e-5, strict); }),
                  "Cannot compare unset variables");
    }
    EXPECT_EQ(ErrorOf([&] { OvCompareVal(Int32(1), arr, 1e-5, true); }), "Illegal array use");
    EXPECT_EQ(ErrorOf([&] { OvCompareVal(Int32(1), arr, 1e-5, false); }), "<no error>");
    EXPECT_EQ(ErrorOf([&] { OvCompareVal(Num(1), Str("abc"), 1e-5, true); }),
              "unable to convert string \"abc\" to float");
    EXPECT_EQ(ErrorOf([&] { OvCompareVal(Str("z"), Make(VALUE_INT64, 1), 1e-5, true); }),
              "unable to convert string \"z\" to int64");
    EXPECT_EQ(ErrorOf([&] { OvCompareVal(Bool(true), Str("z"), 1e-5, true); }),
              "unable to convert string \"z\" to bool");
    EXPECT_EQ(ErrorOf([&] { OvCompareVal(Num(1), Str("abc"), 1e-5, false); }), "<no error>");

    g_fSuppressErrors = true;
    EXPECT_EQ(OvCompareVal(unset, Num(1), 1e-5, false), 0);
    EXPECT_EQ(OvCompareVal(arr, Num(1), 1e-5, true), 1);
    EXPECT_EQ(OvCompareVal(Num(1), Str("abc"), 1e-5, true), 1);
    EXPECT_TRUE(Code_Error_Occured);
}

TEST_F(ValueCompareTest, DoOperationSetAddMultiply) {
    auto text = [](const RValue& v) { return std::string(v.pRefString->m_thing); };

    // The cell is released by the test itself; operands by the fixture.
    auto fresh = [](const char* t) {
        RValue v = Make(VALUE_UNSET);
        OvSetString(&v, t);
        return v;
    };
    RValue cell = fresh("ab");
    RValue cd = Str("cd");
    DoOperation(2, &cell, &cd);
    ASSERT_EQ(cell.kind, VALUE_STRING);
    EXPECT_EQ(text(cell), "abcd");

    DoOperation(2, &cell, std::vector<RValue>{Num(3)}.data()); // string + number: set
    EXPECT_EQ(cell.kind, VALUE_REAL);
    EXPECT_EQ(cell.val, 3.0);

    RValue x = Str("x");
    cell = Num(2);
    DoOperation(2, &cell, &x); // number + string: set
    ASSERT_EQ(cell.kind, VALUE_STRING);
    EXPECT_EQ(cell.pRefString, x.pRefString);
    EXPECT_EQ(x.pRefString->m_refCount.load(), 2);
    FREE_RValue(&cell);

    cell = Num(2);
    cell.flags = 5;
    DoOperation(2, &cell, std::vector<RValue>{Bool(true)}.data());
    EXPECT_EQ(cell.val, 3.0);
    EXPECT_EQ(cell.flags, 5u); // flags kept

    cell = fresh("a");
    DoOperation(3, &cell, std::vector<RValue>{Num(2)}.data());
    EXPECT_EQ(text(cell), "a");
    FREE_RValue(&cell);

    cell = Num(4);
    DoOperation(3, &cell, std::vector<RValue>{Num(2.5)}.data());
    EXPECT_EQ(cell.val, 10.0);
    DoOperation(3, &cell, std::vector<RValue>{Int32(3)}.data());
    EXPECT_EQ(cell.val, 30.0);
    DoOperation(7, &cell, std::vector<RValue>{Num(1)}.data());
    EXPECT_EQ(cell.val, 30.0);

    DoOperation(1, &cell, &x); // set
    EXPECT_EQ(cell.pRefString, x.pRefString);
    DoOperation(1, &cell, &cell); // onto itself: nothing changes
    EXPECT_EQ(x.pRefString->m_refCount.load(), 2);
    FREE_RValue(&cell);

    // Joined texts are kept whole, however long.
    std::string a(1000, 'a'), b(1000, 'b');
    cell = fresh(a.c_str());
    RValue bs = Str(b.c_str());
    DoOperation(2, &cell, &bs);
    EXPECT_EQ(text(cell), a + b);
    FREE_RValue(&cell);

    // Adding to an array cell reports through the number conversion.
    RValue arr = Array();
    g_fErrorsThrow = true;
    EXPECT_EQ(ErrorOf([&] { DoOperation(2, &arr, std::vector<RValue>{Num(1)}.data()); }),
              "REAL argument incorrect type array");
}

} // namespace
