// TBitmap and BitmapLoader: platform bitmaps held in one memory-manager block.
#include "engine/graphics/bitmap/platform_bitmap.h"

#include <cstring>

#include "engine/support/memory/memory_manager.h"

namespace {

int RowBytes(TPixelFormat format, int width) {
    switch (format) {
    case 1:
        return width / 8;
    case 2:
        return width / 2;
    case 3:
        return width;
    case 4:
    case 5:
        return width * 2;
    case 6:
        return width * 3;
    default:
        return width * 4;
    }
}

int BitsPerPixel(TPixelFormat format) {
    static const int kBits[] = {32, 1, 4, 8, 15, 16, 24};
    return format >= 1 && format <= 6 ? kBits[format] : 32;
}

// Block bytes for rows of `stride` bytes after the header; a negative side
// counts as no rows. -1 when that does not fit in a block length.
int64_t BlockBytes(int64_t offset, int stride, int height) {
    const int64_t rows = stride > 0 && height > 0 ? (int64_t)stride * height : 0;
    const int64_t total = offset + rows;
    return total > INT32_MAX ? -1 : total;
}

void WriteHeader(SDIB* block, int width, int height, TPixelFormat format) {
    block->dataOffset = kBitmapDataOffset;
    block->headerSize = 40;
    block->width = width;
    block->height = height;
    block->planes = 1;
    block->bitsPerPixel = (uint16_t)BitsPerPixel(format);
    block->compression = 0;
}

// The header of a block of `length` bytes describes rows that lie inside it.
bool HeaderFits(const SDIB* block, int length) {
    if (block == nullptr || length < (int)sizeof(SDIB)) return false;
    const int offset = block->dataOffset;
    if (offset < (int)sizeof(SDIB) || offset > length || block->width < 0 || block->height < 0) return false;
    const int64_t need =
        BlockBytes(offset, RowBytes(GetTPixelFormat(block->bitsPerPixel), block->width), block->height);
    return need >= 0 && need <= length;
}

SDIB* CopyBlock(const SDIB* block, int length) {
    auto* copy = static_cast<SDIB*>(MemoryManager::Alloc((size_t)length, __FILE__, __LINE__, false));
    if (copy != nullptr) memcpy(copy, block, (size_t)length);
    return copy;
}

} // namespace

bool FillBitmap32(IBitmap* bitmap, const void* pixels, int width, int height) {
    bitmap->SetPixelFormat(7);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    int stride = 0;
    auto* rows = static_cast<unsigned char*>(bitmap->LockBits(0, nullptr, &stride));
    const size_t rowBytes = (size_t)width * 4;
    for (int y = 0; y < height && rows != nullptr; ++y)
        memcpy(rows + (size_t)y * stride, static_cast<const unsigned char*>(pixels) + (size_t)y * rowBytes,
               rowBytes);
    bitmap->UnlockBits(rows);
    return rows != nullptr;
}

TPixelFormat GetTPixelFormat(int bits) {
    switch (bits) {
    case 1:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 15:
        return 4;
    case 16:
        return 5;
    case 24:
        return 6;
    default:
        return 7;
    }
}

IBitmap* IBitmap::Create() {
    return new TBitmap();
}

TBitmap::TBitmap() = default;
TBitmap::TBitmap(void*) {}

TBitmap::~TBitmap() {
    MemoryManager::Free(i_block);
    ++i_changes;
}

void TBitmap::Create() {
    i_stride = RowBytes(i_pixelFormat, i_width);
}

void TBitmap::Changed() {
    ++i_changes;
    Create();
    if (i_block == nullptr) return;
    // A block made for another size or format is resized, so that the rows
    // the new size describes lie inside it.
    // An adopted block whose header had no room before its rows gets the
    // standard layout.
    const int offset = i_block->dataOffset < (int)sizeof(SDIB) ? kBitmapDataOffset : i_block->dataOffset;
    const int64_t need = BlockBytes(offset, i_stride, i_height);
    if (need != i_blockLength) {
        void* grown =
            need > 0 ? MemoryManager::ReAlloc(i_block, (size_t)need, __FILE__, __LINE__, true) : nullptr;
        if (grown == nullptr) {
            Clear();
            return;
        }
        i_block = static_cast<SDIB*>(grown);
        i_blockLength = (int32_t)need;
    }
    i_pixels = reinterpret_cast<unsigned char*>(i_block) + offset;
    WriteHeader(i_block, i_width, i_height, i_pixelFormat);
    i_block->dataOffset = offset;
}

void TBitmap::SetWidth(int width) {
    i_width = width;
    Changed();
}

void TBitmap::SetHeight(int height) {
    i_height = height;
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    i_pixelFormat = format;
    Changed();
}

void* TBitmap::LockBits(int row, void** bits, int* stride) {
    if (i_block == nullptr) {
        const int64_t bytes = BlockBytes(kBitmapDataOffset, i_stride, i_height);
        if (bytes > 0)
            i_block = static_cast<SDIB*>(MemoryManager::Alloc((size_t)bytes, __FILE__, __LINE__, true));
        if (i_block != nullptr) {
            // The whole header, so that a copy (FromBitmap) reads this size back.
            WriteHeader(i_block, i_width, i_height, i_pixelFormat);
            i_blockLength = (int32_t)bytes;
            i_pixels = reinterpret_cast<unsigned char*>(i_block) + kBitmapDataOffset;
        }
    }
    if (stride != nullptr) *stride = i_stride;
    if (bits != nullptr) *bits = i_pixels != nullptr ? i_pixels + (ptrdiff_t)row * i_stride : nullptr;
    return i_pixels;
}

void TBitmap::Clear() {
    MemoryManager::Free(i_block);
    i_block = nullptr;
    i_pixels = nullptr;
    i_blockLength = 0;
    ++i_changes;
}

void TBitmap::FromBitmap(IBitmap* other) {
    // A copy of itself keeps what it has.
    if (other == this) {
        ++i_changes;
        return;
    }
    Clear();
    if (other == nullptr) return;
    i_width = other->GetWidth();
    i_height = other->GetHeight();
    auto* source = dynamic_cast<TBitmap*>(other);
    if (source != nullptr && HeaderFits(source->i_block, source->i_blockLength)) {
        i_block = CopyBlock(source->i_block, source->i_blockLength);
        if (i_block != nullptr) {
            i_blockLength = source->i_blockLength;
            Setup();
        }
    }
    ++i_changes;
}

void TBitmap::Setup() {
    if (!HeaderFits(i_block, i_blockLength)) return;
    i_pixels = reinterpret_cast<unsigned char*>(i_block) + i_block->dataOffset;
    i_width = i_block->width;
    i_height = i_block->height;
    i_pixelFormat = GetTPixelFormat(i_block->bitsPerPixel);
    Create();
}

void TBitmap::SetDIB(SDIB* block, int length) {
    if (block != i_block) MemoryManager::Free(i_block);
    i_block = block;
    i_blockLength = length;
    i_pixels = nullptr;
    i_width = i_height = 0;
    i_pixelFormat = 7;
    // Rows of width x 4 bytes must lie inside the block, or nothing is taken.
    const bool sane = block != nullptr && length >= (int)sizeof(SDIB) &&
                      block->dataOffset >= (int)sizeof(SDIB) && block->width >= 0 &&
                      block->width <= INT32_MAX / 4 && block->height >= 0;
    const int64_t need = sane ? BlockBytes(block->dataOffset, block->width * 4, block->height) : -1;
    if (need >= 0 && need <= length) {
        i_pixels = reinterpret_cast<unsigned char*>(block) + block->dataOffset;
        i_width = block->width;
        i_height = block->height;
    }
    Create();
}

// --- loaders ----------------------------------------------------------------------------------------------

BitmapLoader::BitmapLoader(void* pixels, int width, int height) {
    if (width < 0 || height < 0 || width > INT32_MAX / 4) return;
    const int64_t bytes = BlockBytes(kBitmapDataOffset, width * 4, height);
    if (bytes < 0) return;
    i_block = static_cast<SDIB*>(MemoryManager::Alloc((size_t)bytes, __FILE__, __LINE__, false));
    if (i_block == nullptr) return;
    WriteHeader(i_block, width, height, 7);
    if (pixels != nullptr && bytes > kBitmapDataOffset)
        memcpy(reinterpret_cast<unsigned char*>(i_block) + kBitmapDataOffset, pixels,
               (size_t)(bytes - kBitmapDataOffset));
    i_frameCount = 1;
}

BitmapLoader::BitmapLoader(const char*) {}
BitmapLoader::BitmapLoader(void*, int) {}

BitmapLoader::~BitmapLoader() {
    MemoryManager::Free(i_block);
}

IBitmap* BitmapLoader::Create(int frame) {
    if (frame < 0 || frame >= i_frameCount) return nullptr;
    const int length = kBitmapDataOffset + i_block->width * i_block->height * 4;
    auto* bitmap = new TBitmap();
    bitmap->i_block = CopyBlock(i_block, length);
    if (bitmap->i_block == nullptr) return bitmap;
    bitmap->i_blockLength = length;
    bitmap->i_pixels = reinterpret_cast<unsigned char*>(bitmap->i_block) + bitmap->i_block->dataOffset;
    bitmap->i_width = i_block->width;
    bitmap->i_height = i_block->height;
    bitmap->i_pixelFormat = 7;
    bitmap->i_stride = i_block->width * 4;
    return bitmap;
}

IBitmapLoader* IBitmapLoader::Create(void* pixels, int width, int height) {
    return new BitmapLoader(pixels, width, height);
}

IBitmapLoader* IBitmapLoader::Create(const char* path) {
    return new BitmapLoader(path);
}

IBitmapLoader* IBitmapLoader::Create(void* data, int length) {
    return new BitmapLoader(data, length);
}
