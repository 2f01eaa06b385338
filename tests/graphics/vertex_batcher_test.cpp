// The vertex batcher: when a reservation appends and when it submits the
// pending batch first, strip joining, the store's growth, the flush's order
// (batch, then states, then shader) and the quad colour arrays.
#include "engine/graphics/gl/vertex_batcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/support/ov_assert.h"
#include "engine/support/stub_log.h"
#include "tests/graphics/gl_recording.h"

namespace {

using glrec::Calls;

// Two textures already on the GPU (GL names 21 and 22).
Texture g_texA, g_texB;
void* const kTexA = &g_texA;
void* const kTexB = &g_texB;
const std::string kBindA = glrec::Line("BindTexture", GL_TEXTURE_2D, 21);

class Batcher : public glrec::GLRecordingTest {
protected:
    void SetUp() override {
        GLRecordingTest::SetUp();
        // Texture binds of a flush go into the call list, so a batch's
        // submission shows among the GL calls; binds need a device.
        g_texA = Texture();
        g_texB = Texture();
        g_texA.glTexture = 21;
        g_texB.glTexture = 22;
        g_GraphicsInitialised = true;
        g_GL.BindTexture = [](GLenum target, GLuint name) { glrec::Record("BindTexture", target, name); };
    }
    // A store that holds a few thousand vertices, every state applied, and
    // nothing counted or recorded yet.
    static void Warm() {
        Graphics::AllocVerts(4, nullptr, 36, 4096);
        Graphics::Flush();
        g_numVertexBatches = 0;
        g_TrianglesDrawn = 0;
        Calls().clear();
    }
    // Reserves a run of format 24 and marks vertex i with x = first + i.
    static void Run(ePrimType prim, void* texture, int count, float first) {
        auto* v = static_cast<SVertex_Float*>(Graphics::AllocVerts(prim, texture, 24, count));
        for (int i = 0; i < count; ++i)
            v[i] = {first + float(i), 0, 0, 0, 0, 0};
    }
    static float X(int slot) { return reinterpret_cast<SVertex_Float*>(SrcVerts)[slot].x; }
};

TEST_F(Batcher, ConsecutiveStripsBecomeOneStripJoinedByDegenerateVertices) {
    struct Case {
        int first;                // vertices of the first strip (marked 0, 1, ...)
        std::vector<float> slots; // the batch after the second strip of 4 (marked 100..103)
    };
    const Case cases[] = {
        {4, {0, 1, 2, 3, 3, 100, 100, 101, 102, 103}},
        {3, {0, 1, 2, 2, 100, 100, 100, 101, 102, 103}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Warm();
        Run(5, kTexA, c.first, 0);
        Run(5, kTexA, 4, 100);
        EXPECT_EQ(g_CurrentVertexCount, 10);
        Graphics::Flush();
        EXPECT_EQ(g_numVertexBatches, 1) << "one draw";
        EXPECT_EQ(g_TrianglesDrawn, 10);
        std::vector<float> slots;
        for (int i = 0; i < 10; ++i)
            slots.push_back(X(i));
        EXPECT_EQ(slots, c.slots);
    }
}

TEST_F(Batcher, LineStripsAndFansNeverAppendButListsDo) {
    for (ePrimType prim : {3, 6, 4, 5, 1, 2}) {
        SCOPED_TRACE(prim);
        Warm();
        Run(prim, kTexA, 4, 0);
        Run(prim, kTexA, 4, 10);
        Graphics::Flush();
        EXPECT_EQ(g_numVertexBatches, prim == 3 || prim == 6 ? 2 : 1);
    }
}

TEST_F(Batcher, ChangeOfTexturePrimitiveOrFormatSubmitsTheFirstBatchBeforeTheSecondReservation) {
    struct Case {
        ePrimType prim;
        void* texture;
        int format;
    };
    for (const Case& c : {Case{4, kTexB, 24}, Case{5, kTexA, 24}, Case{4, kTexA, 36}, Case{4, kTexA, 24}}) {
        Warm();
        Run(4, kTexA, 6, 0);
        Graphics::AllocVerts(c.prim, c.texture, c.format, 3);
        const bool same = c.prim == 4 && c.texture == kTexA && c.format == 24;
        EXPECT_EQ(g_numVertexBatches, same ? 0 : 1);
        EXPECT_EQ(g_CurrentVertexCount, same ? 9 : 3);
        EXPECT_EQ(g_pLastTexture, c.texture);
        EXPECT_EQ(g_LastVertexFormat, c.format);
    }
}

TEST_F(Batcher, StateRequestBetweenReservationsDrawsTheFirstBatchWithTheOldStates) {
    Warm();
    Run(4, kTexA, 6, 0);
    GR_D3D_Set_Blend_Ext(2, 2);
    Run(4, kTexA, 6, 10);
    EXPECT_EQ(g_numVertexBatches, 1);
    EXPECT_EQ(g_CurrentVertexCount, 6);
    ASSERT_GE(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], kBindA) << "the first batch is submitted before the states change";
    EXPECT_EQ(Calls().back(), glrec::Line("BlendFuncSeparate", GL_ONE, GL_ONE, GL_ONE, GL_ONE));

    // A pending shader change splits the batch the same way and is committed.
    g_ShaderDirtyM = true;
    Run(4, kTexA, 6, 20);
    EXPECT_EQ(g_numVertexBatches, 2);
    EXPECT_FALSE(g_ShaderDirtyM);
    Graphics::Flush();
    EXPECT_EQ(g_numVertexBatches, 3);
}

TEST_F(Batcher, FirstReservationAppliesPendingStatesAndSizesTheStoreToTheRequest) {
    ASSERT_EQ(g_sizeSrcVerts, 0);
    ASSERT_TRUE(g_States.AnyDirty()) << "a reset cache has every state pending";
    Graphics::AllocVerts(4, nullptr, 16, 5);
    EXPECT_FALSE(g_States.AnyDirty());
    EXPECT_FALSE(Calls().empty());
    EXPECT_EQ(g_sizeSrcVerts, 128) << "the smallest power of two holding 5 x 16 bytes";
    EXPECT_EQ(g_numVertexBatches, 0) << "no batch was open";
}

// Quads from an empty store: each capacity flush grows the store to hold the
// flushed batch and the request, so batches soon hold thousands of quads
// instead of stopping at a 1 KiB store (6 quads per draw).
TEST_F(Batcher, CapacityFlushesGrowTheStoreUntilBatchesHoldThousandsOfQuads) {
    auto frame = [] {
        const int before = g_numVertexBatches;
        for (int i = 0; i < 5000; ++i)
            Graphics::DrawQuad(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFF);
        Graphics::Flush();
        return g_numVertexBatches - before;
    };
    EXPECT_LT(frame(), 20);
    EXPECT_GT(g_sizeSrcVerts, 16000 * 24);
    const unsigned char* store = SrcVerts;
    const int size = g_sizeSrcVerts;
    EXPECT_EQ(frame(), 2) << "30,000 vertices in two draws once the store has grown";
    EXPECT_EQ(SrcVerts, store) << "steady drawing allocates nothing";
    EXPECT_EQ(g_sizeSrcVerts, size);
    EXPECT_EQ(g_MaxVertCount, (g_sizeSrcVerts / 24 - 3) / 6 * 6);
}

TEST_F(Batcher, FlushWithoutABatchStillAppliesStatesAndCommitsTheShader) {
    Warm();
    g_States.SetRenderState(eRS_ZTestEnable, 1);
    g_ShaderDirtyM = true;
    Graphics::Flush();
    EXPECT_EQ(Calls(), std::vector<std::string>{glrec::Line("Enable", GL_DEPTH_TEST)});
    EXPECT_FALSE(g_ShaderDirtyM);
    EXPECT_EQ(g_numVertexBatches, 0);
}

TEST_F(Batcher, ResetVBuffersClosesTheBatchWithoutDrawing) {
    Warm();
    Run(5, kTexA, 4, 0);
    Run(5, kTexA, 4, 10);
    g_TrianglesDrawn = 7;
    Graphics::ResetVBuffers();
    EXPECT_EQ(g_LastPrimType, -1);
    EXPECT_EQ(g_CurrentVertexCount, 0);
    EXPECT_EQ(g_LastBatchStart, 0);
    EXPECT_EQ(g_TrianglesDrawn, 0);
    Graphics::Flush();
    EXPECT_EQ(g_numVertexBatches, 0);
}

std::vector<std::string> g_asserts;

TEST_F(Batcher, FreeVertsGivesBackReservedVerticesAndReportsGivingBackTooMany) {
    g_pAssertHook = [](const char* condition, const char* file, int line) {
        g_asserts.push_back(std::string(condition) + " " + file + ":" + std::to_string(line));
    };
    g_asserts.clear();
    Warm();
    Run(4, kTexA, 12, 0);
    Graphics::FreeVerts(6);
    EXPECT_EQ(g_CurrentVertexCount, 6);
    EXPECT_TRUE(g_asserts.empty());
    Graphics::FreeVerts(9);
    EXPECT_EQ(g_CurrentVertexCount, 0);
    EXPECT_EQ(g_asserts, std::vector<std::string>{"(g_CurrentVertexCount-_FreeCount)>=0 "
                                                  "Files/Graphics_API/CommonOpenGL/VertexBuilderM:1533"});
    g_pAssertHook = OvAssertDefault;
}

TEST_F(Batcher, UnknownUserFormatIsLoggedAndTakenAsOneBytePerVertex) {
    Graphics::AllocVerts(4, nullptr, 0x1000005, 10);
    EXPECT_EQ(CountLines("Invalid vertex format: 0x1000005\n"), 1);
    EXPECT_EQ(g_LastVertexSize, 1);
    EXPECT_EQ(g_sizeSrcVerts, 16);
}

TEST_F(Batcher, DrawQuadWritesTwoTrianglesOfFormat24) {
    Warm();
    Graphics::DrawQuad(nullptr, 1, 2, 3, 4, 0.25f, 0.5f, 0.75f, 1, 0xFF00FF00);
    ASSERT_EQ(g_CurrentVertexCount, 6);
    EXPECT_EQ(g_LastPrimType, 4);
    const auto* v = reinterpret_cast<const SVertex_Float*>(SrcVerts);
    const float expected[6][4] = {{1, 2, 0.25f, 0.5f}, {3, 2, 0.75f, 0.5f}, {3, 4, 0.75f, 1},
                                  {3, 4, 0.75f, 1},    {1, 4, 0.25f, 1},    {1, 2, 0.25f, 0.5f}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].colour, 0xFF00FF00u);
        EXPECT_EQ(v[i].u, expected[i][2]);
        EXPECT_EQ(v[i].v, expected[i][3]);
    }
}

TEST_F(Batcher, DrawArrayFromVBFlushesThenDrawsFromTheBoundBuffer) {
    Warm();
    VertexBuffer vb;
    Run(4, kTexA, 6, 0);
    Graphics::DrawArrayFromVB(4, 3, 0, 24, kTexB, &vb);
    EXPECT_EQ(g_numVertexBatches, 0) << "no GL buffer: nothing happens";
    ASSERT_TRUE(vb.Init(24, 3, 0));
    Graphics::DrawArrayFromVB(4, 0, 0, 24, kTexB, &vb);
    EXPECT_EQ(g_numVertexBatches, 0) << "no vertices: nothing happens";
    Calls().clear();
    Graphics::DrawArrayFromVB(4, 3, 0, 24, kTexB, &vb);
    EXPECT_EQ(g_numVertexBatches, 1);
    EXPECT_EQ(g_TrianglesDrawn, 9);
    EXPECT_EQ(Calls(), (std::vector<std::string>{kBindA, glrec::Line("BindTexture", GL_TEXTURE_2D, 22),
                                                 glrec::Line("BindBuffer", GL_ARRAY_BUFFER, 7),
                                                 glrec::Line("BindBuffer", GL_ARRAY_BUFFER, 0)}));
}

TEST(ColourArray, PacksAlphaAndMarksCorners) {
    VertexBatcher_Reset();
    struct Case {
        unsigned colour;
        float alpha;
        bool marked;
        uint32_t words[4];
    };
    const Case cases[] = {
        {0xFFFFFF, 0.5f, false, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}},
        {0xFFFFFF, 0.5f, true, {0x7FFEFFFE, 0x7FFEFFFF, 0x7FFFFFFE, 0x7FFFFFFF}},
        {0xFFFFFF, 1.0f, true, {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF}},
        {0xFF123457, 2.0f, false, {0xFF123457, 0xFF123457, 0xFF123457, 0xFF123457}},
        {0x123457, -1.0f, true, {0x00123456, 0x00123457, 0x00133456, 0x00133457}},
        {0x000000, 0.25f, true, {0x3F000000, 0x3F000001, 0x3F010000, 0x3F010001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        g_MarkVerts = c.marked;
        const uint32_t* words = Graphics::GetColourArray(c.colour, c.alpha);
        EXPECT_EQ(std::vector<uint32_t>(words, words + 4), std::vector<uint32_t>(c.words, c.words + 4));
    }
    VertexBatcher_Reset();
}

} // namespace
