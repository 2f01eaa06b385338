// The OpenGL device on a headless context: drawing read back top row first,
// clears and their scissor rule, read-back refusals, driver capabilities,
// and the start and frame bracket without a context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/gl_test_context.h"

namespace {

using gltest::DeviceTest;
using gltest::Vertex16;
using gltest::Vertex24;

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;

TEST_F(DeviceTest, DrawnTriangleAndTexturedQuadReadBackCountingRowsFromTheTop) {
    Graphics::Clear(kBlack, 1.0f, 0, 1);
    // The default 2D view maps world pixels onto the window with y downwards:
    // this triangle covers the top-left corner.
    const Vertex16 triangle[3] = {{0, 0, 0, kRed}, {32, 0, 0, kRed}, {0, 24, 0, kRed}};
    ASSERT_TRUE(gltest::DrawWithBuiltin(16, GL_TRIANGLES, triangle, 3));

    // A quad of the textured format over a 1 x 1 white texture draws in its
    // vertex colour.
    const GLuint white = gltest::BindWhiteTexture();
    const Vertex24 quad[4] = {{40, 30, 0, kGreen, 0, 0},
                              {60, 30, 0, kGreen, 1, 0},
                              {40, 44, 0, kGreen, 0, 1},
                              {60, 44, 0, kGreen, 1, 1}};
    ASSERT_TRUE(gltest::DrawWithBuiltin(24, GL_TRIANGLE_STRIP, quad, 4));
    glDeleteTextures(1, &white);

    EXPECT_EQ(GR_D3D_GetPixel(4, 4), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(4, kHeight - 4), kBlack);
    EXPECT_EQ(GR_D3D_GetPixel(50, 37), kGreen);
    EXPECT_EQ(GR_D3D_GetPixel(50, 10), kBlack);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(DeviceTest, DepthClearKeepsTheColourAndClearsDepthToOneAndStencilToTheValue) {
    Graphics::Clear(kRed, 1.0f, 0, 1);
    glClearDepth(0.25);
    glClearStencil(3);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    const int clears = g_col;

    Graphics::Clear(kGreen, 0.5f, 7, 2); // the depth argument is not used
    EXPECT_EQ(GR_D3D_GetPixel(10, 10), kRed);
    EXPECT_EQ(g_LastColour, kRed);
    EXPECT_EQ(g_col, clears + 1);
    EXPECT_FLOAT_EQ(gltest::DepthAt(10, 10), 1.0f);
    EXPECT_EQ(gltest::StencilAt(10, 10), 7);
}

TEST_F(DeviceTest, ClearRestoresTheCallersRequestedStates) {
    g_States.SetRenderState(4, 0); // depth writes off
    g_States.SetRenderState(12, 1);
    g_States.Flush();
    Graphics::Clear(kRed, 1.0f, 0, 3);
    EXPECT_EQ(g_States.GetRenderState(4), 0u);
    EXPECT_EQ(g_States.GetRenderState(12), 1u);
    g_States.Flush();
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(DeviceTest, ClearCoversTheFramebufferOnlyWhenTheViewportDoes) {
    struct Case {
        int x, y, w, h;
        bool whole;
    };
    const Case cases[] = {
        {0, 0, kWidth, kHeight, true},
        {0, 0, kHeight, kWidth, true}, // the other orientation
        {0, 0, kWidth, kHeight - 1, false},
        {8, 8, 16, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
        Graphics::Clear(kBlack, 1.0f, 0, 1);
        GR_D3D_Set_View_Port(c.x, c.y, c.w, c.h);
        glScissor(8, kHeight - 24, 16, 16); // a smaller scissor than the viewport
        Graphics::Clear(kGreen, 1.0f, 0, 1);
        EXPECT_EQ(GR_D3D_GetPixel(10, 10), kGreen) << "inside the scissor";
        EXPECT_EQ(GR_D3D_GetPixel(kWidth - 2, kHeight - 2), c.whole ? kGreen : kBlack);
    }
}

TEST_F(DeviceTest, ScreenGrabIsTopRowFirstAndRefusesEmptyOrNegativeSizes) {
    Graphics::Clear(kBlack, 1.0f, 0, 1);
    GR_D3D_Set_View_Port(0, 0, kWidth, 1); // the top row only
    Graphics::Clear(kRed, 1.0f, 0, 1);
    int w = 2, h = 2;
    unsigned char* rect = Graphics::GrabScreenRect(0, 0, 0, 0, &w, &h);
    ASSERT_NE(rect, nullptr);
    uint32_t px[4];
    memcpy(px, rect, sizeof px);
    MemoryManager::Free(rect);
    EXPECT_EQ(px[0], kRed);
    EXPECT_EQ(px[1], kRed);
    EXPECT_EQ(px[2], kBlack);
    EXPECT_EQ(px[3], kBlack);
    EXPECT_EQ(w, 2) << "the size is read, not written";

    const int sizes[][2] = {{0, 1}, {1, 0}, {-1, 4}, {4, -1}, {-2147483647 - 1, -1}};
    for (const auto& s : sizes) {
        int sw = s[0], sh = s[1];
        EXPECT_EQ(Graphics::GrabScreenRect(0, 0, 0, 0, &sw, &sh), nullptr) << sw << "x" << sh;
    }
}

TEST_F(DeviceTest, DesktopDriverKeepsVersionOneAndReportsItsTexts) {
    EXPECT_EQ(g_GLVersionMajor, 1);
    EXPECT_EQ(g_GLVersionMinor, 0);
    EXPECT_FALSE(g_IsGLES);
    ASSERT_NE(g_GLSLVersionString, nullptr);
    EXPECT_STREQ(g_GLSLVersionString,
                 reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    EXPECT_EQ(MAX_TEXTURE_SIZE, maxSize);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(g_SupportAniso, HasExtension(extensions, "GL_EXT_texture_filter_anisotropic"));
    if (g_SupportAniso) {
        EXPECT_GT(g_MaxAniso, 1);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "the anisotropy probe leaves no error";
}

// The version texts an OpenGL ES driver gives, through a table whose
// GetString answers them.
const char* g_fakeVersion = nullptr;
std::vector<std::string> g_lines;

TEST(DeviceCapabilities, OpenGLESVersionTextsAreRecognised) {
    struct Case {
        const char* version;
        int major, minor;
        bool vbos, npot;
    };
    const Case cases[] = {
        {"OpenGL ES-CM 1.1 Mesa", 1, 1, true, true},
        {"OpenGL ES 2.0 Mesa", 2, 0, true, true},
        {"OpenGL ES 3.2 Mesa", 3, 2, true, true},
        {"4.5 (Compatibility Profile) Mesa", 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Engine_ResetForTests();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
        g_fakeVersion = c.version;
        g_GL.GetString = [](GLenum name) -> const GLubyte* {
            return name == GL_VERSION ? reinterpret_cast<const GLubyte*>(g_fakeVersion) : nullptr;
        };
        GetOpenGLInfo();
        EXPECT_EQ(g_GLVersionMajor, c.major);
        EXPECT_EQ(g_GLVersionMinor, c.minor);
        EXPECT_EQ(g_SupportVBOs, c.vbos);
        EXPECT_EQ(g_SupportNPOT, c.npot);
        EXPECT_STREQ(g_GLSLVersionString, "0");
        EXPECT_NE(std::find(g_lines.begin(), g_lines.end(), "Error finding GLSL version, using 0\n"),
                  g_lines.end());
        EXPECT_TRUE(CheckGLVersion(c.major, c.minor));
        EXPECT_FALSE(CheckGLVersion(c.major, c.minor + 1));
    }
    Engine_ResetForTests();
}

TEST(DeviceWithoutContext, StartClampsTheRegionAndBracketsFramesHarmlessly) {
    Engine_ResetForTests();
    g_DisplayWidth = 800;
    g_DisplayHeight = 600;
    ASSERT_TRUE(GR_D3D_Init(nullptr, 1024, 480, 0));
    EXPECT_TRUE(g_GraphicsInitialised);
    EXPECT_EQ(region_width, 800);
    EXPECT_EQ(region_height, 480);

    EXPECT_TRUE(GR_D3D_Start_Frame());
    Graphics::SceneBegin(); // already open: not counted again
    EXPECT_EQ(g_SceneBegin, 1);
    EXPECT_TRUE(begin_end);
    EXPECT_FALSE(g_fFlip);
    EXPECT_TRUE(GR_D3D_Finish_Frame(false));
    EXPECT_FALSE(begin_end);
    EXPECT_FALSE(g_fFlip);
    GR_D3D_Start_Frame();
    GR_D3D_Finish_Frame(true);
    EXPECT_EQ(g_SceneBegin, 2);
    EXPECT_EQ(FrameToggle, 0);
    EXPECT_TRUE(g_fFlip);
    EXPECT_EQ(GR_D3D_GetPixel(0, 0), 0u) << "nothing to read";
    Engine_ResetForTests();
}

} // namespace
