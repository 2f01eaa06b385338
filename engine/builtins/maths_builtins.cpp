// The maths builtins, their direct entry points and InitMathFunctions.
#include "engine/builtins/maths_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/builtins/array_builtins.h"
#include "engine/builtins/string_builtins.h"
#include "engine/builtins/type_builtins.h"
#include "engine/support/random.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/threads/timing.h"

uint8_t g_randomSeedGuard = 0;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.1415927f;

// --- draws ---------------------------------------------------------------------------

double RealDraw() {
    return fOvRandom(1.0);
}

uint64_t Draw63() {
    uint64_t low = OvRandom();
    uint64_t high = OvRandom() & 0x7FFFFFFFu;
    return low | (high << 32);
}

// m = n + 1 (n >= 0) or n - 1 (n < 0), taken as a magnitude in unsigned
// arithmetic so that neither end of the int64 range overflows.
double IRandom(int64_t n) {
    uint64_t r = Draw63();
    uint64_t magnitude = n >= 0 ? static_cast<uint64_t>(n) + 1u : (0u - static_cast<uint64_t>(n)) + 1u;
    int64_t q = static_cast<int64_t>(r % magnitude); // r < 2^63, so q fits
    return static_cast<double>(n >= 0 ? q : -q);
}

// The span wraps to 0 only for the full 64-bit range; the draw then stays whole.
double IRandomRange(int64_t a, int64_t b) {
    uint64_t r = Draw63();
    int64_t lo = std::min(a, b);
    int64_t hi = std::max(a, b);
    uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1u;
    uint64_t q = span == 0 ? r : r % span;
    return static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(lo) + q));
}

double RandomRange(double a, double b) {
    double lo = a < b ? a : b;
    double span = std::fabs(a - b);
    return RealDraw() * span + lo;
}

bool SeedLocked() {
    if (g_randomSeedGuard == 0) return false;
    OvErrorC("The random number seed is set to be read-only");
    return true;
}

// --- trigonometry -----------------------------------------------------------------------

double Snap(double x) {
    return std::fabs(x) < g_FRLMathEpsilon ? 0.0 : x;
}

// The accepted domain of arcsin and arccos: within the epsilon of [-1, 1],
// clamped into it. NaN fails.
bool UnitDomain(double x, double& clamped) {
    double eps = g_FRLMathEpsilon;
    if (!(x >= -1.0 - eps && x <= 1.0 + eps)) return false;
    clamped = std::clamp(x, -1.0, 1.0);
    return true;
}

// --- aggregates -----------------------------------------------------------------------------

// Index of the winner: the first value, replaced only by a strictly smaller
// (min) or larger (max) one, so NaN never wins and a leading NaN stays.
template <bool kMin, typename RealAt> int MinMaxIndex(int count, RealAt realAt) {
    int best = 0;
    double bestValue = realAt(0);
    for (int i = 1; i < count; ++i) {
        double v = realAt(i);
        if (kMin ? v < bestValue : v > bestValue) {
            best = i;
            bestValue = v;
        }
    }
    return best;
}

// The row a direct entry point's reports name while it reads a value.
struct FunctionNameScope {
    explicit FunctionNameScope(RFunction* row) : m_saved(g_pFunction) { g_pFunction = row; }
    ~FunctionNameScope() { g_pFunction = m_saved; }
    FunctionNameScope(const FunctionNameScope&) = delete;
    FunctionNameScope& operator=(const FunctionNameScope&) = delete;
    RFunction* m_saved;
};

RFunction s_minRow = {"min", nullptr, -1};
RFunction s_maxRow = {"max", nullptr, -1};

// Numeric value of values[i] for a direct entry point. Kinds that need the
// reader (numeric strings, structs, refusals) go through OvGetReal with the
// value at its own position, so a report names the right argument.
double PointerReal(OvRValue** values, int i, RFunction* row) {
    double x;
    if (DirectReal(*values[i], x)) return x;
    FunctionNameScope name(row);
    constexpr int kInline = 16;
    if (i < kInline) {
        RValue window[kInline];
        memcpy(static_cast<void*>(&window[i]), values[i], sizeof(RValue));
        return OvGetReal(window, i);
    }
    std::vector<RValue> window(static_cast<size_t>(i) + 1);
    memcpy(static_cast<void*>(&window[static_cast<size_t>(i)]), values[i], sizeof(RValue));
    return OvGetReal(window.data(), i);
}

template <bool kMin> OvRValue& MinMaxPointers(OvRValue& result, int count, OvRValue** values) {
    if (count <= 0) return result = 0;
    RFunction* row = kMin ? &s_minRow : &s_maxRow;
    int best = MinMaxIndex<kMin>(count, [&](int i) { return PointerReal(values, i, row); });
    return result = *values[best];
}

template <bool kMin> void MinMaxBuiltin(RValue& result, int argc, RValue* args) {
    if (argc <= 0) return SetReal(result, 0.0);
    int best = MinMaxIndex<kMin>(argc, [&](int i) { return OvGetReal(args, i); });
    ASSIGN_RValue(&result, &args[best]);
}

// A total order for the median: ascending, NaN after every number. (A
// comparison that answers "after" for NaN on both sides is not an order, and
// sorting with one is undefined.)
bool MedianLess(double a, double b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
}

// --- geometry ----------------------------------------------------------------------------------

float PointDirection(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    if (dx != 0.0f) { // NaN takes this branch too
        float a = std::atan2(dy, dx) * 180.0f / kPiF;
        return a <= 0.0f ? -a : 360.0f - a;
    }
    if (dy > 0.0f) return 270.0f;
    if (dy < 0.0f) return 90.0f;
    return 0.0f;
}

// A value whose fraction is below 1e-4 in magnitude becomes its integer part.
float SnapToInteger(float p) {
    float whole;
    float fraction = std::modf(p, &whole);
    return std::fabs(fraction) < 1e-4f ? whole : p;
}

float LengthDirX(float length, float direction) {
    return SnapToInteger(std::cos(direction * kPiF / 180.0f) * length);
}

float LengthDirY(float length, float direction) {
    return SnapToInteger(std::sin(direction * -kPiF / 180.0f) * length);
}

float AngleDifference(float a, float b) {
    return std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f;
}

// round without touching the floating-point environment: nearbyint rounds in
// the thread's current mode and raises no inexact flag. The int64 trip drops a
// negative zero (round(-0.5) is 0) and maps what has no int64 value to -2^63.
double RoundCurrentMode(double x) {
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return -9223372036854775808.0;
    double r = std::nearbyint(x);
    if (r >= 9223372036854775808.0) return -9223372036854775808.0; // upward rounding at the top end
    return static_cast<double>(static_cast<int64_t>(r));
}

} // namespace

// --- direct entry points -----------------------------------------------------------------

double OvFRL_random(double x) {
    return RealDraw() * x;
}

double OvFRL_random_range(double a, double b) {
    return RandomRange(a, b);
}

double OvFRL_irandom(int64_t n) {
    return IRandom(n);
}

double OvFRL_irandom_range(int64_t a, int64_t b) {
    return IRandomRange(a, b);
}

OvRValue& OvFRL_choose(OvRValue& result, int count, OvRValue** values) {
    if (count <= 0) return result = 0;
    return result = *values[OvRandom(static_cast<int32_t>(count))];
}

OvRValue& OvFRL_min(OvRValue& result, int count, OvRValue** values) {
    return MinMaxPointers<true>(result, count, values);
}

OvRValue& OvFRL_max(OvRValue& result, int count, OvRValue** values) {
    return MinMaxPointers<false>(result, count, values);
}

double OvFRL_abs(double x) {
    return std::fabs(x);
}

double OvFRL_sign(double x) {
    if (x > 0.0) return 1.0;
    if (x == 0.0) return 0.0;
    return -1.0;
}

double OvFRL_degtorad(double x) {
    return x * kPi / 180.0;
}

double OvFRL_sins(double x) {
    return Snap(std::sin(x));
}

double OvFRL_cos(double x) {
    return Snap(std::cos(x));
}

float OvFRL_point_direction(float x1, float y1, float x2, float y2) {
    return PointDirection(x1, y1, x2, y2);
}

float OvFRL_lengthdir_x(float length, float direction) {
    return LengthDirX(length, direction);
}

float OvFRL_lengthdir_y(float length, float direction) {
    return LengthDirY(length, direction);
}

// --- random numbers ----------------------------------------------------------------------

void F_Random(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double draw = RealDraw(); // drawn before the argument is read
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, draw * OvGetReal(a.get(), 0));
}

void F_RandomRange(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    double lo = OvGetReal(a.get(), 0);
    double hi = OvGetReal(a.get(), 1);
    SetReal(result, RandomRange(lo, hi));
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, IRandom(OvGetInt64(a.get(), 0)));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    int64_t lo = OvGetInt64(a.get(), 0);
    int64_t hi = OvGetInt64(a.get(), 1);
    SetReal(result, IRandomRange(lo, hi));
}

void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (SeedLocked()) return;
    BuiltinArgs<1> a(argc, args, 1);
    InitRandom(OvGetUint32(a.get(), 0));
    SetReal(result, 0.0);
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, static_cast<double>(g_nRandSeed));
}

void F_Randomize(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (SeedLocked()) return;
    uint64_t t = static_cast<uint64_t>(g_TimingStart + Timing_Time());
    uint32_t lo = static_cast<uint32_t>(t);
    uint32_t hi = static_cast<uint32_t>(t >> 32);
    uint32_t seed = (hi + lo) ^ ((lo << 16) | (lo >> 16));
    SetReal(result, static_cast<double>(InitRandom(seed)));
}

// --- rounding and basic functions --------------------------------------------------------

namespace {

// A one-argument double builtin.
template <double (*Fn)(double)> void Unary(RValue& result, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, Fn(OvGetReal(a.get(), 0)));
}

// A two-argument double builtin.
template <double (*Fn)(double, double)> void Binary(RValue& result, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    double x = OvGetReal(a.get(), 0);
    double y = OvGetReal(a.get(), 1);
    SetReal(result, Fn(x, y));
}

double Floor(double x) {
    return std::floor(x);
}
double Ceil(double x) {
    return std::ceil(x);
}
double Frac(double x) {
    double whole;
    return std::modf(x, &whole);
}
double Sqr(double x) {
    return x * x;
}
double Exp(double x) {
    return std::exp(x);
}
double Ln(double x) {
    return std::log(x);
}
double Log2(double x) {
    return std::log(x) / 0.6931471805599453;
}
double Log10(double x) {
    return std::log10(x);
}
double Power(double a, double b) {
    return std::pow(a, b);
}
double LogN(double n, double x) {
    return std::log(x) / std::log(n);
}
double RadToDeg(double x) {
    return x * 180.0 / kPi;
}
double Sin(double x) {
    return Snap(std::sin(x));
}
double Cos(double x) {
    return Snap(std::cos(x));
}
double Tan(double x) {
    return Snap(std::tan(x));
}
double ArcTan(double x) {
    return Snap(std::atan(x));
}
double ArcTan2(double y, double x) {
    return Snap(std::atan2(y, x));
}
double DSin(double x) {
    return Snap(std::sin(x * kPi / 180.0));
}
double DCos(double x) {
    return Snap(std::cos(x * kPi / 180.0));
}
double DTan(double x) {
    return Snap(std::tan(x * kPi / 180.0));
}
double DArcTan(double x) {
    return Snap(std::atan(x) * 180.0 / kPi);
}
double DArcTan2(double y, double x) {
    return Snap(std::atan2(y, x) * 180.0 / kPi);
}

// arcsin, arccos and their degree forms: domain test, clamp, snap.
void InverseTrig(RValue& result, double x, double (*fn)(double), double scale, const char* error) {
    double clamped;
    if (!UnitDomain(x, clamped)) return OvErrorC(error);
    SetReal(result, Snap(fn(clamped) * scale));
}

double ASin(double x) {
    return std::asin(x);
}
double ACos(double x) {
    return std::acos(x);
}

constexpr const char* kArcSinError = "Error in function arcsin().";
constexpr const char* kArcCosError = "Error in function arccos().";

} // namespace

void F_Abs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<OvFRL_abs>(result, argc, args);
}
void F_Round(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<RoundCurrentMode>(result, argc, args);
}
void F_Floor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Floor>(result, argc, args);
}
void F_Ceil(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Ceil>(result, argc, args);
}
void F_Sign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<OvFRL_sign>(result, argc, args);
}
void F_Frac(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Frac>(result, argc, args);
}

void F_Sqrt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    double x = OvGetReal(a.get(), 0);
    if (std::isnan(x)) return OvErrorC("Cannot apply sqrt to NaN");
    if (x < 0.0) return OvErrorC("Cannot apply sqrt to negative number.");
    SetReal(result, std::sqrt(x));
}

void F_Sqr(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Sqr>(result, argc, args);
}
void F_Exp(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Exp>(result, argc, args);
}
void F_Ln(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Ln>(result, argc, args);
}
void F_Log2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Log2>(result, argc, args);
}
void F_Log10(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Log10>(result, argc, args);
}
void F_Power(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Binary<Power>(result, argc, args);
}
void F_LogN(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Binary<LogN>(result, argc, args);
}
void F_DegToRad(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<OvFRL_degtorad>(result, argc, args);
}
void F_RadToDeg(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<RadToDeg>(result, argc, args);
}

// --- trigonometry ------------------------------------------------------------------------------

void F_Sin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Sin>(result, argc, args);
}
void F_Cos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Cos>(result, argc, args);
}
void F_Tan(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<Tan>(result, argc, args);
}

void F_ArcSin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InverseTrig(result, static_cast<double>(OvGetFloat(a.get(), 0)), ASin, 1.0, kArcSinError);
}

void F_ArcCos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InverseTrig(result, OvGetReal(a.get(), 0), ACos, 1.0, kArcCosError);
}

void F_ArcTan(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<ArcTan>(result, argc, args);
}
void F_ArcTan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Binary<ArcTan2>(result, argc, args);
}
void F_DSin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<DSin>(result, argc, args);
}
void F_DCos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<DCos>(result, argc, args);
}
void F_DTan(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<DTan>(result, argc, args);
}

void F_DArcSin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InverseTrig(result, OvGetReal(a.get(), 0), ASin, 180.0 / kPi, kArcSinError);
}

void F_DArcCos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InverseTrig(result, OvGetReal(a.get(), 0), ACos, 180.0 / kPi, kArcCosError);
}

void F_DArcTan(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Unary<DArcTan>(result, argc, args);
}
void F_DArcTan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Binary<DArcTan2>(result, argc, args);
}

// --- aggregates -------------------------------------------------------------------------------

void F_Min(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    MinMaxBuiltin<true>(result, argc, args);
}

void F_Max(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    MinMaxBuiltin<false>(result, argc, args);
}

void F_Mean(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) return SetReal(result, 0.0);
    double sum = 0.0;
    for (int i = 0; i < argc; ++i)
        sum += OvGetReal(args, i);
    SetReal(result, sum / argc);
}

void F_Median(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) return SetReal(result, 0.0);
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        values[static_cast<size_t>(i)] = OvGetReal(args, i);
    std::sort(values.begin(), values.end(), MedianLess);
    SetReal(result, values[static_cast<size_t>(argc / 2)]);
}

void F_Choose(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) return SetReal(result, 0.0);
    ASSIGN_RValue(&result, &args[OvRandom(static_cast<int32_t>(argc))]);
}

void F_Clamp(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    double v = OvGetReal(a.get(), 0);
    double lo = OvGetReal(a.get(), 1);
    double hi = OvGetReal(a.get(), 2);
    double t = lo > v ? lo : v;
    SetReal(result, hi < t ? hi : t);
}

void F_Lerp(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    double from = OvGetReal(a.get(), 0);
    double to = OvGetReal(a.get(), 1);
    double t = OvGetReal(a.get(), 2);
    SetReal(result, t * (to - from) + from);
}

// --- geometry and epsilon ---------------------------------------------------------------------

namespace {

// Reads arguments 0..N-1 as floats, in order.
template <int N> void ReadFloats(int argc, RValue* args, float (&out)[N]) {
    BuiltinArgs<N> a(argc, args, N);
    for (int i = 0; i < N; ++i)
        out[i] = OvGetFloat(a.get(), i);
}

template <int N> void ReadReals(int argc, RValue* args, double (&out)[N]) {
    BuiltinArgs<N> a(argc, args, N);
    for (int i = 0; i < N; ++i)
        out[i] = OvGetReal(a.get(), i);
}

} // namespace

void F_PointDistance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    float p[4];
    ReadFloats(argc, args, p);
    float dx = p[2] - p[0];
    float dy = p[3] - p[1];
    SetReal(result, std::sqrt(dy * dy + dx * dx));
}

void F_PointDirection(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    float p[4];
    ReadFloats(argc, args, p);
    SetReal(result, PointDirection(p[0], p[1], p[2], p[3]));
}

void F_LengthDirX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    float p[2];
    ReadFloats(argc, args, p);
    SetReal(result, LengthDirX(p[0], p[1]));
}

void F_LengthDirY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    float p[2];
    ReadFloats(argc, args, p);
    SetReal(result, LengthDirY(p[0], p[1]));
}

void F_PointDistance3D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    float p[6];
    ReadFloats(argc, args, p);
    float dx = p[3] - p[0];
    float dy = p[4] - p[1];
    float dz = p[5] - p[2];
    SetReal(result, std::sqrt(dz * dz + (dy * dy + dx * dx)));
}

void F_DotProduct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double p[4];
    ReadReals(argc, args, p);
    SetReal(result, p[3] * p[1] + p[2] * p[0]);
}

void F_DotProductNormalised(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    float p[4];
    ReadFloats(argc, args, p);
    float x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    float dot = y1 * y2 + x1 * x2;
    SetReal(result, dot / (std::sqrt(x2 * x2 + y2 * y2) * std::sqrt(x1 * x1 + y1 * y1)));
}

void F_DotProduct3D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double p[6];
    ReadReals(argc, args, p);
    SetReal(result, p[5] * p[2] + (p[4] * p[1] + p[3] * p[0]));
}

void F_DotProduct3DNormalised(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    float p[6];
    ReadFloats(argc, args, p);
    float x1 = p[0], y1 = p[1], z1 = p[2], x2 = p[3], y2 = p[4], z2 = p[5];
    float dot = y1 * y2 + x1 * x2 + z1 * z2;
    float lengths = std::sqrt(z2 * z2 + (y2 * y2 + x2 * x2)) * std::sqrt(z1 * z1 + (y1 * y1 + x1 * x1));
    SetReal(result, dot / lengths);
}

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    double e = OvGetReal(a.get(), 0);
    if (!(e >= 0.0 && e < 1.0)) return;
    g_FRLMathEpsilon = e == 0.0 ? 1e-11 : e;
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_FRLMathEpsilon);
}

void F_AngleDifference(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    float p[2];
    ReadFloats(argc, args, p);
    SetReal(result, AngleDifference(p[0], p[1]));
}

// --- registration --------------------------------------------------------------------------------

namespace {

struct MathRow {
    const char* name;
    OvBuiltinFn function;
    int argc;
};

// The maths area in registration order; a row's position fixes its builtin id
// relative to the first. Rows sharing a function are aliases. The string rows
// come from the string family's own table (InitStringFunctions).
const MathRow kTypeRows[] = {
    {"is_bool", F_IsBool, 1},
    {"is_real", F_IsReal, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec3, 1},
    {"is_vec4", F_IsVec4, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"is_struct", F_IsStruct, 1},
    {"ovAsm", F_OvAsm, 1},
    {"method", F_Method, 2},
    {"method_get_index", F_MethodGetIndex, 1},
    {"method_get_self", F_MethodGetSelf, 1},
    {"is_method", F_IsMethod, 1},
    {"is_nan", F_IsNaN, 1},
    {"is_infinity", F_IsInfinity, 1},
    {"typeof", F_Typeof, 1},
    {"instanceof", F_Instanceof, 1},
};

const MathRow kArrayRows[] = {
    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 2},
    {"array_set_2D", F_ArraySet2D, 3},
    {"array_set_2D_pre", F_ArraySet2DPre, 3},
    {"array_set_2D_post", F_ArraySet2DPost, 3},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"array_push", F_ArrayPush, -1},
    {"array_pop", F_ArrayPop, 1},
    {"array_insert", F_ArrayInsert, -1},
    {"array_delete", F_ArrayDelete, 3},
    {"array_sort", F_ArraySort, 2},
    {"array_first", F_ArrayFirst, 1},
    {"array_last", F_ArrayLast, 1},
    {"array_create_ext", F_ArrayCreateExt, 2},
    {"array_find_index", F_ArrayFindIndex, -1},
    {"array_any", F_ArrayAny, -1},
    {"array_all", F_ArrayAll, -1},
    {"array_foreach", F_ArrayForEach, -1},
    {"array_reduce", F_ArrayReduce, -1},
    {"array_filter", F_ArrayFilter, -1},
    {"array_filter_ext", F_ArrayFilterExt, -1},
    {"array_map", F_ArrayMap, -1},
    {"array_map_ext", F_ArrayMapExt, -1},
    {"array_copy_while", F_ArrayCopyWhile, -1},
    {"array_unique", F_ArrayUnique, -1},
    {"array_unique_ext", F_ArrayUniqueExt, -1},
    {"array_reverse", F_ArrayReverse, -1},
    {"array_reverse_ext", F_ArrayReverseExt, -1},
    {"array_concat", F_ArrayConcat, -1},
    {"array_union", F_ArrayUnion, -1},
    {"array_intersection", F_ArrayIntersection, -1},
    {"@@array_set_owner@@", F_ArraySetOwner, 1},
};

const MathRow kMathRows[] = {
    // random numbers
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"randomise", F_Randomize, 0},
    // maths
    {"abs", F_Abs, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"sign", F_Sign, 1},
    {"frac", F_Frac, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    {"sin", F_Sin, 1},
    {"cos", F_Cos, 1},
    {"tan", F_Tan, 1},
    {"arcsin", F_ArcSin, 1},
    {"arccos", F_ArcCos, 1},
    {"arctan", F_ArcTan, 1},
    {"arctan2", F_ArcTan2, 2},
    {"dsin", F_DSin, 1},
    {"dcos", F_DCos, 1},
    {"dtan", F_DTan, 1},
    {"darcsin", F_DArcSin, 1},
    {"darccos", F_DArcCos, 1},
    {"darctan", F_DArcTan, 1},
    {"darctan2", F_DArcTan2, 2},
    {"degtorad", F_DegToRad, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_LogN, 2},
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_Choose, -1},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
};

const MathRow kConversionRows[] = {
    {"real", F_Real, 1},   {"bool", F_Bool, 1}, {"string", F_String, -1},
    {"int64", F_Int64, 1}, {"ptr", F_Ptr, 1},
};

const MathRow kGeometryRows[] = {
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthDirX, 2},
    {"lengthdir_y", F_LengthDirY, 2},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_normalized", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    {"angle_difference", F_AngleDifference, 2},
};

const MathRow kWeakRefRows[] = {
    {"weak_ref_create", F_WeakRefCreate, 1},
    {"weak_ref_alive", F_WeakRefAlive, 1},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
};

template <size_t N> void AddRows(const MathRow (&rows)[N]) {
    for (const MathRow& row : rows)
        Function_Add(row.name, row.function, row.argc, true);
}

} // namespace

void InitMathFunctions() {
    AddRows(kTypeRows);
    AddRows(kArrayRows);
    AddRows(kMathRows);
    AddRows(kConversionRows);
    InitStringFunctions();
    AddRows(kGeometryRows);
    AddRows(kWeakRefRows);
}
