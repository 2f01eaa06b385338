// UTF-8 stepping, comparison and search helpers.
#include "engine/support/utf8.h"

#include <cstring>

#include <utf8proc.h>

#include "engine/support/memory/memory_manager.h"

uint32_t utf8_extract_multibyte(const char** cursor) {
    return utf8_decode_multibyte(cursor);
}

const char* utf8_next_multibyte(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int size = utf8_lead_size(p[0]);
    int used = 1;
    while (used < size && p[used] != 0)
        ++used;
    return text + used;
}

const char* utf8_skip_chars(const char* text, int64_t count) {
    for (; count > 0 && *text; --count)
        text = utf8_next_char(text);
    return text;
}

int utf8_strlen(const char* text) {
    if (!text) return 0;
    int count = 0;
    while (*text) {
        text = utf8_next_char(text);
        ++count;
    }
    return count;
}

char* utf8_strcpy(char* dest, const char* source) {
    std::memcpy(dest, source, std::strlen(source) + 1);
    return dest;
}

static uint32_t FoldCase(uint32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // Decoded values reach 0x1FFFFF; utf8proc leaves non-characters unchanged.
    return static_cast<uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

// The shared comparison. The end of a text is judged by its terminator, not by
// a decoded 0, because an overlong zero character decodes to 0 too.
static int Compare(const char* a, const char* b, int64_t n, bool fold) {
    for (; n > 0; --n) {
        bool endA = *a == 0;
        bool endB = *b == 0;
        if (endA && endB) return 0;
        uint32_t ca = utf8_extract_char(&a);
        uint32_t cb = utf8_extract_char(&b);
        if (ca != cb && (!fold || FoldCase(ca) != FoldCase(cb)))
            return static_cast<int>(ca) - static_cast<int>(cb);
        if (endA != endB) return endA ? -1 : 1;
    }
    return 0;
}

int utf8_strcmp(const char* a, const char* b) {
    return Compare(a, b, INT64_MAX, false);
}

int utf8_stricmp(const char* a, const char* b) {
    return Compare(a, b, INT64_MAX, true);
}

int utf8_strncmp(const char* a, const char* b, int n) {
    return Compare(a, b, n, false);
}

const char* utf8_strstr(const char* text, const char* search) {
    if (!text || !search || !*text) return nullptr;
    int n = utf8_strlen(search);
    if (n == 0) return text;
    for (const char* p = text; *p; p = utf8_next_char(p))
        if (Compare(p, search, n, false) == 0) return p;
    return nullptr;
}

const char* utf8_strrchr(const char* text, uint32_t a, uint32_t b) {
    if (!text) return nullptr;
    const char* p = text;
    while (*p)
        ++p;
    for (;;) {
        uint32_t cp = utf8_get_char(p);
        if (cp == a || cp == b) return p;
        if (p == text) return nullptr;
        // Step back one byte, then over continuation bytes, never before the start.
        --p;
        while (p > text && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
            --p;
    }
}

char* utf8_strrchr(char* text, uint32_t a, uint32_t b) {
    return const_cast<char*>(utf8_strrchr(static_cast<const char*>(text), a, b));
}

bool utf8_is_space_code(uint32_t c) {
    if ((c >= 9 && c <= 13) || c == 32) return true;
    if (c < 133) return false;
    if (c >= 8192 && c <= 8205) return true;
    switch (c) {
    case 133:
    case 160:
    case 5760:
    case 6158:
    case 8232:
    case 8233:
    case 8239:
    case 8287:
    case 8288:
    case 12288:
    case 65279:
        return true;
    default:
        return false;
    }
}

bool utf8_is_space(const char* text) {
    return *text != 0 && utf8_is_space_code(utf8_get_char(text));
}

char* UTF8ToASCII(const char* text) {
    if (!text || !*text) return nullptr;
    char* out = static_cast<char*>(OV_ALLOC(std::strlen(text) + 1));
    char* w = out;
    while (*text) {
        uint32_t c = utf8_extract_char(&text);
        // A decoded 0 (an overlong or cut-short character) would end the text early.
        if (c != 0 && c < 0x80) *w++ = static_cast<char>(c);
    }
    *w = 0;
    return out;
}
