// The object model's conversions and comparisons, the shortest text of
// doubles and the code-point helpers.
#include "engine/script/object/js_conversions.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/host/engine_services.h"
#include "tests/script/value_builders.h"

namespace {

using namespace testvalues;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Calls of the test methods, in order ("v" valueOf, "s" toString).
std::string g_calls;

void ValueOfSeven(RValue& r, CInstance*, CInstance*, int, RValue*) {
    g_calls += "v";
    r = Num(7);
}
void ToStringText42(RValue& r, CInstance*, CInstance*, int, RValue*) {
    g_calls += "s";
    OvCreateString(&r, "42");
}
// Answers a struct: not a primitive, so the next method is tried.
void ValueOfSelf(RValue& r, CInstance* self, CInstance*, int, RValue*) {
    g_calls += "v";
    r = Make(VALUE_OBJECT);
    r.pObj = reinterpret_cast<OvObjectBase*>(self);
}
void ToStringSelf(RValue& r, CInstance* self, CInstance*, int, RValue*) {
    g_calls += "s";
    r = Make(VALUE_OBJECT);
    r.pObj = reinterpret_cast<OvObjectBase*>(self);
}

class JSConversionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_Variable_Init(8, 8, 0);
        g_fErrorsThrow = true;
        g_calls.clear();
    }
    void TearDown() override {
        for (RValue& v : m_owned)
            FREE_RValue(&v);
        Engine_ResetForTests();
    }
    RValue Str(const char* text) {
        RValue v = Make(VALUE_UNSET);
        OvSetString(&v, text);
        m_owned.push_back(v);
        return v;
    }
    // A standard struct whose valueOf / toString (either may be null) are builtin functions.
    RValue Object(OvBuiltinFn valueOf, OvBuiltinFn toString, const char* className = nullptr) {
        OvObjectBase* obj = OvObjectBase::Alloc(0, static_cast<int>(VALUE_UNSET), OBJECT_KIND_STRUCT, false);
        JS_StandardObjectSetup(obj);
        if (className) obj->m_pClassName = className;
        if (valueOf) obj->Add("valueOf", JS_SetupFunction(valueOf, 0, false), 6);
        if (toString) obj->Add("toString", JS_SetupFunction(toString, 0, false), 6);
        RValue v = Make(VALUE_OBJECT);
        v.pObj = obj;
        return v;
    }
    static double NumberOf(const RValue& v) {
        return (v.kind & MASK_KIND_RVALUE) == VALUE_INT64 ? static_cast<double>(v.v64) : v.val;
    }
    std::string ToText(const RValue& v) {
        RValue out;
        EXPECT_EQ(F_JS_ToString(out, &v), 0);
        std::string text = out.pRefString && out.pRefString->get() ? out.pRefString->get() : "<null>";
        FREE_RValue(&out);
        return text;
    }
    std::vector<RValue> m_owned;
};

TEST_F(JSConversionsTest, StringsToNumbers) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {" \t12.5\n ", 12.5},
        {"", 0.0},
        {"   ", 0.0},
        {"12px", kNaN},
        {"abc", kNaN},
        {"-3e2", -300.0},
        {".5", 0.5},
        {"0x1A", 26.0},
        {" 0Xff ", 255.0},
        {"0x", kNaN},
        {"0xG", kNaN},
        {"0x1G", kNaN},
        {"0xFFFFFFFFFFFFFFFF", -1.0}, // wraps to -1, inside int32: a real
        {"Infinity", kInf},
        {"+Infinity", kInf},
        {"-Infinity", -kInf},
        {"Infinityx", kNaN},
        {"\xC2\xA0"
         "7"
         "\xE2\x80\xA8",
         7.0}, // U+00A0, U+2028
        {"\xE2\x80\xA9"
         "7"
         "\xE3\x80\x80",
         7.0}, // U+2029, U+3000
        {"\xEF\xBB\xBF"
         "7",
         7.0},                  // U+FEFF (Cf)
        {"7\xE0\xA4\x83", 7.0}, // U+0903, a spacing mark (Mc)
        {"7\xC2\x85", kNaN},    // U+0085: below 161 and not 160
        {"7\xE3\x80", kNaN},    // U+3000 cut short by the end
        {"\xE2\x80", kNaN},
        {"\xF0", kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue out = Make(VALUE_UNSET);
        EXPECT_EQ(F_JS_ToNumber(out, Str(c.text), false), 0);
        ASSERT_EQ(out.kind, VALUE_REAL);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(out.val)) << out.val;
        else
            EXPECT_EQ(out.val, c.expected);
    }

    RValue out = Make(VALUE_UNSET);
    F_JS_ToNumber(out, Str("0x100000000"), false);
    ASSERT_EQ(out.kind, VALUE_INT64);
    EXPECT_EQ(out.v64, 4294967296LL);
    F_JS_ToNumber(out, Str("0x10"), true);
    ASSERT_EQ(out.kind, VALUE_INT64);
    EXPECT_EQ(out.v64, 16);
}

TEST_F(JSConversionsTest, OtherKindsToNumbers) {
    RValue undef = Make(VALUE_UNDEFINED, 99);
    undef.flags = 7;
    RValue out = Make(VALUE_UNSET);
    EXPECT_EQ(F_JS_ToNumber(out, undef, false), 0);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(out.v64, 0);

    const std::pair<RValue, double> numbers[] = {{Make(VALUE_NULL), 0.0},
                                                 {Bool(true), 1.0},
                                                 {Int32(-6), -6.0},
                                                 {Ref(4), 4.0},
                                                 {Make(VALUE_INT64, 1LL << 40), 1099511627776.0}};
    for (const auto& [v, expected] : numbers) {
        F_JS_ToNumber(out, v, false);
        EXPECT_EQ(out.kind, VALUE_REAL);
        EXPECT_EQ(out.val, expected);
    }

    RValue kept = Num(5);
    EXPECT_EQ(F_JS_ToNumber(kept, Make(VALUE_PTR, 1), false), 0);
    EXPECT_EQ(kept.val, 5.0); // left as it was
}

TEST_F(JSConversionsTest, StructsToNumbersThroughTheirMethods) {
    RValue out = Make(VALUE_UNSET);
    EXPECT_EQ(F_JS_ToNumber(out, Object(ValueOfSeven, ToStringText42), false), 0);
    EXPECT_EQ(out.val, 7.0);
    EXPECT_EQ(g_calls, "v");

    // valueOf answers a struct, so toString's text is converted.
    g_calls.clear();
    EXPECT_EQ(F_JS_ToNumber(out, Object(ValueOfSelf, ToStringText42), false), 0);
    EXPECT_EQ(out.val, 42.0);
    EXPECT_EQ(g_calls, "vs");

    RValue kept = Num(5);
    EXPECT_EQ(F_JS_ToNumber(kept, Object(ValueOfSelf, ToStringSelf), false), 1);
    EXPECT_EQ(F_JS_ToNumber(kept, Object(nullptr, nullptr), false), 1);
    EXPECT_EQ(kept.val, 5.0);

    // Instances give their id, whatever valueOf they have; the struct holding
    // no object counts as null.
    CInstance* inst = CInstance::Alloc(0.0f, 0.0f, 100123, -1, false);
    inst->Add("valueOf", JS_SetupFunction(ValueOfSeven, 0, false), 6);
    RValue instance = Make(VALUE_OBJECT);
    instance.pObj = inst;
    F_JS_ToNumber(out, instance, false);
    EXPECT_EQ(out.val, 100123.0);
    delete inst;
    Instance_ResetClass();
    F_JS_ToNumber(out, Make(VALUE_OBJECT), false);
    EXPECT_EQ(out.val, 0.0);
}

TEST_F(JSConversionsTest, DefaultValueOrderFollowsTheHint) {
    RValue obj = Object(ValueOfSeven, ToStringText42);
    RValue out = Make(VALUE_UNSET);
    const std::pair<int, const char*> orders[] = {{0, "v"}, {7, "v"}, {10, "v"}, {1, "s"}, {3, "v"}};
    for (const auto& [hint, calls] : orders) {
        g_calls.clear();
        EXPECT_EQ(F_JS_Object_DefaultValue(obj.pObj, out, hint), 0);
        EXPECT_EQ(g_calls, calls) << "hint " << hint;
    }
    FREE_RValue(&out);
    RValue date = Object(ValueOfSeven, ToStringText42, "Date");
    g_calls.clear();
    EXPECT_EQ(F_JS_Object_DefaultValue(date.pObj, out, 3), 0);
    EXPECT_EQ(g_calls, "s");
    EXPECT_EQ(ToText(out), "42");
    FREE_RValue(&out);

    // A member that is neither primitive nor struct is reported.
    RValue weird = Object(nullptr, ToStringText42);
    weird.pObj->Add("valueOf", reinterpret_cast<void*>(0x10), 6);
    EXPECT_EQ(ErrorOf([&] { F_JS_Object_DefaultValue(weird.pObj, out, 0); }),
              "unhandled type for JS_IsCallable 3");
}

TEST_F(JSConversionsTest, ToInt32AndToUint32) {
    struct Case {
        double x;
        double int32, uint32;
    };
    const Case cases[] = {
        {kNaN, 0, 0},
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {kInf, 0, 0},
        {-kInf, 0, 0},
        {2147483648.0, -2147483648.0, 2147483648.0},
        {-1.5, -1, 4294967295.0},
        {-1.0, -1, 4294967295.0},
        {4294967297.0, 1, 1},
        {4294967296.0, 0, 0},
        {-4294967297.0, -1, 4294967295.0},
        {3.99, 3, 3},
        {9223372036854775808.0, 0, 0}, // 2^63: no 64-bit value, low bits 0
        {1e300, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        RValue out = Make(VALUE_UNSET);
        EXPECT_EQ(F_JS_ToInt32(out, Num(c.x)), 0);
        EXPECT_EQ(out.kind, VALUE_REAL);
        EXPECT_EQ(out.val, c.int32);
        EXPECT_FALSE(std::signbit(out.val) && out.val == 0.0);
        EXPECT_EQ(F_JS_ToUint32(out, Num(c.x)), 0);
        EXPECT_EQ(out.val, c.uint32);
    }
    // An int64 from a hexadecimal text is taken exactly.
    RValue out = Make(VALUE_UNSET);
    F_JS_ToUint32(out, Str("0x7FFFFFFFFFFFFFFF"));
    EXPECT_EQ(out.val, 4294967295.0);
    // A failed conversion leaves out alone.
    RValue kept = Num(9);
    EXPECT_EQ(F_JS_ToInt32(kept, Object(nullptr, nullptr)), 1);
    EXPECT_EQ(kept.val, 9.0);

    EXPECT_EQ(F_JS_ToInteger(Num(-2.7)), -2.0);
    EXPECT_EQ(F_JS_ToInteger(Num(kNaN)), 0.0);
    EXPECT_EQ(F_JS_ToInteger(Num(-kInf)), -kInf);
    EXPECT_TRUE(std::signbit(F_JS_ToInteger(Num(-0.0))));
}

// The exact text of doubles, and that each reads back as the same double with
// the same digits std::to_chars finds shortest.
TEST_F(JSConversionsTest, ShortestTextOfDoubles) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {0.1, ".1"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {123456789012345680000.0, "123456789012345680000"},
        {-0.0, "0"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {100.0, "100"},
        {123456.0, "123456"},
        {1000000.0, "1e+06"},
        {0.0001, ".0001"},
        {0.00001, "1e-05"},
        {-0.000123, "-.000123"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.30000000000000004, ".30000000000000004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToText(Num(c.x)), c.text);
        if (!std::isfinite(c.x) || c.x == 0.0) continue;
        EXPECT_EQ(strtod(c.text, nullptr), c.x);
        char shortest[64];
        auto r = std::to_chars(shortest, shortest + sizeof shortest, c.x, std::chars_format::scientific);
        std::string digits, ours;
        for (const char* p = shortest; p < r.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') digits += *p;
        for (const char* p = c.text; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') ours += *p;
        while (!ours.empty() && ours.front() == '0')
            ours.erase(0, 1);
        while (!ours.empty() && ours.back() == '0')
            ours.pop_back();
        EXPECT_EQ(ours, digits);
    }
    // Integer kinds print by value; a small buffer is refused.
    EXPECT_EQ(ToText(Int32(-17)), "-17");
    EXPECT_EQ(ToText(Make(VALUE_INT64, 4294967296LL)), "4294967296");
    char tiny[4];
    double x = 1.25;
    EXPECT_EQ(g_dfmt(tiny, &x, 0, sizeof tiny), nullptr);
    char buf[16];
    EXPECT_EQ(g_dfmt(buf, &x, 0, sizeof buf), buf + 4);
}

TEST_F(JSConversionsTest, OtherKindsToStrings) {
    EXPECT_EQ(ToText(Bool(true)), "true");
    EXPECT_EQ(ToText(Bool(false)), "false");
    EXPECT_EQ(ToText(Make(VALUE_UNDEFINED)), "undefined");
    EXPECT_EQ(ToText(Make(VALUE_NULL)), "null");
    EXPECT_EQ(ToText(Make(VALUE_ARRAY)), "[[unknown]]");
    EXPECT_EQ(ToText(Make(VALUE_OBJECT)), "null");
    EXPECT_EQ(ToText(Object(ValueOfSeven, nullptr)), "7"); // toString missing: valueOf
    RValue s = Str("shared");
    RValue out;
    F_JS_ToString(out, &s);
    EXPECT_EQ(out.pRefString, s.pRefString);
    EXPECT_EQ(s.pRefString->m_refCount.load(), 2);
    FREE_RValue(&out);

    RValue failing = Object(ValueOfSelf, ToStringSelf);
    EXPECT_EQ(F_JS_ToString(out, &failing), 1);
    EXPECT_EQ(out.kind, VALUE_UNSET);
}

TEST_F(JSConversionsTest, ToBooleanAndToPrimitive) {
    const std::pair<RValue, bool> cases[] = {
        {Num(0), false},
        {Num(-0.0), false},
        {Num(kNaN), false},
        {Num(0.5), true},
        {Int32(0), false},
        {Ref(2), true},
        {Make(VALUE_INT64, 0), false},
        {Make(VALUE_UNDEFINED), false},
        {Make(VALUE_NULL), false},
        {Str(""), false},
        {Str("0"), true},
        {Bool(true), true},
        {Make(VALUE_OBJECT), false},
        {Object(nullptr, nullptr), true},
    };
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(JS_ToBoolean(v), expected) << v.kind;
    EXPECT_EQ(ErrorOf([] { JS_ToBoolean(Make(VALUE_PTR)); }), "unhandled type (3) for JS_ToBoolean");

    RValue out = Num(1);
    RValue text = Str("x");
    EXPECT_EQ(F_JS_ToPrimitive(out, text, 0), 0);
    EXPECT_EQ(out.pRefString, text.pRefString);
    EXPECT_EQ(F_JS_ToPrimitive(out, Object(ValueOfSeven, nullptr), 0), 0);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, 7.0);
    EXPECT_EQ(ErrorOf([&] { F_JS_ToPrimitive(out, Make(VALUE_VEC3), 0); }),
              "unhandled type for F_JS_ToPrimitive (4)");
}

// Abstract (==) and strict (===) equality over a table of pairs.
TEST_F(JSConversionsTest, EqualityTables) {
    RValue a = Object(nullptr, nullptr), b = Object(nullptr, nullptr);
    RValue seven = Object(ValueOfSeven, nullptr), text42 = Object(nullptr, ToStringText42);
    RValue arr = Make(VALUE_ARRAY, 0x1000);
    struct Case {
        const char* what;
        RValue x, y;
        bool equal, strict;
    };
    const Case cases[] = {
        {"1 and '1'", Num(1), Str("1"), true, false},
        {"null and undefined", Make(VALUE_NULL), Make(VALUE_UNDEFINED), true, false},
        {"true and 1", Bool(true), Num(1), true, true},
        {"true and '1'", Bool(true), Str("1"), true, false},
        {"false and ''", Bool(false), Str(""), true, false},
        {"int32 1 and 1", Int32(1), Num(1), true, true},
        {"int64 and real", Make(VALUE_INT64, 1LL << 40), Num(1099511627776.0), true, true},
        {"int64 and int64", Make(VALUE_INT64, (1LL << 60) + 1), Make(VALUE_INT64, 1LL << 60), false, false},
        {"ref and int32", Ref(3), Int32(3), true, true},
        {"NaN and NaN", Num(kNaN), Num(kNaN), false, false},
        {"0 and -0", Num(0.0), Num(-0.0), true, true},
        {"same texts", Str("ab"), Str("ab"), true, true},
        {"other texts", Str("ab"), Str("abc"), false, false},
        {"'0x10' and 16", Str("0x10"), Num(16), true, false},
        {"undefined and 0", Make(VALUE_UNDEFINED), Num(0), false, false},
        {"null and 0", Make(VALUE_NULL), Num(0), false, false},
        {"same struct", a, a, true, true},
        {"other struct", a, b, false, false},
        {"struct valueOf and 7", seven, Num(7), true, false},
        {"7 and struct valueOf", Num(7), seven, true, false},
        {"struct toString and '42'", text42, Str("42"), true, false},
        {"struct and undefined", a, Make(VALUE_UNDEFINED), false, false},
        {"null struct and null", Make(VALUE_OBJECT), Make(VALUE_NULL), true, false},
        {"same array", arr, arr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue out = Make(VALUE_UNSET);
        EXPECT_EQ(JS_Global_abstractEqualityComparison(out, c.x, c.y), 0);
        EXPECT_EQ(out.val, c.equal ? 1.0 : 0.0);
        EXPECT_EQ(out.kind, VALUE_UNSET); // only the payload is written
        EXPECT_EQ(JS_Global_abstractStrictEqualityComparison(c.x, c.y), c.strict);
    }
}

TEST_F(JSConversionsTest, EqualityReportsFailedConversions) {
    RValue out = Make(VALUE_UNSET);
    // The left-hand object's methods run twice before the failure is reported.
    RValue left = Object(ValueOfSelf, nullptr);
    EXPECT_EQ(ErrorOf([&] { JS_Global_abstractEqualityComparison(out, left, Num(1)); }),
              "Failed to convert left-hand-side of == to a primitive.");
    EXPECT_EQ(g_calls, "vv");
    g_calls.clear();
    EXPECT_EQ(ErrorOf([&] { JS_Global_abstractEqualityComparison(out, Str("1"), left); }),
              "Failed to convert right-hand-side of == to a primitive.");
    EXPECT_EQ(g_calls, "v");

    g_fErrorsThrow = false;
    g_fSuppressErrors = true;
    EXPECT_EQ(JS_Global_abstractEqualityComparison(out, left, Num(1)), 1);
    g_fSuppressErrors = false;
}

TEST_F(JSConversionsTest, RelationalComparison) {
    struct Case {
        const char* what;
        RValue x, y;
        int expected; // 1 true, 0 false, -1 undefined
    };
    const Case cases[] = {
        {"ab < abc", Str("ab"), Str("abc"), 1},
        {"abc < ab", Str("abc"), Str("ab"), 0},
        {"b < a", Str("b"), Str("a"), 0},
        {"a < b", Str("a"), Str("b"), 1},
        {"a < a", Str("a"), Str("a"), 0},
        // By code point: U+E000 (3 bytes) sorts before U+10000 (4 bytes),
        // though its UTF-16 unit is above the surrogate pair's.
        {"U+E000 < U+10000", Str("x\xEE\x80\x80"), Str("x\xF0\x90\x80\x80"), 1},
        {"U+1F600 < U+FFFD", Str("\xF0\x9F\x98\x80"), Str("\xEF\xBF\xBD"), 0},
        {"encoded U+D800 < U+FFFF", Str("\xED\xA0\x80"), Str("\xEF\xBF\xBF"), 1},
        {"cut short at the end", Str("a\xE2"), Str("a\xE3"), 1},
        // Malformed continuation bytes that decode alike: byte order decides.
        {"alike decodings", Str("\xC3\x80"), Str("\xC3\xC0"), 1},
        {"alike decodings reversed", Str("\xC3\xC0"), Str("\xC3\x80"), 0},
        {"undefined < 1", Make(VALUE_UNDEFINED), Num(1), 1},
        {"NaN < 1", Num(kNaN), Num(1), -1},
        {"'x' < 1", Str("x"), Num(1), -1},
        {"1 < '2'", Num(1), Str("2"), 1},
        {"-0 < 0", Num(-0.0), Num(0.0), 0},
        {"-inf < inf", Num(-kInf), Num(kInf), 1},
        {"inf < inf", Num(kInf), Num(kInf), 0},
        {"null < true", Make(VALUE_NULL), Bool(true), 1},
        {"int64 < real", Make(VALUE_INT64, 1LL << 40), Num(2e12), 1},
        {"struct 7 < 8", Object(ValueOfSeven, nullptr), Num(8), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue out = Make(VALUE_UNSET);
        EXPECT_EQ(JS_Global_abstractRelationalComparison(out, c.x, c.y, true), 0);
        if (c.expected < 0) {
            EXPECT_EQ(out.kind, VALUE_UNDEFINED);
        } else {
            EXPECT_EQ(out.kind, VALUE_REAL);
            EXPECT_EQ(out.val, c.expected ? 1.0 : 0.0);
        }
    }
}

TEST_F(JSConversionsTest, RelationalComparisonOrderAndFailures) {
    RValue out = Make(VALUE_UNSET);
    RValue x = Object(ValueOfSeven, nullptr), y = Object(nullptr, ToStringText42);
    JS_Global_abstractRelationalComparison(out, x, y, true);
    EXPECT_EQ(g_calls, "vs");
    EXPECT_EQ(out.val, 1.0);
    g_calls.clear();
    JS_Global_abstractRelationalComparison(out, x, y, false);
    EXPECT_EQ(g_calls, "sv");

    EXPECT_EQ(
        ErrorOf([&] { JS_Global_abstractRelationalComparison(out, Num(1), Object(nullptr, nullptr), true); }),
        "Comparison failed to convert left argument to primitive value.");
    EXPECT_EQ(ErrorOf([&] { JS_Global_abstractRelationalComparison(out, Make(VALUE_ARRAY), Num(1), true); }),
              "unhandled type for F_JS_ToPrimitive (2)");
}

TEST_F(JSConversionsTest, CodePointsUtf16AndRadixDigits) {
    CCodepointIterator_UTF8 it("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(it.m_length, 10u);
    const int expected[] = {'a', 0xE9, 0x20AC, 0x1F600, 0, 0};
    for (int cp : expected)
        EXPECT_EQ(it.GetNext(), cp);
    it.Reset();
    EXPECT_EQ(it.GetNext(), 'a');

    // A sequence cut short stops at the terminator and never walks past it.
    const char cut[] = "\xF0\x9F";
    CCodepointIterator_UTF8 short4(cut);
    EXPECT_EQ(short4.GetNext(), 0x1F << 12);
    EXPECT_EQ(short4.m_pos, cut + 2);
    EXPECT_EQ(short4.GetNext(), 0);
    EXPECT_EQ(short4.m_pos, cut + 2);

    uint16_t first = 0, second = 0x1234;
    EXPECT_EQ(CodepointToUTF16(0x1F600, first, second), 2);
    EXPECT_EQ(first, 0xD83D);
    EXPECT_EQ(second, 0xDE00);
    second = 0x1234;
    EXPECT_EQ(CodepointToUTF16(0xE9, first, second), 1);
    EXPECT_EQ(first, 0xE9);
    EXPECT_EQ(second, 0x1234);

    EXPECT_EQ(getRadixChar('F', 16), 15);
    EXPECT_EQ(getRadixChar('f', 16), 15);
    EXPECT_EQ(getRadixChar('g', 16), -1);
    EXPECT_EQ(getRadixChar('Z', 36), 35);
    EXPECT_EQ(getRadixChar('2', 2), -1);
    EXPECT_TRUE(isValidRadixChar('7', 8));

    EXPECT_FALSE(IsNotCompatibleKind(VALUE_REAL, VALUE_REAL));
    EXPECT_FALSE(IsNotCompatibleKind(VALUE_INT32, VALUE_BOOL));
    EXPECT_TRUE(IsNotCompatibleKind(VALUE_REAL, VALUE_STRING));
    EXPECT_TRUE(IsNotCompatibleKind(VALUE_STRING, VALUE_REAL));
    EXPECT_TRUE(IsNotCompatibleKind(VALUE_REAL, VALUE_UNSET));
    EXPECT_TRUE(ovisinf(Num(kNaN)));
    EXPECT_TRUE(ovisinf(Num(-kInf)));
    EXPECT_FALSE(ovisinf(Num(1e308)));
}

} // namespace
