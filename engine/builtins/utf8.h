// UTF-8 stepping helpers shared by the text builtins and the file-name routines.
//
// Lead byte -> character size (no validation; malformed text steps the same
// way everywhere, so counts and positions stay consistent):
//   0x00..0x7F            1 byte
//   0xF0..0xF7            4 bytes
//   0xA0..0xBF, 0xE0..0xEF, 0xF8..0xFF   3 bytes (bit 0x20 set)
//   0x80..0x9F, 0xC0..0xDF                2 bytes
// A character cut short by the terminating zero ends at the zero: no routine
// reads or steps past the end of the text.
//
// Pure functions over caller-owned text; any thread may call them.
#pragma once

#include <cstdint>

// Decodes the character at *cursor, advances the cursor past it and returns the
// code point. At the terminator it returns 0 and leaves the cursor there.
uint32_t utf8_extract_char(const char** cursor);

// Writes code point c as 1 to 4 bytes at *cursor (which must have room) and
// advances the cursor; returns the byte count. Code point 0 writes the zero byte.
int utf8_add_char(char** cursor, uint32_t c);

// The number of characters of a zero-terminated text (0 for null).
int utf8_strlen(const char* text);

// Scanning back from the terminator, the last character whose code point is a
// or b; null when there is none (or text is null). The terminator itself is
// examined first, so a or b equal to 0 answers the terminator's position.
const char* utf8_strrchr(const char* text, uint32_t a, uint32_t b);
char* utf8_strrchr(char* text, uint32_t a, uint32_t b);
