// Conversions of script values to numbers, integers, bools, pointers and hash
// keys; the string parsers behind them; the argument readers that builtins use
// to read argument N; and the text form of every value (STRING_RValue).
//
// Every report goes through OvError, which throws once the game data is
// loaded. While errors are suppressed the function returns its error result:
// 0 / 0.0 / false / null for the conversions, as listed for the readers.
//
// Double to integer: a double that has no int64 value (NaN, infinities,
// magnitudes of 2^63 and beyond) truncates to INT64_MIN, as the hardware
// truncation does; "truncated to 32 bits" is the low 32 bits of that 64-bit
// truncation. Every conversion here goes through OvTruncToInt64/OvTruncToInt32,
// so no out-of-range float-to-integer conversion happens.
//
// Main thread only (the text form keeps its nesting state in globals).
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

// Truncation toward zero to 64 bits; INT64_MIN for NaN and out-of-range values.
inline int64_t OvTruncToInt64(double d) {
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return static_cast<int64_t>(d);
    return INT64_MIN;
}
// The low 32 bits of OvTruncToInt64, as a signed value.
inline int32_t OvTruncToInt32(double d) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(OvTruncToInt64(d))));
}

// --- conversions ------------------------------------------------------------
int32_t INT32_RValue(const RValue* value);
int64_t INT64_RValue(const RValue* value);
double REAL_RValue_Ex(const RValue* value);
bool BOOL_RValue(const RValue* value);
intptr_t PTR_RValue(const RValue* value);
uint32_t HASH_RValue(const RValue* value);

// --- string parsers -----------------------------------------------------------
// Success means at least one character was consumed (leading white space is
// skipped, text after the number ignored). The parsed value is stored even on
// failure. A null text fails and stores 0.
bool tryParseDouble(const char* text, double& out);
bool tryParseInt32(const char* text, int& out);
bool tryParseInt64(const char* text, long long& out);
// A number (> 0.5 is true), else "true" / "false" in any case; anything else
// fails and stores nothing.
bool tryParseBool(const char* text, bool& out);

// The same parses for the value comparison: *failed (may be null) is cleared,
// and set on failure, when report also raises "unable to convert string
// \"%s\" to float|int64|bool". Returns the parsed value, 0 / false on failure.
// A null text is read as the empty text.
double ConvertStringToDouble(const char* text, bool report, bool* failed);
int64_t ConvertStringToInt64(const char* text, bool report, bool* failed);
bool ConvertStringToBool(const char* text, bool report, bool* failed);

// --- argument readers ---------------------------------------------------------
// Read args[n]. A kind a reader does not accept raises
// "<builtin> argument <n+1> incorrect type (<kind name>) expecting a ..."
// with the builtin named by g_pFunction, and returns the error result given here.
int32_t OvGetInt32(const RValue* args, int n);    // error: 0
uint32_t OvGetUint32(const RValue* args, int n);  // error: 0
int64_t OvGetInt64(const RValue* args, int n);    // error: 0
double OvGetReal(const RValue* args, int n);      // error: 0.0
float OvGetFloat(const RValue* args, int n);      // error: 0.0f
int64_t OvGetPtrOrInt(const RValue* args, int n); // error: -1
void* OvGetPtr(const RValue* args, int n);        // error: null
bool OvGetBool(const RValue* args, int n);        // error: false
// A string argument gives its own text (not a copy; "" without one). Numbers,
// arrays, structs, methods, int32, int64, bools and refs give their text form
// in nursery memory, valid until the next frame. Error: "".
const char* OvGetString(const RValue* args, int n);

// --- text form ----------------------------------------------------------------
// Appends the text of value at *pos in the buffer *buffer of *capacity bytes
// (allocated with the memory manager; may be null with capacity 0), keeping it
// zero-terminated. Grows the buffer when needed and updates all three. The
// caller owns and frees the buffer. An unset value writes nothing and reports
// "STRING argument is unset"; state is restored when a report unwinds. A
// struct writes the string its callable "toString" variable answers when
// called with the struct as self (nothing otherwise).
void STRING_RValue(char** pos, char** buffer, int* capacity, const RValue* value);

// The sorted list of objects being written, shared with the JSON writer and
// the object model's toString to guard their recursion. Add returns the
// position of the new entry; Remove drops the entry at position when it holds
// object, else logs "This should not happen\n" on the debug console.
int STRING_AddVisited(void* object);
bool STRING_HasBeenVisited(void* object);
void STRING_RemoveVisited(int position, void* object);

// Text-form state (nesting depth, quote depth, visited list).
extern int g_stringCountStackPointer;
extern int g_incQuotesSTRING_RValue;
extern void** g_stringVisitedList;
extern int g_stringVisitedCurrent;
extern int g_stringVisitedSize;

// The number a value holds directly (number, bool, int32, ref, int64), without
// any conversion or report; false for every other kind.
bool DirectReal(const RValue& v, double& out);
