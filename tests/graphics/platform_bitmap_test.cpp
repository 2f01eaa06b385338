// Platform bitmaps: row sizes per format, the block made by the first lock,
// resizing after it, copies between bitmaps, adopted blocks, and loaders.
#include "engine/graphics/bitmap/platform_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/support/memory/memory_manager.h"

namespace {

unsigned char* Block(TBitmap& b) {
    return reinterpret_cast<unsigned char*>(b.i_block);
}

TEST(PlatformBitmap, RowBytesFollowTheFormat) {
    struct Case {
        TPixelFormat format;
        int stride;
    };
    for (Case c : {Case{1, 1}, {2, 5}, {3, 10}, {4, 20}, {5, 20}, {6, 30}, {7, 40}, {0, 40}, {9, 40}}) {
        SCOPED_TRACE(c.format);
        TBitmap b;
        b.SetPixelFormat(c.format);
        b.SetWidth(10);
        EXPECT_EQ(b.i_stride, c.stride);
        EXPECT_EQ(b.i_changes, 1);
    }
    struct Bits {
        int bits;
        TPixelFormat format;
    };
    for (Bits c : {Bits{1, 1}, {4, 2}, {8, 3}, {15, 4}, {16, 5}, {24, 6}, {32, 7}, {12, 7}})
        EXPECT_EQ(GetTPixelFormat(c.bits), c.format) << c.bits;
}

TEST(PlatformBitmap, FirstLockMakesAZeroedBlockBehindAHeader) {
    TBitmap b;
    EXPECT_EQ(b.i_changes, -1);
    EXPECT_EQ(b.GetPixelFormat(), 7);
    b.SetWidth(4);
    b.SetHeight(4);
    void* bits = nullptr;
    int stride = 0;
    void* row0 = b.LockBits(3, &bits, &stride);
    ASSERT_NE(b.i_block, nullptr);
    EXPECT_EQ(b.i_blockLength, 4 * 16 + 52);
    EXPECT_EQ(row0, Block(b) + 52);
    EXPECT_EQ(bits, Block(b) + 52 + 48);
    EXPECT_EQ(stride, 16);
    EXPECT_EQ(b.i_block->dataOffset, 52);
    EXPECT_EQ(b.i_block->width, 4);
    EXPECT_EQ(b.i_block->bitsPerPixel, 32);
    for (int i = 52; i < b.i_blockLength; ++i)
        ASSERT_EQ(Block(b)[i], 0) << i;
    // A second lock uses the same block.
    EXPECT_EQ(b.LockBits(0, nullptr, nullptr), row0);
}

TEST(PlatformBitmap, ResizingAfterTheLockResizesTheBlock) {
    TBitmap b;
    b.SetWidth(4);
    b.SetHeight(2);
    auto* row0 = static_cast<unsigned char*>(b.LockBits(0, nullptr, nullptr));
    memset(row0, 0xAB, 16);

    b.SetHeight(8);
    EXPECT_EQ(b.i_blockLength, 52 + 8 * 16);
    EXPECT_EQ(b.i_block->height, 8);
    void* last = nullptr;
    row0 = static_cast<unsigned char*>(b.LockBits(7, &last, nullptr));
    memset(last, 0xCD, 16); // inside the block now
    EXPECT_EQ(row0[0], 0xAB) << "rows already written are kept";
    EXPECT_EQ(row0[16], 0) << "new rows are zero";

    b.SetPixelFormat(6);
    EXPECT_EQ(b.i_stride, 12);
    EXPECT_EQ(b.i_blockLength, 52 + 8 * 12);
    EXPECT_EQ(b.i_block->bitsPerPixel, 24);
}

TEST(PlatformBitmap, FromBitmapCopiesBlockSizeAndFormat) {
    TBitmap source;
    source.SetPixelFormat(6);
    source.SetWidth(3);
    source.SetHeight(2);
    auto* rows = static_cast<unsigned char*>(source.LockBits(0, nullptr, nullptr));
    for (int i = 0; i < 18; ++i)
        rows[i] = (unsigned char)(i + 1);

    TBitmap copy;
    copy.SetWidth(50);
    copy.LockBits(0, nullptr, nullptr);
    const int changes = copy.i_changes;
    copy.FromBitmap(&source);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetHeight(), 2);
    EXPECT_EQ(copy.GetPixelFormat(), 6);
    EXPECT_EQ(copy.i_stride, 9);
    EXPECT_GT(copy.i_changes, changes);
    ASSERT_NE(copy.i_pixels, nullptr);
    EXPECT_NE(copy.i_block, source.i_block);
    EXPECT_EQ(memcmp(copy.i_pixels, rows, 18), 0);
    rows[0] = 99;
    EXPECT_EQ(copy.i_pixels[0], 1) << "independent of the source";

    // A copy of a bitmap without a block takes its size only; a copy of
    // itself keeps what it has.
    TBitmap empty;
    empty.SetWidth(7);
    copy.FromBitmap(&empty);
    EXPECT_EQ(copy.i_block, nullptr);
    EXPECT_EQ(copy.GetWidth(), 7);
    source.FromBitmap(&source);
    EXPECT_EQ(source.i_pixels[1], 2);
}

TEST(PlatformBitmap, SetDIBAdoptsABlockWhoseRowsFit) {
    auto makeBlock = [](int w, int h, int length) {
        auto* block = static_cast<SDIB*>(MemoryManager::Alloc((size_t)length, __FILE__, __LINE__, true));
        block->dataOffset = 52;
        block->width = w;
        block->height = h;
        block->bitsPerPixel = 32;
        return block;
    };
    TBitmap b;
    SDIB* block = makeBlock(2, 3, 52 + 24);
    b.SetDIB(block, 52 + 24);
    EXPECT_EQ(b.i_block, block);
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetHeight(), 3);
    EXPECT_EQ(b.i_stride, 8);
    EXPECT_EQ(b.i_pixels, reinterpret_cast<unsigned char*>(block) + 52);

    // A header claiming more rows than the block holds gives no pixels.
    TBitmap bad;
    bad.SetDIB(makeBlock(100, 100, 64), 64);
    EXPECT_EQ(bad.i_pixels, nullptr);
    EXPECT_EQ(bad.GetWidth(), 0);
    // Sizing it afterwards gives it rows of its own size.
    bad.SetWidth(2);
    bad.SetHeight(2);
    void* last = nullptr;
    bad.LockBits(1, &last, nullptr);
    ASSERT_NE(last, nullptr);
    memset(last, 1, 8);
    EXPECT_EQ(bad.i_blockLength, 52 + 2 * 8);
}

TEST(BitmapLoader, OneFrameOfCopiedPixelsAndNoneFromFiles) {
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create((void*)pixels, 3, 2));
    EXPECT_FALSE(loader->Animated());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    EXPECT_EQ(loader->Create(1), nullptr);
    std::unique_ptr<IBitmap> a(loader->Create(0)), b(loader->Create(0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetWidth(), 3);
    EXPECT_EQ(a->GetHeight(), 2);
    EXPECT_EQ(a->GetPixelFormat(), 7);
    int stride = 0;
    auto* rowsA = static_cast<uint32_t*>(a->LockBits(0, nullptr, &stride));
    auto* rowsB = static_cast<uint32_t*>(b->LockBits(0, nullptr, nullptr));
    EXPECT_EQ(stride, 12);
    EXPECT_EQ(memcmp(rowsA, pixels, sizeof pixels), 0);
    rowsA[0] = 77;
    EXPECT_EQ(rowsB[0], 1u) << "each frame copy is independent";

    char bytes[4] = {};
    for (IBitmapLoader* none : {IBitmapLoader::Create("sprite.png"), IBitmapLoader::Create(bytes, 4),
                                IBitmapLoader::Create((void*)pixels, -3, 2)}) {
        EXPECT_EQ(none->GetFrameCount(), 0);
        EXPECT_EQ(none->Create(0), nullptr);
        delete none;
    }
}

} // namespace
