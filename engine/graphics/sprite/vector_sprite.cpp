// Vector sprite data: the vector record read into the dictionary, timeline
// and run-length masks of a sprite (layouts in vector_sprite.h), the textures
// of gradients and embedded bitmaps, and their release.
//
// The record is read in one pass with every count and offset checked against
// its length before anything is allocated, so arrays get their exact size and
// a broken record can neither read past its end nor ask for more memory than
// its own bytes justify. Everything is built aside and handed to the sprite
// only when the whole record was read; a broken record leaves the sprite as
// it was.
#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/vector_sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/bytes/little_endian.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

const float g_SWF_twipscale = 0.05f;
const float g_inv_SWF_twipscale = 20.0f;

namespace {

// Smallest size in bytes of each thing a count counts, so that a count is
// refused before its array is allocated when the rest of the record cannot
// hold it.
constexpr int64_t kItemMinBytes = 8;
constexpr int64_t kGroupMinBytes = 12;
constexpr int64_t kFillStyleMinBytes = 4;
constexpr int64_t kSubShapeMinBytes = 32;
constexpr int64_t kFrameMinBytes = 20;
constexpr int64_t kObjectBytes = 100;
constexpr int64_t kMaskMinBytes = 4;
// Bytes of one element of each sub-shape array in the record.
constexpr int64_t kArrayElementBytes[SWF_SUBSHAPE_ARRAYS] = {8, 8, 12, 8, 12, 8, 8, 8, 8};
// Indices per element of the index arrays (0: a point array).
constexpr int kArrayIndices[SWF_SUBSHAPE_ARRAYS] = {0, 2, 3, 0, 3, 2, 0, 2, 0};

template <typename T> T* AllocArray(int64_t count) {
    if (count <= 0) return nullptr;
    return static_cast<T*>(MemoryManager::Alloc(size_t(count) * sizeof(T), __FILE__, __LINE__, true));
}

// Little-endian words from the record, each checked against its end. The
// first failure is kept (what and where) and every later read gives 0.
class RecordReader {
public:
    RecordReader(const unsigned char* data, uint32_t size) : data_(data), size_(size) {}

    bool ok() const { return error_ == nullptr; }
    const char* error() const { return error_; }
    uint32_t errorOffset() const { return errorAt_; }
    uint32_t pos() const { return pos_; }

    void Fail(const char* what) {
        if (error_ != nullptr) return;
        error_ = what;
        errorAt_ = pos_;
    }
    // Whether bytes more bytes are left; a failure naming what otherwise.
    bool Need(int64_t bytes, const char* what) {
        if (ok() && bytes >= 0 && bytes <= int64_t(size_) - int64_t(pos_)) return true;
        Fail(what);
        return false;
    }
    uint32_t U32(const char* what) {
        if (!Need(4, what)) return 0;
        const uint32_t v = ReadLE32(data_ + pos_);
        pos_ += 4;
        return v;
    }
    int32_t S32(const char* what) { return int32_t(U32(what)); }
    float F32(const char* what) {
        const uint32_t bits = U32(what);
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    // A count of things of at least minBytes each that the rest must hold.
    int32_t Count(int64_t minBytes, const char* what) {
        const int32_t n = S32(what);
        if (n < 0 || !Need(int64_t(n) * minBytes, what)) {
            Fail(what);
            return 0;
        }
        return n;
    }
    // A block of bytes padded to 4: its start, or null (and a failure) when
    // it does not fit.
    const unsigned char* Block(int64_t bytes, const char* what) {
        const int64_t padded = (bytes + 3) & ~int64_t(3);
        if (!Need(padded, what)) return nullptr;
        const unsigned char* at = data_ + pos_;
        pos_ += uint32_t(padded);
        return at;
    }
    void Skip(int words, const char* what) { Block(int64_t(words) * 4, what); }

private:
    const unsigned char* data_;
    uint32_t size_;
    uint32_t pos_ = 0;
    const char* error_ = nullptr;
    uint32_t errorAt_ = 0;
};

// Six floats a, b, tx, c, d, ty into a matrix mapping (x, y) to
// (a x + b y + tx, c x + d y + ty) for row vectors.
void ReadMatrix(RecordReader& r, ovMatrix& m) {
    const float a = r.F32("matrix"), b = r.F32("matrix"), tx = r.F32("matrix");
    const float c = r.F32("matrix"), d = r.F32("matrix"), ty = r.F32("matrix");
    memset(m.m, 0, sizeof m.m);
    m.m[0] = a;
    m.m[1] = c;
    m.m[4] = b;
    m.m[5] = d;
    m.m[12] = tx;
    m.m[13] = ty;
    m.m[10] = m.m[15] = 1.0f;
}

// A float truncated toward zero into an int, saturating (NaN gives 0).
int TruncToInt(float f) {
    if (!(f == f)) return 0;
    if (f >= float(INT_MAX)) return INT_MAX;
    if (f <= float(INT_MIN)) return INT_MIN;
    return int(f);
}

uint8_t Channel(uint32_t colour, int shift) {
    return uint8_t(colour >> shift);
}

// Built data not yet handed to a sprite.
struct VectorData {
    SWF_DictionaryItem** items = nullptr;
    int32_t numItems = 0;
    SWF_Timeline* timeline = nullptr;
};

void FreeFillStyle(SWF_FillStyleData* style) {
    if (style == nullptr) return;
    if (style->type == SWF_FILL_GRADIENT) {
        auto* g = static_cast<SWF_GradientFillStyleData*>(style);
        MemoryManager::Free(g->records);
        if (g->textureId >= 0) GR_Texture_Free(g->textureId);
    }
    MemoryManager::Free(style);
}

void FreeShape(SWF_Shape* shape) {
    for (int g = 0; g < shape->numGroups; ++g) {
        SWF_StyleGroup& group = shape->groups[g];
        for (int s = 0; s < group.numSubShapes; ++s) {
            SWF_SubShape& sub = group.subShapes[s];
            void* arrays[SWF_SUBSHAPE_ARRAYS] = {sub.fillVerts,     sub.indexPairs,  sub.fillTris,
                                                 sub.lineVerts,     sub.lineTris,    sub.fillAAEdges,
                                                 sub.fillAAOffsets, sub.lineAAEdges, sub.lineAAOffsets};
            for (void* a : arrays)
                MemoryManager::Free(a);
        }
        for (int f = 0; f < group.numFillStyles; ++f)
            FreeFillStyle(group.fillStyles[f]);
        MemoryManager::Free(group.fillStyles);
        MemoryManager::Free(group.lineColours);
        MemoryManager::Free(group.subShapes);
    }
    MemoryManager::Free(shape->groups);
}

void FreeVectorData(VectorData& d) {
    for (int i = 0; i < d.numItems; ++i) {
        SWF_DictionaryItem* item = d.items[i];
        if (item == nullptr) continue;
        if (item->type == SWF_ITEM_BITMAP) {
            auto* b = static_cast<SWF_Bitmap*>(item);
            if (b->textureId >= 0) GR_Texture_Free(b->textureId);
        } else if (item->type == SWF_ITEM_SHAPE) {
            FreeShape(static_cast<SWF_Shape*>(item));
        }
        MemoryManager::Free(item);
    }
    MemoryManager::Free(d.items);
    d.items = nullptr;
    d.numItems = 0;
    if (d.timeline != nullptr) {
        for (int f = 0; f < d.timeline->numFrames; ++f) {
            SWF_Frame* frame = d.timeline->frames[f];
            if (frame == nullptr) continue;
            MemoryManager::Free(frame->objects);
            MemoryManager::Free(frame);
        }
        MemoryManager::Free(d.timeline->frames);
        MemoryManager::Free(d.timeline);
        d.timeline = nullptr;
    }
}

// The 32-bit pixels of an embedded bitmap's texture, made by the decoder of
// its kind; null when it does not decode. pngDecode: the pixels belong to the
// PNG decoder's cached decode (FreePNGFile), else to the caller.
struct DecodedImage {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    bool pngDecode = false;
};

bool RawSizeAllowed(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           int64_t(width) * height <= kMaxImagePixels;
}

// Alpha bytes inflated from a zlib stream into the pixels' alpha, as many as
// the stream gives and never more than the image has.
void ApplyAlphaPlane(DecodedImage& image, const unsigned char* stream, int size) {
    if (stream == nullptr || size <= 0 || image.pixels == nullptr) return;
    const size_t count = size_t(image.width) * size_t(image.height);
    auto* alpha = static_cast<unsigned char*>(MemoryManager::Alloc(count, __FILE__, __LINE__, false));
    z_stream z{};
    size_t got = 0;
    if (inflateInit(&z) == Z_OK) {
        z.next_in = const_cast<Bytef*>(stream);
        z.avail_in = uInt(size);
        z.next_out = alpha;
        z.avail_out = uInt(count);
        const int status = inflate(&z, Z_FINISH);
        // A stream cut short or damaged still gives the bytes it inflated.
        if (status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR || status == Z_DATA_ERROR)
            got = count - z.avail_out;
        inflateEnd(&z);
    }
    for (size_t i = 0; i < got; ++i)
        image.pixels[i * 4 + 3] = alpha[i];
    MemoryManager::Free(alpha);
}

DecodedImage DecodeJPEG(const unsigned char* data, int size, const unsigned char* tables,
                        unsigned tablesLength) {
    DecodedImage image;
    if (data == nullptr || size <= 0) return image;
    if (tables != nullptr && tablesLength > 0) {
        const size_t total = size_t(tablesLength) + size_t(size);
        auto* joined = static_cast<unsigned char*>(MemoryManager::Alloc(total, __FILE__, __LINE__, false));
        memcpy(joined, tables, tablesLength);
        memcpy(joined + tablesLength, data, size_t(size));
        image.pixels = ReadJPEGFile(joined, unsigned(total), &image.width, &image.height, false);
        MemoryManager::Free(joined);
    } else {
        image.pixels = ReadJPEGFile(data, unsigned(size), &image.width, &image.height, false);
    }
    return image;
}

// Kinds 5 and 8: one byte a pixel (rows padded to 4 bytes) selecting a colour
// of the palette; an index past the palette gives transparent black.
DecodedImage DecodePalette(int width, int height, const unsigned char* indices, int size1,
                           const unsigned char* palette, int size3) {
    DecodedImage image;
    const int64_t stride = (int64_t(width) + 3) & ~int64_t(3);
    if (!RawSizeAllowed(width, height) || indices == nullptr || stride * height > size1) return image;
    const int colours = palette != nullptr && size3 > 0 ? size3 / 4 : 0;
    image.pixels = static_cast<unsigned char*>(
        MemoryManager::Alloc(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, false));
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = indices[y * stride + x];
            const uint32_t c = index < colours ? ReadLE32(palette + index * 4) : 0;
            memcpy(image.pixels + (size_t(y) * width + x) * 4, &c, 4);
        }
    return image;
}

// Kinds 6, 7 and 9: raw 32-bit pixels, which must cover the image.
DecodedImage DecodeRaw(int width, int height, const unsigned char* data, int size1) {
    DecodedImage image;
    if (!RawSizeAllowed(width, height) || data == nullptr || int64_t(size1) < int64_t(width) * height * 4)
        return image;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    image.pixels = static_cast<unsigned char*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    memcpy(image.pixels, data, bytes);
    image.width = width;
    image.height = height;
    return image;
}

} // namespace

// ---------------------------------------------------------------------------
// Gradients and bitmaps

uint32_t CSprite::SampleGradient(const SWF_GradientFillStyleData* style, int ratio) {
    if (style == nullptr || style->numRecords <= 0 || style->records == nullptr) return 0;
    ratio = ratio < 0 ? 0 : ratio > 255 ? 255 : ratio;
    const SWF_GradientRecord* rec = style->records;
    if (ratio < rec[0].ratio) return rec[0].colour;
    for (int i = 1; i < style->numRecords; ++i) {
        if (rec[i].ratio < ratio) continue;
        // ratio lies in [r0, r1] here, so f is 0..256; 64-bit keeps any
        // stored ratio from overflowing.
        const int64_t r0 = rec[i - 1].ratio, r1 = rec[i].ratio;
        const int64_t f = r1 == r0 ? 0 : ((int64_t(ratio) - r0) << 8) / (r1 - r0);
        const uint32_t c0 = rec[i - 1].colour, c1 = rec[i].colour;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int64_t v = (f * Channel(c1, shift) >> 8) + (Channel(c0, shift) * (256 - f) >> 8);
            out |= uint32_t(v & 0xFF) << shift;
        }
        return out;
    }
    return rec[style->numRecords - 1].colour;
}

void CSprite::SetupGradientTexture(SWF_GradientFillStyleData* style) {
    if (style == nullptr) return;
    int w, h;
    if (style->gradientKind == 1) {
        w = h = 64;
    } else if (style->gradientKind == 0) {
        w = 256;
        h = 1;
    } else {
        return;
    }
    uint32_t pixels[64 * 64];
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            int ratio = j;
            if (style->gradientKind == 1) {
                const float dx = float(j - 31), dy = float(i - 31);
                ratio = int(sqrtf(dx * dx + dy * dy) / 31.0f * 255.0f);
            }
            pixels[i * w + j] = SampleGradient(style, ratio);
        }
    style->textureId = GR_Texture_Create_And_Fill(w, h, reinterpret_cast<unsigned char*>(pixels), w * h * 4);
    RTexture* slot = GR_Texture_Get_NoLoad(style->textureId);
    style->texture = slot != nullptr ? slot->texture : nullptr;
}

void CSprite::SetupBitmapTexture(SWF_Bitmap* bitmap, int kind, int width, int height, int size1, int size2,
                                 int size3, const unsigned char* data1, const unsigned char* data2,
                                 const unsigned char* data3, const unsigned char* tables,
                                 unsigned tablesLength) {
    if (bitmap == nullptr || kind < 0 || kind > 9) return;
    // size3 only bounds the palette of kinds 5 and 8: an index past it reads
    // as transparent black instead of bytes beyond the block.
    DecodedImage image;
    switch (kind) {
    case 0:
        image = DecodeJPEG(data1, size1, tables, tablesLength);
        break;
    case 1:
        image = DecodeJPEG(data1, size1, nullptr, 0);
        break;
    case 2:
        image = DecodeJPEG(data1, size1, nullptr, 0);
        ApplyAlphaPlane(image, data2, size2);
        break;
    case 3:
        if (data1 != nullptr && size1 > 0) {
            image.pixels = ReadPNGFile(data1, unsigned(size1), &image.width, &image.height, false);
            image.pngDecode = image.pixels != nullptr;
        }
        break;
    case 4:
        if (data1 != nullptr && size1 > 0)
            image.pixels = ReadGIFFile(data1, unsigned(size1), &image.width, &image.height, false);
        break;
    case 5:
    case 8:
        image = DecodePalette(width, height, data1, size1, data3, size3);
        break;
    default: // 6, 7, 9
        image = DecodeRaw(width, height, data1, size1);
        break;
    }
    if (image.pixels == nullptr) {
        if (image.pngDecode) FreePNGFile();
        return;
    }
    bitmap->textureId =
        GR_Texture_Create_And_Fill(image.width, image.height, image.pixels, image.width * image.height * 4);
    RTexture* slot = GR_Texture_Get_NoLoad(bitmap->textureId);
    bitmap->texture = slot != nullptr ? slot->texture : nullptr;
    bitmap->width = image.width;
    bitmap->height = image.height;
    if (image.pngDecode)
        FreePNGFile();
    else
        MemoryManager::Free(image.pixels);
}

// ---------------------------------------------------------------------------
// Run-length masks

bool GetValFromRLE(unsigned char** cursor, bool& value, int& remaining, unsigned char* data, int size) {
    if (remaining > 0) {
        --remaining;
        return value;
    }
    if (*cursor >= data + size) {
        // The stream ran out: the rest of the mask is empty.
        value = false;
        remaining = INT_MAX;
        return value;
    }
    const unsigned char byte = *(*cursor)++;
    value = (byte & 0x80) != 0;
    remaining = byte & 0x7F;
    return value;
}

void CSprite::SetupSWFCollisionMasks(unsigned char** masks, int* sizes, int count) {
    if (masks == nullptr || sizes == nullptr) return;
    FreeMask();
    if (!i_precise || count <= 0) return;
    // A mask of no pixels (one side 0, the other possibly huge) decodes
    // nothing: its rows are not walked.
    const bool empty = i_width <= 0 || i_height <= 0;
    const int width = empty ? 0 : i_width, height = empty ? 0 : i_height;
    const int64_t bpr = MaskBytesPerRow(width);
    i_masks.arr = AllocArray<CMask>(count);
    i_masks.length = count;
    for (int m = 0; m < count; ++m) {
        const int64_t bytes = bpr * height;
        auto* bits = static_cast<unsigned char*>(
            MemoryManager::Alloc(bytes > 0 ? size_t(bytes) : 1, __FILE__, __LINE__, true));
        unsigned char* cursor = masks[m];
        bool value = false;
        int remaining = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetValFromRLE(&cursor, value, remaining, masks[m], sizes[m]))
                    bits[y * bpr + x / 8] |= uint8_t(0x80 >> (x & 7));
        i_masks.arr[m] = {int32_t(bytes), bits};
    }
    i_ownsMasks = true;
}

// ---------------------------------------------------------------------------
// The record

namespace {

// Reads one sub-shape of a record of the given version; indices are checked
// against the vertex arrays they index.
void ReadSubShape(RecordReader& r, int version, SWF_SubShape& sub) {
    sub.reserved = r.S32("sub-shape header");
    sub.fillStyle = r.S32("sub-shape header");
    sub.lineStyle = r.S32("sub-shape header");
    const int counted = version >= 6 ? 9 : version >= 5 ? 7 : 5;
    for (int a = 0; a < counted; ++a) {
        sub.counts[a] = r.S32("sub-shape array count");
        if (sub.counts[a] < 0) r.Fail("sub-shape array count");
    }
    void** arrays[SWF_SUBSHAPE_ARRAYS] = {
        (void**)&sub.fillVerts,     (void**)&sub.indexPairs,  (void**)&sub.fillTris,
        (void**)&sub.lineVerts,     (void**)&sub.lineTris,    (void**)&sub.fillAAEdges,
        (void**)&sub.fillAAOffsets, (void**)&sub.lineAAEdges, (void**)&sub.lineAAOffsets};
    for (int a = 0; a < SWF_SUBSHAPE_ARRAYS && r.ok(); ++a) {
        const int64_t n = sub.counts[a];
        if (!r.Need(n * kArrayElementBytes[a], "sub-shape array")) break;
        if (kArrayIndices[a] == 0) {
            auto* points = AllocArray<SWF_Point>(n);
            for (int64_t i = 0; i < n; ++i) {
                points[i].x = r.F32("sub-shape point");
                points[i].y = r.F32("sub-shape point");
            }
            *arrays[a] = points;
        } else {
            const int64_t total = n * kArrayIndices[a];
            auto* indices = AllocArray<uint16_t>(total);
            for (int64_t i = 0; i < total; ++i)
                indices[i] = uint16_t(r.U32("sub-shape index"));
            *arrays[a] = indices;
        }
    }
    if (!r.ok()) return;
    // Triangles and edges must index vertices that exist (fringe edges also
    // outer vertices, when offsets are given); the pairs are never read.
    auto check = [&](const uint16_t* idx, int elements, int per, int64_t limit) {
        for (int64_t i = 0; i < int64_t(elements) * per; ++i)
            if (idx[i] >= limit) return false;
        return true;
    };
    auto edgeLimit = [&](int verts, int offsets) { return offsets > 0 && offsets < verts ? offsets : verts; };
    const int fv = sub.counts[SWF_FILL_VERTS], lv = sub.counts[SWF_LINE_VERTS];
    if (!check(sub.fillTris, sub.counts[SWF_FILL_TRIS], 3, fv) ||
        !check(sub.lineTris, sub.counts[SWF_LINE_TRIS], 3, lv) ||
        !check(sub.fillAAEdges, sub.counts[SWF_FILL_AA_EDGES], 2,
               edgeLimit(fv, sub.counts[SWF_FILL_AA_OFFSETS])) ||
        !check(sub.lineAAEdges, sub.counts[SWF_LINE_AA_EDGES], 2,
               edgeLimit(lv, sub.counts[SWF_LINE_AA_OFFSETS])))
        r.Fail("sub-shape index past its vertices");
}

SWF_FillStyleData* ReadFillStyle(RecordReader& r, int version, CSprite& sprite, SWF_DictionaryItem** items,
                                 int itemsRead) {
    const int32_t type = r.S32("fill style");
    if (!r.ok()) return nullptr;
    if (type == SWF_FILL_SOLID) {
        auto* s = AllocArray<SWF_SolidFillStyleData>(1);
        s->type = type;
        s->colour = r.U32("solid fill");
        return s;
    }
    if (type == SWF_FILL_GRADIENT) {
        auto* g = AllocArray<SWF_GradientFillStyleData>(1);
        g->type = type;
        g->textureId = -1;
        g->gradientKind = r.S32("gradient fill");
        g->pageEntry = version >= 8 ? r.S32("gradient fill") : -1;
        ReadMatrix(r, g->matrix);
        r.Skip(3, "gradient fill");
        g->numRecords = r.Count(8, "gradient record count");
        g->records = AllocArray<SWF_GradientRecord>(g->numRecords);
        for (int i = 0; i < g->numRecords; ++i) {
            g->records[i].ratio = r.S32("gradient record");
            g->records[i].colour = r.U32("gradient record");
        }
        if (r.ok()) sprite.SetupGradientTexture(g);
        return g;
    }
    if (type == SWF_FILL_BITMAP) {
        auto* b = AllocArray<SWF_BitmapFillStyleData>(1);
        b->type = type;
        b->bitmapKind = r.S32("bitmap fill");
        b->bitmapId = r.S32("bitmap fill");
        ReadMatrix(r, b->matrix);
        r.Skip(3, "bitmap fill");
        b->dictIndex = -1;
        for (int i = 0; i < itemsRead; ++i)
            if (items[i] != nullptr && items[i]->type == SWF_ITEM_BITMAP && items[i]->id == b->bitmapId) {
                b->dictIndex = i;
                break;
            }
        return b;
    }
    return nullptr;
}

SWF_Shape* ReadShape(RecordReader& r, int version, CSprite& sprite, SWF_DictionaryItem** items,
                     int itemsRead) {
    auto* shape = AllocArray<SWF_Shape>(1);
    shape->type = SWF_ITEM_SHAPE;
    for (float& b : shape->bounds)
        b = r.F32("shape bounds");
    const int32_t groups = r.Count(kGroupMinBytes, "style group count");
    shape->groups = AllocArray<SWF_StyleGroup>(groups);
    shape->numGroups = groups;
    for (int g = 0; g < groups && r.ok(); ++g) {
        SWF_StyleGroup& group = shape->groups[g];
        const int32_t fills = r.Count(kFillStyleMinBytes, "fill style count");
        const int32_t lines = r.Count(4, "line style count");
        const int32_t subs = r.Count(kSubShapeMinBytes, "sub-shape count");
        if (!r.ok()) break;
        group.fillStyles = AllocArray<SWF_FillStyleData*>(fills);
        group.numFillStyles = fills;
        for (int f = 0; f < fills && r.ok(); ++f)
            group.fillStyles[f] = ReadFillStyle(r, version, sprite, items, itemsRead);
        group.lineColours = AllocArray<uint32_t>(lines);
        group.numLineStyles = lines;
        for (int l = 0; l < lines; ++l)
            group.lineColours[l] = r.U32("line colour");
        if (!r.Need(int64_t(subs) * kSubShapeMinBytes, "sub-shapes")) break;
        group.subShapes = AllocArray<SWF_SubShape>(subs);
        group.numSubShapes = subs;
        for (int s = 0; s < subs && r.ok(); ++s)
            ReadSubShape(r, version, group.subShapes[s]);
    }
    return shape;
}

SWF_Bitmap* ReadBitmap(RecordReader& r, int version, CSprite& sprite, const unsigned char* tables,
                       unsigned tablesLength) {
    auto* bitmap = AllocArray<SWF_Bitmap>(1);
    bitmap->type = SWF_ITEM_BITMAP;
    bitmap->textureId = -1;
    bitmap->pageEntry = -1;
    if (version >= 8) {
        r.Skip(3, "bitmap");
        bitmap->pageEntry = r.S32("bitmap page entry");
        return bitmap;
    }
    const int32_t kind = r.S32("bitmap"), width = r.S32("bitmap"), height = r.S32("bitmap");
    const int32_t size1 = r.S32("bitmap"), size2 = r.S32("bitmap"), size3 = r.S32("bitmap");
    if (size1 < 0 || size2 < 0 || size3 < 0) r.Fail("bitmap data size");
    const unsigned char* data = r.Block(int64_t(size1) + size2 + size3, "bitmap data");
    if (!r.ok()) return bitmap;
    sprite.SetupBitmapTexture(bitmap, kind, width, height, size1, size2, size3, data, data + size1,
                              data + size1 + size2, tablesLength != 0 ? tables : nullptr, tablesLength);
    return bitmap;
}

void ReadFrames(RecordReader& r, SWF_Timeline* timeline) {
    for (int f = 0; f < timeline->numFrames && r.ok(); ++f) {
        auto* frame = AllocArray<SWF_Frame>(1);
        timeline->frames[f] = frame;
        const int32_t objects = r.Count(kObjectBytes, "object count");
        for (float& b : frame->bounds)
            b = r.F32("frame bounds") * g_SWF_twipscale;
        if (!r.Need(int64_t(objects) * kObjectBytes, "objects")) break;
        frame->objects = AllocArray<SWF_TimelineObject>(objects);
        frame->numObjects = objects;
        for (int o = 0; o < objects; ++o) {
            SWF_TimelineObject& obj = frame->objects[o];
            obj.charId = r.S32("object");
            obj.dictIndex = r.S32("object");
            obj.depth = r.S32("object");
            obj.clipDepth = r.S32("object");
            for (int32_t& c : obj.colourMul)
                c = r.S32("object");
            for (int32_t& c : obj.colourAdd)
                c = r.S32("object");
            obj.fringeAdd[0] = 0;
            for (int c = 1; c < 4; ++c)
                obj.fringeAdd[c] = obj.colourAdd[c];
            for (float& b : obj.bounds)
                b = r.F32("object") * g_SWF_twipscale;
            ReadMatrix(r, obj.matrix);
            r.Skip(3, "object");
        }
    }
}

} // namespace

bool CSprite::BuildSWFData(const unsigned char* record, uint32_t size, int originX, int originY) {
    if (record == nullptr) return false;
    RecordReader r(record, size);
    VectorData d;
    // Header and shared tables.
    int32_t tablesLength = r.S32("header");
    int version = 4;
    if (tablesLength < 0) {
        tablesLength &= 0x7FFFFFFF;
        version = r.S32("header");
    }
    const unsigned char* tables = r.Block(tablesLength, "JPEG tables");
    // Dictionary.
    const int32_t numItems = r.Count(kItemMinBytes, "item count");
    d.items = AllocArray<SWF_DictionaryItem*>(numItems);
    d.numItems = numItems;
    for (int i = 0; i < numItems && r.ok(); ++i) {
        const int32_t type = r.S32("item"), id = r.S32("item");
        if (!r.ok()) break;
        SWF_DictionaryItem* item;
        if (type == SWF_ITEM_SHAPE)
            item = ReadShape(r, version, *this, d.items, i);
        else if (type == SWF_ITEM_BITMAP)
            item = ReadBitmap(r, version, *this, tables, unsigned(tablesLength));
        else
            item = AllocArray<SWF_DictionaryItem>(1); // empty (type 0)
        item->id = id;
        d.items[i] = item;
    }
    // Timeline.
    d.timeline = AllocArray<SWF_Timeline>(1);
    d.timeline->reserved = r.S32("timeline");
    const int32_t numFrames = r.Count(kFrameMinBytes, "frame count");
    for (float& b : d.timeline->bounds)
        b = r.F32("timeline bounds") * g_SWF_twipscale;
    const int32_t numMasks = r.Count(kMaskMinBytes, "mask count");
    const int32_t maskWidth = r.S32("mask size"), maskHeight = r.S32("mask size");
    if (maskWidth < 0 || maskHeight < 0) r.Fail("mask size");
    if (r.ok()) {
        d.timeline->frames = AllocArray<SWF_Frame*>(numFrames);
        d.timeline->numFrames = numFrames;
        ReadFrames(r, d.timeline);
    }
    // Masks: located now, decoded once the sprite takes the data. A stream
    // must be able to cover its mask (one byte holds at most 128 pixels), so
    // the decoded size stays within a bound of the record's own size.
    unsigned char** masks = AllocArray<unsigned char*>(numMasks);
    int* maskSizes = AllocArray<int>(numMasks);
    for (int m = 0; m < numMasks && r.ok(); ++m) {
        maskSizes[m] = r.S32("mask length");
        if (maskSizes[m] < 0 || int64_t(maskWidth) * maskHeight > int64_t(maskSizes[m]) * 128) {
            r.Fail("mask shorter than its pixels");
            break;
        }
        masks[m] = const_cast<unsigned char*>(r.Block(maskSizes[m], "mask data"));
    }
    if (!r.ok()) {
        dbg_csol.Output("Corrupt vector sprite record: %s at offset %u (%u bytes)\n", r.error(),
                        r.errorOffset(), size);
        FreeVectorData(d);
        MemoryManager::Free(masks);
        MemoryManager::Free(maskSizes);
        return false;
    }

    // The record is whole: the sprite takes the data.
    ClearSWFData();
    i_pSWFDictionary = d.items;
    i_numSWFItems = d.numItems;
    i_pSWFTimeline = d.timeline;
    const SWF_Timeline* t = d.timeline;
    if (numMasks != 0) {
        i_width = maskWidth;
        i_height = maskHeight;
        if (!i_vectorFromData) i_precise = true;
        SetupSWFCollisionMasks(masks, maskSizes, numMasks);
    } else {
        i_width = TruncToInt(t->bounds[1]);
        i_height = TruncToInt(t->bounds[3]);
        if (!i_vectorFromData) i_precise = false;
    }
    MemoryManager::Free(masks);
    MemoryManager::Free(maskSizes);
    if (!i_vectorFromData) {
        i_bboxMode = SPRITE_BBOX_AUTOMATIC;
        i_preload = true;
    }
    if (!i_vectorFromData || i_precise) {
        i_bbox = {t->bounds[0], t->bounds[2], t->bounds[1], t->bounds[3]};
        i_xOrigin = originX;
        i_yOrigin = originY;
    }
    i_numFrames = t->numFrames;
    i_transparent = true;
    float radius = 0;
    for (float cx : {i_bbox.left, i_bbox.right})
        for (float cy : {i_bbox.top, i_bbox.bottom}) {
            const float dx = cx - float(i_xOrigin), dy = cy - float(i_yOrigin);
            radius = fmaxf(radius, sqrtf(dx * dx + dy * dy));
        }
    i_radius = TruncToInt(radius);
    return true;
}

bool CSprite::LoadFromOvSFile(const char* path, int originX, int originY) {
    if (path == nullptr) return false;
    unsigned length = 0;
    unsigned char* file = LoadSave::SaveFileExists(path) ? LoadSave::ReadSaveFile(path, &length)
                                                         : LoadSave::ReadBundleFile(path, &length);
    if (file == nullptr) return false;
    const bool built = BuildSWFData(file, length, originX, originY);
    MemoryManager::Free(file);
    if (built) i_kind = SPRITE_KIND_VECTOR;
    return built;
}

void CSprite::ClearSWFData() {
    VectorData d{i_pSWFDictionary, i_numSWFItems, i_pSWFTimeline};
    FreeVectorData(d);
    i_pSWFDictionary = nullptr;
    i_numSWFItems = 0;
    i_pSWFTimeline = nullptr;
}
