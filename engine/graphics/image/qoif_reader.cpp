// The engine's QOI variant: "fioq" files and their bzip2-packed "2zoq" form.
//
// Decoder state: the current pixel p, at first (0, 0, 0, 255), and an index
// of 64 pixels, at first all zero. Chunks by their first byte b1; deltas are
// two's-complement fields added to a channel modulo 256:
//   00iiiiii          p = index[i]
//   010nnnnn          n + 1 pixels of p
//   011nnnnn b2       ((n << 8) | b2) + 33 pixels of p
//   10rrggbb          red, green, blue += 2-bit deltas
//   110rrrrr b2       red += 5 bits; green += b2 >> 4, blue += b2 & 15 (4 bits)
//   1110rrrr b2 b3    red += (b1 & 15, b2 >> 7); green += b2 bits 6..2;
//                     blue += (b2 & 3, b3 >> 5); alpha += b3 & 31 (5 bits each)
//   1111rgba ...      one byte replaces each channel whose bit is set, in the
//                     order red, green, blue, alpha
// Every chunk but the runs makes one pixel. After the four kinds whose first
// bit is 1, p is stored in the index at (red ^ green ^ blue ^ alpha) & 63.
#include <bzlib.h>

#include <algorithm>
#include <cstring>

#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/image/image_local.h"
#include "engine/support/memory/memory_manager.h"

using namespace image_detail;

namespace {

constexpr size_t kHeaderSize = 12;
// The most pixels one chunk byte can stand for: the long run, 8224 pixels
// in 2 bytes. A header asking for more pixels than its chunks could make is
// refused before anything is allocated.
constexpr int64_t kMostPixelsPerByte = 8224 / 2;
// The most bytes a pixel can take (1111rgba and four channels); a packed
// file's unpacked size may exceed width x height x 5 by this much at most
// (trailing bytes that are not read).
constexpr int64_t kMostBytesPerPixel = 5;
constexpr int64_t kUnpackedSlack = 1024;

bool HasTag(const unsigned char* data, const char* tag) {
    return std::memcmp(data, tag, 4) == 0;
}

// Pixels are little-endian words, red in the low byte.
inline uint32_t Hash(uint32_t p) {
    p ^= p >> 16;
    p ^= p >> 8;
    return p & 63;
}

// Adds four bytes lane by lane, each modulo 256.
inline uint32_t AddLanes(uint32_t p, uint32_t d) {
    return ((p & 0x7F7F7F7Fu) + (d & 0x7F7F7F7Fu)) ^ ((p ^ d) & 0x80808080u);
}

// A signed field of `bits` bits as a byte (two's complement modulo 256).
template <int bits> inline uint32_t Signed(uint32_t v) {
    constexpr uint32_t half = 1u << (bits - 1);
    return (((v ^ half) - half) & 0xFFu);
}

inline uint32_t Lanes(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// Decodes chunks from in (until inEnd) into out (until outEnd); returns the
// pixels written. A chunk cut short by the end of the data ends the decode.
size_t DecodeChunks(const unsigned char* in, const unsigned char* inEnd, uint32_t* out, uint32_t* outEnd) {
    uint32_t* const start = out;
    uint32_t index[64] = {};
    uint32_t p = 0xFF000000u;
    while (out < outEnd && in < inEnd) {
        const uint32_t b1 = in[0];
        const size_t left = size_t(inEnd - in);
        if (b1 < 0x40) {
            p = index[b1];
            *out++ = p;
            ++in;
            continue;
        }
        if (b1 < 0x80) {
            size_t run;
            if (b1 < 0x60) {
                run = (b1 & 31) + 1;
                ++in;
            } else {
                if (left < 2) break;
                run = (((b1 & 31) << 8) | in[1]) + 33;
                in += 2;
            }
            run = std::min(run, size_t(outEnd - out));
            std::fill_n(out, run, p);
            out += run;
            continue;
        }
        if (b1 < 0xC0) {
            p = AddLanes(p, Lanes(Signed<2>((b1 >> 4) & 3), Signed<2>((b1 >> 2) & 3), Signed<2>(b1 & 3), 0));
            ++in;
        } else if (b1 < 0xE0) {
            if (left < 2) break;
            const uint32_t b2 = in[1];
            p = AddLanes(p, Lanes(Signed<5>(b1 & 31), Signed<4>(b2 >> 4), Signed<4>(b2 & 15), 0));
            in += 2;
        } else if (b1 < 0xF0) {
            if (left < 3) break;
            const uint32_t b2 = in[1], b3 = in[2];
            p = AddLanes(p, Lanes(Signed<5>(((b1 & 15) << 1) | (b2 >> 7)), Signed<5>((b2 >> 2) & 31),
                                  Signed<5>(((b2 & 3) << 3) | (b3 >> 5)), Signed<5>(b3 & 31)));
            in += 3;
        } else {
            const size_t need = 1 + ((b1 >> 3) & 1) + ((b1 >> 2) & 1) + ((b1 >> 1) & 1) + (b1 & 1);
            if (left < need) break;
            ++in;
            for (int channel = 0; channel < 4; ++channel)
                if (b1 & (8u >> channel)) {
                    const int shift = channel * 8;
                    p = (p & ~(0xFFu << shift)) | uint32_t(*in++) << shift;
                }
        }
        index[Hash(p)] = p;
        *out++ = p;
    }
    return size_t(out - start);
}

// Unpacks a "2zoq" file's stream into a new buffer of exactly its stated
// size; null when the stream is damaged, longer or shorter than stated, or
// the stated size is more than a file of this many pixels can need.
unsigned char* Unpack(const unsigned char* data, unsigned size, int64_t pixels, uint32_t* unpackedSize) {
    const uint32_t stated = ReadLE32(data + 8);
    if (stated < kHeaderSize || stated > kHeaderSize + pixels * kMostBytesPerPixel + kUnpackedSlack)
        return nullptr;
    auto* out = static_cast<unsigned char*>(MemoryManager::Alloc(stated, __FILE__, __LINE__, false));
    if (out == nullptr) return nullptr;
    unsigned length = stated;
    // bzip2's normal mode: it unpacks a page one and a half to two times as
    // fast as the small-memory mode, for about 1.3 MB more while it runs.
    const int result =
        BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out), &length,
                                   const_cast<char*>(reinterpret_cast<const char*>(data + kHeaderSize)),
                                   size - unsigned(kHeaderSize), 0, 0);
    if (result != BZ_OK || length != stated) {
        MemoryManager::Free(out);
        return nullptr;
    }
    *unpackedSize = stated;
    return out;
}

// The whole decode; scale is not used (QOI pages are never scaled).
unsigned char* Decode(const unsigned char* data, unsigned size, int, int* width, int* height) {
    NoSize(width, height);
    if (data == nullptr || size < kHeaderSize) return nullptr;
    const bool packed = HasTag(data, "2zoq");
    if (!packed && !HasTag(data, "fioq")) return nullptr;
    const uint32_t w = ReadLE16(data + 4), h = ReadLE16(data + 6);
    const int64_t pixels = int64_t(w) * h;
    // Chunk bytes: the file's own, or (packed) what the header says unpacks.
    const int64_t chunkBytes =
        packed ? int64_t(ReadLE32(data + 8)) - int64_t(kHeaderSize) : size - kHeaderSize;
    if (!SizeAllowed(w, h) || pixels > chunkBytes * kMostPixelsPerByte) return nullptr;

    // A packed file is unpacked before the pixels are allocated, so a broken
    // stream costs no image-sized buffer.
    const unsigned char* file = data;
    uint32_t fileSize = size;
    unsigned char* unpacked = nullptr;
    if (packed) {
        unpacked = Unpack(data, size, pixels, &fileSize);
        file = unpacked;
    }
    // The file decoded must be a "fioq" of the outer header's size, so that
    // its pixels fit the buffer made for that size.
    unsigned char* out = nullptr;
    if (file != nullptr && HasTag(file, "fioq") && ReadLE16(file + 4) == w && ReadLE16(file + 6) == h)
        out = AllocPixels(w, h, false);
    if (out == nullptr) {
        MemoryManager::Free(unpacked);
        return nullptr;
    }
    uint32_t* first = reinterpret_cast<uint32_t*>(out);
    const size_t made = DecodeChunks(file + kHeaderSize, file + fileSize, first, first + pixels);
    std::fill(first + made, first + pixels, 0u);
    MemoryManager::Free(unpacked);
    *width = int(w);
    *height = int(h);
    return out;
}

} // namespace

unsigned char* ReadQOIFFile(const void* data, unsigned size, int* width, int* height, bool) {
    return Decode(static_cast<const unsigned char*>(data), size, 1, width, height);
}

bool ReadQOIFFileHeader(const void* data, unsigned size, int* width, int* height, bool) {
    if (data == nullptr || size < 8) {
        NoSize(width, height);
        return false;
    }
    *width = int(ReadLE16(static_cast<const unsigned char*>(data) + 4));
    *height = int(ReadLE16(static_cast<const unsigned char*>(data) + 6));
    return true;
}

bool ReadQOIFFileAsync(const void* data, unsigned size, ImageDecodeCallback callback, long argument, bool) {
    return StartDecodeJob(data, size, 1, Decode, callback, argument);
}

void FreeQOIFFile(unsigned char* pixels) {
    MemoryManager::Free(pixels);
}
