// The batcher drawing on a headless context: reservations of the built-in
// formats and of user formats reach the pbuffer through the built-in programs
// or a game shader with one draw call per batch; a depth clear between
// batches keeps the colour and the caller's states; the drawn clear mode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/runner/load/command_line.h"
#include "tests/graphics/gl_test_context.h"

namespace {

using gltest::Vertex16;

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

// Counts glDrawArrays calls around the real function.
void (*g_realDrawArrays)(GLenum, GLint, GLsizei) = nullptr;
int g_draws = 0;

class BatcherDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        g_realDrawArrays = g_GL.DrawArrays;
        g_draws = 0;
        g_GL.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            ++g_draws;
            g_realDrawArrays(mode, first, count);
        };
    }

    // A triangle of format 16 over the top-left corner (x and y below the size).
    static void Triangle(float size, uint32_t colour) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(4, nullptr, 16, 3));
        v[0] = {0, 0, 0, colour};
        v[1] = {size, 0, 0, colour};
        v[2] = {0, size, 0, colour};
    }
    // A registered user format of the given (type, usage) elements.
    static int Format(std::initializer_list<std::pair<int, int>> elements) {
        auto* f = new VertexFormat;
        unsigned bit = 1;
        for (const auto& [type, usage] : elements) {
            f->Add(type, usage, bit);
            bit <<= 1;
        }
        const int id = AddVertexFormat(f)->id;
        CreateNativeVertexFormat(f);
        return id;
    }
};

TEST_F(BatcherDraw, TriangleAndBlankTexturedQuadsDrawWithOneCallPerBatch) {
    ASSERT_TRUE(GR_D3D_Start_Frame());
    Graphics::Clear(kBlack, 1.0f, 0, 1);
    Triangle(32, kRed);
    Graphics::DrawQuad(nullptr, 40, 30, 50, 44, 0, 0, 1, 1, kGreen);
    Graphics::DrawQuad(nullptr, 50, 30, 60, 44, 0, 0, 1, 1, kGreen);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_EQ(g_draws, 2) << "the triangle, then both quads in one batch";
    EXPECT_EQ(g_MaxVertCount, 12);

    EXPECT_EQ(GR_D3D_GetPixel(4, 4), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(4, kHeight - 4), kBlack);
    EXPECT_EQ(GR_D3D_GetPixel(44, 37), kGreen);
    EXPECT_EQ(GR_D3D_GetPixel(56, 37), kGreen);
    EXPECT_EQ(GR_D3D_GetPixel(50, 10), kBlack);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // The largest batch is counted per frame.
    GR_D3D_Start_Frame();
    EXPECT_EQ(g_MaxVertCount, 0);
    GR_D3D_Finish_Frame(true);
}

// The caller's additive blending is requested before a depth clear splits two
// batches: both draw additively over the blue that the clear keeps.
TEST_F(BatcherDraw, DepthClearBetweenBatchesKeepsColourAndTheCallersStates) {
    Graphics::Clear(kBlue, 1.0f, 0, 1);
    GR_D3D_Set_Blend(1);
    Graphics::DrawQuad(nullptr, 0, 0, 16, 16, 0, 0, 1, 1, kRed);
    Graphics::Clear(kGreen, 0.5f, 5, 2);
    Graphics::DrawQuad(nullptr, 32, 0, 48, 16, 0, 0, 1, 1, kGreen);
    Graphics::Flush();
    EXPECT_EQ(g_draws, 2);

    EXPECT_EQ(GR_D3D_GetPixel(8, 8), 0xFFFF00FFu) << "red added to blue";
    EXPECT_EQ(GR_D3D_GetPixel(40, 8), 0xFFFFFF00u) << "green added to blue";
    EXPECT_EQ(GR_D3D_GetPixel(24, 30), kBlue) << "colour untouched by the depth clear";
    EXPECT_FLOAT_EQ(gltest::DepthAt(24, 10), 1.0f);
    EXPECT_EQ(gltest::StencilAt(24, 10), 5);
}

// User formats feed the built-in program of their components, whatever the
// order or width of their elements; a format without colour has no program.
TEST_F(BatcherDraw, UserFormatsDrawThroughTheProgramOfTheirComponents) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> elements; // (type, usage)
        bool drawn;
    };
    const Case cases[] = {
        {"position 2D, colour",
         {{eVertexType_Float2, eVertexUsage_Position}, {eVertexType_Colour, eVertexUsage_Colour}},
         true},
        {"colour, position 3D, texcoord",
         {{eVertexType_Colour, eVertexUsage_Colour},
          {eVertexType_Float3, eVertexUsage_Position},
          {eVertexType_Float2, eVertexUsage_TexCoord}},
         true},
        {"position 3D, texcoord",
         {{eVertexType_Float3, eVertexUsage_Position}, {eVertexType_Float2, eVertexUsage_TexCoord}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics::Clear(kBlack, 1.0f, 0, 1);
        const int id = Format(c.elements);
        const VertexFormat* f = GetVertexFormat(id);
        ASSERT_NE(f, nullptr);
        auto* bytes = static_cast<unsigned char*>(Graphics::AllocVerts(4, nullptr, id, 3));
        const float corners[3][2] = {{0, 0}, {32, 0}, {0, 32}};
        for (int v = 0; v < 3; ++v) {
            unsigned char* vertex = bytes + v * f->stride;
            for (int i = 0; i < f->numElements; ++i) {
                const float xyz[3] = {corners[v][0], corners[v][1], 0}, uv[2] = {0, 0};
                const VertexElement& e = f->elements[i];
                if (e.usage == eVertexUsage_Position)
                    memcpy(vertex + e.offset, xyz, (size_t)VertexFormat::GetTypeSize(e.type));
                else if (e.usage == eVertexUsage_Colour)
                    memcpy(vertex + e.offset, &kGreen, 4);
                else
                    memcpy(vertex + e.offset, uv, sizeof uv);
            }
        }
        g_draws = 0;
        Graphics::Flush();
        EXPECT_EQ(g_draws, c.drawn ? 1 : 0);
        EXPECT_EQ(GR_D3D_GetPixel(4, 4), c.drawn ? kGreen : kBlack);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// A game shader with its own attribute list takes each attribute from the
// element of the same usage and usage index: "in_Colour1" is the second
// colour attribute listed, so it reads the format's second colour element.
// (The shader takes positions in clip space: no matrices needed.)
TEST_F(BatcherDraw, GameShaderAttributesBindByUsageAndUsageIndex) {
    Shader shader;
    shader.m_pVertexSource = "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour0;\n"
                             "attribute vec4 in_Colour1;\nvarying vec4 v_colour;\n"
                             "void main() { gl_Position = vec4(in_Position, 1.0); v_colour = in_Colour1; }\n";
    shader.m_pFragmentSource =
        "#version 120\nvarying vec4 v_colour;\nvoid main() { gl_FragColor = v_colour; }\n";
    char position[] = "in_Position", colour0[] = "in_Colour0", colour1[] = "in_Colour1";
    char* names[] = {colour0, colour1, position};
    shader.m_attributeCount = 3;
    shader.m_attributeNames = names;
    ASSERT_TRUE(Shader_Load(&shader)) << (shader.m_pErrorText != nullptr ? shader.m_pErrorText : "");
    g_ActiveUserShader = &shader;
    SetShader(&shader);

    const int id = Format({{eVertexType_Colour, eVertexUsage_Colour},
                           {eVertexType_Colour, eVertexUsage_Colour},
                           {eVertexType_Float3, eVertexUsage_Position}});
    struct V {
        uint32_t first, second;
        float x, y, z;
    };
    Graphics::Clear(kBlack, 1.0f, 0, 1);
    auto* v = static_cast<V*>(Graphics::AllocVerts(4, nullptr, id, 3));
    v[0] = {kRed, kBlue, -1, 1, 0};
    v[1] = {kRed, kBlue, 0, 1, 0};
    v[2] = {kRed, kBlue, -1, 0, 0};
    Graphics::Flush();
    EXPECT_EQ(g_draws, 1);
    EXPECT_EQ(GR_D3D_GetPixel(4, 4), kBlue);
    EXPECT_EQ(GR_D3D_GetPixel(kWidth - 4, kHeight - 4), kBlack);
    SetShader(nullptr);
    Shader_Commit();
    g_ActiveUserShader = nullptr;
}

// "-intel": clears are a full-screen quad; colour and depth bits select what
// the quad writes, and matrices, states and the game shader come back.
TEST_F(BatcherDraw, DrawnClearPaintsTheScreenAndPutsEverythingBack) {
    g_bManualClear = true;
    float world[16];
    Graphics::GetMatrix(eMatrixWorld, world);
    world[12] = 3; // a translation the clear must not lose
    Graphics::SetMatrix(eMatrixWorld, world);
    g_States.SetRenderState(1, 1); // depth test on
    const int shader = g_NextActiveUserShaderM;

    Graphics::Clear(kGreen, 1.0f, 0, 1);
    EXPECT_EQ(g_draws, 1);
    for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
        EXPECT_EQ(GR_D3D_GetPixel(x, y), kGreen) << x << "," << y;
    Graphics::Clear(kRed, 1.0f, 0, 2); // depth only: the colour stays
    EXPECT_EQ(GR_D3D_GetPixel(10, 10), kGreen);

    float after[16];
    Graphics::GetMatrix(eMatrixWorld, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(world, world + 16));
    EXPECT_EQ(g_States.GetRenderState(1), 1u);
    EXPECT_EQ(g_NextActiveUserShaderM, shader);
    g_bManualClear = false;
}

} // namespace
