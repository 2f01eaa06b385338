// The built-in variations on a headless context: all 28 build, the entry
// chosen per format and switch, the light, fog and alpha-test uniforms, and
// the light records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/host/engine_services.h"
#include "tests/graphics/gl_test_context.h"

namespace {

class BuiltinShadersTest : public gltest::DeviceTest {
protected:
    // Requests render states as drawing code does and applies them, as the
    // batcher does before it chooses a program.
    static void States(std::initializer_list<std::pair<int, unsigned>> states) {
        for (const auto& [state, value] : states)
            g_States.SetRenderState(state, value);
        g_States.Flush();
    }
    static unsigned FloatBits(float f) {
        unsigned bits;
        memcpy(&bits, &f, sizeof bits);
        return bits;
    }
    static std::vector<float> Uniform(GLSLShader* p, const char* name, int n) {
        std::vector<float> out((size_t)n, -1.0f);
        glGetUniformfv((GLuint)p->program, glGetUniformLocation((GLuint)p->program, name), out.data());
        return out;
    }
};

TEST_F(BuiltinShadersTest, EveryVariationBuildsAndTheFormatPicksTheFamily) {
    for (const int* table : {g_ColourShaders, g_TexturedShaders, g_TexturedNormalShaders})
        for (int i = 0; i < 4; ++i)
            EXPECT_GE(table[i], 0) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_GE(g_LitShaders[i], 0) << "lit " << i;

    struct Case {
        int format;
        int index; // -1: no program
    };
    for (const Case& c : {Case{16, g_ColourShaders[0]}, Case{24, g_TexturedShaders[0]},
                          Case{36, g_TexturedNormalShaders[0]}, Case{20, -1}, Case{0x1000000, -1}}) {
        SCOPED_TRACE(c.format);
        GLSLShader* chosen = StartShaderBlock(c.format);
        EXPECT_EQ(chosen, Shader_Get(c.index));
        if (chosen != nullptr) {
            GLint current = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            EXPECT_EQ(current, chosen->program);
            EXPECT_EQ(chosen->matrixSetId, g_MatrixSetID) << "the matrices were uploaded";
            GLint enabled = 0;
            glGetVertexAttribiv(chosen->standardAttribs[kAttribPosition], GL_VERTEX_ATTRIB_ARRAY_ENABLED,
                                &enabled);
            EXPECT_TRUE(enabled);
            EndShaderBlock();
            glGetVertexAttribiv(chosen->standardAttribs[kAttribPosition], GL_VERTEX_ATTRIB_ARRAY_ENABLED,
                                &enabled);
            EXPECT_FALSE(enabled);
        }
    }
}

TEST_F(BuiltinShadersTest, FogAndLightsSelectTheEntryAndFillTheirUniforms) {
    // Fog on, alpha test off: textured entry 1; an empty fog range gives 1.
    States({{13, 1}, {15, 0x0000FF}, {17, FloatBits(10)}, {18, FloatBits(10)}});
    GLSLShader* fogged = StartShaderBlock(24);
    EndShaderBlock();
    ASSERT_EQ(fogged, Shader_Get(g_TexturedShaders[1]));
    EXPECT_EQ(Uniform(fogged, "fr_RcpFogRange", 1)[0], 1.0f);
    EXPECT_EQ(Uniform(fogged, "fr_FogColour", 4), (std::vector<float>{1, 0, 0, 1}));

    // Lighting on, three directional lights and one point light: the lit
    // entry for four lights, arrays of four with the unused ones padded.
    States({{13, 0}, {21, 1}});
    for (int i = 0; i < 3; ++i) {
        GR_3D_Light_Define_Direction(i, 0, 0, 1, 0xFFFFFF);
        GR_3D_Light_Enable(i, true);
    }
    GR_3D_Light_Define_Point(5, 1, 2, 3, 100, 0x00FF00);
    GR_3D_Light_Enable(5, true);
    GLSLShader* lit = StartShaderBlock(36);
    EndShaderBlock();
    ASSERT_EQ(lit, Shader_Get(g_LitShaders[0 | (2 << 2)]));
    EXPECT_EQ(Uniform(lit, "u_LightEnv.m_dirLights_dir[3]", 4), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(Uniform(lit, "u_LightEnv.m_dirLights_diffusecol[3]", 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Uniform(lit, "u_LightEnv.m_pointLights_posrange[0]", 4), (std::vector<float>{1, 2, 3, 100}));
    EXPECT_EQ(Uniform(lit, "u_LightEnv.m_pointLights_posrange[1]", 4), (std::vector<float>{0, 1, 0, 1}));

    // No light enabled: still the lit family, with one padded light.
    for (int i : {0, 1, 2, 5})
        GR_3D_Light_Enable(i, false);
    EXPECT_EQ(StartShaderBlock(36), Shader_Get(g_LitShaders[0]));
    EndShaderBlock();
}

TEST_F(BuiltinShadersTest, LitQuadTakesTheLightsColourAndAlphaTestDiscardsAtTheReference) {
    Graphics::Clear(0xFF000000, 1.0f, 0, 1);
    // A white quad facing the viewer under a red directional light.
    struct Vertex36 {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    States({{21, 1}, {12, 0}});
    GR_3D_Light_Define_Direction(0, 0, 0, 1, 0x0000FF);
    GR_3D_Light_Enable(0, true);
    const GLuint white = gltest::BindWhiteTexture();
    const Vertex36 quad[4] = {{0, 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                              {32, 0, 0, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                              {0, 24, 0, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                              {32, 24, 0, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
    GLSLShader* lit = StartShaderBlock(36);
    ASSERT_NE(lit, nullptr);
    const char* base = reinterpret_cast<const char*>(quad);
    glVertexAttribPointer(lit->standardAttribs[kAttribPosition], 3, GL_FLOAT, GL_FALSE, 36, base);
    glVertexAttribPointer(lit->standardAttribs[kAttribNormal], 3, GL_FLOAT, GL_FALSE, 36, base + 12);
    glVertexAttribPointer(lit->standardAttribs[kAttribColour], 4, GL_UNSIGNED_BYTE, GL_TRUE, 36, base + 24);
    glVertexAttribPointer(lit->standardAttribs[kAttribTexCoord], 2, GL_FLOAT, GL_FALSE, 36, base + 28);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EndShaderBlock();
    glDeleteTextures(1, &white);
    EXPECT_EQ(GR_D3D_GetPixel(8, 8), 0xFF0000FFu);

    // Alpha test at reference 128: alpha 128 is discarded, 129 drawn.
    States({{21, 0}, {5, 1}, {10, 128}});
    for (uint32_t alpha : {128u, 129u}) {
        SCOPED_TRACE(alpha);
        Graphics::Clear(0xFF000000, 1.0f, 0, 1);
        const uint32_t colour = (alpha << 24) | 0x00FF00;
        const gltest::Vertex16 triangle[3] = {{0, 0, 0, colour}, {64, 0, 0, colour}, {0, 48, 0, colour}};
        ASSERT_TRUE(gltest::DrawWithBuiltin(16, GL_TRIANGLES, triangle, 3));
        EXPECT_EQ(Uniform(Shader_Get(g_ColourShaders[2]), "fr_AlphaRefValue", 1)[0], 128.0f / 255.0f);
        EXPECT_EQ(GR_D3D_GetPixel(4, 4), alpha == 128 ? 0xFF000000u : colour);
    }
}

TEST(BuiltinLights, RecordsCountsAndIndicesWrap) {
    Engine_ResetForTests();
    EXPECT_EQ(g_LightColour[0][0], 1.0f) << "light 0 starts red";
    EXPECT_EQ(g_LightAmbient[3], 1.0f);

    GR_3D_Set_Ambient(0x0000FF);
    EXPECT_EQ(std::vector<float>(g_LightAmbient, g_LightAmbient + 4), (std::vector<float>{1, 0, 0, 1}));
    GR_3D_Light_Define_Point(9, 1, 2, 3, 0, 0xFF0000); // index 9 is light 1; range 0 becomes 0.001
    EXPECT_EQ(g_LightTypes[1], 1);
    EXPECT_FLOAT_EQ(g_LightRange[1], 0.001f);
    EXPECT_EQ(g_LightPos[1][3], 1.0f);
    EXPECT_EQ(g_LightColour[1][2], 1.0f);
    GR_3D_Light_Define_Direction(-1, 0, 1, 0, 0); // -1 wraps to light 7
    EXPECT_EQ(g_LightTypes[7], 0);
    EXPECT_EQ(g_LightRange[7], 1000000.0f);
    EXPECT_EQ(g_LightPos[7][1], 1.0f);

    GR_3D_Light_Define_Direction(2, 1, 0, 0, 0);
    GR_3D_Light_Define_Direction(3, 1, 0, 0, 0);
    for (int i : {1, 2, 3})
        GR_3D_Light_Enable(i, true);
    EXPECT_EQ(g_NumUsedDirectionalLights, 2);
    EXPECT_EQ(g_NumUsedPointLights, 1);
    EXPECT_EQ(g_HighestUsedLight, 3);
    EXPECT_EQ(g_MaxUsedLights, 2);
    GR_3D_Light_Enable(9, false); // the only point light
    EXPECT_EQ(g_NumUsedPointLights, 0);
    EXPECT_EQ(g_MaxUsedLights, 2);
    Engine_ResetForTests();
}

} // namespace
