// A buffer's bytes written into a surface and read back on a headless
// context: the pixels make the round trip unchanged, and a write that does
// not fit the buffer or names no surface leaves the surface as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/surfaces.h"
#include "tests/graphics/gl_test_context.h"

namespace {

class BufferSurface : public gltest::DeviceTest {};

std::vector<uint8_t> Bytes(IBuffer& b) {
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetUsedSize());
}

TEST_F(BufferSurface, PixelsMakeTheRoundTripThroughASurface) {
    const int surface = GR_Surface_Create(4, 2, -1);
    ASSERT_GE(surface, 0);
    Buffer_Standard source(4 * 2 * 4 + 3, eBuffer_Format_Fixed, 1);
    for (int i = 0; i < source.GetSize(); ++i)
        source.GetData()[i] = (uint8_t)(i * 7 + 1);
    source.SetSurface(surface, 3); // the pixels start 3 bytes in

    Buffer_Standard back(0, eBuffer_Format_Grow, 1);
    back.GetSurface(surface);
    ASSERT_EQ(back.GetUsedSize(), 4 * 2 * 4);
    EXPECT_EQ(Bytes(back), std::vector<uint8_t>(source.GetData() + 3, source.GetData() + source.GetSize()));

    // Too few bytes after the offset, or no such surface: nothing changes.
    Buffer_Standard zeros(4 * 2 * 4, eBuffer_Format_Fixed, 1);
    memset(zeros.GetData(), 0, zeros.GetSize());
    zeros.SetSurface(surface, 1);
    zeros.SetSurface(surface + 100, 0);
    Buffer_Standard again(0, eBuffer_Format_Grow, 1);
    again.GetSurface(surface);
    EXPECT_EQ(Bytes(again), Bytes(back));
    GR_Surface_Free(surface, true);
}

} // namespace
