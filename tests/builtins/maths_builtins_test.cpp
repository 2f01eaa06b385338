// The maths builtins through the builtin call path, their direct entry points
// and the maths-area registration table.
#include "engine/builtins/maths_builtins.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/support/random.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/value_compare.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"
#include "engine/host/engine_services.h"
#include "tests/builtins/call_by_name.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInt64Min = -9223372036854775808.0;

OvRValue Real(double x) {
    OvRValue v;
    v = x;
    return v;
}
OvRValue Int64(int64_t n) {
    OvRValue v;
    v.v64 = n;
    v.kind = VALUE_INT64;
    return v;
}
OvRValue Text(const char* text) {
    OvRValue v;
    v.v64 = 0;
    OvSetString(&v, text);
    return v;
}
std::string TextOf(const RValue& v) {
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_STRING || v.pRefString == nullptr) return "<not a string>";
    return v.pRefString->get() ? v.pRefString->get() : "";
}
bool SameBits(double a, double b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

// A second generator written from the seeding and WELL512a rules alone, to
// check the draw shapes against.
struct ReferenceGenerator {
    uint32_t w[16];
    uint32_t i = 0;
    explicit ReferenceGenerator(uint32_t seed) {
        uint32_t x = seed;
        for (uint32_t& word : w) {
            x = (x * 214013u + 2531011u) >> 16;
            word = x;
        }
    }
    uint32_t Next() {
        uint32_t a = w[i], c = w[(i + 13) & 15];
        uint32_t z9 = w[(i + 9) & 15] ^ (w[(i + 9) & 15] >> 11);
        uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
        uint32_t z = b ^ z9;
        w[i] = z;
        i = (i + 15) & 15;
        uint32_t a2 = w[i];
        w[i] = a2 ^ (a2 << 2) ^ ((a ^ c) << 18) ^ z9 ^ (z9 << 28) ^ ((z << 5) & 0xDA442D20u);
        return w[i];
    }
    double Real() { return Next() * (1.0 / 4294967296.0); }
    uint64_t Draw63() {
        uint64_t low = Next();
        return low | (uint64_t(Next() & 0x7FFFFFFFu) << 32);
    }
};

class MathsBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Code_Variable_Init(8, 8, 0);
        InitMathFunctions();
        g_fErrorsThrow = true;
        InitRandom(0);
    }
    void TearDown() override { Engine_ResetForTests(); }

    // Calls a builtin by name through the call path compiled code uses.
    static OvRValue Call(const char* name, std::vector<OvRValue> args = {}) {
        return CallBuiltinByName(name, std::move(args));
    }
    static double Num(const char* name, std::vector<OvRValue> args = {}) {
        return CallBuiltinNumber(name, std::move(args));
    }
    static std::string ErrorOf(const char* name, std::vector<OvRValue> args = {}) {
        try {
            Call(name, std::move(args));
        } catch (const OvFRLException& e) {
            return e.Message();
        }
        return "<no error>";
    }
};

// --- random numbers -----------------------------------------------------------------

TEST_F(MathsBuiltinsTest, StartUpSequenceGivesTheKnownFirstDraws) {
    EXPECT_EQ(Num("random", {Real(1)}), 0.8087825728580356);
    InitRandom(0);
    EXPECT_EQ(Num("irandom", {Real(9)}), 6.0);
    InitRandom(0);
    EXPECT_EQ(OvRandom(), 3473694700u);
}

TEST_F(MathsBuiltinsTest, DrawsFollowTheGeneratorPerSeed) {
    for (uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(Num("random_set_seed", {Real(seed)}), 0.0);
        EXPECT_EQ(Num("random_get_seed"), static_cast<double>(seed));
        ReferenceGenerator ref(seed);
        for (int round = 0; round < 20; ++round) {
            EXPECT_EQ(Num("random", {Real(-7.5)}), ref.Real() * -7.5);
            EXPECT_EQ(Num("random_range", {Real(5), Real(2)}), ref.Real() * 3.0 + 2.0);
            EXPECT_EQ(Num("irandom", {Real(100)}), static_cast<double>(ref.Draw63() % 101));
            EXPECT_EQ(Num("irandom", {Real(-4)}), -static_cast<double>(ref.Draw63() % 5));
            EXPECT_EQ(Num("irandom_range", {Real(7), Real(3)}), 3.0 + static_cast<double>(ref.Draw63() % 5));
            OvRValue picked = Call("choose", {Real(10), Real(20), Real(30)});
            EXPECT_EQ(picked.val, 10.0 * (ref.Next() % 3 + 1));
        }
    }
}

TEST_F(MathsBuiltinsTest, RangesHoldInEitherOrder) {
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 400; ++i) {
        double r = Num("random_range", {Real(5), Real(2)});
        EXPECT_TRUE(r >= 2.0 && r < 5.0) << r;
        double k = Num("irandom_range", {Real(7), Real(3)});
        ASSERT_TRUE(k >= 3 && k <= 7) << k;
        seen[static_cast<size_t>(k - 3)]++;
        double n = Num("irandom", {Real(-3)});
        EXPECT_TRUE(n >= -3 && n <= 0 && n == std::floor(n)) << n;
        if (n == 0) {
            EXPECT_FALSE(std::signbit(n)) << "an integer draw of 0 is +0";
        }
        EXPECT_EQ(Num("random", {Real(0)}), 0.0);
    }
    for (int count : seen)
        EXPECT_GT(count, 0) << "every value of the inclusive range comes up";
}

// Ends of the 64-bit range: n + 1, n - 1 and |b - a| + 1 overflow in plain
// signed arithmetic; the draws must stay in range without it.
TEST_F(MathsBuiltinsTest, IntegerDrawsAtTheEndsOfTheInt64Range) {
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    for (int i = 0; i < 50; ++i) {
        EXPECT_GE(Num("irandom", {Int64(kMax)}), 0.0);
        EXPECT_LE(Num("irandom", {Int64(kMin)}), 0.0);
        EXPECT_GE(OvFRL_irandom(kMax), 0.0);
        EXPECT_LE(OvFRL_irandom(kMin), 0.0);
        double full = Num("irandom_range", {Int64(kMin), Int64(kMax)});
        EXPECT_TRUE(full >= kInt64Min && full <= 9223372036854775807.0);
        EXPECT_EQ(OvFRL_irandom_range(kMax, kMax), static_cast<double>(kMax));
    }
    // A full span keeps the 63-bit draw whole: min + r.
    InitRandom(0);
    ReferenceGenerator ref(0);
    EXPECT_EQ(Num("irandom_range", {Int64(kMin), Int64(kMax)}),
              static_cast<double>(kMin + static_cast<int64_t>(ref.Draw63())));
}

TEST_F(MathsBuiltinsTest, ChooseKeepsKindsAndDrawsNothingWithoutArguments) {
    EXPECT_EQ(Num("choose"), 0.0);
    EXPECT_EQ(OvRandom(), 3473694700u) << "choose() left the sequence alone";
    InitRandom(0); // 3473694700 is even: index 0 of two
    OvRValue a = Text("a");
    OvRValue picked = Call("choose", {a, Real(2)});
    EXPECT_EQ(TextOf(picked), "a");
    EXPECT_EQ(picked.pRefString, a.pRefString) << "the argument's own string, not a new one";
}

TEST_F(MathsBuiltinsTest, SeedingRulesAndTheSeedLock) {
    Num("random_set_seed", {Real(-1)});
    EXPECT_EQ(Num("random_get_seed"), 4294967295.0) << "a negative seed wraps through int32";

    g_TimingStart = 1700000000000000;
    Timing_SetClock([]() -> int64_t { return 123456; });
    double seed = Num("randomize");
    double again = Num("randomise");
    Timing_SetClock(nullptr);
    EXPECT_EQ(seed, 979776580.0); // (hi + lo) ^ rotl(lo, 16) of t = 1700000000123456
    EXPECT_EQ(again, seed);
    EXPECT_EQ(Num("random_get_seed"), seed);

    g_randomSeedGuard = 1;
    const std::string locked = "The random number seed is set to be read-only";
    EXPECT_EQ(ErrorOf("random_set_seed", {Real(5)}), locked);
    EXPECT_EQ(ErrorOf("randomize"), locked);
    EXPECT_EQ(ErrorOf("randomise"), locked);
    EXPECT_EQ(Num("random_get_seed"), seed) << "nothing changed while locked";
    EXPECT_NO_THROW(Num("random", {Real(1)})) << "draws are allowed while locked";
}

// --- rounding and basic functions -------------------------------------------------------------

TEST_F(MathsBuiltinsTest, RoundUsesTheDefaultRoundingModeTiesToEven) {
    const std::pair<double, double> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-2.5, -2},
        {-1.7, -2},
        {2.4999, 2},
        {1e15 + 0.5, 1e15},
        {kNaN, kInt64Min},
        {1e300, kInt64Min},
        {-1e300, kInt64Min},
        {9.3e18, kInt64Min},
        {-9223372036854775808.0, kInt64Min},
    };
    for (auto [x, expected] : cases) {
        double r = Num("round", {Real(x)});
        EXPECT_TRUE(SameBits(r, expected)) << x << " -> " << r; // -0.5 gives +0
    }
}

// round follows the calling thread's rounding mode and changes no thread's
// floating-point state: another thread's mode stays its own.
TEST_F(MathsBuiltinsTest, RoundFollowsTheCallingThreadsModeAndLeavesOthersAlone) {
    struct ModeCase {
        int mode;
        double x, expected;
    };
    const ModeCase cases[] = {
        {FE_UPWARD, 2.1, 3},     {FE_UPWARD, -2.9, -2},     {FE_DOWNWARD, 2.9, 2},
        {FE_DOWNWARD, -2.1, -3}, {FE_TOWARDZERO, -2.9, -2}, {FE_TONEAREST, 2.5, 2},
    };
    ASSERT_EQ(fegetround(), FE_TONEAREST);
    for (const ModeCase& c : cases) {
        double got = 0;
        int modeAfter = -1;
        std::thread worker([&] {
            fesetround(c.mode);
            RValue arg{};
            arg.val = c.x;
            arg.kind = VALUE_REAL;
            RValue result{};
            result.kind = VALUE_UNDEFINED;
            F_Round(result, nullptr, nullptr, 1, &arg);
            got = result.val;
            modeAfter = fegetround();
        });
        worker.join();
        EXPECT_EQ(got, c.expected) << c.mode << " " << c.x;
        EXPECT_EQ(modeAfter, c.mode) << "the builtin keeps the thread's mode";
        EXPECT_EQ(fegetround(), FE_TONEAREST) << "the main thread's mode is untouched";
    }
    EXPECT_EQ(Num("round", {Real(2.5)}), 2.0);
}

TEST_F(MathsBuiltinsTest, BasicFunctionsAndTheirEdgeValues) {
    struct Case {
        const char* name;
        double x, expected;
    };
    const Case cases[] = {
        {"abs", -0.0, 0.0},
        {"abs", -3.25, 3.25},
        {"sign", kNaN, -1},
        {"sign", -0.0, 0},
        {"sign", 1e-300, 1},
        {"frac", -2.75, -0.75},
        {"frac", -1.25, -0.25},
        {"floor", -1.5, -2},
        {"ceil", -1.5, -1},
        {"sqrt", -0.0, -0.0},
        {"sqrt", 16, 4},
        {"sqr", -3, 9},
        {"exp", 0, 1},
        {"ln", 1, 0},
        {"log2", 8, 3},
        {"log10", 1000, 3},
        {"degtorad", 180, 3.141592653589793},
        {"radtodeg", 3.141592653589793, 180},
    };
    for (const Case& c : cases) {
        double r = Num(c.name, {Real(c.x)});
        EXPECT_TRUE(SameBits(r, c.expected)) << c.name << "(" << c.x << ") = " << r;
    }
    EXPECT_EQ(Num("power", {Real(2), Real(10)}), 1024.0);
    EXPECT_EQ(Num("logn", {Real(2), Real(1024)}), 10.0);
    EXPECT_TRUE(std::isinf(Num("logn", {Real(1), Real(5)}))) << "IEEE results pass through";
    EXPECT_TRUE(std::isnan(Num("ln", {Real(-1)})));
    EXPECT_EQ(ErrorOf("sqrt", {Real(-1)}), "Cannot apply sqrt to negative number.");
    EXPECT_EQ(ErrorOf("sqrt", {Real(kNaN)}), "Cannot apply sqrt to NaN");
}

// --- trigonometry -----------------------------------------------------------------------------------

TEST_F(MathsBuiltinsTest, TrigonometrySnapsBelowTheEpsilon) {
    struct Case {
        const char* name;
        double x, expected;
    };
    const Case cases[] = {
        {"dcos", 90, 0},
        {"dsin", 180, 0},
        {"dtan", 180, 0},
        {"dsin", 30, 0.49999999999999994},
        {"sin", 3.141592653589793, 0},
        {"cos", 0, 1},
        {"darctan", 1, 45},
        {"arctan", 0, 0},
        {"darcsin", 1, 90},
        {"darccos", 0, 90},
        {"arccos", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num(c.name, {Real(c.x)}), c.expected) << c.name << "(" << c.x << ")";
    EXPECT_EQ(Num("darctan2", {Real(-1), Real(-1)}), -135.0);
    EXPECT_EQ(Num("arctan2", {Real(0), Real(-1)}), 3.141592653589793);
    EXPECT_EQ(Num("arcsin", {Real(1.000001)}), 3.141592653589793 / 2) << "clamped inside 1 + eps";

    EXPECT_EQ(ErrorOf("arcsin", {Real(1.1)}), "Error in function arcsin().");
    EXPECT_EQ(ErrorOf("darcsin", {Real(-2)}), "Error in function arcsin().");
    EXPECT_EQ(ErrorOf("arccos", {Real(kNaN)}), "Error in function arccos().");
    EXPECT_EQ(ErrorOf("darccos", {Real(1.1)}), "Error in function arccos().");
}

TEST_F(MathsBuiltinsTest, EpsilonSettingRules) {
    Call("math_set_epsilon", {Real(0)});
    EXPECT_EQ(Num("math_get_epsilon"), 1e-11);
    EXPECT_EQ(Num("dcos", {Real(90)}), 0.0) << "6.1e-17 is still below 1e-11";
    for (double refused : {1.0, -0.5, kNaN, 2.0}) {
        OvRValue r = Call("math_set_epsilon", {Real(refused)});
        EXPECT_EQ(r.kind, VALUE_UNDEFINED);
        EXPECT_EQ(Num("math_get_epsilon"), 1e-11) << refused;
    }
    Call("math_set_epsilon", {Real(0.25)});
    EXPECT_EQ(g_FRLMathEpsilon, 0.25);
    EXPECT_EQ(Num("sin", {Real(0.2)}), 0.0) << "the snap uses the current epsilon";
}

// --- aggregates ------------------------------------------------------------------------------------------

TEST_F(MathsBuiltinsTest, MinAndMaxReturnTheWinningArgumentItself) {
    OvRValue first = Call("min", {Real(3), Int64(1), Real(1)});
    EXPECT_EQ(first.kind, VALUE_INT64) << "the first of equal values wins";
    OvRValue two = Text("2");
    OvRValue text = Call("min", {two, Real(5)});
    EXPECT_EQ(TextOf(text), "2");
    EXPECT_EQ(text.pRefString, two.pRefString);
    EXPECT_EQ(Call("max", {Real(0), OvRValue(true), Real(0.5), Real(1)}).kind, VALUE_BOOL);
    EXPECT_EQ(Num("max"), 0.0);
    EXPECT_EQ(Num("min"), 0.0);
    EXPECT_TRUE(std::isnan(Num("min", {Real(kNaN), Real(-5)}))) << "a leading NaN is never replaced";
    EXPECT_EQ(Num("max", {Real(1), Real(kNaN), Real(3)}), 3.0) << "NaN never wins";
    EXPECT_EQ(ErrorOf("max", {Real(1), Text("abc")}),
              "max argument 2 incorrect type (string) expecting a Number (OvGR)");
}

TEST_F(MathsBuiltinsTest, MeanMedianClampLerp) {
    EXPECT_EQ(Num("mean"), 0.0);
    EXPECT_EQ(Num("mean", {Real(1), Real(2), Real(6)}), 3.0);
    EXPECT_EQ(Num("median"), 0.0);
    EXPECT_EQ(Num("median", {Real(4), Real(1), Real(3), Real(2)}), 3.0) << "upper middle for an even count";
    EXPECT_EQ(Num("median", {Real(5), Real(1), Real(3)}), 3.0);
    EXPECT_EQ(Num("clamp", {Real(5), Real(10), Real(0)}), 0.0) << "lo > hi gives hi";
    EXPECT_EQ(Num("clamp", {Real(-5), Real(0), Real(10)}), 0.0);
    EXPECT_TRUE(std::isnan(Num("clamp", {Real(kNaN), Real(0), Real(10)})));
    EXPECT_EQ(Num("lerp", {Real(10), Real(20), Real(0.25)}), 12.5);
}

// NaN answers "after" against everything in the plain comparison, which is no
// order at all; the median sorts NaN after every number instead.
TEST_F(MathsBuiltinsTest, MedianSortsNaNLast) {
    EXPECT_EQ(Num("median", {Real(kNaN), Real(1), Real(2)}), 2.0);
    EXPECT_EQ(Num("median", {Real(3), Real(kNaN), Real(1), Real(kNaN), Real(2)}), 3.0);
    std::vector<OvRValue> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(Real(i % 3 == 0 ? kNaN : 200 - i));
    EXPECT_FALSE(std::isnan(Num("median", many)));
}

// --- geometry ----------------------------------------------------------------------------------------------

struct DirectionCase {
    float x1, y1, x2, y2, expected;
};
const DirectionCase kDirections[] = {
    {0, 0, 0, 10, 270}, {0, 0, 0, -10, 90},   {0, 0, -1, 0, 180},
    {3, 3, 3, 3, 0},    {0, 0, 10, 0, -0.0f}, {0, 0, 1, -1, 45},
    {0, 0, 1, 1, 315},  {5, 5, -5, 15, 225},  {0, 0, 2, -1, 26.56505012512207f},
};

TEST_F(MathsBuiltinsTest, PointDirectionInSinglePrecision) {
    for (const DirectionCase& c : kDirections) {
        double r = Num("point_direction", {Real(c.x1), Real(c.y1), Real(c.x2), Real(c.y2)});
        EXPECT_TRUE(SameBits(r, static_cast<double>(c.expected)))
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " = " << r;
        EXPECT_TRUE(SameBits(OvFRL_point_direction(c.x1, c.y1, c.x2, c.y2), c.expected));
    }
}

struct LengthDirCase {
    float length, direction, x, y;
};
const LengthDirCase kLengthDirs[] = {
    {10, 90, -0.0f, -10},
    {10, 0, 10, -0.0f},
    {10, 180, -10, 0},
    {10, 270, 0, 10},
    {4.99999f, 0, 4.99999f, -0.0f},
    {10, 45, 7.0710678f, -7.0710678f},
};

TEST_F(MathsBuiltinsTest, LengthDirSnapsOnlyFractionsNearZero) {
    for (const LengthDirCase& c : kLengthDirs) {
        double x = Num("lengthdir_x", {Real(c.length), Real(c.direction)});
        double y = Num("lengthdir_y", {Real(c.length), Real(c.direction)});
        EXPECT_TRUE(SameBits(x, static_cast<double>(c.x))) << c.length << "@" << c.direction << " x=" << x;
        EXPECT_TRUE(SameBits(y, static_cast<double>(c.y))) << c.length << "@" << c.direction << " y=" << y;
        EXPECT_TRUE(SameBits(OvFRL_lengthdir_x(c.length, c.direction), c.x));
        EXPECT_TRUE(SameBits(OvFRL_lengthdir_y(c.length, c.direction), c.y));
    }
}

TEST_F(MathsBuiltinsTest, AngleDifferenceIsTheSignedTurn) {
    const std::pair<std::pair<float, float>, float> cases[] = {
        {{10, 350}, 20}, {{350, 10}, -20},    {{180, 0}, -180},  {{0, 180}, -180},
        {{720, 0}, 0},   {{45.5f, 0}, 45.5f}, {{-90, 90}, -180}, {{0, 359}, 1},
    };
    for (auto [ab, expected] : cases)
        EXPECT_EQ(Num("angle_difference", {Real(ab.first), Real(ab.second)}), expected)
            << ab.first << " - " << ab.second;
}

TEST_F(MathsBuiltinsTest, DistancesAndDotProducts) {
    EXPECT_EQ(Num("point_distance", {Real(1), Real(1), Real(4), Real(5)}), 5.0);
    EXPECT_EQ(Num("point_distance_3d", {Real(0), Real(0), Real(0), Real(2), Real(3), Real(6)}), 7.0);
    // Single precision: 0.1 is read as a float.
    EXPECT_EQ(Num("point_distance", {Real(0), Real(0), Real(0.1), Real(0)}), static_cast<double>(0.1f));
    EXPECT_EQ(Num("dot_product", {Real(1), Real(2), Real(3), Real(4)}), 11.0);
    EXPECT_EQ(Num("dot_product_3d", {Real(1), Real(2), Real(3), Real(4), Real(5), Real(6)}), 32.0);
    EXPECT_EQ(Num("dot_product_normalised", {Real(3), Real(0), Real(0), Real(7)}), 0.0);
    EXPECT_EQ(Num("dot_product_normalized", {Real(2), Real(0), Real(5), Real(0)}), 1.0);
    EXPECT_EQ(Num("dot_product_3d_normalised", {Real(0), Real(0), Real(2), Real(0), Real(0), Real(-3)}),
              -1.0);
    EXPECT_TRUE(std::isnan(Num("dot_product_normalised", {Real(0), Real(0), Real(1), Real(1)})))
        << "a zero vector gives the IEEE quotient";
}

// --- argument reading -------------------------------------------------------------------------------------

TEST_F(MathsBuiltinsTest, ArgumentErrorsNameTheBuiltinAndTheArgument) {
    EXPECT_EQ(ErrorOf("sin", {Text("abc")}),
              "sin argument 1 incorrect type (string) expecting a Number (OvGR)");
    EXPECT_EQ(ErrorOf("point_direction", {Real(0), Real(0)}),
              "point_direction argument 3 incorrect type (undefined) expecting a Number (OvGF)")
        << "missing arguments read as undefined, never past the array";
    EXPECT_EQ(ErrorOf("irandom", {Text("x")}),
              "irandom argument 1 incorrect type (string) expecting a Number");
    EXPECT_EQ(Num("sqrt", {Text("16")}), 4.0) << "a string led by a digit converts";
    EXPECT_EQ(Num("arcsin", {Text("-1")}), -3.141592653589793 / 2)
        << "the float reader takes '-' and a digit";

    // random draws before it reads its argument.
    EXPECT_EQ(ErrorOf("random", {Text("x")}),
              "random argument 1 incorrect type (string) expecting a Number (OvGR)");
    InitRandom(0);
    OvRandom();
    uint32_t second = OvRandom();
    InitRandom(0);
    ErrorOf("random", {Text("x")});
    EXPECT_EQ(OvRandom(), second);
}

// --- direct entry points --------------------------------------------------------------------------------

// The sum of used blocks over every size class and the tracked-block count:
// a call that kept any allocation changes it.
int64_t LiveAllocations() {
    int64_t live = MemoryManager::m_StandardCount;
    for (size_t size = 8; size <= 512; size *= 2) {
        BucketStats s{};
        if (MemoryManager_GetBucketStats(size, s)) live += s.used;
    }
    return live;
}

TEST_F(MathsBuiltinsTest, DirectEntryPointsMatchTheTableRows) {
    const uint32_t seeds[] = {0, 99, 4000000000u};
    for (uint32_t seed : seeds) {
        InitRandom(seed);
        std::vector<double> viaTable;
        for (int i = 0; i < 10; ++i) {
            viaTable.push_back(Num("random", {Real(50)}));
            viaTable.push_back(Num("random_range", {Real(-3), Real(8)}));
            viaTable.push_back(Num("irandom", {Real(i - 5)}));
            viaTable.push_back(Num("irandom_range", {Real(-2), Real(i)}));
        }
        InitRandom(seed);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(OvFRL_random(50), viaTable[static_cast<size_t>(i) * 4]);
            EXPECT_EQ(OvFRL_random_range(-3, 8), viaTable[static_cast<size_t>(i) * 4 + 1]);
            EXPECT_EQ(OvFRL_irandom(i - 5), viaTable[static_cast<size_t>(i) * 4 + 2]);
            EXPECT_EQ(OvFRL_irandom_range(-2, i), viaTable[static_cast<size_t>(i) * 4 + 3]);
        }
    }
    for (double x : {-2.5, -0.0, 0.0, 1.0, 3.7, 1e9, kNaN}) {
        EXPECT_TRUE(SameBits(OvFRL_abs(x), Num("abs", {Real(x)}))) << x;
        EXPECT_TRUE(SameBits(OvFRL_sign(x), Num("sign", {Real(x)}))) << x;
        EXPECT_TRUE(SameBits(OvFRL_degtorad(x), Num("degtorad", {Real(x)}))) << x;
        EXPECT_TRUE(SameBits(OvFRL_sins(x), Num("sin", {Real(x)}))) << x;
        EXPECT_TRUE(SameBits(OvFRL_cos(x), Num("cos", {Real(x)}))) << x;
    }
}

TEST_F(MathsBuiltinsTest, DirectValueEntryPointsShareValuesAndDoNotAllocate) {
    OvRValue word = Text("7");
    OvRValue values[] = {Real(9), word, Int64(7), Real(8)};
    OvRValue* pointers[] = {&values[0], &values[1], &values[2], &values[3]};
    OvRValue result;
    int64_t before = LiveAllocations();
    OvFRL_min(result, 4, pointers);
    EXPECT_EQ(result.pRefString, word.pRefString) << "min('7'...) returns the string itself";
    OvFRL_max(result, 4, pointers);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.val, 9.0);
    InitRandom(0);
    OvFRL_choose(result, 4, pointers); // 3473694700 % 4 = 0
    EXPECT_EQ(result.val, 9.0);
    OvFRL_choose(result, 0, pointers);
    EXPECT_EQ(result.val, 0.0);
    OvFRL_max(result, 0, pointers);
    EXPECT_EQ(result.val, 0.0);
    for (int i = 0; i < 100; ++i) {
        OvFRL_random_range(0, 1);
        OvFRL_irandom(i);
        OvFRL_point_direction(0, 0, i, 1);
        OvFRL_lengthdir_x(i, 30);
    }
    EXPECT_EQ(LiveAllocations(), before);

    // Same winners as the builtins.
    OvRValue viaTable = Call("min", {values[0], values[1], values[2], values[3]});
    OvFRL_min(result, 4, pointers);
    EXPECT_EQ(viaTable.kind, result.kind);
    EXPECT_EQ(viaTable.pRefString, result.pRefString);

    OvRValue bad = Text("nope");
    OvRValue* mixed[] = {&values[0], &bad};
    try {
        OvFRL_max(result, 2, mixed);
        ADD_FAILURE() << "no report";
    } catch (const OvFRLException& e) {
        EXPECT_STREQ(e.Message(), "max argument 2 incorrect type (string) expecting a Number (OvGR)");
    }
    EXPECT_EQ(g_pFunction, nullptr) << "the direct path restores the calling row";
}

// --- registration
// --------------------------------------------------------------------------------------------

struct Row {
    const char* name;
    int argc;
};
const Row kExpectedRows[] = {
    // type tests and methods
    {"is_bool", 1},
    {"is_real", 1},
    {"is_numeric", 1},
    {"is_string", 1},
    {"is_array", 1},
    {"is_undefined", 1},
    {"is_int32", 1},
    {"is_int64", 1},
    {"is_ptr", 1},
    {"is_vec3", 1},
    {"is_vec4", 1},
    {"is_matrix", 1},
    {"is_struct", 1},
    {"ovAsm", 1},
    {"method", 2},
    {"method_get_index", 1},
    {"method_get_self", 1},
    {"is_method", 1},
    {"is_nan", 1},
    {"is_infinity", 1},
    {"typeof", 1},
    {"instanceof", 1},
    // arrays
    {"array_length", 1},
    {"array_length_1d", 1},
    {"array_length_2d", 2},
    {"array_height_2d", 1},
    {"array_get", 2},
    {"array_set", 3},
    {"array_set_pre", 3},
    {"array_set_post", 3},
    {"array_get_2D", 2},
    {"array_set_2D", 3},
    {"array_set_2D_pre", 3},
    {"array_set_2D_post", 3},
    {"array_equals", 2},
    {"array_create", -1},
    {"array_copy", 5},
    {"array_resize", 2},
    {"array_push", -1},
    {"array_pop", 1},
    {"array_insert", -1},
    {"array_delete", 3},
    {"array_sort", 2},
    {"array_first", 1},
    {"array_last", 1},
    {"array_create_ext", 2},
    {"array_find_index", -1},
    {"array_any", -1},
    {"array_all", -1},
    {"array_foreach", -1},
    {"array_reduce", -1},
    {"array_filter", -1},
    {"array_filter_ext", -1},
    {"array_map", -1},
    {"array_map_ext", -1},
    {"array_copy_while", -1},
    {"array_unique", -1},
    {"array_unique_ext", -1},
    {"array_reverse", -1},
    {"array_reverse_ext", -1},
    {"array_concat", -1},
    {"array_union", -1},
    {"array_intersection", -1},
    {"@@array_set_owner@@", 1},
    // random numbers
    {"random", 1},
    {"random_range", 2},
    {"irandom", 1},
    {"irandom_range", 2},
    {"random_set_seed", 1},
    {"random_get_seed", 0},
    {"randomize", 0},
    {"randomise", 0},
    // maths
    {"abs", 1},
    {"round", 1},
    {"floor", 1},
    {"ceil", 1},
    {"sign", 1},
    {"frac", 1},
    {"sqrt", 1},
    {"sqr", 1},
    {"exp", 1},
    {"ln", 1},
    {"log2", 1},
    {"log10", 1},
    {"sin", 1},
    {"cos", 1},
    {"tan", 1},
    {"arcsin", 1},
    {"arccos", 1},
    {"arctan", 1},
    {"arctan2", 2},
    {"dsin", 1},
    {"dcos", 1},
    {"dtan", 1},
    {"darcsin", 1},
    {"darccos", 1},
    {"darctan", 1},
    {"darctan2", 2},
    {"degtorad", 1},
    {"radtodeg", 1},
    {"power", 2},
    {"logn", 2},
    {"min", -1},
    {"max", -1},
    {"mean", -1},
    {"median", -1},
    {"choose", -1},
    {"clamp", 3},
    {"lerp", 3},
    // conversions
    {"real", 1},
    {"bool", 1},
    {"string", -1},
    {"int64", 1},
    {"ptr", 1},
    // strings
    {"string_format", 3},
    {"chr", 1},
    {"ansi_char", 1},
    {"ord", 1},
    {"string_length", 1},
    {"string_pos", 2},
    {"string_pos_ext", 3},
    {"string_last_pos", 2},
    {"string_last_pos_ext", 3},
    {"string_copy", 3},
    {"string_char_at", 2},
    {"string_ord_at", 2},
    {"string_byte_length", 1},
    {"string_byte_at", 2},
    {"string_set_byte_at", 3},
    {"string_delete", 3},
    {"string_insert", 3},
    {"string_lower", 1},
    {"string_upper", 1},
    {"string_repeat", 2},
    {"string_letters", 1},
    {"string_digits", 1},
    {"string_lettersdigits", 1},
    {"string_replace", 3},
    {"string_replace_all", 3},
    {"string_count", 2},
    {"string_hash_to_newline", 1},
    {"string_ext", 2},
    {"string_trim_start", 1},
    {"string_trim_end", 1},
    {"string_trim", 1},
    {"string_starts_with", 2},
    {"string_ends_with", 2},
    {"string_split", -1},
    {"string_split_ext", -1},
    {"string_join", -1},
    {"string_join_ext", -1},
    {"string_concat", -1},
    {"string_concat_ext", -1},
    {"string_foreach", -1},
    // geometry and epsilon
    {"point_distance", 4},
    {"point_direction", 4},
    {"lengthdir_x", 2},
    {"lengthdir_y", 2},
    {"point_distance_3d", 6},
    {"dot_product", 4},
    {"dot_product_normalised", 4},
    {"dot_product_normalized", 4},
    {"dot_product_3d", 6},
    {"dot_product_3d_normalised", 6},
    {"dot_product_3d_normalized", 6},
    {"math_set_epsilon", 1},
    {"math_get_epsilon", 0},
    {"angle_difference", 2},
    // weak references
    {"weak_ref_create", 1},
    {"weak_ref_alive", 1},
    {"weak_ref_any_alive", -1},
};
static_assert(sizeof kExpectedRows / sizeof kExpectedRows[0] == 171, "the maths area registers 171 rows");

TEST_F(MathsBuiltinsTest, RegistrationWalksTheTableInOrder) {
    ASSERT_EQ(the_numb, 171);
    for (int i = 0; i < the_numb; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(the_functions[i].f_name, kExpectedRows[i].name);
        EXPECT_EQ(the_functions[i].f_argnumb, kExpectedRows[i].argc) << kExpectedRows[i].name;
        EXPECT_NE(the_functions[i].f_routine, nullptr) << kExpectedRows[i].name;
    }
    auto routine = [](const char* name) {
        int id = -1;
        Code_Function_Find(name, &id);
        return id >= 0 ? the_functions[id].f_routine : nullptr;
    };
    const std::pair<const char*, const char*> aliases[] = {
        {"array_length_1d", "array_length"},
        {"randomise", "randomize"},
        {"dot_product_normalized", "dot_product_normalised"},
        {"dot_product_3d_normalized", "dot_product_3d_normalised"},
    };
    for (auto [alias, name] : aliases)
        EXPECT_EQ(routine(alias), routine(name)) << alias;
}

} // namespace
