// The compiled-code value: operator type rules, results and error texts,
// element access, comparisons and the stack-trace, array-owner and case records.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/value/value_compare.h"

namespace {

// A value described plainly, so tables of cases need no live values.
struct V {
    uint32_t kind;
    double d = 0.0;
    int64_t i = 0;
    const char* s = nullptr;
};
V Num(double d) {
    return {VALUE_REAL, d};
}
V I32(int32_t n) {
    return {VALUE_INT32, 0.0, n};
}
V I64(int64_t n) {
    return {VALUE_INT64, 0.0, n};
}
V Str(const char* s) {
    return {VALUE_STRING, 0.0, 0, s};
}
V Bool(bool b) {
    return {VALUE_BOOL, b ? 1.0 : 0.0};
}
V Undef() {
    return {VALUE_UNDEFINED};
}
V Ptr() {
    return {VALUE_PTR, 0.0, 0x1000};
}

OvRValue Make(const V& v) {
    OvRValue r;
    switch (v.kind) {
    case VALUE_STRING:
        OvSetString(&r, v.s);
        break;
    case VALUE_INT32:
        r.v32 = static_cast<int32_t>(v.i);
        r.kind = VALUE_INT32;
        break;
    case VALUE_INT64:
    case VALUE_PTR:
        r.v64 = v.i;
        r.kind = v.kind;
        break;
    case VALUE_REAL:
    case VALUE_BOOL:
        r.val = v.d;
        r.kind = v.kind;
        break;
    default:
        r.kind = v.kind;
        break;
    }
    return r;
}

std::string Describe(const RValue& r) {
    switch (r.kind) {
    case VALUE_REAL:
        return "number " + std::to_string(r.val);
    case VALUE_BOOL:
        return "bool " + std::to_string(r.val);
    case VALUE_INT32:
        return "int32 " + std::to_string(r.v32);
    case VALUE_INT64:
        return "int64 " + std::to_string(r.v64);
    case VALUE_STRING:
        return std::string("string \"") +
               (r.pRefString && r.pRefString->m_thing ? r.pRefString->m_thing : "") + "\"";
    default:
        return "kind " + std::to_string(r.kind);
    }
}

std::string Describe(const V& v) {
    return Describe(Make(v));
}

// Equality of kind and value; NaN matches NaN.
void ExpectIs(const RValue& got, const V& want) {
    SCOPED_TRACE("got " + Describe(got) + ", want " + Describe(want));
    ASSERT_EQ(got.kind, want.kind);
    switch (want.kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (std::isnan(want.d))
            EXPECT_TRUE(std::isnan(got.val));
        else
            EXPECT_EQ(got.val, want.d);
        break;
    case VALUE_INT32:
        EXPECT_EQ(got.v32, static_cast<int32_t>(want.i));
        break;
    case VALUE_INT64:
    case VALUE_PTR:
        EXPECT_EQ(got.v64, want.i);
        break;
    case VALUE_STRING:
        ASSERT_NE(got.pRefString, nullptr);
        EXPECT_STREQ(got.pRefString->m_thing ? got.pRefString->m_thing : "", want.s);
        break;
    default:
        break;
    }
}

class OvRValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedThrow = g_fErrorsThrow;
        m_savedSuppress = g_fSuppressErrors;
        g_fErrorsThrow = true;
        g_fSuppressErrors = false;
        Code_Error_Occured = false;
    }
    void TearDown() override {
        g_fErrorsThrow = m_savedThrow;
        g_fSuppressErrors = m_savedSuppress;
        Code_Error_Occured = false;
    }

    // The text of the script error f raises, or "" when it raises none.
    static std::string ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const OvFRLException& e) {
            return e.Message();
        }
        return "";
    }

    static void Apply(OvRValue& lhs, char op, const OvRValue& rhs) {
        switch (op) {
        case '+':
            lhs += rhs;
            break;
        case '-':
            lhs -= rhs;
            break;
        case '*':
            lhs *= rhs;
            break;
        case '/':
            lhs /= rhs;
            break;
        case '%':
            lhs %= rhs;
            break;
        }
    }

private:
    bool m_savedThrow = false;
    bool m_savedSuppress = false;
};

struct CompoundCase {
    V lhs;
    char op;
    V rhs;
    V want;            // result when no error is expected
    const char* error; // expected error text; the operand is then unchanged
};

const double kInf = INFINITY;
const double kNaN = NAN;

TEST_F(OvRValueTest, CompoundAssignmentMatrix) {
    const CompoundCase cases[] = {
        // number and bool on the left
        {Num(1), '+', Str("2"), Num(3), nullptr},
        {Num(5), '-', I32(2), Num(3), nullptr},
        {Num(7), '/', I32(2), Num(3.5), nullptr},
        {Num(1), '/', Num(0), Num(kInf), nullptr},
        {Num(1), '/', I32(0), Num(kInf), nullptr},
        {Num(-7), '%', Num(3), Num(-1), nullptr},
        {Num(7.5), '%', Str("2"), Num(1.5), nullptr},
        {Num(3), '*', Str("ab"), Str("ababab"), nullptr},
        {Num(0), '*', Str("ab"), Str(""), nullptr},
        {Num(-1), '*', Str("ab"), Str(""), nullptr},
        {Num(2.9), '*', Str("xy"), Str("xyxy"), nullptr},
        {Bool(true), '+', Num(1), {VALUE_BOOL, 2.0}, nullptr}, // a bool stays a bool
        {Bool(true), '*', I32(4), {VALUE_BOOL, 4.0}, nullptr},
        {Bool(true), '*', Str("z"), Str("z"), nullptr},
        {Num(1), '/', Ptr(), {}, "invalid type for /= lhs=1 (type=0), rhs=0x1000 (type=3)"},
        {Num(1), '%', Ptr(), {}, "invalid type for %= lhs=1 (type=0), rhs=0x1000 (type=3)"},
        {Num(5), '%', Num(0), {}, "unable to mod by 0"},
        {Num(5), '%', I32(0), {}, "unable to mod by 0"},
        // string on the left
        {Str("ab"), '+', Str("cd"), Str("abcd"), nullptr},
        {Str("a"), '+', Num(1), {}, "unable to add a number to string"},
        {Str("a"), '+', Undef(), {}, "unable to add a number to string"},
        {Str("10"), '-', Num(4), Num(6), nullptr},
        {Str("10"), '-', Str("4"), Num(6), nullptr},
        {Str("9"), '/', I32(2), Num(4.5), nullptr},
        {Str("-7"), '%', Num(3), Num(-1), nullptr},
        {Str("7"), '%', Num(0), {}, "unable to mod by 0"},
        {Str("ab"), '*', Num(3), {}, "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
        {Str("ab"), '*', Str("cd"), {}, "invalid type for *= lhs=ab (type=1), rhs=cd (type=1)"},
        // int32 on the left
        {I32(INT32_MAX), '+', I32(1), I32(INT32_MIN), nullptr},
        {I32(INT32_MIN), '-', I32(1), I32(INT32_MAX), nullptr},
        {I32(65536), '*', I32(65536), I32(0), nullptr},
        {I32(3), '+', Num(0.5), Num(3.5), nullptr},
        {I32(5), '+', I64(0x100000003LL), I32(8), nullptr},
        {I32(5), '-', I64(0x100000003LL), I32(2), nullptr},
        {I32(3), '+', Str("4"), I32(7), nullptr},
        {I32(3), '-', Bool(true), I32(2), nullptr},
        {I32(7), '/', I32(2), I32(3), nullptr},
        {I32(-7), '/', I32(2), I32(-3), nullptr},
        {I32(-7), '%', I32(3), I32(-1), nullptr},
        {I32(7), '/', Num(2), Num(3.5), nullptr},
        {I32(7), '*', Num(0.5), Num(3.5), nullptr},
        {I32(-3), '*', I64(4), I64(-12), nullptr},
        {I32(-9), '/', I64(2), I64(-4), nullptr},
        {I32(-9), '%', I64(4), I64(-1), nullptr},
        {I32(2), '*', Str("ab"), Str("abab"), nullptr},
        {I32(9), '/', Str("2"), Num(4.5), nullptr},
        {I32(7), '%', Str("0"), Num(kNaN), nullptr},
        {I32(INT32_MIN), '/', I32(-1), I32(INT32_MIN), nullptr},
        {I32(INT32_MIN), '%', I32(-1), I32(0), nullptr},
        {I32(INT32_MIN), '*', I32(-1), I32(INT32_MIN), nullptr},
        {I32(5), '/', I32(0), {}, "divide by zero"},
        {I32(5), '%', I32(0), {}, "unable to mod by 0"},
        {I32(5), '/', I64(0), {}, "divide by zero"},
        {I32(5), '%', I64(0), {}, "unable to mod by 0"},
        {I32(5), '%', Num(0), {}, "unable to mod by 0"},
        {I32(5), '%', Ptr(), {}, "invalid type for %= lhs=5 (type=7), rhs=0x1000 (type=3)"},
        // int64 on the left
        {I64(INT64_MAX), '+', I64(1), I64(INT64_MIN), nullptr},
        {I64(10), '+', I32(-3), I64(7), nullptr},
        {I64(10), '-', Str("4"), I64(6), nullptr},
        {I64(10), '+', Num(0.5), Num(10.5), nullptr},
        {I64(10), '/', I32(4), I64(2), nullptr},
        {I64(-7), '%', I32(3), I64(-1), nullptr},
        {I64(3), '*', I32(-4), I64(-12), nullptr},
        {I64(3), '*', Str("ab"), Str("ababab"), nullptr},
        {I64(9), '/', Num(2), Num(4.5), nullptr},
        {I64(9), '%', Num(0), Num(kNaN), nullptr},
        {I64(INT64_MIN), '/', I64(-1), I64(INT64_MIN), nullptr},
        {I64(INT64_MIN), '%', I64(-1), I64(0), nullptr},
        {I64(5), '/', I32(0), {}, "divide by zero"},
        {I64(5), '%', I64(0), {}, "unable to mod by 0"},
        {I64(5), '/', Ptr(), {}, "invalid type for /= lhs=5 (type=10), rhs=0x1000 (type=3)"},
        // every other kind on the left
        {Undef(), '+', Num(1), {}, "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
        {Undef(), '-', Str("x"), {}, "invalid type for -= lhs=undefined (type=5), rhs=x (type=1)"},
        {Ptr(), '*', Num(2), {}, "invalid type for *= lhs=0x1000 (type=3), rhs=2 (type=0)"},
    };
    for (const CompoundCase& c : cases) {
        SCOPED_TRACE(Describe(c.lhs) + " " + c.op + "= " + Describe(c.rhs));
        OvRValue lhs = Make(c.lhs);
        OvRValue rhs = Make(c.rhs);
        std::string error = ErrorOf([&] { Apply(lhs, c.op, rhs); });
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error);
            ExpectIs(lhs, c.lhs);
        } else {
            EXPECT_EQ(error, "");
            ExpectIs(lhs, c.want);
        }
        ExpectIs(rhs, c.rhs);
    }
}

TEST_F(OvRValueTest, IntegerDivisionByZeroWhileSuppressedLeavesTheValue) {
    g_fSuppressErrors = true;
    const struct {
        V lhs;
        char op;
        V rhs;
    } cases[] = {
        {I32(7), '/', I32(0)}, {I32(7), '%', I32(0)}, {I32(7), '/', I64(0)},
        {I64(7), '/', I64(0)}, {I64(7), '%', I32(0)}, {Str("a"), '+', Num(1)},
    };
    for (const auto& c : cases) {
        Code_Error_Occured = false;
        OvRValue lhs = Make(c.lhs);
        Apply(lhs, c.op, Make(c.rhs));
        EXPECT_TRUE(Code_Error_Occured);
        ExpectIs(lhs, c.lhs);
    }
}

TEST_F(OvRValueTest, IntAndDoubleOperandForms) {
    ExpectIs(Make(I32(INT32_MAX)) + 1, I32(INT32_MIN));    // += int keeps int32
    ExpectIs(Make(I32(INT32_MAX)) - 1, Num(2147483646.0)); // the int is made a number
    ExpectIs(Make(I32(2)) + 0.5, Num(2.5));                // += double makes a number
    ExpectIs(Make(I64(2)) + 3, I64(5));
    ExpectIs(Make(Bool(true)) + 1, {VALUE_BOOL, 2.0});
    ExpectIs(Make(Num(1)) + 1.5, Num(2.5));
    ExpectIs(10 - Make(I32(4)), Num(6));
    ExpectIs(10 + Make(Str("5")), Num(15));
    ExpectIs(3 * Make(Str("ab")), Str("ababab"));
    ExpectIs(2.0 / Make(Num(4)), Num(0.5));
    ExpectIs(1.5f - Make(Num(1)), Num(0.5));
    ExpectIs(0.5 + Make(I32(1)), Num(1.5));
    ExpectIs(0.5 - Make(I32(1)), Num(-0.5));
    ExpectIs(2.0 * Make(I32(3)), Num(6));
    ExpectIs(Make(Num(7)) / 2.0, Num(3.5));
    ExpectIs(Make(I32(7)) * 2, Num(14));
    ExpectIs(Make(Num(7)) * 2.0, Num(14));
    ExpectIs(Make(I32(-7)) % 3, Num(-1));
    ExpectIs(Make(Num(-7)) % Make(Num(3)), Num(-1));
    ExpectIs(Make(Num(1)) - 0.25, Num(0.75));
    EXPECT_EQ(ErrorOf([] { (void)(Make(Str("a")) + 1); }), "unable to add a number to string");
    EXPECT_EQ(ErrorOf([] { (void)(Make(Str("a")) + 1.0); }), "unable to add a number to string");
    EXPECT_EQ(ErrorOf([] { (void)(Make(Undef()) + 1); }),
              "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)");
    EXPECT_EQ(ErrorOf([] { (void)(Make(Undef()) + 2.5); }),
              "invalid type for += lhs=undefined (type=5), rhs=2.50 (type=0)");
}

TEST_F(OvRValueTest, BinaryOperatorsLeaveTheirOperands) {
    OvRValue a = Make(Str("ab"));
    OvRValue b = Make(Str("cd"));
    OvRValue sum = a + b;
    ExpectIs(sum, Str("abcd"));
    ExpectIs(a, Str("ab"));
    ExpectIs(b, Str("cd"));
    EXPECT_EQ(a.pRefString->m_refCount.load(), 1);
}

TEST_F(OvRValueTest, Increment) {
    const struct {
        V before;
        V after;
    } cases[] = {
        {Num(1.5), Num(2.5)}, {Bool(true), Num(2)}, {I32(INT32_MAX), I32(INT32_MIN)},
        {I64(-1), I64(0)},    {Str("4"), Num(5)},
    };
    for (const auto& c : cases) {
        OvRValue v = Make(c.before);
        ++v;
        ExpectIs(v, c.after);
    }
    OvRValue u = Make(Undef());
    EXPECT_EQ(ErrorOf([&] { ++u; }), "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)");
}

TEST_F(OvRValueTest, StringReferencesAreReleasedWhenAStringBecomesANumber) {
    OvRValue s = Make(Str("10"));
    OvRValue keep(s);
    RefString* record = s.pRefString;
    EXPECT_EQ(record->m_refCount.load(), 2);
    s -= 4;
    ExpectIs(s, Num(6));
    EXPECT_EQ(record->m_refCount.load(), 1);
    ExpectIs(keep, Str("10"));

    OvRValue t = keep;
    ++t;
    OvRValue n = Make(Num(3));
    n *= keep; // the count operand becomes a new string; keep is untouched
    ExpectIs(n, Str("101010"));
    EXPECT_EQ(record->m_refCount.load(), 1);
}

TEST_F(OvRValueTest, OverlongRepetitionIsRefused) {
    OvRValue count = Make(I32(1000000000));
    OvRValue text = Make(Str("ab"));
    EXPECT_EQ(ErrorOf([&] { count *= text; }).rfind("string repetition too long", 0), 0u);
    ExpectIs(count, I32(1000000000));
}

TEST_F(OvRValueTest, AssignmentAndConversion) {
    OvRValue s = Make(Str("12"));
    OvRValue copy;
    copy = s;
    EXPECT_EQ(s.pRefString->m_refCount.load(), 2);
    copy = 3;
    ExpectIs(copy, Num(3));
    EXPECT_EQ(s.pRefString->m_refCount.load(), 1);
    copy = 2.5;
    ExpectIs(copy, Num(2.5));
    copy = &s;
    ExpectIs(copy, Str("12"));
    copy = static_cast<const OvRValue*>(nullptr); // a failed element read: nothing to assign
    ExpectIs(copy, Str("12"));
    EXPECT_EQ(static_cast<int>(s), 12);
    EXPECT_EQ(static_cast<int>(Make(Num(-2.7))), -2);

    OvRValue fresh;
    fresh.__localCopy(s);
    EXPECT_EQ(s.pRefString->m_refCount.load(), 3);
    ExpectIs(OvRValue(true), Bool(true));
    ExpectIs(OvRValue(7), Num(7));
    EXPECT_EQ(OvRValue().kind, VALUE_UNSET);
}

TEST_F(OvRValueTest, ComparisonsUseTheMathsEpsilonAndTheUnorderedAnswer) {
    double savedEpsilon = g_FRLMathEpsilon;
    g_FRLMathEpsilon = 1e-5;
    OvRValue one = Make(Num(1));
    EXPECT_TRUE(one == Make(Num(1.000001)));
    EXPECT_FALSE(one < Make(Num(1.000001)));
    EXPECT_TRUE(one <= Make(Num(1.000001)));
    EXPECT_TRUE(one < Make(Num(1.0001)));
    EXPECT_TRUE(one != Make(Num(1.0001)));
    EXPECT_TRUE(one == 1);
    EXPECT_TRUE(one >= 1);
    EXPECT_TRUE(one > 0);
    EXPECT_TRUE(one < 1.5);
    EXPECT_TRUE(one >= 0.999999);
    EXPECT_TRUE(0 < one);
    EXPECT_FALSE(2 < one);
    EXPECT_TRUE(Make(Str("abc")) < Make(Str("abd")));
    EXPECT_TRUE(Make(I32(3)) == Make(Num(3)));

    // Undefined against a number cannot be ordered: neither less nor greater.
    OvRValue undef = Make(Undef());
    EXPECT_FALSE(undef < one);
    EXPECT_FALSE(undef <= one);
    EXPECT_FALSE(undef == one);
    EXPECT_TRUE(undef != one);
    EXPECT_FALSE(undef < 1);
    EXPECT_FALSE(undef <= 1.0);

    // Only the ordering comparisons report incomparable kinds.
    OvRValue array;
    *array(0) = 1;
    PopContextStack(1);
    EXPECT_EQ(ErrorOf([&] { (void)(array == one); }), "");
    EXPECT_EQ(ErrorOf([&] { (void)(array < one); }), "Illegal array use");
    OvRValue unset;
    EXPECT_EQ(ErrorOf([&] { (void)(unset == one); }), "Cannot compare unset variables");
    g_FRLMathEpsilon = savedEpsilon;
}

TEST_F(OvRValueTest, InlineNumberComparisonAgreesWithTheFullComparison) {
    const double values[] = {0.0, -0.0, 1.0, 1.0 + 1e-6, 1.0 + 1e-4, -3.5, 1e300, -1e300, kInf, -kInf, kNaN};
    for (double epsilon : {1e-5, 0.0}) {
        double savedEpsilon = g_FRLMathEpsilon;
        g_FRLMathEpsilon = epsilon;
        for (double a : values) {
            for (double b : values) {
                OvRValue l = Make(Num(a));
                OvRValue r = Make(Num(b));
                int full = OvCompareVal(l, r, epsilon, true);
                SCOPED_TRACE(std::to_string(a) + " vs " + std::to_string(b));
                EXPECT_EQ(l == r, full == 0);
                EXPECT_EQ(l < r, full < 0);
                EXPECT_EQ(l > r, full > 0);
                EXPECT_EQ(l >= r, full >= 0);
            }
        }
        g_FRLMathEpsilon = savedEpsilon;
    }
}

TEST_F(OvRValueTest, ElementReadAndWrite) {
    int64_t savedOwner = g_CurrentArrayOwner;
    g_CurrentArrayOwner = 0;
    OvRValue array;
    for (int i = 0; i < 5; ++i) {
        *array(i) = i * 10;
        PopContextStack(1);
    }
    ASSERT_EQ(array.kind, VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(array.pRefArray), 5);

    array.pRefArray->m_Owner = 0;
    g_CurrentArrayOwner = 77;
    OvRValue* element = array[2];
    ASSERT_NE(element, nullptr);
    ExpectIs(*element, Num(20));
    EXPECT_EQ(Array_GetOwner(array.pRefArray), 77); // an ownerless array takes the current owner

    EXPECT_EQ(ErrorOf([&] { (void)array[5]; }), "index out of bounds request 5 maximum size is 5");
    EXPECT_EQ(ErrorOf([&] { (void)array[-1]; }), "index out of bounds request -1 maximum size is 5");
    OvRValue number = Make(Num(1));
    EXPECT_EQ(ErrorOf([&] { (void)number[0]; }), "trying to index variable that is not an array");

    g_fSuppressErrors = true;
    EXPECT_EQ(array[5], nullptr);
    EXPECT_EQ(number[0], &number);
    g_CurrentArrayOwner = savedOwner;
}

TEST_F(OvRValueTest, ElementWritePushesTheArrayForTheBarrier) {
    bool savedCollection = g_fGarbageCollection;
    g_fGarbageCollection = true;
    int depth = g_ContextStackTop;
    OvRValue array;
    OvRValue* slot = array(3);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(array.kind, VALUE_ARRAY);
    EXPECT_EQ(g_ContextStackTop, depth + 1);
    EXPECT_EQ(GetContextStackTop(), array.pRefArray);
    *slot = Make(Str("x"));
    PopContextStack(1);
    EXPECT_EQ(g_ContextStackTop, depth);
    EXPECT_EQ(Array_GetLength(array.pRefArray), 4);
    ExpectIs(*array[0], Num(0));
    ExpectIs(*array[3], Str("x"));
    g_fGarbageCollection = savedCollection;
}

void Inner(int* seen) {
    SOvStackTrace frame("frl_Script_inner", 3);
    *seen = SOvStackTrace::s_pStart->m_line;
    frame.m_line = 4;
    OvError("failing at line %d", SOvStackTrace::s_pStart->m_line);
}

TEST_F(OvRValueTest, StackTraceFollowsNestingAlsoWhenAnExceptionPasses) {
    ASSERT_EQ(SOvStackTrace::s_pStart, nullptr);
    {
        SOvStackTrace outer("frl_Script_outer", 10);
        int seen = 0;
        EXPECT_EQ(ErrorOf([&] { Inner(&seen); }), "failing at line 4");
        EXPECT_EQ(seen, 3);
        ASSERT_EQ(SOvStackTrace::s_pStart, &outer);
        EXPECT_STREQ(outer.m_pName, "frl_Script_outer");
        EXPECT_EQ(outer.m_pPrev, nullptr);
        {
            SOvStackTrace inner("frl_Script_inner", 1);
            EXPECT_EQ(inner.m_pPrev, &outer);
        }
        EXPECT_EQ(SOvStackTrace::s_pStart, &outer);
    }
    EXPECT_EQ(SOvStackTrace::s_pStart, nullptr);
}

TEST_F(OvRValueTest, ArrayOwnerGuardAndCaseEntries) {
    int64_t savedOwner = g_CurrentArrayOwner;
    g_CurrentArrayOwner = 1234;
    {
        SOvArrayOwner guard;
        EXPECT_EQ(guard.m_owner, 1234);
        g_CurrentArrayOwner = 99;
    }
    EXPECT_EQ(g_CurrentArrayOwner, 99); // not restored
    g_CurrentArrayOwner = savedOwner;

    OvRValue label = Make(Str("left"));
    {
        SOvCaseEntry cases[] = {{label, 0}, {Make(Num(2)), 1}};
        EXPECT_EQ(label.pRefString->m_refCount.load(), 2);
        EXPECT_EQ(cases[1].m_case, 1);
        EXPECT_TRUE(cases[0].m_value == label);
    }
    EXPECT_EQ(label.pRefString->m_refCount.load(), 1);
}

} // namespace
