// CBitmap32: conversions, image operations and saving.
#include "engine/graphics/bitmap/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/graphics/bitmap/image_write.h"
#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kAlphaStep = 0x20000000u;

bool Present(uint32_t word) {
    return word > 0x00FFFFFFu;
}

// The engine colour 0x00BBGGRR as this class's word 0xFFRRGGBB.
uint32_t OpaqueWord(unsigned colour) {
    return kOpaque | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

} // namespace

unsigned Graphics_Bitmap32::Color_Merge(unsigned a, unsigned b, double t) {
    unsigned result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double from = (double)(a >> shift & 0xFFu), to = (double)(b >> shift & 0xFFu);
        result |= ((unsigned)std::rint(t * to + (1.0 - t) * from) & 0xFFu) << shift;
    }
    return result;
}

// --- construction --------------------------------------------------------------------------------------

bool CBitmap32::Allocate(int w, int h) {
    __Free();
    if (w < 0 || h < 0 || (int64_t)w * h * 4 > INT32_MAX) return false;
    const int32_t bytes = w * h * 4;
    i_data.arr = static_cast<unsigned char*>(MemoryManager::Alloc((size_t)bytes, __FILE__, __LINE__, false));
    if (bytes > 0 && i_data.arr == nullptr) return false;
    i_data.length = bytes;
    i_width = w;
    i_height = h;
    i_valid = true;
    return true;
}

CBitmap32::CBitmap32(CBitmap32* other) {
    Assign(other);
}

CBitmap32::CBitmap32(CBitmap32* other, int x, int y, int w, int h) {
    // Negative corners and sides would reach outside the source.
    if (other == nullptr || !other->i_valid || x < 0 || y < 0 || w < 0 || h < 0) return;
    if ((int64_t)x + w > other->i_width || (int64_t)y + h > other->i_height) return;
    if (!Allocate(w, h)) return;
    for (int row = 0; row < h; ++row)
        memcpy(Pixels() + (size_t)row * w, other->Pixels() + (size_t)(y + row) * other->i_width + x,
               (size_t)w * 4);
}

CBitmap32::CBitmap32(int w, int h, unsigned colour) {
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    std::fill_n(Pixels(), (size_t)i_width * i_height, OpaqueWord(colour));
}

CBitmap32::CBitmap32(int w, int h, unsigned colour1, unsigned colour2, int kind) {
    const int width = std::max(w, 1), height = std::max(h, 1);
    if ((int64_t)width * height * 3 > INT32_MAX) return;
    TBitmap image;
    image.SetPixelFormat(6);
    image.SetWidth(width);
    image.SetHeight(height);
    int stride = 0;
    auto* rows = static_cast<unsigned char*>(image.LockBits(0, nullptr, &stride));
    if (rows == nullptr) return;
    auto put = [&](int x, int y, double t) {
        const unsigned c = Graphics_Bitmap32::Color_Merge(colour1, colour2, t);
        unsigned char* p = rows + (size_t)y * stride + (size_t)x * 3;
        p[0] = (unsigned char)(c >> 16);
        p[1] = (unsigned char)(c >> 8);
        p[2] = (unsigned char)c;
    };
    for (int y = 0; y < height && kind >= 0 && kind <= 5 && kind != 3; ++y) {
        for (int x = 0; x < width; ++x) {
            double t = 0.0;
            switch (kind) {
            case 0:
                t = (double)x / width;
                break;
            case 1:
                t = (double)y / height;
                break;
            case 2:
                t = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y)) /
                    (std::min(width, height) * 0.5);
                break;
            case 4:
                t = std::min(x, width - 1 - x) / (width * 0.5);
                break;
            case 5:
                t = std::min(y, height - 1 - y) / (height * 0.5);
                break;
            }
            put(x, y, t);
        }
    }
    if (kind == 3) {
        // Nested ellipses, each smaller one nearer colour2.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                put(x, y, 0.0);
        const double m = std::min(width, height) * 0.5;
        for (int j = 0; j < m; ++j) {
            const double rx = (width - 2.0 * j) / 2.0, ry = (height - 2.0 * j) / 2.0;
            for (int y = j; y < height - j; ++y) {
                for (int x = j; x < width - j; ++x) {
                    const double dx = x - width / 2.0, dy = y - height / 2.0;
                    if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0) put(x, y, j / m);
                }
            }
        }
    }
    image.UnlockBits(rows);
    ConvertOpaque(&image, false, false);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth) {
    if (bitmap == nullptr) return;
    const TPixelFormat format = bitmap->GetPixelFormat();
    if (format == 6 || format == 7) {
        ConvertOpaque(bitmap, removeBack, smooth);
        return;
    }
    IBitmap* copy = IBitmap::Create();
    copy->FromBitmap(bitmap);
    ConvertOpaque(copy, removeBack, smooth);
    delete copy;
}

CBitmap32::CBitmap32(int, IBitmap* bitmap, bool removeBack, bool smooth) {
    ConvertOpaque(bitmap, removeBack, smooth);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, int) {
    ConvertKeepingAlpha(bitmap, removeBack, smooth);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha) {
    if (keepAlpha)
        ConvertKeepingAlpha(bitmap, removeBack, smooth);
    else
        ConvertOpaque(bitmap, removeBack, smooth);
}

CBitmap32::~CBitmap32() {
    __Free();
}

void CBitmap32::ConvertOpaque(IBitmap* bitmap, bool removeBack, bool smooth) {
    if (bitmap == nullptr) return;
    const TPixelFormat format = bitmap->GetPixelFormat();
    if (format != 6 && format != 7) return;
    if (!Allocate(bitmap->GetWidth(), bitmap->GetHeight())) return;
    int stride = 0;
    auto* rows = static_cast<const unsigned char*>(bitmap->LockBits(0, nullptr, &stride));
    const int step = format == 6 ? 3 : 4;
    for (int y = 0; y < i_height && rows != nullptr; ++y) {
        const unsigned char* p = rows + (size_t)y * stride;
        uint32_t* out = Pixels() + (size_t)y * i_width;
        for (int x = 0; x < i_width; ++x, p += step)
            out[x] = kOpaque | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    bitmap->UnlockBits(const_cast<unsigned char*>(rows));
    RemoveAndSmooth(removeBack, smooth);
}

void CBitmap32::ConvertKeepingAlpha(IBitmap* bitmap, bool removeBack, bool smooth) {
    if (bitmap == nullptr) return;
    if (bitmap->GetNative() != nullptr) bitmap->FromBitmap(bitmap);
    if (bitmap->GetPixelFormat() != 7) return;
    if (!Allocate(bitmap->GetWidth(), bitmap->GetHeight())) return;
    int stride = 0;
    auto* rows = static_cast<const unsigned char*>(bitmap->LockBits(0, nullptr, &stride));
    for (int y = 0; y < i_height && rows != nullptr; ++y)
        memcpy(Pixels() + (size_t)y * i_width, rows + (size_t)y * stride, (size_t)i_width * 4);
    bitmap->UnlockBits(const_cast<unsigned char*>(rows));
    RemoveAndSmooth(removeBack, smooth);
}

void CBitmap32::RemoveAndSmooth(bool removeBack, bool smooth) {
    if (!removeBack) return;
    RemoveBackground();
    if (smooth) SmoothEdges();
}

// --- operations ----------------------------------------------------------------------------------------

void CBitmap32::RemoveBackground() {
    if (!HasPixels()) return;
    uint32_t* pixels = Pixels();
    const uint32_t key = pixels[(size_t)(i_height - 1) * i_width] & 0x00FFFFFFu;
    for (size_t i = 0, n = (size_t)i_width * i_height; i < n; ++i)
        if ((pixels[i] & 0x00FFFFFFu) == key) pixels[i] = key;
    ImproveBoundary();
}

void CBitmap32::ImproveBoundary() {
    if (!HasPixels()) return;
    const int w = i_width, h = i_height;
    uint32_t* p = Pixels();
    // Left, right, above, below; a neighbour outside the bitmap is skipped.
    const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int i = 0; i < w * h; ++i) {
        if (Present(p[i])) continue;
        const int x = i % w, y = i / w;
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx >= 0 && nx < w && ny >= 0 && ny < h && Present(p[ny * w + nx])) {
                p[i] = p[ny * w + nx] & 0x00FFFFFFu;
                break;
            }
        }
    }
}

void CBitmap32::SmoothEdges() {
    if (!HasPixels()) return;
    uint32_t* pixels = Pixels();
    const int w = i_width, h = i_height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (Present(pixels[(size_t)y * w + x])) continue;
            for (int by = std::max(y - 1, 0); by <= std::min(y + 1, h - 1); ++by)
                for (int bx = std::max(x - 1, 0); bx <= std::min(x + 1, w - 1); ++bx) {
                    uint32_t& q = pixels[(size_t)by * w + bx];
                    if (q >= kAlphaStep) q -= kAlphaStep;
                }
        }
    }
}

void CBitmap32::SetAlpha(int a) {
    if (!HasPixels()) return;
    const uint32_t alpha = uint32_t(a & 0xFF) << 24;
    uint32_t* pixels = Pixels();
    for (size_t i = 0, n = (size_t)i_width * i_height; i < n; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | alpha;
}

void CBitmap32::SetAlphaFromBitmap(CBitmap32* other) {
    if (!i_valid || other == nullptr || !other->i_valid) return;
    const int w = std::min(i_width, other->i_width), h = std::min(i_height, other->i_height);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = Pixels() + (size_t)y * i_width;
        const uint32_t* source = other->Pixels() + (size_t)y * other->i_width;
        for (int x = 0; x < w; ++x) {
            const uint32_t s = source[x];
            const uint32_t grey = ((s & 0xFF) + (s >> 8 & 0xFF) + (s >> 16 & 0xFF)) / 3;
            const uint32_t alpha = std::min(row[x] >> 24, grey);
            row[x] = (row[x] & 0x00FFFFFFu) | alpha << 24;
        }
    }
}

void CBitmap32::Stretch(int w, int h) {
    if (!i_valid || (w == i_width && h == i_height)) return;
    // A negative side has no pixels to hold.
    if (w < 0 || h < 0 || (int64_t)w * h * 4 > INT32_MAX) return;
    const int32_t bytes = w * h * 4;
    auto* stretched = static_cast<uint32_t*>(MemoryManager::Alloc((size_t)bytes, __FILE__, __LINE__, false));
    if (bytes > 0 && stretched == nullptr) return;
    const uint32_t* source = Pixels();
    for (int i = 0; i < h && w > 0; ++i) {
        const uint32_t* row = source + (size_t)((int64_t)i_height * i / h) * i_width;
        for (int j = 0; j < w; ++j)
            stretched[(size_t)i * w + j] = row[(int64_t)i_width * j / w];
    }
    MemoryManager::Free(i_data.arr);
    i_data.arr = reinterpret_cast<unsigned char*>(stretched);
    i_data.length = bytes;
    i_width = w;
    i_height = h;
}

tagOvRECT* CBitmap32::BoundingBox() {
    auto* box = static_cast<tagOvRECT*>(MemoryManager::Alloc(sizeof(tagOvRECT), __FILE__, __LINE__, true));
    if (box == nullptr || !i_valid || i_width == 0 || i_height == 0) return box;
    int left = i_width - 1, top = i_height - 1, right = 0, bottom = 0;
    const uint32_t* pixels = Pixels();
    for (int y = 0; y < i_height; ++y) {
        for (int x = 0; x < i_width; ++x) {
            if (!Present(pixels[(size_t)y * i_width + x])) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    *box = {(float)left, (float)top, (float)right, (float)bottom};
    return box;
}

IBitmap* CBitmap32::CreateBitmap32() {
    if (!i_valid) return nullptr;
    IBitmap* bitmap = IBitmap::Create();
    FillBitmap32(bitmap, Pixels(), i_width, i_height);
    return bitmap;
}

void CBitmap32::Assign(CBitmap32* other) {
    if (other == this) return;
    __Free();
    if (other == nullptr || !other->i_valid) return;
    if (!Allocate(other->i_width, other->i_height)) return;
    if (i_data.length > 0) memcpy(i_data.arr, other->i_data.arr, (size_t)i_data.length);
}

bool CBitmap32::SaveToFile(const char* path) {
    if (!i_valid) return false;
    // Encoded before the file is opened, so a failed encoding leaves an
    // existing file as it was.
    int size = 0;
    unsigned char* png = EncodePNG32(i_data.arr, i_width, i_height, &size, true);
    if (png == nullptr) return false;
    FILE* file = path != nullptr ? fopen(path, "wb") : nullptr;
    if (file == nullptr) {
        rel_csol.Output("[write_png_file] File %s could not be opened for writing\n", path ? path : "(null)");
        MemoryManager::Free(png);
        return false;
    }
    const bool written = fwrite(png, 1, (size_t)size, file) == (size_t)size;
    const bool closed = fclose(file) == 0;
    MemoryManager::Free(png);
    if (!written || !closed) rel_csol.Output("[write_png_file] Error during writing bytes\n");
    return written && closed;
}

void CBitmap32::__Free() {
    MemoryManager::Free(i_data.arr);
    i_data = {0, nullptr};
    i_width = i_height = 0;
    i_valid = false;
}
