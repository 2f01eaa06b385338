// The shader builtins on a headless GL context: selection applies a change
// once, a pending change is applied by the next uniform setter, the built-in
// "fr_*" uniforms reach the program, and the array and buffer setters check
// their counts.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "engine/builtins/buffer.h"
#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/builtin_families.h"
#include "engine/render/shader_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"
#include "engine/support/console.h"
#include "tests/builtins/call_by_name.h"
#include "tests/graphics/gl_counting.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/render/shader_fixture.h"

namespace shadertest {
namespace {

const char kVertex[] = R"(#version 120
attribute vec3 in_Position;
uniform mat4 fr_Matrices[5];
uniform vec4 fr_AmbientColour;
uniform vec4 fr_Lights_Colour[8];
uniform float fr_LightingEnabled;
uniform mat4 u_m[2];
void main() {
    gl_Position = fr_Matrices[4] * u_m[0] * u_m[1] * vec4(in_Position, 1.0)
                + fr_AmbientColour * fr_LightingEnabled + fr_Lights_Colour[1];
}
)";
const char kFragment[] = R"(#version 120
uniform float u_f;
uniform float u_arr[4];
void main() { gl_FragColor = vec4(u_f + u_arr[0] + u_arr[3]); }
)";

class ShaderBuiltinsTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        gltest::DeviceTest::SetUp();
        g_fErrorsThrow = true;
        g_fInhibitDefaultOutput = true;
        InitShaderFunctions();
        const ShaderImage image = BuildShaderImage(
            {GlslShader("shd_a", kVertex, kFragment), GlslShader("shd_b", kVertex, kFragment)});
        ASSERT_TRUE(image.Load());
        ASSERT_EQ(GetShader(0)->m_pErrorText, nullptr) << GetShader(0)->m_pErrorText;
        ASSERT_EQ(GetShader(1)->m_pErrorText, nullptr);
    }

    static GLuint Program(int shader) {
        return (GLuint)Shader_Get(GetShader(shader)->m_shaderIndex)->program;
    }
    static std::vector<float> Read(int shader, const char* name, int count) {
        std::vector<float> out((size_t)count);
        glGetUniformfv(Program(shader), glGetUniformLocation(Program(shader), name), out.data());
        return out;
    }
    static GLint CurrentProgram() {
        GLint p = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &p);
        return p;
    }
    static double Handle(int shader, const char* name) {
        return CallBuiltinNumber("shader_get_uniform", {NumArg(shader), TextArg(name)});
    }
    static OvRValue Array(int n, float base) {
        OvRValue v;
        RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
        InitArray(v, a);
        Array_SetLength(a, n);
        for (int i = 0; i < n; ++i)
            InitReal(*Array_GetEntry(a, i), base + i);
        return v;
    }
};

TEST_F(ShaderBuiltinsTest, SettingTwiceAppliesOnceAndAnotherShaderAtOnce) {
    glcount::Install();
    CallBuiltinByName("shader_set", {NumArg(0)});
    EXPECT_EQ(CurrentProgram(), (GLint)Program(0));
    const size_t afterFirst = glcount::Calls().size();
    EXPECT_GT(glcount::Count("UniformMatrix4fv"), 0); // fr_Matrices uploaded
    CallBuiltinByName("shader_set", {NumArg(0)});
    EXPECT_EQ(glcount::Calls().size(), afterFirst); // no flush, no upload

    // A batch reserved under shader a is drawn before b takes over.
    memset(Graphics::AllocVerts(kPrimTriangleList, nullptr, 24, 3), 0, 3 * 24);
    const int drawsBefore = glcount::Count("DrawArrays");
    CallBuiltinByName("shader_set", {NumArg(1)});
    EXPECT_EQ(glcount::Count("DrawArrays"), drawsBefore + 1);
    EXPECT_EQ(CurrentProgram(), (GLint)Program(1));
    EXPECT_EQ(CallBuiltinNumber("shader_current"), 1);
    glcount::Remove();

    CallBuiltinByName("shader_reset", {NumArg(0)});
    EXPECT_EQ(CallBuiltinNumber("shader_current"), -1);
    EXPECT_EQ(g_ActiveUserShader, nullptr);
}

TEST_F(ShaderBuiltinsTest, PendingShaderIsReportedAndAppliedByTheNextUniform) {
    Shader_Set(GetShader(1));
    EXPECT_EQ(CallBuiltinNumber("shader_current"), 1);
    EXPECT_NE(CurrentProgram(), (GLint)Program(1));
    CallBuiltinByName("shader_set_uniform_f", {NumArg(Handle(1, "u_f")), NumArg(1.5)});
    EXPECT_EQ(CurrentProgram(), (GLint)Program(1));
    EXPECT_EQ(Read(1, "u_f", 1)[0], 1.5f);
    // No value after the handle sets nothing.
    CallBuiltinByName("shader_set_uniform_f", {NumArg(Handle(1, "u_f"))});
    EXPECT_EQ(Read(1, "u_f", 1)[0], 1.5f);
}

TEST_F(ShaderBuiltinsTest, BuiltinUniformsReachTheProgram) {
    GR_3D_Set_Ambient(0x0000ff); // red
    GR_3D_Light_Define_Point(1, 1, 2, 3, 50, 0x00ff00);
    GR_3D_Light_Enable(1, true);
    g_KeptStates.lighting = true;
    CallBuiltinByName("shader_set", {NumArg(0)});
    EXPECT_EQ(Read(0, "fr_AmbientColour", 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Read(0, "fr_LightingEnabled", 1)[0], 1.0f);
    EXPECT_EQ(Read(0, "fr_Lights_Colour[1]", 4), (std::vector<float>{0, 1, 0, 1}));
    const std::vector<float> wvp = Read(0, "fr_Matrices[4]", 16);
    EXPECT_EQ(wvp, std::vector<float>(Graphics::m_CurrentMatrix[4].m, Graphics::m_CurrentMatrix[4].m + 16));
}

TEST_F(ShaderBuiltinsTest, ArrayAndBufferSettersCheckTheirCounts) {
    CallBuiltinByName("shader_set", {NumArg(0)});
    const double m = Handle(0, "u_m");
    CallBuiltinByName("shader_set_uniform_matrix_array", {NumArg(m), Array(20, 1)});
    std::vector<float> first(16);
    for (int i = 0; i < 16; ++i)
        first[(size_t)i] = 1.0f + (float)i;
    EXPECT_EQ(Read(0, "u_m[0]", 16), first);
    EXPECT_EQ(Read(0, "u_m[1]", 16), std::vector<float>(16, 0.0f)); // the 4 left over are not a matrix
    EXPECT_EQ(CallBuiltinError("shader_set_uniform_matrix_array", {NumArg(m), Array(15, 1)}),
              "Illegal array count");
    EXPECT_EQ(CallBuiltinError("shader_set_uniform_f_array", {NumArg(m), NumArg(3)}),
              "Illegal argument type");

    const int buffer = CreateBuffer(16, eBuffer_Format_Fixed, 1);
    const float values[4] = {0.5f, 1.5f, 2.5f, 3.5f};
    memcpy(GetIBuffer(buffer)->GetData(), values, 16);
    const double arr = Handle(0, "u_arr");
    CallBuiltinByName("shader_set_uniform_f_buffer", {NumArg(arr), NumArg(buffer), NumArg(8), NumArg(2)});
    EXPECT_EQ(Read(0, "u_arr[0]", 1)[0], 2.5f);
    EXPECT_EQ(Read(0, "u_arr[1]", 1)[0], 3.5f);
    EXPECT_EQ(
        CallBuiltinError("shader_set_uniform_f_buffer", {NumArg(arr), NumArg(buffer), NumArg(8), NumArg(3)}),
        "Illegal Buffer Count 3. Trying to read outside of the buffer.");
    EXPECT_EQ(
        CallBuiltinError("shader_set_uniform_f_buffer", {NumArg(arr), NumArg(buffer), NumArg(-4), NumArg(1)}),
        "Illegal Buffer Offset -4");
    EXPECT_EQ(
        CallBuiltinError("shader_set_uniform_f_buffer", {NumArg(arr), NumArg(99), NumArg(0), NumArg(1)}),
        "Illegal Buffer Index 99");
}

TEST_F(ShaderBuiltinsTest, HandlesAndTexturesOutsideTheTablesAreRefused) {
    EXPECT_EQ(CallBuiltinError("shader_set", {NumArg(2)}), "Illegal shader handle");
    EXPECT_EQ(CallBuiltinError("shader_get_name", {NumArg(-3)}), "Illegal shader index -3");
    EXPECT_EQ(CallBuiltinError("shader_is_compiled", {NumArg(7)}), "Illegal shader handle");
    EXPECT_EQ(CallBuiltinNumber("shader_is_compiled", {NumArg(1)}), 1);
    EXPECT_EQ(CallBuiltinNumber("shaders_are_supported"), 1);
    EXPECT_EQ(CallBuiltinNumber("shader_current"), -1);
    EXPECT_EQ(CallBuiltinNumber("shader_get_uniform", {NumArg(0), TextArg("nothing")}), -1);
    // -1, a number that is no texture, and an address no entry has.
    for (double texture : {-1.0, 12345.0, 140737488355328.0}) {
        EXPECT_EQ(CallBuiltinNumber("texture_get_texel_width", {NumArg(texture)}), 1) << texture;
        EXPECT_EQ(CallBuiltinNumber("texture_get_texel_height", {NumArg(texture)}), 1) << texture;
        EXPECT_EQ(CallBuiltinError("texture_set_stage", {NumArg(1), NumArg(texture)}), "<no error>");
    }
    const int texture = GR_Texture_Create_Empty(4, 8, false, false, 0);
    EXPECT_EQ(CallBuiltinNumber("texture_get_texel_width", {NumArg(texture)}), 0.25);
    EXPECT_EQ(CallBuiltinNumber("texture_get_texel_height", {NumArg(texture)}), 0.125);
}

} // namespace
} // namespace shadertest
