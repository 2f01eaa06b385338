// The object model's number conversion (ToNumber, adapted to the engine's
// value kinds), in the form the value conversions and argument readers need.
//
// Main thread only.
#pragma once

#include "engine/script/rvalue.h"

// Converts v to a number in out and returns a code: 0 converted, 1 an object
// gave no primitive value, 2 a script exception is unwinding.
//   real, bool, int32, ref, int64, null, undefined: their numeric value (undefined
//     and null give 0) as a real;
//   string: leading/trailing white space skipped (Unicode white space, see the
//     source), "0x"/"0X" hexadecimal (a 64-bit value outside the int32 range, or
//     any value when prefer64 is set, gives an int64), "Infinity", "+Infinity",
//     "-Infinity", else a decimal number; any other text gives NaN; an empty or
//     missing text gives 0;
//   struct or method: through g_pObjectToNumberHook (NaN while it is null);
//   array, ptr, vec3, vec4, vec44, accessor, iterator, unset: out untouched, 0.
// out's old content is not released: pass a temporary or a non-reference value.
int F_JS_ToNumber(RValue& out, const RValue& v, bool prefer64);

// Converts a struct or method value (instance id, or valueOf / toString) to a
// number (real or int64) in out; same codes as F_JS_ToNumber. Installed by the
// object model; the value conversions read any other result as NaN.
using OvObjectToNumberFn = int (*)(RValue& out, const RValue& v, bool prefer64);
extern OvObjectToNumberFn g_pObjectToNumberHook;
