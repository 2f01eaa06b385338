// UTF-8 stepping, decoding, encoding, comparing, searching and classifying:
// the one character rule that the text builtins, the file-name routines, font
// layout, text input and number parsing share.
//
// Lead byte -> character size (no validation; malformed text steps the same
// way everywhere, so counts and positions stay consistent):
//   0x00..0x7F                              1 byte
//   0xF0..0xF7                              4 bytes
//   0xA0..0xBF, 0xE0..0xEF, 0xF8..0xFF      3 bytes (bit 0x20 set)
//   0x80..0x9F, 0xC0..0xDF                  2 bytes
// Continuation bytes are not checked and overlong forms decode as they stand.
// A character cut short by the terminating zero ends at the zero: no routine
// reads or steps past the end of the text, and backward scans stop at its start.
//
// Encoding: below 0x80 one byte, below 0x800 two, below 0x10000 three, else
// four; code points of 0x200000 and above lose their high bits.
//
// White space (utf8_is_space): 9..13, 32, 133, 160, 5760, 6158, 8192..8205,
// 8232, 8233, 8239, 8287, 8288, 12288, 65279.
//
// Case folding (utf8_stricmp) uses the Unicode simple lower-case mapping, the
// same in every thread and locale.
//
// Pure functions over caller-owned, zero-terminated text; any thread may call
// them. Nothing allocates except UTF8ToASCII.
#pragma once

#include <cstdint>

// Bytes in the character that lead byte b starts (1 to 4, by the table above).
inline int utf8_lead_size(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xF0 && b <= 0xF7) return 4;
    return (b & 0x20) ? 3 : 2;
}

// Decodes the multi-byte character at *cursor (lead byte 0x80 or more) and
// advances past it, as utf8_extract_char does. Inline for the loops of the text
// builtins that decode every character; everything else goes through the
// out-of-line halves below, which keep utf8_extract_char small.
inline uint32_t utf8_decode_multibyte(const char** cursor) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    int size = utf8_lead_size(p[0]);
    static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t cp = p[0] & kLeadMask[size];
    int used = 1;
    // Continuation bytes are taken as they stand, but a zero ends the
    // character early so a truncated sequence never walks off the text.
    for (; used < size && p[used] != 0; ++used)
        cp = (cp << 6) | (p[used] & 0x3F);
    *cursor += used;
    return cp;
}

// The multi-byte halves of utf8_extract_char and utf8_next_char below (the
// character at the cursor has a lead byte of 0x80 or more).
uint32_t utf8_extract_multibyte(const char** cursor);
const char* utf8_next_multibyte(const char* text);

// Decodes the character at *cursor, advances the cursor past it and returns the
// code point. At the terminator it returns 0 and leaves the cursor there.
// ASCII is decoded inline: the text builtins step through every character.
inline uint32_t utf8_extract_char(const char** cursor) {
    unsigned char lead = static_cast<unsigned char>(**cursor);
    if (lead >= 0x80) return utf8_extract_multibyte(cursor);
    if (lead != 0) ++*cursor;
    return lead;
}
// The code point of the character at text (0 at the terminator); no advance.
inline uint32_t utf8_get_char(const char* text) {
    return utf8_extract_char(&text);
}
// The start of the character after the one at text; text itself at the terminator.
inline const char* utf8_next_char(const char* text) {
    unsigned char lead = static_cast<unsigned char>(*text);
    if (lead >= 0x80) return utf8_next_multibyte(text);
    return lead != 0 ? text + 1 : text;
}
// Moves forward over at most count characters, stopping at the terminator;
// count <= 0 stays.
const char* utf8_skip_chars(const char* text, int64_t count);

// Writes code point c as 1 to 4 bytes at *cursor (which must have room) and
// advances the cursor; returns the byte count. Code point 0 writes the zero byte.
inline int utf8_add_char(char** cursor, uint32_t c) {
    unsigned char* p = reinterpret_cast<unsigned char*>(*cursor);
    int n;
    if (c < 0x80) {
        p[0] = (unsigned char)c;
        n = 1;
    } else if (c < 0x800) {
        p[0] = (unsigned char)(0xC0 | (c >> 6));
        p[1] = (unsigned char)(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        p[0] = (unsigned char)(0xE0 | (c >> 12));
        p[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        p[2] = (unsigned char)(0x80 | (c & 0x3F));
        n = 3;
    } else {
        p[0] = (unsigned char)(0xF0 | ((c >> 18) & 7));
        p[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
        p[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        p[3] = (unsigned char)(0x80 | (c & 0x3F));
        n = 4;
    }
    *cursor += n;
    return n;
}
// Encoded size of a code point: 1 below 0x80, 2 below 0x800, 3 below 0x10000, else 4.
inline int utf8_char_size(uint32_t c) {
    if (c < 0x80) return 1;
    if (c > 0xFFFF) return 4;
    if (c >= 0x800) return 3;
    return 2;
}

// The number of characters of a zero-terminated text (0 for null).
int utf8_strlen(const char* text);
// Copies source's bytes and terminator to dest (which must have room); returns dest.
char* utf8_strcpy(char* dest, const char* source);

// Code point by code point: 0 when equal, else the first differing code point
// of a minus that of b (an ended text contributes 0). A text that ends where
// the other holds an (overlong) zero character still differs: -1 or 1.
int utf8_strcmp(const char* a, const char* b);
// As utf8_strcmp, but code points whose lower-case forms agree count as
// equal; a difference is of the unmapped code points.
int utf8_stricmp(const char* a, const char* b);
// As utf8_strcmp over at most n characters: 0 when n characters matched or
// both texts ended together; n <= 0 gives 0.
int utf8_strncmp(const char* a, const char* b, int n);

// The first character position of text where all of search matches, or null.
// An empty search matches at the start of a non-empty text; nothing matches
// in an empty text. Null text or search: null.
const char* utf8_strstr(const char* text, const char* search);

// Scanning back from the terminator, the last character whose code point is a
// or b; null when there is none (or text is null). The terminator itself is
// examined first, so a or b equal to 0 answers the terminator's position.
// Backward stepping: one byte back, then back over bytes 0x80..0xBF.
const char* utf8_strrchr(const char* text, uint32_t a, uint32_t b);
char* utf8_strrchr(char* text, uint32_t a, uint32_t b);

// True when the character at text is white space (list above); false at the terminator.
bool utf8_is_space(const char* text);
// True for a white-space code point (list above).
bool utf8_is_space_code(uint32_t c);

// A new memory-manager text (the caller frees it with OvFree / MemoryManager::Free)
// holding the characters of text below 0x80, in order; null for null or "".
char* UTF8ToASCII(const char* text);
