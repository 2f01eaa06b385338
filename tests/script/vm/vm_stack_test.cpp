// Pushes, stores, duplication and comparisons run through the machine.
#include <cmath>
#include <string>

#include "engine/script/code/variable_names.h"
#include "engine/script/value/ref_string.h"
#include "tests/script/vm/vm_program_fixture.h"

namespace {

using vmfixture::VMProgramTest;

class VMStackTest : public VMProgramTest {
protected:
    // The bool a comparison pushes, read back through a local.
    bool Compare(const std::string& operands, const std::string& cmp) {
        RValue r = Run(operands + "\n" + cmp + "\npop.v.b local.#100009\npush.v local.#100009\n");
        EXPECT_EQ(KindOf(r), VALUE_BOOL);
        return r.val != 0.0;
    }
};

TEST_F(VMStackTest, ConstantsReachTheirPlacesAndReadBack) {
    struct Case {
        const char* program;
        uint32_t kind;
        double value;
    } cases[] = {
        {"push.i 7\npop.v.i local.#100001\npush.v local.#100001", VALUE_REAL, 7},
        {"push.d 2.5\npop.v.d local.#100001\npushloc.v local.#100001", VALUE_REAL, 2.5},
        {"push.l 5000000000\npop.v.l local.#100001\npush.v local.#100001", VALUE_INT64, 5e9},
        {"pushim -5\npop.v.i local.#100001\npush.v local.#100001", VALUE_REAL, -5},
        {"push.e -3\npop.v.i local.#100001\npush.v local.#100001", VALUE_REAL, -3},
        {"push.b 1\npop.v.b local.#100001\npush.v local.#100001", VALUE_BOOL, 1},
        {"push.f 0.5\npush.i 9\npop.i.i local.#100001\npopz.f\npush.v local.#100001", VALUE_REAL, 9},
        {"push.i 4\npop.v.i self.#100003\npush.v self.#100003", VALUE_REAL, 4},
        {"push.i 6\npop.v.i other.#100004\npush.v other.#100004", VALUE_REAL, 6},
    };
    CInstance* self = Make();
    CInstance* other = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        RValue r = Run(c.program, self, other);
        EXPECT_EQ(KindOf(r), c.kind);
        EXPECT_DOUBLE_EQ(r.asReal(), c.value);
    }
}

TEST_F(VMStackTest, StringsAreCopiedIntoTheirOwnRecords) {
    RValue r = Run("push.s \"abc\"\ndup.s 0\npop.v.s local.#100001\npop.v.s local.#100002\n"
                   "push.v local.#100002");
    ASSERT_EQ(KindOf(r), VALUE_STRING);
    EXPECT_STREQ(r.pRefString->get(), "abc");
    FREE_RValue(&r);
}

TEST_F(VMStackTest, ArgumentsBeyondTheCountReadUndefined) {
    std::string slot = std::to_string(g_nStartGlobalVariables + 2 + 3);
    RValue r = Run("push.v arg.#" + slot);
    EXPECT_EQ(KindOf(r), VALUE_UNDEFINED);
}

TEST_F(VMStackTest, UnsetReadsAreReported) {
    EXPECT_NE(Error("pushloc.v local.#100002").find("local variable"), std::string::npos);
    EXPECT_NE(Error("pushloc.v local.#100002").find("not set before reading it."), std::string::npos);
    EXPECT_NE(Error("push.v noone.#100002").find("Unable to find any instance"), std::string::npos);
}

TEST_F(VMStackTest, DuplicateAndSwapKeepTheOrder) {
    // Top first a, b, c = 3, 2, 1; swapping one below two gives 2, 1, 3.
    RValue r = Run("push.i 1\npush.i 2\npush.i 3\ndup.i swap 1 2\n"
                   "pop.v.i local.#100001\npop.v.i local.#100002\npop.v.i local.#100003\n"
                   "push.v local.#100001\npop.v.v local.#100004\n"
                   "push.v local.#100003\npop.v.v local.#100005\n"
                   "push.v local.#100002\npush.v local.#100004\ndup.v 1\n"
                   "pop.v.v local.#100006\npop.v.v local.#100007\npopz.v\npopz.v\n"
                   "push.d 1.5\ndup.d 0\npop.v.d local.#100008\npop.v.d local.#100008\n"
                   "push.v local.#100005");
    EXPECT_DOUBLE_EQ(Real(r), 3);
    EXPECT_DOUBLE_EQ(Real(Run("push.i 1\npush.i 2\npush.i 3\ndup.i swap 1 2\npop.v.i local.#100001\n"
                              "popz.i\npopz.i\npush.v local.#100001")),
                     2);
    // dup.v 1 duplicates two values in order: the copy's top is the original top.
    EXPECT_DOUBLE_EQ(Real(Run("push.i 8\npop.v.i local.#100001\npush.i 9\npop.v.i local.#100002\n"
                              "push.v local.#100001\npush.v local.#100002\ndup.v 1\n"
                              "pop.v.v local.#100003\npop.v.v local.#100004\npopz.v\npopz.v\n"
                              "push.v local.#100004")),
                     8);
}

TEST_F(VMStackTest, TypedComparisonsUseTheEpsilon) {
    struct Case {
        const char* operands; // left pushed first
        const char* cmp;
        bool expected;
    } cases[] = {
        {"push.d 0.30000000000000004\npush.d 0.3", "cmp.d.d eq", true},
        {"push.d 1.000001\npush.d 1", "cmp.d.d ne", false},
        {"push.d 1.0001\npush.d 1", "cmp.d.d gt", true},
        {"push.d 1\npush.d 1.000001", "cmp.d.d lt", false},
        {"push.l 9007199254740993\npush.l 9007199254740992", "cmp.l.l gt", true},
        {"push.i 3\npush.d 3", "cmp.d.i eq", true},
        {"push.f 0.5\npush.f 0.5", "cmp.f.f eq", false},
        {"push.f 0.5\npush.f 0.5", "cmp.f.f ne", true},
        {"push.s \"abc\"\npush.s \"abd\"", "cmp.s.s lt", true},
        {"push.s \"abc\"\npush.s \"abc\"", "cmp.s.s eq", true},
        {"push.s \"abc\"\npush.i 5", "cmp.i.s eq", false},
        {"push.s \"abc\"\npush.i 5", "cmp.i.s ne", true},
        {"push.s \"12\"\npush.i 12", "cmp.i.s eq", true},
        {"push.s \"TRUE\"\npush.b 1", "cmp.b.s eq", true},
        {"push.s \"1\"\npush.i 1", "cmp.i.s aeq", true},
        {"push.b 1\npush.i 1", "cmp.i.b seq", true},
        {"push.s \"1\"\npush.i 1", "cmp.i.s sne", true},
        {"push.i 1\npush.i 2", "cmp.i.i rlt", true},
        {"push.i 1\npush.i 2", "cmp.i.i rge", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operands) + " " + c.cmp);
        EXPECT_EQ(Compare(c.operands, c.cmp), c.expected);
    }
}

TEST_F(VMStackTest, NaNAndInfinityInTypedComparisons) {
    const char* kinds[] = {"lt", "le", "eq", "ne", "ge", "gt"};
    const bool nanAgainstOne[] = {false, false, false, false, false, false};
    const bool nanAgainstNaN[] = {false, false, false, true, true, true};
    const bool infAgainstInf[] = {false, true, true, false, true, false};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(kinds[k]);
        std::string cmp = std::string("cmp.d.d ") + kinds[k];
        EXPECT_EQ(Compare("push.d nan\npush.d 1", cmp), nanAgainstOne[k]);
        EXPECT_EQ(Compare("push.d nan\npush.d nan", cmp), nanAgainstNaN[k]);
        EXPECT_EQ(Compare("push.d inf\npush.d inf", cmp), infAgainstInf[k]);
    }
}

TEST_F(VMStackTest, AnUnparsableTextIsReportedInOrderingComparisons) {
    EXPECT_NE(Error("push.s \"abc\"\npush.i 5\ncmp.i.s lt\npopz.i")
                  .find("unable to convert string \"abc\" to int64"),
              std::string::npos);
}

// With errors suppressed a refused comparison answers false and reads nothing
// it refused: "in" with a number on the right (whose bits must never be taken
// for an object), and an unset side of each script comparison.
TEST_F(VMStackTest, SuppressedComparisonErrorsAnswerFalse) {
    g_fSuppressErrors = true;
    EXPECT_FALSE(Compare("push.s \"x\"\npush.d 3.5e-312", "cmp.d.s in"));
    EXPECT_FALSE(Compare("pushim 1\npush.d 7", "cmp.d.i in"));
    g_fSuppressErrors = false;
}

} // namespace
