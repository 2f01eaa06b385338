// String builtins: length, search, extraction, editing, case mapping,
// filtering, replacing and counting, placeholder and fixed-format text
// building, trimming, prefix and suffix tests, splitting and joining, and
// per-character iteration; plus the value-to-text conversion "string".
//
// Positions are 1-based characters by the UTF-8 rule of utf8.h; out-of-range
// positions and counts clamp instead of failing. Text arguments are read with
// OvGetString (a non-string gives its value text). Every result is a new
// string; no builtin changes the string it was given. Misuse is reported
// through OvError naming the builtin (a script exception once the game is
// loaded). Builtins that need more arguments than they were given report
// "<name>() - wrong number of arguments" instead of reading past the arguments.
//
// Case mapping uses the Unicode simple case mappings, independent of the
// process locale, which no builtin here changes. Fixed-format numbers are
// printed without the locale (always a '.' decimal point).
//
// Main thread only (the builtins call script code and use the value layer).
// The plain text routines (String_Copy ... String_Trim_Start) touch only their
// arguments and may run on any thread.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"

class CInstance;

#define STRING_BUILTIN(name)                                                                                 \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// string(v) / string(format, x1, ..., xn): the value text of v (also when the
// first of several arguments is not a string), else the format with {0} ..
// {n-1} replaced by the values' texts. No argument: "". Registered with the
// conversions of the maths family.
STRING_BUILTIN(F_String);
STRING_BUILTIN(F_StringFormat);        // string_format(value, digits, decimals)
STRING_BUILTIN(F_Chr);                 // chr(code point)
STRING_BUILTIN(F_AnsiChar);            // ansi_char(byte)
STRING_BUILTIN(F_Ord);                 // ord(text)
STRING_BUILTIN(F_StringLength);        // string_length(text)
STRING_BUILTIN(F_StringPos);           // string_pos(search, text)
STRING_BUILTIN(F_StringPosExt);        // string_pos_ext(search, text, start index)
STRING_BUILTIN(F_StringLastPos);       // string_last_pos(search, text)
STRING_BUILTIN(F_StringLastPosExt);    // string_last_pos_ext(search, text, start position)
STRING_BUILTIN(F_StringCopy);          // string_copy(text, position, count)
STRING_BUILTIN(F_StringCharAt);        // string_char_at(text, position)
STRING_BUILTIN(F_StringOrdAt);         // string_ord_at(text, position)
STRING_BUILTIN(F_StringByteLength);    // string_byte_length(text)
STRING_BUILTIN(F_StringByteAt);        // string_byte_at(text, byte position)
STRING_BUILTIN(F_StringSetByteAt);     // string_set_byte_at(text, byte position, byte)
STRING_BUILTIN(F_StringDelete);        // string_delete(text, position, count)
STRING_BUILTIN(F_StringInsert);        // string_insert(insertion, text, position)
STRING_BUILTIN(F_StringLower);         // string_lower(text)
STRING_BUILTIN(F_StringUpper);         // string_upper(text)
STRING_BUILTIN(F_StringRepeat);        // string_repeat(text, count)
STRING_BUILTIN(F_StringLetters);       // string_letters(text)
STRING_BUILTIN(F_StringDigits);        // string_digits(text)
STRING_BUILTIN(F_StringLettersDigits); // string_lettersdigits(text)
STRING_BUILTIN(F_StringReplace);       // string_replace(text, search, replacement)
STRING_BUILTIN(F_StringReplaceAll);    // string_replace_all(text, search, replacement)
STRING_BUILTIN(F_StringCount);         // string_count(search, text)
STRING_BUILTIN(F_StringHashToNewline); // string_hash_to_newline(text)
STRING_BUILTIN(F_StringExt);           // string_ext(format, array of values)
STRING_BUILTIN(F_StringTrimStart);     // string_trim_start(text)
STRING_BUILTIN(F_StringTrimEnd);       // string_trim_end(text)
STRING_BUILTIN(F_StringTrim);          // string_trim(text)
STRING_BUILTIN(F_StringStartsWith);    // string_starts_with(text, prefix) -> bool
STRING_BUILTIN(F_StringEndsWith);      // string_ends_with(text, suffix) -> bool
STRING_BUILTIN(F_StringSplit);         // string_split(text, delimiter [, remove empty, max splits])
STRING_BUILTIN(F_StringSplitExt);      // string_split_ext(text, delimiters [, remove empty, max splits])
STRING_BUILTIN(F_StringJoin);          // string_join(delimiter, values...)
STRING_BUILTIN(F_StringJoinExt);       // string_join_ext(delimiter, array [, offset, length])
STRING_BUILTIN(F_StringConcat);        // string_concat(values...)
STRING_BUILTIN(F_StringConcatExt);     // string_concat_ext(array [, offset, length])
STRING_BUILTIN(F_StringForeach);       // string_foreach(text, function [, position, length])

#undef STRING_BUILTIN

// --- direct entry points of compiled code ----------------------------------------------
// The value text of value in a new memory-manager buffer (the caller frees it).
char* OvFRL_string(const RValue* value);
// The byte string_byte_at answers for text (null reads as "") and a position.
double OvFRL_StringByteAt(const char* text, int position);

// --- text routines (results are new memory-manager texts; the caller frees them) ----
// count characters from 0-based character index (clipped to the text; negative
// index or count: from the start / none).
void String_Copy(char** out, const char* text, int index, int count);
// text without its trailing white space.
void String_Trim_End(char** out, const char* text);
// In place: removes count characters from 1-based position, re-encoding the
// rest; nothing when count <= 0, position <= 0 or position is past the end.
void Delete(char* text, int position, int count);
// text with the first (or every) occurrence of search replaced; an empty search
// gives a copy.
void StringReplace(char** out, const char* text, const char* search, const char* replacement, bool all);
// format with {0} .. {count-1} replaced by texts[i]; other braces stay.
void StringExpandPlaceholders(char** out, const char* format, const char* const* texts, int count);
// 0-based character index of the first occurrence, -1 when none or when
// either text is empty.
int StringPos(const char* search, const char* text);
// Appends text to *out (a memory-manager text or null), reallocating it.
void String_Add(char** out, const char* text);
// Moves *cursor over leading white space.
void String_Trim_Start(const char** cursor);

// --- registration ---------------------------------------------------------------------
// One row of the string rows of the maths registration.
struct StringBuiltinRow {
    const char* name;
    OvBuiltinFn function;
    int argc;
};
// The string rows ("string_format" .. "string_foreach") in registration order.
extern const StringBuiltinRow g_StringBuiltinRows[];
extern const int g_StringBuiltinRowCount;
// Function_Add of every row of g_StringBuiltinRows, in order. InitMathFunctions
// calls it where the string rows belong. Main thread, once at start-up.
void InitStringFunctions();
