// CRC-32: the shared table and the register loops.
#include "engine/support/bytes/crc32.h"

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
uint32_t g_crcTable[256];
bool g_crcTableBuilt = false;

uint32_t EntryBitByBit(uint32_t i) {
    uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit)
        r = (r & 1) ? (r >> 1) ^ kPolynomial : r >> 1;
    return r;
}

inline uint32_t Step(uint32_t r, uint8_t b) {
    return (r >> 8) ^ g_crcTable[(r ^ b) & 0xFF];
}

} // namespace

void InitFastCRC() {
    // A function-local static makes the one build safe when two threads race here.
    static const bool built = [] {
        for (uint32_t i = 0; i < 256; ++i)
            g_crcTable[i] = EntryBitByBit(i);
        g_crcTableBuilt = true;
        return true;
    }();
    (void)built;
}

bool CheckFastCRC() {
    if (!g_crcTableBuilt) return false;
    for (uint32_t i = 0; i < 256; ++i)
        if (g_crcTable[i] != EntryBitByBit(i)) return false;
    return true;
}

uint32_t CalcCRC(const char* text, uint32_t start) {
    if (!text) return start;
    uint32_t r = start;
    for (const uint8_t* p = (const uint8_t*)text; *p; ++p)
        r = Step(r, *p);
    return r;
}

uint32_t CalcCRC(const char* text) {
    return CalcCRC(text, 0xFFFFFFFFu);
}

uint32_t CalcCRC(const void* bytes, int n, uint32_t start) {
    if (!bytes || n <= 0) return start;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t r = start;
    // Two bytes per iteration; an odd length finishes with one more.
    int pairs = n / 2;
    for (int i = 0; i < pairs; ++i, p += 2) {
        r = Step(r, p[0]);
        r = Step(r, p[1]);
    }
    if (n & 1) r = Step(r, p[0]);
    return r;
}

uint32_t CalcCRC(const void* bytes, int n) {
    return CalcCRC(bytes, n, 0xFFFFFFFFu);
}

uint32_t CalcCRC(int value) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = (uint8_t)((uint32_t)value >> (8 * i));
    return CalcCRC(b, 4);
}

uint32_t CalcCRC(uint64_t value) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = (uint8_t)(value >> (8 * i));
    return CalcCRC(b, 8);
}

uint32_t CalcCRC_string(const char* text) {
    return CalcCRC(text, 0xFFFFFFFFu);
}
