// UTF-8 stepping helpers.
#include "engine/builtins/utf8.h"

static int LeadSize(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xF0 && b <= 0xF7) return 4;
    return (b & 0x20) ? 3 : 2;
}

uint32_t utf8_extract_char(const char** cursor) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned char lead = p[0];
    if (lead == 0) return 0;
    int size = LeadSize(lead);
    static const unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t cp = lead & kLeadMask[size];
    int used = 1;
    // Continuation bytes are taken as they stand, but a zero ends the
    // character early so a truncated sequence never walks off the text.
    for (; used < size && p[used] != 0; ++used)
        cp = (cp << 6) | (p[used] & 0x3F);
    *cursor += used;
    return cp;
}

int utf8_add_char(char** cursor, uint32_t c) {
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

int utf8_strlen(const char* text) {
    if (!text) return 0;
    int count = 0;
    while (*text) {
        utf8_extract_char(&text);
        ++count;
    }
    return count;
}

const char* utf8_strrchr(const char* text, uint32_t a, uint32_t b) {
    if (!text) return nullptr;
    const char* p = text;
    while (*p)
        ++p;
    for (;;) {
        const char* probe = p;
        uint32_t cp = utf8_extract_char(&probe);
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
