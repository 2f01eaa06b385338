// The GLSL shader manager on a headless context: build failures and their
// reports, sampler stages, the front end's uniform setters, the user
// program's selection, release and rebuild, and programs from files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/common/temp_save_area.h"
#include "tests/graphics/gl_test_context.h"

namespace {

using gltest::DeviceTest;

const char* const kVertex = "#version 120\n"
                            "attribute vec3 in_Position;\n"
                            "void main() { gl_Position = vec4(in_Position, 1.0); }\n";
const char* const kFragment = "#version 120\n"
                              "void main() { gl_FragColor = vec4(1.0); }\n";

std::vector<std::string> g_lines;

bool Logged(const std::string& start) {
    for (const std::string& line : g_lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

GLint CurrentProgram() {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

class ShaderManagerTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
    }
};

TEST_F(ShaderManagerTest, FailedBuildsReportTheLogAndWhichStageFailed) {
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
        bool fragmentFailed;
        const char* logLine;
    };
    const Case cases[] = {
        {"vertex", "#version 120\nvoid main() { gl_Position = oops; }\n", kFragment, false,
         "Error compiling shader:\n"},
        {"fragment", kVertex, "#version 120\nvoid main() { gl_FragColor = oops; }\n", true,
         "Error compiling shader:\n"},
        {"link", kVertex, "#version 120\nvarying vec4 v_never;\nvoid main() { gl_FragColor = v_never; }\n",
         false, "Error linking program:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_lines.clear();
        const int before = g_Shaders.count;
        char* error = nullptr;
        bool fragmentError = !c.fragmentFailed;
        EXPECT_EQ(Shader_Add(c.vertex, c.fragment, &error, &fragmentError, 0, nullptr), -1);
        EXPECT_EQ(fragmentError, c.fragmentFailed);
        ASSERT_NE(error, nullptr);
        EXPECT_GT(strlen(error), 0u) << "the driver's log";
        EXPECT_TRUE(Logged(c.logLine));
        EXPECT_TRUE(Logged("Copying error "));
        EXPECT_EQ(g_Shaders.count, before) << "a failed build leaves no record";
        MemoryManager::Free(error);
    }
    EXPECT_EQ(Shader_Add("", kFragment, nullptr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(Shader_Add(kVertex, nullptr, nullptr, nullptr, 0, nullptr), -1);
}

TEST_F(ShaderManagerTest, BaseTextureTakesStageZeroAndTheOtherSamplersFollow) {
    struct Case {
        const char* declarations;
        const char* use;
        std::vector<std::pair<const char*, int>> stages;
    };
    const Case cases[] = {
        {"uniform sampler2D tex2;\nuniform sampler2D fr_BaseTexture;\nuniform sampler2D tex3;\n",
         "texture2D(tex2, p) + texture2D(fr_BaseTexture, p) + texture2D(tex3, p)",
         {{"tex2", 1}, {"fr_BaseTexture", 0}, {"tex3", 2}}},
        {"uniform sampler2D tex2;\nuniform sampler2D tex3;\n",
         "texture2D(tex2, p) + texture2D(tex3, p)",
         {{"tex2", 0}, {"tex3", 1}, {"fr_BaseTexture", -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        const std::string fragment = std::string("#version 120\n") + c.declarations +
                                     "void main() { vec2 p = gl_FragCoord.xy; gl_FragColor = " + c.use +
                                     "; }\n";
        Shader shader;
        shader.m_pVertexSource = kVertex;
        shader.m_pFragmentSource = fragment.c_str();
        ASSERT_TRUE(Shader_Load(&shader));
        EXPECT_EQ(shader.m_baseTextureStage, c.stages[0].second == 1 ? 0 : -1);
        GLSLShader* s = Shader_Get(shader.m_shaderIndex);
        for (const auto& [name, stage] : c.stages) {
            EXPECT_EQ(Shader_Get_Sampler_Index(&shader, name), stage) << name;
            if (stage < 0) continue;
            GLint unit = -1;
            glGetUniformiv(s->program, glGetUniformLocation(s->program, name), &unit);
            EXPECT_EQ(unit, stage) << name << " is set to its stage";
        }
        EXPECT_EQ(s->uniformCount, 0) << "samplers are not uniforms";
    }
}

// A user shader with a vec2, an array of two vec4, a mat4, a mat3 and an int,
// loaded through the front end and made the active user shader.
class UniformSetterTest : public ShaderManagerTest {
protected:
    void SetUp() override {
        ShaderManagerTest::SetUp();
        shader_.m_pVertexSource = "#version 120\n"
                                  "attribute vec3 in_Position;\n"
                                  "uniform mat4 u_m4;\nuniform mat3 u_m3;\n"
                                  "void main() { gl_Position = u_m4 * vec4(u_m3 * in_Position, 1.0); }\n";
        shader_.m_pFragmentSource = "#version 120\n"
                                    "uniform vec2 u_v2;\nuniform vec4 u_arr[2];\nuniform int u_i;\n"
                                    "void main() { gl_FragColor = u_arr[0] + u_arr[1] + vec4(u_v2, "
                                    "float(u_i), 1.0); }\n";
        ASSERT_TRUE(Shader_Load(&shader_));
        g_ActiveUserShader = &shader_;
        SetShader(&shader_);
        Shader_Commit();
        program_ = Shader_Get(shader_.m_shaderIndex)->program;
        ASSERT_EQ(CurrentProgram(), program_);
    }
    int Handle(const char* name) { return Shader_Get_Uniform_Handle(&shader_, name); }
    std::vector<float> Floats(const char* name, int n) {
        std::vector<float> out((size_t)n, -1.0f);
        glGetUniformfv(program_, glGetUniformLocation(program_, name), out.data());
        return out;
    }

    Shader shader_;
    int program_ = 0;
};

TEST_F(UniformSetterTest, ScalarSettersClipToTheUniformsColumns) {
    EXPECT_TRUE(Shader_Set_Uniform_F(Handle("u_v2"), 4, 1.5, 2.5, 3.5, 4.5));
    EXPECT_EQ(Floats("u_v2", 2), (std::vector<float>{1.5f, 2.5f}));
    // Integers truncate toward zero; values beyond int range saturate.
    EXPECT_TRUE(Shader_Set_Uniform_I(Handle("u_i"), 1, -7.9, 0, 0, 0));
    GLint i = 0;
    glGetUniformiv(program_, glGetUniformLocation(program_, "u_i"), &i);
    EXPECT_EQ(i, -7);
    EXPECT_TRUE(Shader_Set_Uniform_B(Handle("u_i"), 1, 1e30, 0, 0, 0));
    glGetUniformiv(program_, glGetUniformLocation(program_, "u_i"), &i);
    EXPECT_EQ(i, 2147483647);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    EXPECT_FALSE(Shader_Set_Uniform_F(-1, 1, 0, 0, 0, 0));
    EXPECT_FALSE(Shader_Set_Uniform_F(Shader_Get(shader_.m_shaderIndex)->uniformCount, 1, 0, 0, 0, 0));
    EXPECT_FALSE(Shader_Set_Uniform_Matrix_N(Handle("u_v2"), 1, nullptr)) << "not 4 columns";
    g_ActiveUserShader = nullptr;
    EXPECT_FALSE(Shader_Set_Uniform_F(Handle("u_v2"), 2, 0, 0, 0, 0));
}

TEST_F(UniformSetterTest, FloatArraysFillWholeElementsAndRefuseMoreThanTheUniformHolds) {
    // Exactly five floats on the heap: the part element is completed with
    // zeros without reading past them.
    std::vector<float> five = {1, 2, 3, 4, 5};
    EXPECT_TRUE(Shader_Set_Uniform_FA(Handle("u_arr"), 5, five.data()));
    EXPECT_EQ(Floats("u_arr[0]", 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Floats("u_arr[1]", 4), (std::vector<float>{5, 0, 0, 0}));

    std::vector<float> nine(9, 9.0f);
    EXPECT_TRUE(Shader_Set_Uniform_FA(Handle("u_arr"), 9, nine.data()));
    EXPECT_STREQ(Error_LastMessage(), "shader_set_uniform_f_array: Array too large for shader");
    EXPECT_EQ(Floats("u_arr[0]", 4), (std::vector<float>{1, 2, 3, 4})) << "nothing set";

    // Matrices: whole ones only.
    std::vector<float> m3(9 + 4);
    for (size_t k = 0; k < m3.size(); ++k)
        m3[k] = (float)k;
    EXPECT_TRUE(Shader_Set_Uniform_FA(Handle("u_m3"), 13, m3.data()));
    EXPECT_EQ(Floats("u_m3", 9), std::vector<float>(m3.begin(), m3.begin() + 9));
    std::vector<int> ints(16 + 3, 2);
    EXPECT_TRUE(Shader_Set_Uniform_IA(Handle("u_m4"), 19, ints.data()));
    EXPECT_EQ(Floats("u_m4", 16), std::vector<float>(16, 2.0f));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderManagerTest, UserProgramChangesTakeEffectAtTheCommit) {
    Shader a;
    a.m_pVertexSource = kVertex;
    a.m_pFragmentSource = kFragment;
    ASSERT_TRUE(Shader_Load(&a));

    // Asked for and withdrawn before a flush: nothing pending.
    SetShader(&a);
    EXPECT_TRUE(g_ShaderDirtyM);
    SetShader(nullptr);
    EXPECT_FALSE(g_ShaderDirtyM);
    Shader_Commit();
    EXPECT_EQ(g_ActiveUserShaderM, -1);

    SetShader(&a);
    EXPECT_EQ(g_ActiveUserShaderM, -1) << "not before the commit";
    Shader_Commit();
    EXPECT_EQ(g_ActiveUserShaderM, a.m_shaderIndex);
    const int program = Shader_Get(a.m_shaderIndex)->program;
    EXPECT_EQ(CurrentProgram(), program);

    // A program built later (which makes no program current while it reads
    // its uniforms) does not take the user program's place in the next draw.
    ASSERT_GE(Shader_Add(kVertex, kFragment, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(StartShaderBlock(16), Shader_Get(a.m_shaderIndex));
    EndShaderBlock();
    EXPECT_EQ(CurrentProgram(), program);

    SetShader(nullptr);
    Shader_Commit();
    EXPECT_EQ(g_ActiveUserShaderM, -1);
    EXPECT_EQ(CurrentProgram(), program) << "left as it is";
}

TEST_F(ShaderManagerTest, ReleasedProgramsAreRebuiltUnderTheSameIndex) {
    char* names[] = {const_cast<char*>("in_Position"), const_cast<char*>("in_Colour2"),
                     const_cast<char*>("in_Whatever")};
    const int index = Shader_Add(kVertex, kFragment, nullptr, nullptr, 3, names);
    ASSERT_GE(index, 0);
    Shader_SetM(index);
    Shader_Commit();
    FreeShaderManagerResources();
    GLSLShader* s = Shader_Get(index);
    EXPECT_EQ(s->program, -1);
    EXPECT_EQ(s->vertexShader, -1);
    EXPECT_EQ(CurrentProgram(), 0);

    InitShaderManagerResources();
    EXPECT_EQ(Shader_Get(index), s);
    EXPECT_GT(s->program, 0);
    EXPECT_EQ(CurrentProgram(), s->program) << "the active program is bound again";
    EXPECT_GE(s->standardAttribs[kAttribPosition], 0);
    // The attribute list survives: usages 1 position, 2 colour, 4 the rest.
    ASSERT_EQ(s->attribCount, 3);
    EXPECT_EQ(s->attribUsages[0], 1);
    EXPECT_EQ(s->attribUsages[1], 2);
    EXPECT_EQ(s->attribUsages[2], 4);
    EXPECT_EQ(s->attribLocations[0], s->standardAttribs[kAttribPosition]);
}

TEST_F(ShaderManagerTest, ProgramsFromFilesGetThePreambleAndCommonBlocks) {
    testsupport::TempSaveArea area("shader_files");
    std::filesystem::create_directories(area.SaveArea());
    // The bodies use what the common blocks declare.
    std::ofstream(area.SaveArea() + "v.vsh") << "attribute vec3 in_Position;\n"
                                                "void main() { gl_Position = fr_Matrices[MATRIX_WORLD_VIEW_"
                                                "PROJECTION] * vec4(in_Position, 1.0); }\n";
    std::ofstream(area.SaveArea() + "f.fsh") << "void main() { gl_FragColor = DoFog(vec4(1.0), 0.0); }\n";
    const int index = Shader_Load("v.vsh", "f.fsh");
    ASSERT_GE(index, 0);
    EXPECT_GE(Shader_Get(index)->builtinUniforms[kUniformMatrices], 0);
    EXPECT_EQ(Shader_Load("v.vsh", "missing.fsh"), -1);
    EXPECT_EQ(Shader_Load(nullptr, "f.fsh"), -1);
}

} // namespace
