// User vertex formats through their builtins: layout, registration, misuse
// errors that change nothing; byte-order conversion; vertex buffers; the
// batcher's use of a format's stride.
#include "engine/graphics/gl/vertex_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/script/code/ov_error.h"
#include "tests/builtins/value_builtin_fixture.h"
#include "tests/graphics/gl_recording.h"

namespace {

class VertexFormats : public valuebuiltins::ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        glrec::InstallRecordingTable();
    }
    void TearDown() override {
        GLApi_UseNone();
        ValueBuiltinTest::TearDown();
    }
    static int End() { return int(Call(F_VertexFormatEnd, {}).val); }
};

TEST_F(VertexFormats, PositionColourTexcoordMakeThe24ByteLayout) {
    Call(F_VertexFormatBegin, {});
    Call(F_VertexFormatAddPosition3D, {});
    Call(F_VertexFormatAddColour, {});
    Call(F_VertexFormatAddTexcoord, {});
    const int id = End();
    EXPECT_EQ(id, 0x1000000) << "the first format of the run";
    const VertexFormat* f = GetVertexFormat(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 24);
    EXPECT_EQ(f->usageMask, 0b10110u);
    EXPECT_EQ(f->elementBits, 0b111u);
    ASSERT_EQ(f->numElements, 3);
    const int offsets[] = {0, 12, 16};
    const NativeVertexElement natives[] = {
        {GL_FLOAT, 3, 0, 0}, {GL_UNSIGNED_BYTE, 4, 1, 0}, {GL_FLOAT, 2, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f->elements[i].offset, offsets[i]);
        EXPECT_EQ(f->elements[i].bit, 1u << i);
        EXPECT_EQ(f->nativeElements[i].glType, natives[i].glType);
        EXPECT_EQ(f->nativeElements[i].count, natives[i].count);
        EXPECT_EQ(f->nativeElements[i].normalised, natives[i].normalised);
    }
    EXPECT_EQ(g_NewFormat, nullptr);
    EXPECT_EQ(g_FormatBit, 0u);

    // The next format gets the next id; the batcher takes its stride as the
    // vertex size.
    Call(F_VertexFormatBegin, {});
    Call(F_VertexFormatAddPosition, {});
    EXPECT_EQ(End(), 0x1000001);
    Graphics::AllocVerts(4, nullptr, id, 2);
    EXPECT_EQ(g_LastVertexSize, 24);
    Graphics::AllocVerts(4, nullptr, 0x1000001, 2);
    EXPECT_EQ(g_LastVertexSize, 8);
}

TEST_F(VertexFormats, UsagesCountTheirIndicesAndCustomFoldsUsages5And6) {
    Call(F_VertexFormatBegin, {});
    Call(F_VertexFormatAddTexcoord, {});
    Call(F_VertexFormatAddCustom, {testvalues::Num(2), testvalues::Num(6)});
    Call(F_VertexFormatAddCustom, {testvalues::Num(5), testvalues::Num(14)});
    const VertexFormat* f = GetVertexFormat(End());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elements[1].usage, eVertexUsage_TexCoord);
    EXPECT_EQ(f->nativeElements[0].usageIndex, 0);
    EXPECT_EQ(f->nativeElements[1].usageIndex, 1);
    EXPECT_EQ(f->nativeElements[2].usageIndex, 0);
    EXPECT_EQ(f->stride, 20);
}

TEST_F(VertexFormats, MisuseIsReportedAndChangesNothing) {
    using testvalues::Num;
    EXPECT_EQ(Error(F_VertexFormatEnd, {}),
              "vertex_format_end(): Can't end format, you haven't started one yet.");
    EXPECT_EQ(Error(F_VertexFormatAddNormal, {}),
              "vertex_format_add_normal(): haven't started a new format.");
    EXPECT_EQ(Error(F_VertexFormatAddCustom, {Num(1), Num(1)}),
              "vertex_format_add_custom(): haven't started a new format.");
    EXPECT_EQ(Error(F_VertexFormatBegin, {Num(1)}), "vertex_format_begin(): Illegal argument count");
    EXPECT_EQ(g_NewFormat, nullptr);

    Call(F_VertexFormatBegin, {});
    VertexFormat* building = g_NewFormat;
    Call(F_VertexFormatAddPosition, {});
    EXPECT_EQ(Error(F_VertexFormatBegin, {}),
              "vertex_format_begin(): Can't start a new format, still creating another one.");
    EXPECT_EQ(g_NewFormat, building) << "the first format stays under construction";
    EXPECT_EQ(Error(F_VertexFormatAddCustom, {Num(7), Num(1)}), "vertex_format_add_custom(): illegal types");
    EXPECT_EQ(Error(F_VertexFormatAddCustom, {Num(1), Num(15)}), "vertex_format_add_custom(): illegal usage");
    EXPECT_EQ(Error(F_VertexFormatAddCustom, {Num(1), Num(0)}), "vertex_format_add_custom(): illegal usage");
    EXPECT_EQ(building->numElements, 1);

    for (int i = 1; i < kMaxVertexElements; ++i)
        Call(F_VertexFormatAddColour, {});
    EXPECT_EQ(building->numElements, 32);
    EXPECT_EQ(Error(F_VertexFormatAddColour, {}), "vertex_format_add_colour(): Too many elements");
    EXPECT_EQ(Error(F_VertexFormatAddTexcoord, {}), "vertex_format_add_textcoord(): Too many elements");
    EXPECT_EQ(Error(F_VertexFormatAddCustom, {Num(1), Num(1)}),
              "vertex_format_add_custom(): Too many elements");
    EXPECT_EQ(building->numElements, 32) << "a 33rd element is not added";
    EXPECT_EQ(building->elementBits, 0xFFFFFFFFu);
    EXPECT_EQ(End(), 0x1000000);
}

TEST_F(VertexFormats, DeleteRemovesARegisteredFormatAndIdsAreNotReused) {
    Call(F_VertexFormatBegin, {});
    Call(F_VertexFormatAddPosition, {});
    const int first = End();
    EXPECT_TRUE(VertexFormatExists(first));
    Call(F_VertexFormatDelete, {testvalues::Num(0x1000005)}); // unknown: nothing
    EXPECT_TRUE(VertexFormatExists(first));
    Call(F_VertexFormatDelete, {testvalues::Num(first)});
    EXPECT_FALSE(VertexFormatExists(first));
    EXPECT_EQ(g_vertexformats->m_Count, 0);
    Call(F_VertexFormatBegin, {});
    EXPECT_EQ(End(), first + 1);
}

TEST_F(VertexFormats, EndianSwapReversesEveryWordOfEveryElement) {
    VertexFormat f;
    f.Add(eVertexType_Float3, eVertexUsage_Position, 1);
    f.Add(eVertexType_Colour, eVertexUsage_Colour, 2);
    // Two vertices: float3 of 1.0f and colour bytes 1 2 3 4, then 10 ... 25.
    std::vector<unsigned char> data(32);
    for (int v = 0; v < 2; ++v) {
        for (int w = 0; w < 3; ++w) {
            const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F};
            std::copy(one, one + 4, data.begin() + v * 16 + w * 4);
        }
        for (int b = 0; b < 4; ++b)
            data[v * 16 + 12 + b] = (unsigned char)(b + 1);
    }
    std::vector<unsigned char> swapped = data;
    f.EndianSwapBuffer(swapped.data(), 2, 0, 32, false);
    for (int v = 0; v < 2; ++v) {
        for (int w = 0; w < 3; ++w) {
            const unsigned char* p = swapped.data() + v * 16 + w * 4;
            EXPECT_EQ(std::vector<unsigned char>(p, p + 4),
                      (std::vector<unsigned char>{0x3F, 0x80, 0x00, 0x00}));
        }
        const unsigned char* c = swapped.data() + v * 16 + 12;
        EXPECT_EQ(std::vector<unsigned char>(c, c + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
    }

    // A count past the end is cut to the vertices that fit.
    std::vector<unsigned char> cut = data;
    f.EndianSwapBuffer(cut.data(), 5, 16, 32, false);
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + 16, data.begin()))
        << "the vertex before offset is untouched";
    EXPECT_EQ(cut[16], 0x3F);

    // Wrapping: the second vertex starts at byte 16 + 16 = 32 -> 0 of the
    // buffer; a vertex at offset 24 runs over the end and continues at 0.
    std::vector<unsigned char> wrapped = data;
    f.EndianSwapBuffer(wrapped.data(), 1, 24, 32, true);
    EXPECT_EQ(wrapped[24], data[27]);
    EXPECT_EQ(wrapped[27], data[24]);
    EXPECT_EQ(wrapped[0], data[3]) << "the vertex's third word wraps to the start";
    EXPECT_EQ(wrapped[4], data[7]) << "and its colour follows at byte 4";
    EXPECT_EQ(wrapped[8], data[8]) << "bytes past the vertex are untouched";

    // Nothing for null data, or wrap with no size.
    f.EndianSwapBuffer(nullptr, 1, 0, 32, false);
    std::vector<unsigned char> none = data;
    f.EndianSwapBuffer(none.data(), 1, 5, 0, true);
    f.EndianSwapBuffer(none.data(), 1, 5, -1, true);
    EXPECT_EQ(none, data);
}

TEST_F(VertexFormats, VertexBufferTakesTheFormatsStrideAndUploadsByUsage) {
    glrec::Calls().clear();
    Call(F_VertexFormatBegin, {});
    Call(F_VertexFormatAddPosition3D, {});
    Call(F_VertexFormatAddNormal, {});
    const int id = End();
    {
        VertexBuffer vb;
        ASSERT_TRUE(vb.Init(id, 3, 2));
        EXPECT_EQ(vb.stride, 24);
        EXPECT_TRUE(vb.IsValid());
        const unsigned char bytes[72] = {};
        vb.UpdateFromBuffer(bytes, 72);
        ASSERT_TRUE(vb.Init(36, 3, 0)) << "a second Init replaces the GL buffer";
        EXPECT_EQ(vb.stride, 36);
        vb.UpdateFromBuffer(bytes, 72);
    }
    EXPECT_EQ(glrec::Calls(),
              (std::vector<std::string>{
                  glrec::Line("BindBuffer", GL_ARRAY_BUFFER, 7),
                  glrec::Line("BufferData", GL_ARRAY_BUFFER, 72, GL_STREAM_DRAW),
                  glrec::Line("BindBuffer", GL_ARRAY_BUFFER, 0), glrec::Line("DeleteBuffers", 7),
                  glrec::Line("BindBuffer", GL_ARRAY_BUFFER, 8),
                  glrec::Line("BufferData", GL_ARRAY_BUFFER, 72, GL_STATIC_DRAW),
                  glrec::Line("BindBuffer", GL_ARRAY_BUFFER, 0), glrec::Line("DeleteBuffers", 8)}));

    VertexBuffer unknown;
    unknown.Init(0x1000009, 1, 0);
    EXPECT_EQ(unknown.stride, 1);
}

} // namespace
