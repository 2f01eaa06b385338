// The shared argument readers of the builtins: the count and array checks
// with their report texts, padding and the optional arguments.
#include "engine/script/code/builtin_args.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

using namespace testvalues;

// Errors thrown, as the builtins run.
using BuiltinArgsTest = valuebuiltins::ValueBuiltinTest;

TEST_F(BuiltinArgsTest, CountChecksReportTheirTexts) {
    struct Case {
        std::function<bool()> check;
        std::string error;
    };
    const Case cases[] = {
        {[] { return NeedArgs(1, 2, "string_pos"); }, "string_pos() - wrong number of arguments"},
        {[] { return TakesArgs(3, 2, "array_equals"); }, "array_equals :: takes 2 arguments"},
        {[] { return TakesArgs(1, 2, "array_equals"); }, "array_equals :: takes 2 arguments"},
        {[] { return NeedsAtLeast(0, 1, "string_contact"); },
         "string_contact :: needs at least 1 argument to operate on"},
        {[] { return NeedsAtLeast(1, 2, "array_union"); },
         "array_union :: needs at least 2 arguments to operate on"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { c.check(); }), c.error);

    EXPECT_TRUE(NeedArgs(2, 2, "x"));
    EXPECT_TRUE(TakesArgs(2, 2, "x"));
    EXPECT_TRUE(NeedsAtLeast(3, 2, "x"));

    // With errors suppressed the check answers its failure.
    g_fSuppressErrors = true;
    EXPECT_FALSE(NeedArgs(0, 1, "x"));
    EXPECT_FALSE(TakesArgs(0, 1, "x"));
    g_fSuppressErrors = false;
    Code_Error_Occured = false;
}

TEST_F(BuiltinArgsTest, ArrayArgumentNeedsAnArrayBehindIt) {
    RValue held = Unset();
    held.kind = VALUE_ARRAY;
    held.pRefArray = ARRAY_RefAlloc();
    RValue noArray = Make(VALUE_ARRAY);
    RValue args[] = {Num(1), held, noArray};

    EXPECT_EQ(ArrayArg(2, args, 1, "array_copy"), held.pRefArray);
    EXPECT_EQ(ErrorOf([&] { ArrayArg(3, args, 0, "array_copy"); }),
              "array_copy :: argument 0 is not an array");
    EXPECT_EQ(ErrorOf([&] { ArrayArg(3, args, 2, "array_copy"); }),
              "array_copy :: argument 2 is not an array");
    EXPECT_EQ(ErrorOf([&] { ArrayArg(1, args, 1, "array_pop"); }), "array_pop :: argument 1 is not an array")
        << "an argument that was not given is read as missing, not from the array";
    FREE_RValue(&held);
}

TEST_F(BuiltinArgsTest, PaddingAndOptionalArguments) {
    RValue given[] = {Num(2.5), Bool(true)};
    BuiltinArgs<3> padded(1, given, 3);
    EXPECT_EQ(padded[0].val, 2.5);
    EXPECT_EQ(padded[1].kind, (uint32_t)VALUE_UNDEFINED) << "past argc, not the caller's second value";
    EXPECT_EQ(padded[2].kind, (uint32_t)VALUE_UNDEFINED);
    BuiltinArgs<2> whole(2, given, 2);
    EXPECT_EQ(whole.get(), given);

    EXPECT_EQ(RealArgOr(1, given, 0, -1.0), 2.5);
    EXPECT_EQ(RealArgOr(1, given, 1, -1.0), -1.0);
    EXPECT_EQ(Int32ArgOr(1, given, 0, 9), 2);
    EXPECT_EQ(Int32ArgOr(0, given, 0, 9), 9);
    EXPECT_TRUE(BoolArgOr(2, given, 1, false));
    EXPECT_FALSE(BoolArgOr(1, given, 1, false));
    EXPECT_STREQ(StringArgOr(0, given, 0, "none"), "none");
}

} // namespace
