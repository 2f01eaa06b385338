// The QOI variant's encoder: the decoder's state kept in step, chunk by chunk.
#include "tools/datafile/qoif_writer.h"

#include <bzlib.h>

#include <cstring>

namespace {

void PutHeader(std::vector<uint8_t>& out, const char* tag, int width, int height, uint32_t word) {
    out.insert(out.end(), tag, tag + 4);
    out.push_back(uint8_t(width));
    out.push_back(uint8_t(width >> 8));
    out.push_back(uint8_t(height));
    out.push_back(uint8_t(height >> 8));
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(word >> (8 * i)));
}

void PutRun(std::vector<uint8_t>& out, int run) {
    if (run <= 32) {
        out.push_back(uint8_t(0x40 | (run - 1)));
    } else {
        out.push_back(uint8_t(0x60 | ((run - 33) >> 8)));
        out.push_back(uint8_t(run - 33));
    }
}

bool Fits(int v, int bits) {
    return v >= -(1 << (bits - 1)) && v < (1 << (bits - 1));
}

// One changed pixel as the smallest chunk that makes it from prev.
void PutColour(std::vector<uint8_t>& out, const uint8_t* prev, const uint8_t* p) {
    int d[4];
    for (int c = 0; c < 4; ++c)
        d[c] = int8_t(uint8_t(p[c] - prev[c]));
    const int r = d[0], g = d[1], b = d[2], a = d[3];
    if (a == 0 && Fits(r, 2) && Fits(g, 2) && Fits(b, 2)) {
        out.push_back(uint8_t(0x80 | (r & 3) << 4 | (g & 3) << 2 | (b & 3)));
    } else if (a == 0 && Fits(r, 5) && Fits(g, 4) && Fits(b, 4)) {
        out.push_back(uint8_t(0xC0 | (r & 31)));
        out.push_back(uint8_t((g & 15) << 4 | (b & 15)));
    } else if (Fits(r, 5) && Fits(g, 5) && Fits(b, 5) && Fits(a, 5)) {
        out.push_back(uint8_t(0xE0 | (r & 31) >> 1));
        out.push_back(uint8_t((r & 1) << 7 | (g & 31) << 2 | (b & 31) >> 3));
        out.push_back(uint8_t((b & 7) << 5 | (a & 31)));
    } else {
        uint8_t tag = 0xF0;
        for (int c = 0; c < 4; ++c)
            if (d[c] != 0) tag |= uint8_t(8 >> c);
        out.push_back(tag);
        for (int c = 0; c < 4; ++c)
            if (d[c] != 0) out.push_back(p[c]);
    }
}

} // namespace

std::vector<uint8_t> EncodeQOIF(const uint8_t* rgba, int width, int height) {
    std::vector<uint8_t> out;
    PutHeader(out, "fioq", width, height, 0);
    uint8_t index[64][4] = {};
    uint8_t prev[4] = {0, 0, 0, 255};
    const size_t count = size_t(width) * size_t(height);
    int run = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = rgba + i * 4;
        if (std::memcmp(p, prev, 4) == 0) {
            if (++run == 8224) {
                PutRun(out, run);
                run = 0;
            }
            continue;
        }
        if (run > 0) PutRun(out, run);
        run = 0;
        const int hash = (p[0] ^ p[1] ^ p[2] ^ p[3]) & 63;
        if (std::memcmp(index[hash], p, 4) == 0) {
            out.push_back(uint8_t(hash));
        } else {
            PutColour(out, prev, p);
            std::memcpy(index[hash], p, 4);
        }
        std::memcpy(prev, p, 4);
    }
    if (run > 0) PutRun(out, run);
    return out;
}

std::vector<uint8_t> EncodePackedQOIF(const uint8_t* rgba, int width, int height) {
    const std::vector<uint8_t> plain = EncodeQOIF(rgba, width, height);
    std::vector<uint8_t> out;
    PutHeader(out, "2zoq", width, height, uint32_t(plain.size()));
    // bzip2's bound: 1% more than the input plus 600 bytes.
    unsigned packedSize = unsigned(plain.size() + plain.size() / 100 + 600);
    out.resize(12 + packedSize);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 12), &packedSize,
                                 const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                                 unsigned(plain.size()), 9, 0, 0) != BZ_OK)
        return {};
    out.resize(12 + packedSize);
    return out;
}
