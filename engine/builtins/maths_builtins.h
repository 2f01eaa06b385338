// The maths builtins: random numbers and seeding, rounding, powers and
// logarithms, trigonometry, aggregates, 2D/3D geometry and the maths epsilon;
// the direct entry points compiled code calls on its hottest paths; and
// InitMathFunctions, the registration of every builtin of the maths area
// (type tests, arrays, conversions and strings included, in their fixed order).
//
// Calling convention of every F_ builtin here: (result, self, other, argc,
// args). The call path presets result to undefined; a numeric builtin writes a
// number. Arguments are read by position with the readers of conversions.h; a
// fixed-count builtin given fewer arguments reads the missing ones as
// undefined, so the reader reports "<name> argument <n> incorrect type
// (undefined) ...". Errors go through OvError, which throws once the game is
// loaded; a builtin that reported writes nothing further.
//
// Draw shapes on the script generator (random.h):
//   real draw    next output * 2^-32, in [0, 1); one output
//   63-bit draw  first output = bits 0..31, low 31 bits of the second = 32..62
//   irandom, irandom_range take a 63-bit draw; random, random_range and
//   choose (with at least one argument) take one output.
//
// Trigonometric results whose magnitude is below the maths epsilon are
// snapped to exactly 0. Functions marked "float" read single-precision
// arguments and compute in single precision.
//
// Nothing here changes the thread's floating-point environment: round uses
// whatever rounding mode the calling thread has.
//
// Main thread only: the generator, seed, seed lock and epsilon are plain globals.
#pragma once

#include <cstdint>

class CInstance;
class OvRValue;
struct RValue;

// Seed lock: non-zero while a rollback step runs with its own generator state;
// random_set_seed, randomize and randomise then report
// "The random number seed is set to be read-only". 0 at start.
extern uint8_t g_randomSeedGuard;

// --- direct entry points (no builtin table, no boxing, no allocation) ---------------
// random(x): real draw * x.
double OvFRL_random(double x);
// random_range(a, b): real draw * |a - b| + min(a, b).
double OvFRL_random_range(double a, double b);
// irandom(n): 0..n inclusive for n >= 0, n..0 for n < 0. Exact for every
// 64-bit n (no overflow at the ends of the range).
double OvFRL_irandom(int64_t n);
// irandom_range(a, b): min..max inclusive, bounds in either order; exact for
// every pair (a full 64-bit span takes the draw unreduced).
double OvFRL_irandom_range(int64_t a, int64_t b);
// choose: result (assignment rule) becomes a copy of one of the count values;
// the number 0, with no draw, when count <= 0. Returns result.
OvRValue& OvFRL_choose(OvRValue& result, int count, OvRValue** values);
// min / max: result becomes a copy of the winning value itself (its kind kept;
// the first among equals; NaN never wins); the number 0 when count <= 0.
// Values are compared by their numeric value; one that has none reports as
// the builtin does. Returns result.
OvRValue& OvFRL_min(OvRValue& result, int count, OvRValue** values);
OvRValue& OvFRL_max(OvRValue& result, int count, OvRValue** values);
double OvFRL_abs(double x);
double OvFRL_sign(double x);
double OvFRL_degtorad(double x);
// sin and cos of radians, with the epsilon snap.
double OvFRL_sins(double x);
double OvFRL_cos(double x);
// Degrees counter-clockwise with y down, 0 to 360 (float).
float OvFRL_point_direction(float x1, float y1, float x2, float y2);
// len * cos / len * -sin of the direction in degrees; a result within 1e-4 of
// an integer below it in magnitude snaps to that integer (float).
float OvFRL_lengthdir_x(float length, float direction);
float OvFRL_lengthdir_y(float length, float direction);

// --- random numbers ------------------------------------------------------------------
void F_Random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomRange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandomRange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// random_set_seed(s): seeds with s as an unsigned 32-bit value; result 0.
void F_RandomSetSeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// random_get_seed(): the last seed, 0..4294967295.
void F_RandomGetSeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// randomize() / randomise(): seeds from the wall clock (g_TimingStart +
// Timing_Time(), microseconds): (hi + lo) ^ rotl(lo, 16); result the seed.
void F_Randomize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- rounding and basic functions ------------------------------------------------------
void F_Abs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// round(x): nearest integer in the thread's current rounding mode (ties to even
// by default); NaN and values beyond the int64 range give -2^63.
void F_Round(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Floor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ceil(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// sign(x): 1 above 0, 0 at either zero, -1 otherwise (NaN included).
void F_Sign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// frac(x): fractional part with x's sign.
void F_Frac(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// sqrt(x): reports "Cannot apply sqrt to NaN" / "Cannot apply sqrt to negative number.".
void F_Sqrt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sqr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Exp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Log2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Log10(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Power(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// logn(n, x): ln(x) / ln(n).
void F_LogN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DegToRad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RadToDeg(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- trigonometry (results snapped to 0 below the epsilon) ---------------------------
void F_Sin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Cos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Tan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// arcsin(x) (x read as float) and darcsin(x): x within [-1 - eps, 1 + eps] is
// clamped to [-1, 1]; otherwise (NaN too) "Error in function arcsin().".
void F_ArcSin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// arccos(x) and darccos(x): as arcsin, "Error in function arccos().".
void F_ArcCos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcTan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// arctan2(y, x).
void F_ArcTan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DSin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DCos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DTan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcSin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcCos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcTan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcTan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- aggregates ----------------------------------------------------------------------
void F_Min(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Max(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// mean(...): sum in argument order / count; 0 without arguments.
void F_Mean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// median(...): element count / 2 of the ascending values (NaN sorts last); 0
// without arguments.
void F_Median(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// choose(...): a copy of one argument (kind kept); 0 without arguments.
void F_Choose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// clamp(v, lo, hi): t = lo > v ? lo : v; hi < t ? hi : t.
void F_Clamp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// lerp(a, b, t): t * (b - a) + a.
void F_Lerp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- geometry and epsilon ---------------------------------------------------------------
void F_PointDistance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);   // float
void F_PointDirection(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);  // float
void F_LengthDirX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);      // float
void F_LengthDirY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);      // float
void F_PointDistance3D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args); // float
void F_DotProduct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProductNormalised(RValue& result, CInstance* self, CInstance* other, int argc,
                            RValue* args); // float; a zero vector gives NaN or infinity
void F_DotProduct3D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct3DNormalised(RValue& result, CInstance* self, CInstance* other, int argc,
                              RValue* args); // float
// math_set_epsilon(e): e in (0, 1) becomes the epsilon, 0 becomes 1e-11;
// anything else (NaN too) changes nothing. Result untouched.
void F_MathSetEpsilon(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MathGetEpsilon(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// angle_difference(a, b): the signed turn from b to a in [-180, 180) (float).
void F_AngleDifference(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the 171 builtins of the maths area in their fixed order (ids follow
// it) and installs the globals' function-name fallback (MethodForFunctionName).
// Called once by InitFRLFunctions; main thread.
void InitMathFunctions();
