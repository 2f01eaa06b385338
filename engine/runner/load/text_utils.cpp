// Text utilities: Base64, the printf-style builder and small conversions.
#include "engine/runner/load/text_utils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Letters and digits as the C library classifies them, '+' and '/'.
bool IsBase64Char(unsigned char c) {
    return isalnum(c) || c == '+' || c == '/';
}

unsigned Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0; // other bytes the locale calls alphanumeric
}

// Characters before the first '=' or non-alphabet byte, at most max.
int Base64Run(const char* text, int max) {
    int n = 0;
    while (n < max && text[n] != '\0' && text[n] != '=' && IsBase64Char((unsigned char)text[n]))
        ++n;
    return n;
}

} // namespace

void base64_encode(const void* bytes, int count, char* output, int outputSize) {
    if (count < 0) count = 0;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    int64_t encoded = 4 * (((int64_t)count + 2) / 3);
    if (output == nullptr || encoded + 1 > outputSize) {
        if (output != nullptr && outputSize > 0) output[0] = '\0';
        OvError("base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, "
                "buffer size %d\n",
                (int)std::min<int64_t>(encoded, INT_MAX), outputSize);
        return;
    }
    char* out = output;
    int i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t v = (uint32_t)in[i] << 16 | (uint32_t)in[i + 1] << 8 | in[i + 2];
        *out++ = kBase64Alphabet[(v >> 18) & 63];
        *out++ = kBase64Alphabet[(v >> 12) & 63];
        *out++ = kBase64Alphabet[(v >> 6) & 63];
        *out++ = kBase64Alphabet[v & 63];
    }
    int rest = count - i;
    if (rest > 0) {
        uint32_t v = (uint32_t)in[i] << 16 | (rest == 2 ? (uint32_t)in[i + 1] << 8 : 0);
        *out++ = kBase64Alphabet[(v >> 18) & 63];
        *out++ = kBase64Alphabet[(v >> 12) & 63];
        *out++ = rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
}

int base64_decode(const char* text, int outputSize, unsigned char* output, bool terminate) {
    if (text == nullptr || output == nullptr || outputSize <= 0) return 0;
    int written = 0;
    auto put = [&](unsigned v) {
        if (written < outputSize) output[written++] = (unsigned char)v;
    };
    const char* p = text;
    for (;;) {
        int k = Base64Run(p, 4);
        if (k == 0) break;
        unsigned a = Base64Value(p[0]);
        unsigned b = k > 1 ? Base64Value(p[1]) : 0;
        unsigned c = k > 2 ? Base64Value(p[2]) : 0;
        unsigned d = k > 3 ? Base64Value(p[3]) : 0;
        if (k > 1) put((a << 2) | (b >> 4));
        if (k > 2) put((b << 4) | (c >> 2));
        if (k > 3) put((c << 6) | d);
        if (k < 4 || written >= outputSize) break;
        p += 4;
    }
    if (terminate && written < outputSize) output[written] = '\0';
    return written;
}

int base64_decoded_length(const char* text) {
    if (text == nullptr) return 0;
    size_t len = strlen(text);
    if (len == 0) return 0;
    size_t groups = (len - 1) / 4;
    int last = Base64Run(text + 4 * groups, 4);
    return (int)(3 * groups) + (last > 0 ? last - 1 : 0);
}

// --- string builder -------------------------------------------------------------------------

OvStrBuilderOv::~OvStrBuilderOv() {
    free(m_pText);
}

namespace {

// Moves the text into a new block of capacity bytes; false when memory runs
// out or the capacity does not fit the 32-bit field.
bool Regrow(OvStrBuilderOv& b, uint64_t capacity) {
    if (capacity > UINT32_MAX) return false;
    char* text = static_cast<char*>(malloc((size_t)capacity));
    if (text == nullptr) return false;
    if (b.m_pText != nullptr) memcpy(text, b.m_pText, b.m_length);
    text[b.m_length] = '\0';
    free(b.m_pText);
    b.m_pText = text;
    b.m_capacity = (uint32_t)capacity;
    return true;
}

} // namespace

void OvStrBuilderOv::AddVarArgs(const char* format, va_list args) {
    if (format == nullptr) return;
    uint64_t f = strlen(format);
    uint64_t need = std::max<uint64_t>(16, f);
    uint64_t cap = m_capacity, len = m_length;
    if ((int64_t)cap - (int64_t)len - 1 < (int64_t)need) {
        uint64_t grown = cap == 0 ? need * 3 / 2 : cap * 3 / 2;
        grown = std::max(grown, (need + len) * 3 / 2);
        if (!Regrow(*this, grown)) return;
    }
    uint64_t g = std::max<uint64_t>(32, f) * 3 / 2;
    for (;;) {
        m_pText[m_length] = '\0';
        uint64_t room = (uint64_t)m_capacity - m_length;
        va_list copy;
        va_copy(copy, args);
        int n = vsnprintf(m_pText + m_length, (size_t)room, format, copy);
        va_end(copy);
        if (n >= 0 && (uint64_t)n < room) {
            m_length += (uint32_t)n;
            return;
        }
        if (n < 0) {
            // An encoding error, not a lack of room: growing would never end.
            m_pText[m_length] = '\0';
            return;
        }
        cap = m_capacity;
        len = m_length;
        uint64_t grown = cap == 0 ? g : cap * 3 / 2;
        grown = std::max(grown, (g + cap + len) * 3 / 2);
        if (!Regrow(*this, grown)) {
            m_pText[m_length] = '\0';
            return;
        }
    }
}

void OvStrBuilderOv::AddFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AddVarArgs(format, args);
    va_end(args);
}

// --- conversions -----------------------------------------------------------------------------

char* urlEncode(const char* text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    OvStrBuilderOv b;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (isalnum(*p) || *p == '-' || *p == '.' || *p == '_' || *p == '~')
            b.AddFormat("%c", *p);
        else
            b.AddFormat("%%%02X", *p);
    }
    return OvStrDup(b.Text());
}

char* _itoa(int value, char* buffer, int base) {
    if (buffer == nullptr) return buffer;
    if (base < 2 || base > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Work on the magnitude as unsigned so INT_MIN needs no special case.
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    char digits[33];
    int n = 0;
    do {
        digits[n++] = kDigits[magnitude % (uint32_t)base];
        magnitude /= (uint32_t)base;
    } while (magnitude != 0);
    char* out = buffer;
    if (value < 0) *out++ = '-';
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
    return buffer;
}

char* strlwr(char* text) {
    if (text == nullptr) return text;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p)
        if (isupper(*p)) *p = (unsigned char)tolower(*p);
    return text;
}

char* strupr(char* text) {
    if (text == nullptr) return text;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p)
        if (islower(*p)) *p = (unsigned char)toupper(*p);
    return text;
}

char* RemoveQuotes(char* text) {
    if (text == nullptr) return text;
    for (char* p = text; *p != '\0'; ++p)
        if (*p == '"') *p = ' ';
    return text;
}

uint16_t* ASCIIToUnicode(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = strlen(text);
    uint16_t* out = static_cast<uint16_t*>(OV_ALLOC((n + 1) * sizeof(uint16_t)));
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < n; ++i)
        out[i] = (uint16_t)(int16_t)(signed char)text[i];
    out[n] = 0;
    return out;
}

char* UnicodeToASCII(const uint16_t* text) {
    if (text == nullptr) return nullptr;
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    char* out = static_cast<char*>(OV_ALLOC(n + 1));
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < n; ++i)
        out[i] = (char)(text[i] & 0xFF);
    out[n] = '\0';
    return out;
}

const char* DecodeString(const char* text) {
    static char s_buffers[4][4096];
    static int s_next = 0;
    char* out = s_buffers[s_next];
    s_next = (s_next + 1) & 3;
    size_t i = 0;
    if (text != nullptr)
        for (; i < sizeof s_buffers[0] - 1 && text[i] != '\0'; ++i)
            out[i] = (char)((unsigned char)text[i] ^ kDecodeStringKey);
    out[i] = '\0';
    return out;
}
