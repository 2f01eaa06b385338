// PVRTC decoding and the upload of legacy PVR texture files.
#include "engine/host/view/pvrtc_decoder.h"

#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "engine/support/bytes/little_endian.h"
#include "engine/support/console.h"

namespace {

constexpr size_t kPVRHeaderSize = 52;
constexpr int kMaxDimension = 1 << 30;

bool IsPowerOfTwo(int64_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// A block colour with 5-bit red, green and blue and 4-bit alpha.
struct Colour5554 {
    int r, g, b, a;
};

int Expand4To5(int v) {
    return (v << 1) | (v >> 3);
}

// Colour A: bits 1-15 of the colour word.
Colour5554 UnpackColourA(uint32_t word) {
    if (word & 0x8000u) {
        int b4 = (word >> 1) & 0xF;
        return {(int)(word >> 10) & 0x1F, (int)(word >> 5) & 0x1F, Expand4To5(b4), 0xF};
    }
    int b3 = (word >> 1) & 0x7;
    return {Expand4To5((word >> 8) & 0xF), Expand4To5((word >> 4) & 0xF), (b3 << 2) | (b3 >> 1),
            (int)((word >> 12) & 0x7) << 1};
}

// Colour B: bits 16-31 of the colour word.
Colour5554 UnpackColourB(uint32_t word) {
    if (word & 0x80000000u) {
        return {(int)(word >> 26) & 0x1F, (int)(word >> 21) & 0x1F, (int)(word >> 16) & 0x1F, 0xF};
    }
    return {Expand4To5((word >> 24) & 0xF), Expand4To5((word >> 20) & 0xF), Expand4To5((word >> 16) & 0xF),
            (int)((word >> 28) & 0x7) << 1};
}

// Position of block (x, y) in the Morton-ordered data of a grid of
// xSize x ySize blocks (both powers of two).
uint32_t TwiddleIndex(uint32_t xSize, uint32_t ySize, uint32_t x, uint32_t y) {
    const uint32_t minSize = xSize < ySize ? xSize : ySize;
    uint32_t rest = xSize < ySize ? y : x;
    uint32_t index = 0;
    uint32_t shift = 0;
    for (uint32_t bit = 1; bit < minSize; bit <<= 1, ++shift) {
        if (y & bit) index |= 1u << (2 * shift);
        if (x & bit) index |= 2u << (2 * shift);
    }
    return index | (rest >> shift) << (2 * shift);
}

// 2 bpp modulation layouts of a block whose mode bit is set: which
// neighbours an unstored pixel averages.
enum SubMode : uint8_t { kDirect, kAverageHV, kAverageH, kAverageV };

// The decoded block grid: colours per block, the raw 2-bit modulation value
// per pixel (stored pixels only in the 2 bpp averaging layouts) and the
// modulation layout per block.
class PVRTCImage {
public:
    PVRTCImage(const uint8_t* data, bool twoBit, int width, int height)
        : m_twoBit(twoBit), m_blockW(twoBit ? 8 : 4), m_blockH(4), m_width(width), m_height(height),
          m_xBlocks(width / m_blockW), m_yBlocks(height / m_blockH) {
        const size_t blocks = (size_t)m_xBlocks * m_yBlocks;
        m_a.resize(blocks);
        m_b.resize(blocks);
        m_mode.resize(blocks);
        m_raw.assign((size_t)width * height, 0);
        for (int by = 0; by < m_yBlocks; ++by) {
            for (int bx = 0; bx < m_xBlocks; ++bx) {
                const uint8_t* p = data + 8 * (size_t)TwiddleIndex(m_xBlocks, m_yBlocks, bx, by);
                UnpackBlock(bx, by, ReadLE32(p), ReadLE32(p + 4));
            }
        }
    }

    // The pixel at (x, y) as 8-bit RGBA.
    void Pixel(int x, int y, uint8_t* out) const {
        int a[4], b[4];
        Interpolate(x, y, a, b);
        bool punchThrough = false;
        const int m = Modulation(x, y, &punchThrough);
        for (int c = 0; c < 4; ++c)
            out[c] = (uint8_t)((a[c] * (8 - m) + b[c] * m) / 8);
        if (punchThrough) out[3] = 0;
    }

private:
    size_t BlockAt(int bx, int by) const {
        bx = (bx % m_xBlocks + m_xBlocks) % m_xBlocks;
        by = (by % m_yBlocks + m_yBlocks) % m_yBlocks;
        return (size_t)by * m_xBlocks + bx;
    }
    uint8_t& Raw(int x, int y) { return m_raw[(size_t)y * m_width + x]; }
    int RawWrapped(int x, int y) const {
        x = (x + m_width) % m_width;
        y = (y + m_height) % m_height;
        return m_raw[(size_t)y * m_width + x];
    }

    void UnpackBlock(int bx, int by, uint32_t modulation, uint32_t colour) {
        const size_t i = BlockAt(bx, by);
        m_a[i] = UnpackColourA(colour);
        m_b[i] = UnpackColourB(colour);
        const bool modeBit = (colour & 1) != 0;
        const int x0 = bx * m_blockW, y0 = by * m_blockH;
        if (!m_twoBit) {
            m_mode[i] = modeBit ? 1 : 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x, modulation >>= 2)
                    Raw(x0 + x, y0 + y) = modulation & 3;
            return;
        }
        if (!modeBit) {
            // One bit a pixel: colour A or colour B.
            m_mode[i] = kDirect;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x, modulation >>= 1)
                    Raw(x0 + x, y0 + y) = (modulation & 1) ? 3 : 0;
            return;
        }
        // The low bits of the first and the centre stored value pick the
        // layout; each then takes its neighbour bit's value.
        SubMode sub = kAverageHV;
        if (modulation & 1) {
            sub = (modulation & (1u << 20)) ? kAverageV : kAverageH;
            modulation = (modulation & (1u << 21)) ? modulation | (1u << 20) : modulation & ~(1u << 20);
        }
        modulation = (modulation & 2) ? modulation | 1u : modulation & ~1u;
        m_mode[i] = sub;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (((x ^ y) & 1) != 0) continue;
                Raw(x0 + x, y0 + y) = modulation & 3;
                modulation >>= 2;
            }
        }
    }

    // Colours A and B at (x, y) in 8 bits a channel, bilinear between the
    // four nearest block centres.
    void Interpolate(int x, int y, int* a, int* b) const {
        const int fx = x - m_blockW / 2, fy = y - m_blockH / 2;
        const int bx = fx >= 0 ? fx / m_blockW : -((m_blockW - 1 - fx) / m_blockW);
        const int by = fy >= 0 ? fy / m_blockH : -((m_blockH - 1 - fy) / m_blockH);
        const int ix = fx - bx * m_blockW, iy = fy - by * m_blockH;
        const size_t p = BlockAt(bx, by), q = BlockAt(bx + 1, by);
        const size_t r = BlockAt(bx, by + 1), s = BlockAt(bx + 1, by + 1);
        const int wp = (m_blockW - ix) * (m_blockH - iy), wq = ix * (m_blockH - iy);
        const int wr = (m_blockW - ix) * iy, ws = ix * iy;
        // The weights sum to 16 (4 bpp) or 32 (2 bpp): bring both to 4
        // fraction bits, then widen by bit replication.
        const int shift = m_twoBit ? 1 : 0;
        auto mix = [&](const std::vector<Colour5554>& c, int* out) {
            const Colour5554 &P = c[p], &Q = c[q], &R = c[r], &S = c[s];
            const int red = (P.r * wp + Q.r * wq + R.r * wr + S.r * ws) >> shift;
            const int green = (P.g * wp + Q.g * wq + R.g * wr + S.g * ws) >> shift;
            const int blue = (P.b * wp + Q.b * wq + R.b * wr + S.b * ws) >> shift;
            const int alpha = (P.a * wp + Q.a * wq + R.a * wr + S.a * ws) >> shift;
            out[0] = (red >> 1) + (red >> 6);
            out[1] = (green >> 1) + (green >> 6);
            out[2] = (blue >> 1) + (blue >> 6);
            out[3] = alpha + (alpha >> 4);
        };
        mix(m_a, a);
        mix(m_b, b);
    }

    // The modulation weight out of 8 at (x, y).
    int Modulation(int x, int y, bool* punchThrough) const {
        static constexpr int kWeights[4] = {0, 3, 5, 8};
        static constexpr int kPunchWeights[4] = {0, 4, 4, 8};
        const uint8_t mode = m_mode[BlockAt(x / m_blockW, y / m_blockH)];
        const int v = m_raw[(size_t)y * m_width + x];
        if (!m_twoBit) {
            if (mode == 0) return kWeights[v];
            *punchThrough = v == 2;
            return kPunchWeights[v];
        }
        if (mode == kDirect || ((x ^ y) & 1) == 0) return kWeights[v];
        const int left = kWeights[RawWrapped(x - 1, y)], right = kWeights[RawWrapped(x + 1, y)];
        const int up = kWeights[RawWrapped(x, y - 1)], down = kWeights[RawWrapped(x, y + 1)];
        if (mode == kAverageH) return (left + right + 1) / 2;
        if (mode == kAverageV) return (up + down + 1) / 2;
        return (left + right + up + down + 2) / 4;
    }

    bool m_twoBit;
    int m_blockW, m_blockH;
    int m_width, m_height;
    int m_xBlocks, m_yBlocks;
    std::vector<Colour5554> m_a, m_b;
    std::vector<uint8_t> m_mode;
    std::vector<uint8_t> m_raw;
};

int PaddedWidth(bool twoBit, int width) {
    const int minimum = twoBit ? 16 : 8;
    return width < minimum ? minimum : width;
}
int PaddedHeight(int height) {
    return height < 8 ? 8 : height;
}

} // namespace

size_t PVRTCDataSize(bool do2bitMode, int width, int height) {
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) return 0;
    const uint64_t pixels = (uint64_t)PaddedWidth(do2bitMode, width) * (uint64_t)PaddedHeight(height);
    return (size_t)(pixels / (do2bitMode ? 4 : 2));
}

int PVRTDecompressPVRTC(const void* data, int do2bitMode, int width, int height, unsigned char* out) {
    const bool twoBit = do2bitMode != 0;
    const size_t size = PVRTCDataSize(twoBit, width, height);
    if (size == 0) return 0;
    // Images below the 2 x 2 block minimum are decoded at that size and cut.
    const PVRTCImage image(static_cast<const uint8_t*>(data), twoBit, PaddedWidth(twoBit, width),
                           PaddedHeight(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Pixel(x, y, out + 4 * ((size_t)y * width + x));
    return (int)size;
}

PVRHeaderResult PVRReadHeader(const void* file, size_t fileSize, PVRFileInfo* info, const char** reason) {
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    if (file == nullptr || fileSize < 48 || memcmp(bytes + 44, "PVR!", 4) != 0)
        return PVRHeaderResult::NotPVR;
    auto invalid = [&](const char* why) {
        if (reason != nullptr) *reason = why;
        return PVRHeaderResult::Invalid;
    };
    if (fileSize < kPVRHeaderSize) return invalid("the file ends inside the header");
    const uint32_t headerSize = ReadLE32(bytes);
    const uint32_t height = ReadLE32(bytes + 4);
    const uint32_t width = ReadLE32(bytes + 8);
    const uint32_t bitCount = ReadLE32(bytes + 24);
    if (headerSize < kPVRHeaderSize || headerSize > fileSize) return invalid("bad header size");
    if (width > (uint32_t)kMaxDimension || height > (uint32_t)kMaxDimension || !IsPowerOfTwo(width) ||
        !IsPowerOfTwo(height))
        return invalid("width and height must be powers of two");
    const bool twoBit = bitCount == 2;
    const size_t dataSize = PVRTCDataSize(twoBit, (int)width, (int)height);
    if (dataSize > fileSize - headerSize) return invalid("the image data is cut short");
    *info = {(int)width, (int)height, twoBit, headerSize, dataSize};
    return PVRHeaderResult::Ok;
}

bool GLUploadPVRTTexture(int, int, const void* file, size_t fileSize) {
    PVRFileInfo info{};
    const char* reason = nullptr;
    switch (PVRReadHeader(file, fileSize, &info, &reason)) {
    case PVRHeaderResult::NotPVR:
        return false;
    case PVRHeaderResult::Invalid:
        rel_csol.Output("PVR texture not uploaded: %s\n", reason);
        return false;
    case PVRHeaderResult::Ok:
        break;
    }
    std::vector<unsigned char> pixels((size_t)info.width * info.height * 4);
    PVRTDecompressPVRTC(static_cast<const uint8_t*>(file) + info.dataOffset, info.do2bitMode, info.width,
                        info.height, pixels.data());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, info.width, info.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return true;
}
