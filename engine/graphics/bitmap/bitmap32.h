// CBitmap32, the engine's in-memory 32-bit image: frame bitmaps of run-time
// sprites and the source of their collision masks, textures made from pixels,
// and the bitmaps of backgrounds and of the sprite-saving builtins. Converts
// platform bitmaps (with optional key-colour removal and edge smoothing) and
// offers the image operations the sprite code needs. Main thread.
//
// Pixels are 32-bit words, rows top-down, i_width words a row with no gap.
// The class's own colour conversions write alpha << 24 | red << 16 |
// green << 8 | blue (an engine colour 0x00BBGGRR becomes 0xFFRRGGBB); pixels
// copied from elsewhere keep their source's byte order. A pixel is
// transparent when its alpha is 0 (word <= 0x00FFFFFF), present otherwise.
// An invalid bitmap has no pixels and size 0 x 0; every operation does
// nothing on one. Sizes whose byte length does not fit in i_data.length, and
// rectangles with a negative corner or side, give invalid bitmaps.
#pragma once

#include <cstdint>

class IBitmap;

// A rectangle of four floats: left, top, right, bottom.
struct tagOvRECT {
    float left, top, right, bottom;
};

// A length-and-array pair of bytes from the memory manager.
struct OvByteArray {
    int32_t length;
    unsigned char* arr;
};

class CBitmap32 {
public:
    // A copy (valid flag, size, pixels).
    explicit CBitmap32(CBitmap32* other);
    // The w x h pixels at (x, y) of other; invalid unless other is valid and
    // the rectangle lies inside it.
    CBitmap32(CBitmap32* other, int x, int y, int w, int h);
    // w x h (each at least 1) opaque pixels of the engine colour (red in bits
    // 0..7, green 8..15, blue 16..23).
    CBitmap32(int w, int h, unsigned colour);
    // A gradient from colour1 to colour2. kind: 0 horizontal, 1 vertical,
    // 2 rectangle, 3 ellipse, 4 double horizontal, 5 double vertical; any
    // other kind is opaque black.
    CBitmap32(int w, int h, unsigned colour1, unsigned colour2, int kind);
    // Opaque conversion of a 24- or 32-bit platform bitmap; other formats are
    // first copied with FromBitmap. removeBack: RemoveBackground, then
    // SmoothEdges when smooth is set.
    CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth);
    // The same for 24- and 32-bit bitmaps only (the int is not used).
    CBitmap32(int, IBitmap* bitmap, bool removeBack, bool smooth);
    // Keeps the alpha of a 32-bit platform bitmap (the int is not used).
    CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, int);
    // The alpha-keeping conversion when keepAlpha is set, else the opaque one.
    CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // The bottom-left pixel's colour becomes transparent everywhere, then
    // ImproveBoundary.
    void RemoveBackground();
    // Each transparent pixel takes the colour (alpha 0) of its first present
    // neighbour, looking left, right, above, below.
    void ImproveBoundary();
    // Each pixel transparent when the row-major scan reaches it lowers by 32
    // the alpha of every pixel of its 3 x 3 block whose alpha is at least 32.
    void SmoothEdges();
    // Every pixel's alpha becomes a & 0xFF.
    void SetAlpha(int a);
    // Over the overlap from the top-left corner, each alpha becomes the
    // smaller of itself and the grey level of other's pixel.
    void SetAlphaFromBitmap(CBitmap32* other);
    // Nearest-neighbour resize; nothing when already w x h or a side is negative.
    void Stretch(int w, int h);
    // The bounding box of the present pixels: a new rectangle from the memory
    // manager that the caller frees; (0, 0, 0, 0) for an invalid or empty
    // bitmap, (width - 1, height - 1, 0, 0) when no pixel is present.
    tagOvRECT* BoundingBox();
    // A new 32-bit platform bitmap holding the pixels (the caller deletes
    // it); null for an invalid bitmap.
    IBitmap* CreateBitmap32();
    // Becomes a copy of other.
    void Assign(CBitmap32* other);
    // Writes the pixels as an RGBA PNG to the path (each word's low byte is
    // the first sample); true on success, failures reported on the console.
    bool SaveToFile(const char* path);
    // Releases the pixels: length 0, invalid.
    void __Free();

    int GetWidth() const { return i_width; }
    int GetHeight() const { return i_height; }
    // The pixel pair: byte length, then the pixels.
    OvByteArray* GetData() { return &i_data; }
    uint32_t* Pixels() const { return reinterpret_cast<uint32_t*>(i_data.arr); }

    bool i_valid = false;
    int32_t i_width = 0;
    int32_t i_height = 0;
    OvByteArray i_data = {0, nullptr};

private:
    bool HasPixels() const { return i_valid && i_width > 0 && i_height > 0; }
    // Makes the bitmap valid with w x h uninitialised pixels; false (and
    // invalid) when the byte length does not fit.
    bool Allocate(int w, int h);
    void ConvertOpaque(IBitmap* bitmap, bool removeBack, bool smooth);
    void ConvertKeepingAlpha(IBitmap* bitmap, bool removeBack, bool smooth);
    void RemoveAndSmooth(bool removeBack, bool smooth);
};

namespace Graphics_Bitmap32 {
// Bytes 0..2 are rint(t x b + (1 - t) x a) of each byte; byte 3 is 0.
unsigned Color_Merge(unsigned a, unsigned b, double t);
} // namespace Graphics_Bitmap32
