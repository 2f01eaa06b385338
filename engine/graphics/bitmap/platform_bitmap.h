// Platform bitmaps: IBitmap (a bitmap with a pixel format, a size and
// lockable pixel rows) and IBitmapLoader (a source of decoded frames), with
// their in-memory forms TBitmap and BitmapLoader. Decoding image files is the
// image decoders' work; a loader only wraps pixels that are already decoded.
//
// Callers: surfaces read back into platform bitmaps, CBitmap32 converts them,
// sprites are built from loaders. Main thread. Results of the Create
// functions belong to the caller (delete).
//
// Pixel formats (TPixelFormat) and the bytes of one row for width w
// (integer division):
//   1  1 bit     w / 8        5  16 bits   w x 2
//   2  4 bits    w / 2        6  24 bits   w x 3
//   3  8 bits    w            7  32 bits   w x 4 (the default;
//   4  15 bits   w x 2                     any other number counts as 7)
//
// The bitmap block (little-endian; a bitmap file image without its two
// signature bytes), followed at the data offset by the rows, top-down:
//   0 s32 file size (not written)   20 s32 height
//   4 s32 reserved                  24 u16 planes (1)
//   8 s32 data offset (52)          26 u16 bits per pixel
//  12 s32 header size (40)          28 s32 compression (0)
//  16 s32 width                     32..51 not written
#pragma once

#include <cstdint>

using TPixelFormat = int;

// The format of a bit count: 1 -> 1, 4 -> 2, 8 -> 3, 15 -> 4, 16 -> 5,
// 24 -> 6, anything else -> 7.
TPixelFormat GetTPixelFormat(int bits);

struct SDIB {
    int32_t fileSize;
    int32_t reserved;
    int32_t dataOffset;
    int32_t headerSize;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitsPerPixel;
    int32_t compression;
};
static_assert(sizeof(SDIB) == 32);
constexpr int kBitmapDataOffset = 52;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() = 0;
    virtual void SetPixelFormat(TPixelFormat format) = 0;
    virtual TPixelFormat GetPixelFormat() = 0;
    // The pixel rows, allocated (zero-filled) on first use: stores the row
    // stride in *stride and the address of the given row in *bits (each when
    // not null); returns the address of row 0.
    virtual void* LockBits(int row, void** bits, int* stride) = 0;
    virtual void UnlockBits(void* bits) = 0;
    // Becomes a copy of other's block, size and format.
    virtual void FromBitmap(IBitmap* other) = 0;
    // Frees the pixels.
    virtual void Clear() = 0;
    // A native image handle; null on this platform.
    virtual void* GetNative() = 0;
    // Adopts a block of length bytes (its own from then on).
    virtual void SetDIB(SDIB* block, int length) = 0;

    // A new, empty TBitmap.
    static IBitmap* Create();
};

// Makes bitmap a 32-bit (format 7) width x height bitmap holding the pixel
// rows (width x 4 bytes each, top-down, no padding); false, with the rows
// left unset, when its pixels cannot be had (a size past a block's length).
bool FillBitmap32(IBitmap* bitmap, const void* pixels, int width, int height);

// The in-memory bitmap: one block from the memory manager holding the header
// and the rows. Size and format are set before the first LockBits; changing
// them later resizes the block (the bytes kept as they lie, new bytes zero).
class TBitmap : public IBitmap {
public:
    TBitmap();
    explicit TBitmap(void* native); // the native bitmap is ignored
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int width) override;
    int GetWidth() override { return i_width; }
    void SetHeight(int height) override;
    int GetHeight() override { return i_height; }
    void SetPixelFormat(TPixelFormat format) override;
    TPixelFormat GetPixelFormat() override { return i_pixelFormat; }
    void* LockBits(int row, void** bits, int* stride) override;
    void UnlockBits(void*) override {}
    void FromBitmap(IBitmap* other) override;
    void Clear() override;
    void* GetNative() override { return i_native; }
    void SetDIB(SDIB* block, int length) override;

    // Recomputes the stride.
    void Create();
    // Takes the pixel address, size and format from the block's header.
    void Setup();

    // The block, or null before the first lock.
    SDIB* i_block = nullptr;
    void* i_native = nullptr;
    int32_t i_blockLength = 0; // bytes of the block
    unsigned char* i_pixels = nullptr;
    TPixelFormat i_pixelFormat = 7;
    int32_t i_width = 0, i_height = 0;
    int32_t i_stride = 0;
    int32_t i_changes = -1; // raised by every setter, Clear, FromBitmap and the destructor

private:
    void Changed();
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool Animated() = 0;
    virtual int GetFrameCount() = 0;
    // A new platform bitmap holding a copy of frame `frame`; null for a frame
    // the loader does not have.
    virtual IBitmap* Create(int frame) = 0;

    // A loader of one frame: w x h 32-bit pixels, copied.
    static IBitmapLoader* Create(void* pixels, int width, int height);
    // Loaders of image files: this platform decodes none here, so they have
    // no frames.
    static IBitmapLoader* Create(const char* path);
    static IBitmapLoader* Create(void* data, int length);
};

class BitmapLoader : public IBitmapLoader {
public:
    // One frame of w x h 32-bit pixels; a negative size, or one too large for
    // a block, gives no frame.
    BitmapLoader(void* pixels, int width, int height);
    explicit BitmapLoader(const char* path);
    BitmapLoader(void* data, int length);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool Animated() override { return false; }
    int GetFrameCount() override { return i_frameCount; }
    IBitmap* Create(int frame) override;

    SDIB* i_block = nullptr;
    int32_t i_frameCount = 0;
    int32_t i_unused = 1;
};
