// The arithmetic, logic and conversion instructions: words assembled from
// the text notation run through the machine's dispatch table on a stack
// laid out as the code checker proves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/vm/vm_handlers.h"
#include "tests/script/value_builders.h"
#include "tools/datafile/bytecode_text.h"

namespace {

using testvalues::Make;
using testvalues::Num;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The instruction word of one line of the text notation.
uint32_t Word(const char* text) {
    datafile::bytecode::Program program = datafile::bytecode::AssembleText(text);
    uint32_t word;
    memcpy(&word, program.bytes.data(), sizeof word);
    return word;
}

std::string TextOf(const RefString* record) {
    return record != nullptr && record->get() != nullptr ? record->get() : "";
}

RValue Str(const char* text) {
    RValue v = Make(VALUE_STRING);
    v.pRefString = RefString::Create(text, false);
    return v;
}

class VMArithTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_Variable_Init(8, 8, 0);
        g_pGCObjectContainer = new GCObjectContainer();
        g_fErrorsThrow = true;
        m_exec.pName = "arith_test";
    }
    void TearDown() override {
        g_fSuppressErrors = false;
        Engine_ResetForTests();
    }

    // Typed entries, pushed left operand first.
    void D(double x) { m_sp = VM_Push<double>(m_sp, x); }
    void F(float x) { m_sp = VM_Push<float>(m_sp, x); }
    void I(int32_t x) { m_sp = VM_Push<int32_t>(m_sp, x); }
    void L(int64_t x) { m_sp = VM_Push<int64_t>(m_sp, x); }
    void B(bool x) { m_sp = VM_Push<int32_t>(m_sp, x ? 1 : 0); }
    void S(const char* text) { m_sp = VM_Push<RefString*>(m_sp, RefString::Create(text, false)); }
    void V(const RValue& v) { m_sp = VM_PushValue(m_sp, v); }

    // Runs one instruction; the stack must hold only its result afterwards.
    void Run(const char* text, int resultBytes) {
        uint32_t word = Word(text);
        m_sp = g_instructions[VM_Opcode(word)](word, m_sp, m_sp, &m_exec);
        ASSERT_EQ(m_sp, End() - resultBytes) << text;
    }
    std::string ErrorOf(const char* text, int resultBytes) {
        return testvalues::ErrorOf([&] { Run(text, resultBytes); });
    }

    double ResultD() { return VM_Peek<double>(m_sp); }
    float ResultF() { return VM_Peek<float>(m_sp); }
    int32_t ResultI() { return VM_Peek<int32_t>(m_sp); }
    int64_t ResultL() { return VM_Peek<int64_t>(m_sp); }
    // A value or string result, handed to the test to release.
    RValue ResultV() { return VM_PeekValue(m_sp); }
    std::string ResultS() {
        RefString* record = VM_PeekString(m_sp);
        std::string text = TextOf(record);
        if (record != nullptr) record->dec();
        return text;
    }
    std::string ResultValueText() {
        RValue v = ResultV();
        std::string text =
            KindOf(v) == VALUE_STRING ? TextOf(v.pRefString) : "<kind " + std::to_string(v.kind) + ">";
        FREE_RValue(&v);
        return text;
    }

    unsigned char* End() { return m_stack + sizeof m_stack; }

    alignas(16) unsigned char m_stack[256];
    unsigned char* m_sp = m_stack + sizeof m_stack;
    VMExec m_exec{};
};

// --- typed two-operand operators ------------------------------------------------------------------

TEST_F(VMArithTest, Int32ArithmeticWrapsAndNeverTraps) {
    struct Case {
        const char* op;
        int32_t left, right, want;
    };
    const Case cases[] = {
        {"add.i.i", INT32_MAX, 1, INT32_MIN},
        {"sub.i.i", INT32_MIN, 1, INT32_MAX},
        {"mul.i.i", 0x10000, 0x10000, 0},
        {"div.i.i", INT32_MIN, -1, INT32_MIN},
        {"rem.i.i", INT32_MIN, -1, INT32_MIN},
        {"mod.i.i", INT32_MIN, -1, 0},
        {"div.i.i", -7, 2, -3},
        {"mod.i.i", -7, 3, -1},
        {"and.i.i", 0x0F0F, 0x00FF, 0x000F},
        {"or.i.i", 0x0F00, 0x00F0, 0x0FF0},
        {"xor.i.i", 0x0FF0, 0x00FF, 0x0F0F},
        {"shl.i.i", 1, 33, 2},         // count masked to 31
        {"shl.i.i", 1, 31, INT32_MIN}, // into the sign bit
        {"shr.i.i", -8, 2, -2},
        {"shr.i.i 0 unsigned", -8, 2, 0x7FFFFFFE},
    };
    for (const Case& c : cases) {
        m_sp = End();
        I(c.left);
        I(c.right);
        Run(c.op, 4);
        EXPECT_EQ(ResultI(), c.want) << c.op << " " << c.left << ", " << c.right;
    }
}

TEST_F(VMArithTest, Int64AndMixedPairs) {
    m_sp = End();
    L(INT64_MIN);
    L(-1);
    Run("div.l.l", 8);
    EXPECT_EQ(ResultL(), INT64_MIN);

    m_sp = End();
    L(INT64_MIN);
    L(-1);
    Run("mod.l.l", 8);
    EXPECT_EQ(ResultL(), 0);

    m_sp = End();
    I(2); // int32 left widened
    L(INT64_MAX);
    Run("add.l.i", 8);
    EXPECT_EQ(ResultL(), INT64_MIN + 1);

    m_sp = End();
    L(1);
    L(65);
    Run("shl.l.l", 8);
    EXPECT_EQ(ResultL(), 2); // count masked to 63

    m_sp = End();
    L(-8);
    L(2);
    Run("shr.l.l 0 unsigned", 8);
    EXPECT_EQ(ResultL(), INT64_MAX - 1);

    m_sp = End();
    D(7.5);
    I(2);
    Run("sub.i.d", 8);
    EXPECT_EQ(ResultD(), 5.5);

    m_sp = End();
    D(6.9);
    D(3.2);
    Run("and.d.d", 8); // both truncated: 6 & 3
    EXPECT_EQ(ResultD(), 2.0);
}

TEST_F(VMArithTest, RemainderAndModuloOfDoubles) {
    m_sp = End();
    D(7.9);
    D(2.5);
    Run("rem.d.d", 8);
    EXPECT_EQ(ResultD(), 3.0); // 7 / 2

    m_sp = End();
    D(-7.5);
    D(2.0);
    Run("mod.d.d", 8);
    EXPECT_EQ(ResultD(), -1.5);

    m_sp = End();
    D(1e300); // truncates to the minimum, then divides without trapping
    D(-1.0);
    Run("rem.d.d", 8);
    EXPECT_EQ(ResultD(), (double)INT64_MIN);
}

TEST_F(VMArithTest, DivideByZero) {
    struct Case {
        const char* op;
        bool doubles;
        double divisor;
        const char* error;
    };
    const Case cases[] = {
        {"div.i.i", false, 0, "DoDiv :: Divide by zero"},
        {"rem.d.d", true, 0.5, "DoRem :: Divide by zero"}, // magnitude below 1
        {"rem.d.d", true, -0.99, "DoRem :: Divide by zero"},
        {"mod.d.d", true, 1e-11, "DoMod :: Divide by zero"},
        {"mod.i.i", false, 0, "DoMod :: Divide by zero"},
    };
    for (const Case& c : cases) {
        m_sp = End();
        if (c.doubles) {
            D(7.0);
            D(c.divisor);
        } else {
            I(7);
            I((int32_t)c.divisor);
        }
        EXPECT_EQ(ErrorOf(c.op, c.doubles ? 8 : 4), c.error) << c.op;
    }
    // Doubles divide as IEEE numbers.
    m_sp = End();
    D(1.0);
    D(0.0);
    Run("div.d.d", 8);
    EXPECT_TRUE(std::isinf(ResultD()));
}

TEST_F(VMArithTest, SuppressedDivideByZeroLeavesARealAndStopsTheRun) {
    g_fSuppressErrors = true;
    m_exec.offs = 4;
    m_exec.bufferSize = 64;
    V(testvalues::Int32(7));
    I(0);
    Run("div.i.v", 16);
    RValue v = ResultV();
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(m_exec.offs, 64) << "the run goes to the end of its code";
    EXPECT_TRUE(Code_Error_Occured);
}

// --- variables and strings -------------------------------------------------------------------------

TEST_F(VMArithTest, VariablesTakeTheirKindsAndGiveTheirRecordsBack) {
    RValue left = Str("foo"), right = Str("bar");
    right.pRefString->inc(); // the test keeps one count of the right record
    V(left);
    V(right);
    Run("add.v.v", 16);
    EXPECT_EQ(ResultValueText(), "foobar");
    EXPECT_EQ(right.pRefString->m_refCount.load(), 1) << "the operand gave up its count";
    FREE_RValue(&right);

    // A declared variable takes a result of any kind.
    struct Case {
        const char* op;
        RValue left, right;
        uint32_t kind;
        double want;
    };
    const Case cases[] = {
        {"add.v.v", testvalues::Int32(INT32_MAX), testvalues::Int32(1), VALUE_INT32, INT32_MIN},
        {"mul.v.v", Make(VALUE_INT64, 5), Num(0.5), VALUE_REAL, 2.5},
        {"add.v.v", testvalues::Bool(true), testvalues::Int32(3), VALUE_REAL, 4.0}, // a bool reads as 1.0
        {"sub.v.v", testvalues::Int32(3), Make(VALUE_INT64, 5), VALUE_INT64, -2},
    };
    for (const Case& c : cases) {
        m_sp = End();
        V(c.left);
        V(c.right);
        Run(c.op, 16);
        RValue v = ResultV();
        EXPECT_EQ(v.kind, c.kind) << c.op;
        double got = v.kind == VALUE_INT32 ? v.v32 : v.kind == VALUE_INT64 ? (double)v.v64 : v.val;
        EXPECT_EQ(got, c.want) << c.op;
    }

    m_sp = End();
    V(Make(VALUE_INT64, 5)); // a declared double on the right
    D(0.5);
    Run("mul.d.v", 16);
    EXPECT_EQ(ResultV().val, 2.5);

    m_sp = End();
    S("ab");
    S("cd");
    Run("add.s.s", 8);
    EXPECT_EQ(ResultS(), "abcd");
}

TEST_F(VMArithTest, StringOperandsOfTheTypedMode) {
    m_sp = End();
    D(1.5);
    S("2.9"); // parsed, then truncated to an integer
    Run("add.s.d", 8);
    EXPECT_EQ(ResultD(), 3.5);

    m_sp = End();
    I(1);
    S("41 apples");
    Run("add.s.i", 4);
    EXPECT_EQ(ResultI(), 42);

    m_sp = End();
    V(Str("10.5"));
    D(0.5);
    Run("sub.d.v", 16);
    EXPECT_EQ(ResultV().val, 10.0);

    struct Repeat {
        int32_t n;
        const char* want;
    };
    for (const Repeat& r : {Repeat{3, "ababab"}, Repeat{0, ""}, Repeat{-1, ""}}) {
        m_sp = End();
        I(r.n);
        V(Str("ab"));
        Run("mul.v.i", 16);
        EXPECT_EQ(ResultValueText(), r.want) << r.n;
    }
    m_sp = End();
    D(2.9); // truncated count
    V(Str("xy"));
    Run("mul.v.d", 16);
    EXPECT_EQ(ResultValueText(), "xyxy");
}

TEST_F(VMArithTest, TypedModeErrors) {
    struct Case {
        const char* op;
        RValue left, right;
        const char* error;
    };
    const Case cases[] = {
        {"add.v.v", Str("a"), Num(1), "DoAdd :: Execution Error"},
        {"add.v.v", Num(1), Make(VALUE_UNDEFINED), "DoAdd :1: undefined value"},
        {"sub.v.v", Make(VALUE_UNDEFINED), Num(1), "DoSub :2: undefined value"},
        {"sub.v.v", Num(1), Make(VALUE_PTR), "DoSub :1: illegal pointer use"},
        {"div.v.v", Make(VALUE_NULL), Num(1), "DoDiv :2: Malformed variable"},
        {"mul.v.v", Num(2), Make(VALUE_UNDEFINED), "undefined value"},
        {"mul.v.v", Num(2), Make(VALUE_NULL), "Variable is malformed"},
        {"mul.v.v", Str("a"), Num(2), "DoMul :: Execution Error"},
        {"shl.v.v", Num(2), Make(VALUE_UNDEFINED), "DoShl :: undefined value"},
        {"shl.v.v", Make(VALUE_UNDEFINED), Num(2), "DoShl :2: undefined value"},
        {"sub.v.v", Str("x"), Num(1), "unable to convert string \"x\" to float"},
    };
    for (const Case& c : cases) {
        m_sp = End();
        V(c.left);
        V(c.right);
        EXPECT_EQ(ErrorOf(c.op, 16), c.error) << c.op;
    }
}

TEST_F(VMArithTest, SuppressedStringErrorStopsTheRunWithWhatWasParsed) {
    g_fSuppressErrors = true;
    m_exec.offs = 4;
    m_exec.bufferSize = 64;
    D(1.0);
    S("nope");
    Run("sub.s.d", 8);
    EXPECT_EQ(ResultD(), 1.0);
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_EQ(m_exec.offs, 64);
}

// --- unary operators ---------------------------------------------------------------------------------

TEST_F(VMArithTest, NegationAndComplement) {
    I(INT32_MIN);
    Run("neg.i", 4);
    EXPECT_EQ(ResultI(), INT32_MIN);

    m_sp = End();
    B(true);
    Run("neg.b", 4);
    EXPECT_EQ(ResultI(), -1);

    m_sp = End();
    S("2.5");
    Run("neg.s", 8);
    EXPECT_EQ(ResultD(), -2.5);

    m_sp = End();
    V(Make(VALUE_INT64, INT64_MIN));
    Run("neg.v", 16);
    EXPECT_EQ(ResultV().kind, VALUE_INT64);
    EXPECT_EQ(ResultV().v64, INT64_MIN);

    m_sp = End();
    V(Str("4"));
    Run("neg.v", 16);
    EXPECT_EQ(ResultV().kind, VALUE_REAL);
    EXPECT_EQ(ResultV().val, -4.0);

    m_sp = End();
    V(Make(VALUE_UNDEFINED));
    EXPECT_EQ(ErrorOf("neg.v", 16), "DoNeg :1: undefined value");

    m_sp = End();
    D(5.7);
    Run("not.d", 8);
    EXPECT_EQ(ResultD(), -6.0); // ~5

    m_sp = End();
    B(true);
    Run("not.b", 4);
    EXPECT_EQ(ResultI(), 0);

    m_sp = End();
    V(testvalues::Bool(true));
    Run("not.v", 16);
    EXPECT_EQ(ResultV().kind, VALUE_REAL);
    EXPECT_EQ(ResultV().val, -2.0);

    m_sp = End();
    V(Make(VALUE_NULL));
    EXPECT_EQ(ErrorOf("not.v", 16), "DoNot :: Malformed variable");
}

TEST_F(VMArithTest, ScriptNegationStoresNaNAsItsPattern) {
    D(kNaN);
    Run("neg.d 1", 16);
    RValue v = ResultV();
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ((uint64_t)v.v64, 0x7FFFFFFFFFFFFFFFull);

    m_sp = End();
    D(3.0);
    Run("neg.d 2", 16); // the numeric form converts without negating
    EXPECT_EQ(ResultV().val, 3.0);

    m_sp = End();
    V(Str("0x10"));
    Run("neg.v 1", 16);
    EXPECT_EQ(ResultV().val, -16.0);
}

// --- ECMAScript mode ---------------------------------------------------------------------------------

TEST_F(VMArithTest, ScriptModeOperators) {
    D(1.0);
    S("a");
    Run("add.s.d 1", 16);
    EXPECT_EQ(ResultValueText(), "1a");

    m_sp = End();
    V(Str("3"));
    I(4);
    Run("add.i.v 1", 16);
    EXPECT_EQ(ResultValueText(), "34");

    m_sp = End();
    V(Str("3"));
    I(4);
    Run("add.i.v 2", 16); // numeric
    EXPECT_EQ(ResultV().val, 7.0);

    m_sp = End();
    V(Str("x"));
    Run("add.u.v 1", 16); // "x" + undefined
    EXPECT_EQ(ResultValueText(), "xundefined");

    struct Case {
        const char* op;
        double left, right, want;
    };
    const Case cases[] = {
        {"shr.v.v 1 unsigned", -1.0, 28, 15.0}, // ToUint32 of the left side
        {"shr.v.v 1", -16.0, 2, -4.0},          {"or.v.v 1", 4294967297.0, 3, 3.0}, // ToInt32: 1 | 3
        {"mod.v.v 1", -7.0, 3, -1.0},           {"sub.v.v 1", 1.0, 0.25, 0.75},
    };
    for (const Case& c : cases) {
        m_sp = End();
        V(Num(c.left));
        V(Num(c.right));
        Run(c.op, 16);
        EXPECT_EQ(ResultV().kind, VALUE_REAL) << c.op;
        EXPECT_EQ(ResultV().val, c.want) << c.op;
    }

    m_sp = End();
    D(0.0);
    Run("not.d 1", 4);
    EXPECT_EQ(ResultI(), 1);

    m_sp = End();
    D(5.0);
    Run("not.d 2", 16);
    EXPECT_EQ(ResultV().val, -6.0);
}

TEST_F(VMArithTest, ScriptModeUnsetVariablesAreReferenceErrors) {
    struct Case {
        const char* op;
        bool leftUnset;
        const char* text;
    };
    const Case cases[] = {
        {"add.v.v 1", true, "could not find variable before '+' operator"},
        {"add.v.v 1", false, "could not find variable after '+' operator"},
        {"add.v.v 2", false, "could not find variable after '+'"},
        {"sub.v.v 1", true, "could not find variable before '-'"},
        {"mul.v.v 1", false, "could not find lhs variable on multiply"},
        {"shl.v.v 3", false, "could not find variable after '<<'"},
    };
    for (const Case& c : cases) {
        m_sp = End();
        V(c.leftUnset ? testvalues::Unset() : Num(1));
        V(c.leftUnset ? Num(1) : testvalues::Unset());
        std::string error = ErrorOf(c.op, 16);
        EXPECT_NE(error.find(c.text), std::string::npos) << c.op << ": " << error;
    }
}

// --- conversions ---------------------------------------------------------------------------------------

TEST_F(VMArithTest, ConversionsBetweenPlainTypes) {
    D(-2.7);
    Run("conv.d.i", 4);
    EXPECT_EQ(ResultI(), -2);

    m_sp = End();
    D(kNaN); // no int64 value: the minimum, low 32 bits 0
    Run("conv.d.l", 8);
    EXPECT_EQ(ResultL(), INT64_MIN);

    m_sp = End();
    F(2.75f);
    Run("conv.f.d", 8);
    EXPECT_EQ(ResultD(), 2.0);

    m_sp = End();
    L(0x100000005ll);
    Run("conv.l.i", 4);
    EXPECT_EQ(ResultI(), 5);

    m_sp = End();
    D(0.5);
    Run("conv.d.b", 4);
    EXPECT_EQ(ResultI(), 0);

    m_sp = End();
    B(true);
    Run("conv.b.d", 8);
    EXPECT_EQ(ResultD(), 1.0);

    m_sp = End();
    S(" 42x");
    Run("conv.s.l", 8);
    EXPECT_EQ(ResultL(), 42);

    m_sp = End();
    S("TRUE");
    Run("conv.s.b", 4);
    EXPECT_EQ(ResultI(), 1);

    m_sp = End();
    D(0.25);
    Run("conv.d.s", 8);
    EXPECT_EQ(ResultS(), "0.25");
    m_sp = End();
    I(-12);
    Run("conv.i.s", 8);
    EXPECT_EQ(ResultS(), "-12");
    m_sp = End();
    L(INT64_MIN);
    Run("conv.l.s", 8);
    EXPECT_EQ(ResultS(), "-9223372036854775808");
    m_sp = End();
    B(false);
    Run("conv.b.s", 8);
    EXPECT_EQ(ResultS(), "false");
}

TEST_F(VMArithTest, ConversionsToAndFromVariables) {
    struct Case {
        RValue source;
        const char* op;
        int bytes;
        double want;
    };
    const Case cases[] = {
        {testvalues::Ref(9), "conv.v.i", 4, 9}, // ref as int32
        {Make(VALUE_INT64, 1ll << 40), "conv.v.d", 8, 1099511627776.0},
        {testvalues::Bool(true), "conv.v.b", 4, 1}, // bool read as a double
        {Make(VALUE_UNDEFINED), "conv.v.b", 4, 0},  // undefined only to bool
        {Make(VALUE_NULL), "conv.v.b", 4, 0},
    };
    for (const Case& c : cases) {
        m_sp = End();
        V(c.source);
        Run(c.op, c.bytes);
        double got = c.bytes == 4 ? ResultI() : ResultD();
        EXPECT_EQ(got, c.want) << c.op << " of kind " << c.source.kind;
    }

    // int32 to variable: a real, through the general handler and the combined one.
    m_sp = End();
    I(-5);
    Run("conv.i.v", 16);
    EXPECT_EQ(ResultV().kind, VALUE_REAL);
    EXPECT_EQ(ResultV().val, -5.0);
    m_sp = End();
    I(-5);
    m_sp = DoConvIntToVariable(Word("conv.i.v"), m_sp, m_sp, &m_exec);
    ASSERT_EQ(m_sp, End() - 16);
    EXPECT_EQ(ResultV().kind, VALUE_REAL);
    EXPECT_EQ(ResultV().val, -5.0);

    m_sp = End();
    L(7);
    Run("conv.l.v", 16);
    EXPECT_EQ(ResultV().kind, VALUE_INT64);

    m_sp = End();
    V(Make(VALUE_PTR, 0x1234));
    Run("conv.v.v", 16);
    EXPECT_EQ(ResultV().kind, VALUE_PTR) << "variable to variable is a copy";
    EXPECT_EQ(ResultV().v64, 0x1234);

    m_sp = End();
    S("kept");
    Run("conv.s.v", 16);
    EXPECT_EQ(ResultValueText(), "kept");

    RValue array = Make(VALUE_ARRAY);
    array.pRefArray = ARRAY_RefAlloc();
    struct Error {
        RValue source;
        const char* op;
        int bytes;
        const char* error;
    };
    for (const Error& e :
         {Error{Make(VALUE_UNDEFINED), "conv.v.d", 8, "DoConv :1: illegal undefined/null use"},
          Error{testvalues::Unset(), "conv.v.i", 4, "DoConv :1: Could not find variable"},
          Error{array, "conv.v.i", 4, "DoConv :1: illegal array use"},
          Error{Make(VALUE_VEC3), "conv.v.i", 4, "DoConv :1: Malformed variable"}}) {
        m_sp = End();
        V(e.source);
        EXPECT_EQ(ErrorOf(e.op, e.bytes), e.error) << e.op;
    }

    m_sp = End();
    S("maybe");
    EXPECT_EQ(ErrorOf("conv.s.b", 4), "unable to convert string \"maybe\" to bool");
    g_fSuppressErrors = true;
    m_sp = End();
    S("maybe");
    Run("conv.s.b", 4);
    EXPECT_EQ(ResultI(), 0);
}

TEST_F(VMArithTest, ScriptConversions) {
    V(Str(""));
    Run("conv.v.b 1", 4); // bit 8: ToBoolean
    EXPECT_EQ(ResultI(), 0);

    m_sp = End();
    V(Str(" 12 "));
    Run("conv.v.d 2", 16); // bit 9: ToNumber
    EXPECT_EQ(ResultV().val, 12.0);

    m_sp = End();
    V(testvalues::Unset());
    std::string error = ErrorOf("conv.v.d 2", 16);
    EXPECT_NE(error.find("could not find lhs variable on conv"), std::string::npos) << error;
}

// The handlers decoding picks for typed add, subtract, multiply and compare
// words leave the same bytes and raise the same errors as the general ones,
// whatever the variable operands hold.
TEST_F(VMArithTest, FastFormsMatchTheGeneralHandlers) {
    const double inf = std::numeric_limits<double>::infinity();
    const double doubles[] = {1.5, -2.0, 0.0, kNaN, inf, -inf};
    const int32_t ints[] = {0, 7, -3, INT32_MAX};
    // Fresh each time: the handlers consume what they pop.
    const std::vector<RValue (*)()> values = {
        [] { return Num(2.5); },
        [] { return Num(kNaN); },
        [] { return Num(std::numeric_limits<double>::infinity()); },
        [] { return testvalues::Bool(true); },
        [] { return Make(VALUE_INT32, 5); },
        [] { return Make(VALUE_INT64, -9); },
        [] { return Str("4"); },
        [] { return Make(VALUE_UNDEFINED); },
    };
    struct Entry {
        char type;
        double d;
        int32_t i;
        RValue (*v)();
    };
    std::vector<Entry> entries;
    for (double d : doubles)
        entries.push_back({'d', d, 0, nullptr});
    for (int32_t i : ints)
        entries.push_back({'i', 0, i, nullptr});
    for (auto v : values)
        entries.push_back({'v', 0, 0, v});
    auto push = [&](const Entry& e) {
        if (e.type == 'd') D(e.d);
        if (e.type == 'i') I(e.i);
        if (e.type == 'v') V(e.v());
    };
    // Runs handler over left, right; returns the result bytes or the error.
    auto outcome = [&](VMHandler handler, uint32_t word, const Entry& left, const Entry& right) {
        m_sp = End();
        push(left);
        push(right);
        std::string error = testvalues::ErrorOf([&] { m_sp = handler(word, m_sp, m_sp, &m_exec); });
        if (error != "<no error>") return "error: " + error;
        std::string out;
        out.assign(reinterpret_cast<const char*>(m_sp), (size_t)(End() - m_sp));
        if (End() - m_sp == 16) {
            RValue v = ResultV();
            if (KindOf(v) == VALUE_STRING) out = "string: " + TextOf(v.pRefString);
            FREE_RValue(&v);
        }
        return out;
    };
    const char* ops[] = {"add", "sub", "mul", "cmp", "cmp", "cmp", "cmp", "cmp", "cmp"};
    const char* kinds[] = {"", "", "", " lt", " le", " eq", " ne", " ge", " gt"};
    int fast = 0;
    for (size_t o = 0; o < sizeof ops / sizeof ops[0]; ++o) {
        for (const Entry& right : entries) {
            for (const Entry& left : entries) {
                std::string text = std::string(ops[o]) + "." + right.type + "." + left.type + kinds[o];
                uint32_t word = Word(text.c_str());
                VMHandler chosen = o < 3 ? VM_FastArithmetic(word) : VM_FastCompare(word);
                if (chosen == nullptr) {
                    EXPECT_TRUE(right.type == 'i' && left.type == 'i') << text;
                    continue;
                }
                ++fast;
                EXPECT_EQ(outcome(chosen, word, left, right),
                          outcome(g_instructions[VM_Opcode(word)], word, left, right))
                    << text;
            }
        }
    }
    EXPECT_GT(fast, 0);
}

} // namespace
