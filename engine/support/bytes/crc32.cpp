// CRC-32: the shared table and the register loops.
#include "engine/support/bytes/crc32.h"

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
// g_crcTable[0] is the byte table; g_crcTable[k][b] is the register after
// byte b followed by k zero bytes, so eight bytes fold in with eight
// independent lookups instead of a chain of eight dependent steps.
uint32_t g_crcTable[8][256];
bool g_crcTableBuilt = false;

uint32_t EntryBitByBit(uint32_t i) {
    uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit)
        r = (r & 1) ? (r >> 1) ^ kPolynomial : r >> 1;
    return r;
}

inline uint32_t Step(uint32_t r, uint8_t b) {
    return (r >> 8) ^ g_crcTable[0][(r ^ b) & 0xFF];
}

inline uint32_t Load32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The register after the eight bytes at p, as eight Steps would leave it.
inline uint32_t Step8(uint32_t r, const uint8_t* p) {
    const uint32_t lo = Load32(p) ^ r;
    const uint32_t hi = Load32(p + 4);
    return g_crcTable[7][lo & 0xFF] ^ g_crcTable[6][(lo >> 8) & 0xFF] ^ g_crcTable[5][(lo >> 16) & 0xFF] ^
           g_crcTable[4][lo >> 24] ^ g_crcTable[3][hi & 0xFF] ^ g_crcTable[2][(hi >> 8) & 0xFF] ^
           g_crcTable[1][(hi >> 16) & 0xFF] ^ g_crcTable[0][hi >> 24];
}

uint32_t SlicedEntry(int k, uint32_t i) {
    uint32_t r = g_crcTable[0][i];
    for (int z = 0; z < k; ++z)
        r = (r >> 8) ^ g_crcTable[0][r & 0xFF];
    return r;
}

} // namespace

void InitFastCRC() {
    // A function-local static makes the one build safe when two threads race here.
    static const bool built = [] {
        for (uint32_t i = 0; i < 256; ++i)
            g_crcTable[0][i] = EntryBitByBit(i);
        for (int k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                g_crcTable[k][i] = SlicedEntry(k, i);
        g_crcTableBuilt = true;
        return true;
    }();
    (void)built;
}

bool CheckFastCRC() {
    if (!g_crcTableBuilt) return false;
    for (uint32_t i = 0; i < 256; ++i)
        if (g_crcTable[0][i] != EntryBitByBit(i)) return false;
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            if (g_crcTable[k][i] != SlicedEntry(k, i)) return false;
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
    for (; n >= 8; n -= 8, p += 8)
        r = Step8(r, p);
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
