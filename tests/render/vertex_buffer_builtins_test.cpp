// The vertex-buffer builtins on a headless GL context: sizes and growth,
// both writers' bytes, the checked writers' order and errors, submission in
// batcher-sized pieces, freezing, byte-buffer creation and the release-mode
// rebinding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/builtins/builtin_families.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/builtin_families.h"
#include "engine/render/vertex_buffer.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "tests/builtins/call_by_name.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_counting.h"
#include "tests/graphics/gl_test_context.h"

namespace vbtest {
namespace {

std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

class VertexBufferTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        gltest::DeviceTest::SetUp();
        g_fErrorsThrow = true;
        g_fInhibitDefaultOutput = true;
        InitVertexFormats();
        InitBufferVertexFunctions();
        InitBufferFunctions();
        Lines().clear();
        g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        gltest::DeviceTest::TearDown();
    }

    // A format from the vertex_format_add_* builtins named in order.
    static int Format(std::initializer_list<const char*> adders) {
        CallBuiltinByName("vertex_format_begin");
        for (const char* a : adders)
            CallBuiltinByName(a);
        return (int)CallBuiltinNumber("vertex_format_end");
    }
    static int Call(const char* name, std::vector<double> args) {
        std::vector<OvRValue> values;
        for (double a : args)
            values.push_back(NumArg(a));
        return (int)CallBuiltinNumber(name, values);
    }
    static std::string Error(const char* name, std::vector<double> args) {
        std::vector<OvRValue> values;
        for (double a : args)
            values.push_back(NumArg(a));
        return CallBuiltinError(name, values);
    }
    static std::vector<uint8_t> Bytes(int buffer, size_t n) {
        const Buffer_Vertex* b = GetBufferVertex(buffer);
        return std::vector<uint8_t>(b->m_pData, b->m_pData + n);
    }
    // Writes count vertices of (x, y, z, colour, u, v) with the variant in use.
    static void Fill24(int buffer, int count) {
        for (int i = 0; i < count; ++i) {
            Call("vertex_position_3d", {(double)buffer, (double)i, 2, 3});
            Call("vertex_argb", {(double)buffer, 0xff000000u + (double)i});
            Call("vertex_texcoord", {(double)buffer, 0.5, 0.25});
        }
    }
    int Format24() {
        return Format(
            {"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    }
};

TEST_F(VertexBufferTest, SizesAndSlots) {
    const int small = Call("vertex_create_buffer_ext", {10});
    EXPECT_EQ(Call("vertex_get_buffer_size", {(double)small}), 256);
    const int big = Call("vertex_create_buffer", {});
    EXPECT_EQ(Call("vertex_get_buffer_size", {(double)big}), 32768);
    EXPECT_EQ(Call("vertex_get_buffer_size", {(double)Call("vertex_create_buffer_ext", {1000})}), 1000);
    EXPECT_EQ(Error("vertex_get_buffer_size", {40}), "Vertex Buffer index is out of range");
    EXPECT_EQ(Call("vertex_create_buffer_ext", {4294967295.0}), -1); // no block that large
    Call("vertex_delete_buffer", {(double)small});
    EXPECT_EQ(Error("vertex_delete_buffer", {(double)small}),
              "vertex_delete_buffer: Invalid vertex buffer specified");
    EXPECT_EQ(Call("vertex_create_buffer_ext", {0}), small); // the lowest empty slot
    EXPECT_EQ(Error("vertex_get_number", {77}), "vertex_get_number: specified vertex buffer doesn't exists");
}

TEST_F(VertexBufferTest, BothWritersGrowTheBlockAtTheVertexThatDoesNotFitAndWriteTheSameBytes) {
    const int format = Format24();
    std::vector<uint8_t> written[2];
    for (bool checked : {true, false}) {
        Setup_VertexBufferFunctions(checked);
        const int b = Call("vertex_create_buffer", {});
        Call("vertex_begin", {(double)b, (double)format});
        Fill24(b, 1365); // 32760 bytes: the next vertex does not fit
        // The checked writers grow as that vertex starts; the unchecked ones
        // as soon as one stride no longer fits after the next element.
        if (checked) {
            EXPECT_EQ(GetBufferVertex(b)->m_Capacity, 32768u);
        }
        Fill24(b, 1);
        EXPECT_EQ(GetBufferVertex(b)->m_Capacity, 32768u + 16384u + 24u) << checked;
        Call("vertex_end", {(double)b});
        EXPECT_EQ(Call("vertex_get_number", {(double)b}), 1366) << checked;
        written[checked ? 0 : 1] = Bytes(b, 1366 * 24);
    }
    EXPECT_EQ(written[0], written[1]);
    float x;
    uint32_t colour;
    memcpy(&x, written[0].data() + 24 * 7, 4);
    memcpy(&colour, written[0].data() + 24 * 7 + 12, 4);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(colour, 0xff070000u); // red and blue exchanged
}

TEST_F(VertexBufferTest, CheckedWritersWarnOutOfOrderAndRefuseMisuse) {
    const int format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    const int a = Call("vertex_create_buffer", {}), b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {(double)a, (double)format});
    Call("vertex_begin", {(double)b, (double)format});
    Call("vertex_position", {(double)a, 1, 2});
    Call("vertex_colour", {(double)a, 0x123456, 0.5});
    Lines().clear();
    Call("vertex_colour", {(double)b, 0x123456, 0.5});
    Call("vertex_position", {(double)b, 1, 2});
    ASSERT_EQ(Lines().size(), 1u) << ::testing::PrintToString(Lines());
    EXPECT_EQ(Lines()[0],
              "warning - vertex_colour - vertex buffer is being filled out of order, should be filled "
              "in same order as format declaration\n");
    EXPECT_EQ(Bytes(a, 12), Bytes(b, 12));

    Call("vertex_position", {(double)a, 3, 4});
    EXPECT_EQ(Error("vertex_position", {(double)a, 3, 4}),
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Error("vertex_normal", {(double)a, 0, 0, 1}),
              "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(Error("vertex_end", {(double)a}), "Must finish writing vertex before end.");
    EXPECT_EQ(Error("vertex_position", {(double)a, 3}), "VERTEX BUILDER: Illegal argument count");
    EXPECT_EQ(Error("vertex_position", {55, 3, 4}), "VERTEX BUILDER: Illegal vertex buffer specified.");
    Call("vertex_end", {(double)b});
    EXPECT_EQ(Error("vertex_position", {(double)b, 3, 4}),
              "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    EXPECT_EQ(Error("vertex_begin", {(double)b, 12345}), "Illegal vertex format specified");
    ASSERT_EQ(Call("vertex_freeze", {(double)b}), 0);
    EXPECT_EQ(Error("vertex_begin", {(double)b, (double)format}), "Illegal vertex buffer specified");
    EXPECT_EQ(Error("vertex_freeze", {(double)b}), "vertex_freeze: Illegal vertex buffer specified.");
    EXPECT_EQ(Error("vertex_freeze", {(double)a}), "vertex_freeze: must end the vertex builder first");

    // A format deleted while a buffer is written is never read again.
    Call("vertex_colour", {(double)a, 0, 1}); // completes the vertex
    CallBuiltinByName("vertex_format_delete", {NumArg(format)});
    EXPECT_EQ(Error("vertex_position", {(double)a, 3, 4}), "VERTEX BUILDER: vertex format invalid\n\n");
    Setup_VertexBufferFunctions(false);
    Call("vertex_position", {(double)a, 3, 4});
}

TEST_F(VertexBufferTest, ElementEncodings) {
    const int format = Format({"vertex_format_add_colour"});
    struct Case {
        const char* writer;
        std::vector<double> values;
        uint32_t word;
    };
    const Case cases[] = {
        {"vertex_argb", {0x80ff0000u}, 0x800000ffu}, // alpha 128, red 255: red in the low byte
        {"vertex_colour", {0x00ff00, 1.5}, 0xff00ff00u},
        {"vertex_colour", {0x0000ff, -0.2}, 0x000000ffu},
        {"vertex_colour", {0x7f123456, 0.5}, 0x7f123456u},
    };
    for (bool checked : {true, false}) {
        Setup_VertexBufferFunctions(checked);
        for (const Case& c : cases) {
            const int b = Call("vertex_create_buffer_ext", {0});
            Call("vertex_begin", {(double)b, (double)format});
            std::vector<double> args{(double)b};
            args.insert(args.end(), c.values.begin(), c.values.end());
            Call(c.writer, args);
            uint32_t word;
            memcpy(&word, GetBufferVertex(b)->m_pData, 4);
            EXPECT_EQ(word, c.word) << c.writer << " " << checked;
        }
    }
}

TEST_F(VertexBufferTest, LargeListsAreDrawnInPiecesAndLargeStripsNotAtAll) {
    const int format = Format24();
    const int b = Call("vertex_create_buffer", {});
    Setup_VertexBufferFunctions(false); // the fast writers fill it quicker
    Call("vertex_begin", {(double)b, (double)format});
    Fill24(b, 20000);
    Call("vertex_end", {(double)b});
    Setup_VertexBufferFunctions(true);
    EXPECT_EQ(VertexBuffer_SubmitPieces(20000, 24, kPrimTriangleList), (std::vector<int>{16383, 3617}));
    EXPECT_EQ(VertexBuffer_SubmitPieces(20000, 24, kPrimLineList), (std::vector<int>{16384, 3616}));
    EXPECT_EQ(VertexBuffer_SubmitPieces(16383, 36, kPrimTriangleStrip), (std::vector<int>{16383}));
    EXPECT_TRUE(VertexBuffer_SubmitPieces(16384, 36, kPrimTriangleFan).empty());
    drawcap::Install();
    Call("vertex_submit", {(double)b, kPrimTriangleList, -1});
    // The batcher may join the pieces into one draw: every vertex, in order.
    std::vector<float> xs;
    for (const SVertex_Float& v : drawcap::TakeVertices<SVertex_Float>())
        xs.push_back(v.x);
    ASSERT_EQ(xs.size(), 20000u);
    for (size_t i = 0; i < xs.size(); ++i)
        ASSERT_EQ(xs[i], (float)i) << i;

    Lines().clear();
    Call("vertex_submit", {(double)b, kPrimTriangleStrip, -1});
    EXPECT_TRUE(drawcap::Take().empty());
    EXPECT_EQ(Lines(), std::vector<std::string>{"vertex_submit()::size exceeds maximum allowable size\n"});

    EXPECT_EQ(Error("vertex_submit", {(double)b, 7, -1}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(Error("vertex_submit", {(double)Call("vertex_create_buffer", {}), 4, -1}),
              "vertex_submit: Must finish with vertex_end() before submitting.");
}

TEST_F(VertexBufferTest, TextureArgumentIsATextureOrNothingNeverAnAddress) {
    const int format = Format24();
    const int b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {(double)b, (double)format});
    Fill24(b, 3);
    Call("vertex_end", {(double)b});
    const int texture = GR_Texture_Create_Empty(4, 4, false, false, 0);
    drawcap::Install();
    // An id, a number naming nothing, and an address no entry has.
    const double args[] = {(double)texture, 9999, 140737488355328.0};
    for (double t : args) {
        Call("vertex_submit", {(double)b, kPrimTriangleList, t});
        const std::vector<drawcap::Batch> batches = drawcap::Take();
        ASSERT_EQ(batches.size(), 1u) << t;
        EXPECT_EQ(batches[0].texture,
                  t == texture ? (void*)GR_Texture_Get(texture, false, false, false, true)->texture : nullptr)
            << t;
    }
}

TEST_F(VertexBufferTest, FrozenBufferDrawsWithOneCallAndRebuildsALostCopy) {
    const int format = Format24();
    const int b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {(double)b, (double)format});
    Fill24(b, 30000);
    Call("vertex_end", {(double)b});
    ASSERT_EQ(Call("vertex_freeze", {(double)b}), 0);
    EXPECT_EQ(Error("vertex_position_3d", {(double)b, 1, 2, 3}),
              "VERTEX BUILDER: Illegal vertex buffer specified.");
    for (int round = 0; round < 2; ++round) {
        glcount::Install();
        Call("vertex_submit", {(double)b, kPrimTriangleList, -1});
        EXPECT_EQ(glcount::Count("DrawArrays"), 1) << round;
        glcount::Remove();
        // The end of graphics takes the GPU copies; the kept bytes rebuild it.
        InvalidateFrozenVBs();
        EXPECT_EQ(GetBufferVertex(b)->m_pGPU, nullptr);
    }
    // Unchecked freeze of a frozen or missing buffer changes nothing.
    Setup_VertexBufferFunctions(false);
    Call("vertex_submit", {(double)b, kPrimTriangleList, -1});
    const VertexBuffer* copy = GetBufferVertex(b)->m_pGPU;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Call("vertex_freeze", {(double)b}), -1);
    EXPECT_EQ(Call("vertex_freeze", {999}), -1);
    EXPECT_EQ(GetBufferVertex(b)->m_pGPU, copy);
}

TEST_F(VertexBufferTest, BuffersFromByteBuffers) {
    const int format = Format({"vertex_format_add_position_3d"}); // 12 bytes
    const int bytes = CreateBuffer(128, eBuffer_Format_Fixed, 1);
    IBuffer* buffer = GetIBuffer(bytes);
    for (int i = 0; i < 25; ++i) {
        RValue v;
        InitReal(v, i);
        buffer->Write(eBuffer_F32, &v);
    }
    ASSERT_EQ(buffer->GetUsedSize(), 100);
    const int b = Call("vertex_create_buffer_from_buffer", {(double)bytes, (double)format});
    EXPECT_EQ(Call("vertex_get_number", {(double)b}), 8);
    EXPECT_EQ(Call("vertex_get_buffer_size", {(double)b}), 256);
    EXPECT_EQ(Bytes(b, 100), std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + 100));

    const int ext = Call("vertex_create_buffer_from_buffer_ext", {(double)bytes, (double)format, 12, 2});
    EXPECT_EQ(Call("vertex_get_number", {(double)ext}), 2);
    float first;
    memcpy(&first, GetBufferVertex(ext)->m_pData, 4);
    EXPECT_EQ(first, 3.0f);
    EXPECT_EQ(Error("vertex_create_buffer_from_buffer", {99, (double)format}),
              "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    EXPECT_EQ(Error("vertex_create_buffer_from_buffer_ext", {(double)bytes, 4242, 0, 1}),
              "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");

    // And back into a byte buffer: the vertices from the second on.
    const int back = Call("buffer_create_from_vertex_buffer_ext", {(double)b, 0, 1, 1, 100});
    EXPECT_EQ(GetIBuffer(back)->GetSize(), 7 * 12);
    memcpy(&first, GetIBuffer(back)->GetData(), 4);
    EXPECT_EQ(first, 3.0f);
}

TEST_F(VertexBufferTest, ReleaseModeBindsTheUncheckedWriters) {
    const int format = Format({"vertex_format_add_position"});
    Setup_VertexBufferFunctions(false);
    EXPECT_EQ(Error("vertex_position", {12, 1, 2}), "<no error>");
    EXPECT_EQ(Error("vertex_submit", {12, 4, -1}), "<no error>");
    const int b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {(double)b, (double)format});
    Call("vertex_position", {(double)b, 1, 2});
    Call("vertex_position", {(double)b, 3, 4}); // no order bookkeeping
    EXPECT_EQ(Call("vertex_get_number", {(double)b}), 2);
    Setup_VertexBufferFunctions(true);
    EXPECT_EQ(Error("vertex_position", {12, 1, 2}), "VERTEX BUILDER: Illegal vertex buffer specified.");
}

} // namespace
} // namespace vbtest
