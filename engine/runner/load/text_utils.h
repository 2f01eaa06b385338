// Small text utilities shared by the runner and the builtins: Base64, an
// append-only printf-style string builder, URL percent-encoding, integer to
// text in any base, in-place case conversion, quote removal, 8/16-bit text
// conversion and the one-byte unscrambler.
//
// All functions may be called from any thread except DecodeString, whose
// rotating static buffers belong to the main thread.
#pragma once

#include <cstdarg>
#include <cstdint>

// --- Base64 (RFC 4648 alphabet, '=' padding) ------------------------------------------
// Writes the 4 * ceil(count / 3) characters of bytes and a terminating zero.
// When outputSize cannot hold them nothing is written beyond the buffer (it
// becomes "" when outputSize > 0) and the script error "base64_encode:: error
// too small a buffer passed in to base64_encode, encoded size %d, buffer size
// %d\n" is raised (OvError: throws once the game is loaded).
void base64_encode(const void* bytes, int count, char* output, int outputSize);
// Decodes text up to its end, the first '=' or the first byte outside the
// alphabet. A group of 4 characters gives 3 bytes, a last group of k gives
// k - 1. At most outputSize bytes are written; with terminate a zero byte
// follows when room remains. Returns the number of decoded bytes written.
int base64_decode(const char* text, int outputSize, unsigned char* output, bool terminate);
// Bytes text decodes to: 3 per group before the last group, plus one less
// than the characters of the last group before its first '=' or non-alphabet
// byte; 0 for an empty (or null) text.
int base64_decoded_length(const char* text);

// --- string builder -------------------------------------------------------------------
// Append-only text: m_pText (from malloc, freed by the destructor), capacity
// and length in bytes. The text is kept zero-terminated once anything was added.
struct OvStrBuilderOv {
    char* m_pText = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_length = 0;

    OvStrBuilderOv() = default;
    OvStrBuilderOv(const OvStrBuilderOv&) = delete;
    OvStrBuilderOv& operator=(const OvStrBuilderOv&) = delete;
    ~OvStrBuilderOv();

    // Appends what the format and its arguments print. Grows by half again
    // (at least 16 bytes of room for the first add) and retries until the text
    // fits. When memory runs out the text is left as it was.
    void AddFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddVarArgs(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    // The text ("" when nothing was added); owned by the builder.
    const char* Text() const { return m_pText ? m_pText : ""; }
};

// --- conversions --------------------------------------------------------------------------
// Percent-encoded copy: letters, digits and "-._~" stay, every other byte is
// "%XX" (upper-case hex). A new text (OvStrFree), null for an empty or null text.
char* urlEncode(const char* text);
// value in base 2..36 (lower-case digits, '-' for negatives in every base,
// INT_MIN included); a base outside 2..36 gives "". buffer needs 34 bytes.
// Returns buffer.
char* _itoa(int value, char* buffer, int base);
// Case conversion in place (the C library's classification); return text.
char* strlwr(char* text);
char* strupr(char* text);
// Every '"' becomes a space, in place; returns text.
char* RemoveQuotes(char* text);
// Widens each byte as a signed byte (ASCII unchanged) into a new zero-terminated
// 16-bit text from the memory manager (OV_FREE); null for null.
uint16_t* ASCIIToUnicode(const char* text);
// Low byte of each 16-bit unit up to the first zero unit, into a new
// zero-terminated text from the memory manager (OV_FREE); null for null.
char* UnicodeToASCII(const uint16_t* text);
// Unscrambles text (each byte XOR kDecodeStringKey, at most 4095 bytes) into
// the next of four static 4096-byte buffers used in turn; the result stays
// valid for four further calls. Null text gives "".
constexpr unsigned char kDecodeStringKey = 0x5A;
const char* DecodeString(const char* text);
