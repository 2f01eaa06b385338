// The OpenGL view: the frame bracket on a headless pbuffer (clear, draw,
// present, read back), render and device sizes with and without backing
// rendering, the aspect-fitted rectangle, the splash, the render target and a
// real window on the X display.
#include "engine/host/app/app_delegate.h"
#include "engine/host/view/gl_view.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/host/engine_services.h"
#include "engine/host/view/gl_render_target.h"
#include "engine/host/view/gl_surface.h"
#include "engine/host/view/ov_opengl_utility.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/common/temp_save_area.h"

namespace {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// The pixel at (x, y), y counted from the bottom as GL does.
Pixel ReadPixel(int x, int y) {
    unsigned char rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

constexpr Pixel kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

std::vector<std::string> g_lines;

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
        unsetenv("OvMacUseRetina");
        g_backingScaleFactor = 1.0;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        unsetenv("OvMacUseRetina");
        g_backingScaleFactor = 1.0;
    }
    bool Logged(const std::string& text) const {
        for (const std::string& line : g_lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// Solid-colour BMP bytes of the size, as the platform's image reader reads them.
std::vector<unsigned char> SolidBMP(int width, int height, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, r, g, b, 255));
    std::vector<unsigned char> bytes(64 + (size_t)width * height * 4 + 1024);
    SDL_RWops* out = SDL_RWFromMem(bytes.data(), (int)bytes.size());
    SDL_SaveBMP_RW(image, out, 0);
    bytes.resize((size_t)SDL_RWtell(out));
    SDL_RWclose(out);
    SDL_FreeSurface(image);
    return bytes;
}

TEST_F(ViewTest, HeadlessFrameClearsDrawsPresentsAndReadsBack) {
    OvGLView view(nullptr, 64, 48);
    ASSERT_NE(view.getContext(), nullptr) << "no headless GL context";
    EXPECT_TRUE(view.contextCreated());
    EXPECT_EQ(g_WindowWidth, 64);
    EXPECT_EQ(g_DeviceHeight, 48);
    GLSurface* surface = view.getContext();

    // The first frame clears with the current clear colour made opaque.
    glClearColor(0.2f, 0.4f, 0.6f, 0.5f);
    view.beginRender(false);
    EXPECT_EQ(ReadPixel(10, 10), (Pixel{51, 102, 153, 255}));
    EXPECT_EQ(countRenderBufferStack(), 1);
    // Draw: the scissor test is on, so a clear paints the scissor box only.
    glScissor(0, 0, 8, 8);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view.endRender(64, 48, false);
    EXPECT_EQ(countRenderBufferStack(), 0);
    EXPECT_EQ(surface->SwapCount(), 1) << "a frame without flip is presented too";
    EXPECT_EQ(ReadPixel(2, 2), kRed);
    EXPECT_EQ(ReadPixel(20, 20), (Pixel{51, 102, 153, 255}));

    // Without flip the clear colour stays; a later frame does not clear again.
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[0], 1.0f);
    view.beginRender(false);
    EXPECT_EQ(ReadPixel(2, 2), kRed);
    view.endRender(64, 48, true);
    EXPECT_EQ(surface->SwapCount(), 2);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_EQ(colour[3], 1.0f);

    // A reshape asks for a clear: now with the opaque black the flip left.
    view.reshape();
    view.beginRender(false);
    EXPECT_EQ(ReadPixel(2, 2), kBlack);
    view.endRender(64, 48, true);
    EXPECT_FALSE(Logged("OpenGL Error Check"));
}

TEST_F(ViewTest, FirstViewHandsTheProcessArgumentsOverWhenTheLaunchHasNot) {
    char program[] = "velmora", option[] = "-game", game[] = "my \"game\".win";
    char* argv[] = {program, option, game};
    g_argc = 3;
    g_argv = argv;
    g_CommandLineProcessed = false;
    {
        OvGLView view(nullptr, 16, 16);
        EXPECT_TRUE(g_CommandLineProcessed);
        ASSERT_NE(g_pGameName, nullptr);
        EXPECT_STREQ(g_pGameName, game) << "every byte of an argument is kept";
        EXPECT_TRUE(Logged("Command Line = \"velmora\"  \"-game\"  "));
    }
    g_argc = 0;
    g_argv = nullptr;
    g_CommandLineProcessed = false;
    CommandLine_Reset();
}

TEST_F(ViewTest, SetRenderSizeReplacesTheTargetOnlyOnAChange) {
    OvGLView view(nullptr, 320, 200);
    ASSERT_NE(view.getContext(), nullptr);
    ASSERT_NE(view.renderTarget(), nullptr);
    EXPECT_TRUE(view.renderTarget()->isOk());
    EXPECT_EQ(view.renderTarget()->width(), 320.0f);

    view.beginRender(false);
    view.endRender(0, 0, true);
    EXPECT_FALSE(view.bRequiresClear);
    GLRenderTarget* target = view.renderTarget();
    view.setRenderSize(320, 200);
    EXPECT_FALSE(view.bRequiresClear);
    EXPECT_EQ(view.renderTarget(), target);

    g_lines.clear();
    view.setRenderSize(640, 400.5);
    EXPECT_TRUE(view.bRequiresClear);
    double width = 0, height = 0;
    view.renderSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 400.5);
    EXPECT_EQ(view.renderTarget()->width(), 640.0f);
    EXPECT_EQ(view.renderTarget()->height(), 400.5f);
    // The device size follows the view, not the render size.
    EXPECT_EQ(g_DeviceWidth, 320);
    EXPECT_EQ(g_ClientHeight, 200);
    EXPECT_TRUE(Logged("!!!!########  rendersize=(640.000000,400.500000) - displayWidthHeight(320,200)"));
}

TEST_F(ViewTest, BackingRenderingScalesTheDeviceAndTheTarget) {
    struct Case {
        bool key;
        int deviceWidth, deviceHeight;
    };
    for (Case c : {Case{true, 2048, 1536}, Case{false, 1024, 768}}) {
        SCOPED_TRACE(c.key ? "with OvMacUseRetina" : "without OvMacUseRetina");
        if (c.key)
            setenv("OvMacUseRetina", "", 1);
        else
            unsetenv("OvMacUseRetina");
        g_backingScaleFactor = 2.0;
        OvGLView view(nullptr, 1024, 768);
        ASSERT_NE(view.getContext(), nullptr);
        EXPECT_EQ(view.bSupportRetina, c.key);
        EXPECT_EQ(g_WindowWidth, 1024);
        EXPECT_EQ(g_DeviceWidth, c.deviceWidth);
        EXPECT_EQ(g_DeviceHeight, c.deviceHeight);
        EXPECT_EQ(view.renderTarget()->width(), (float)c.deviceWidth);
        EXPECT_EQ(view.renderTarget()->height(), (float)c.deviceHeight);
        int width = 0, height = 0;
        view.getContext()->DrawableSize(&width, &height);
        EXPECT_EQ(width, c.deviceWidth);
        EXPECT_EQ(height, c.deviceHeight);
        // The whole drawable is cleared.
        glClearColor(0, 1, 0, 1);
        view.beginRender(false);
        EXPECT_EQ(g_ClientWidth, c.deviceWidth);
        EXPECT_EQ(g_ClientHeight, c.deviceHeight);
        EXPECT_EQ(ReadPixel(c.deviceWidth - 1, c.deviceHeight - 1), kGreen);
        view.endRender(0, 0, true);
    }
}

TEST_F(ViewTest, HeadlessResizeFollowsTheFrame) {
    OvGLView view(nullptr, 64, 48);
    ASSERT_NE(view.getContext(), nullptr);
    view.beginRender(false);
    view.endRender(0, 0, true);
    view.setFrameSize(320, 200);
    EXPECT_TRUE(view.bRequiresClear);
    glClearColor(0, 0, 1, 1);
    view.beginRender(false);
    EXPECT_EQ(g_DeviceWidth, 320);
    EXPECT_EQ(g_DeviceHeight, 200);
    EXPECT_EQ(ReadPixel(319, 199), (Pixel{0, 0, 255, 255}));
    view.endRender(0, 0, true);
}

TEST_F(ViewTest, TrackingFillRectKeepsTheTargetAspect) {
    OvGLView view(nullptr, 800, 600);
    ASSERT_NE(view.getContext(), nullptr);
    struct Case {
        double renderWidth, renderHeight;
        bool track;
        OvRect expected;
    };
    const Case cases[] = {
        {400, 400, false, {100, 0, 600, 600}},  // narrower: pillarboxed
        {1600, 400, false, {0, 200, 800, 200}}, // wider: letterboxed
        {800, 600, false, {0, 0, 800, 600}},    // same aspect
        {1600, 400, true, {0, 0, 800, 600}},    // following the window
    };
    for (const Case& c : cases) {
        view.setRenderSize(c.renderWidth, c.renderHeight);
        view.bTrackWindowSize = c.track;
        OvRect r = view.getTrackingFillRect();
        SCOPED_TRACE(testing::Message()
                     << c.renderWidth << "x" << c.renderHeight << (c.track ? " tracked" : ""));
        // The target's aspect is single precision.
        EXPECT_NEAR(r.x, c.expected.x, 1e-3);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3);
        EXPECT_NEAR(r.width, c.expected.width, 1e-3);
        EXPECT_NEAR(r.height, c.expected.height, 1e-3);
    }
}

TEST_F(ViewTest, SplashIsDrawnProportionallyCentred) {
    OvGLView view(nullptr, 800, 800);
    ASSERT_NE(view.getContext(), nullptr);
    EXPECT_EQ(view.splashTexture().tid, 0u) << "no splash.png beside the test";
    std::vector<unsigned char> bmp = SolidBMP(100, 50, 255, 0, 0);
    view.setSplashData(bmp.data(), bmp.size());
    EXPECT_EQ(view.splashTexture().width, 100);
    EXPECT_EQ(view.splashTexture().height, 50);

    // 2:1 in a square view: full width, from y = 0.5 to y = -0.5.
    glClearColor(0, 0, 1, 1);
    view.beginRender(true);
    EXPECT_EQ(ReadPixel(400, 400), kRed);
    EXPECT_EQ(ReadPixel(0, 400), kRed);
    EXPECT_EQ(ReadPixel(799, 400), kRed);
    EXPECT_EQ(ReadPixel(400, 205), kRed);
    EXPECT_EQ(ReadPixel(400, 594), kRed);
    EXPECT_EQ(ReadPixel(400, 195), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(400, 605), (Pixel{0, 0, 255, 255}));
    view.endRender(0, 0, true);
    EXPECT_FALSE(Logged("OpenGL Error Check"));
}

TEST_F(ViewTest, SplashFilesReadAsPNGOrElseDrawNothing) {
    testsupport::TempSaveArea area("view_splash");
    std::string png = (area.Folder() / "splash.png").string();
    std::string broken = (area.Folder() / "broken.png").string();
    std::vector<unsigned char> pixels(4 * 3 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i + 1] = pixels[i + 3] = 255; // opaque green
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 3;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, pixels.data(), 0, nullptr));
    FILE* f = fopen(broken.c_str(), "wb");
    fputs("\x89PNG not really", f);
    fclose(f);

    OvGLView view(nullptr, 80, 60);
    ASSERT_NE(view.getContext(), nullptr);
    view.setSplashFile(png.c_str());
    EXPECT_EQ(view.splashTexture().width, 4);
    EXPECT_EQ(view.splashTexture().height, 3);
    view.beginRender(true);
    EXPECT_EQ(ReadPixel(40, 30), kGreen);
    view.endRender(0, 0, true);

    // A file no reader takes leaves no splash: the splash frame is only cleared.
    view.setSplashFile(broken.c_str());
    EXPECT_EQ(view.splashTexture().tid, 0u);
    EXPECT_EQ(view.splashTexture().width, 0);
    view.beginRender(true);
    EXPECT_EQ(ReadPixel(40, 30), kBlack);
    view.endRender(0, 0, true);
    view.setSplashFile((area.Folder() / "missing.png").string().c_str());
    EXPECT_EQ(view.splashTexture().tid, 0u);
}

TEST_F(ViewTest, TextureRowsOfAnyPixelSizeUploadUnpadded) {
    OvGLView view(nullptr, 16, 16);
    ASSERT_NE(view.getContext(), nullptr);
    // Three RGB pixels a row: 9 bytes, not a multiple of four.
    const unsigned char rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    _tTexture texture{};
    ASSERT_TRUE(OvOpenGLUtility::loadTextureData(rgb, 3, 2, 3, &texture));
    unsigned char back[24] = {};
    glBindTexture(GL_TEXTURE_2D, texture.tid);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 18), std::vector<unsigned char>(rgb, rgb + 18));
    glDeleteTextures(1, &texture.tid);

    // A platform image is converted and kept at its size; resizing makes a new one.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 5, 4, 24, SDL_PIXELFORMAT_RGB24);
    SDL_Surface* bigger = OvOpenGLUtility::imageResizeTo(image, 10, 6);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(bigger->w, 10);
    ASSERT_TRUE(OvOpenGLUtility::loadTextureImage(bigger, &texture));
    EXPECT_EQ(texture.width, 10);
    EXPECT_EQ(texture.height, 6);
    SDL_FreeSurface(bigger);
    SDL_FreeSurface(image);
}

TEST_F(ViewTest, RenderTargetSavesTheFramebufferTopRowFirst) {
    testsupport::TempSaveArea area("view_target");
    std::string file = (area.Folder() / "frame.png").string();
    OvGLView view(nullptr, 8, 4);
    ASSERT_NE(view.getContext(), nullptr);
    view.beginRender(false);
    glClearColor(0, 1, 0, 1); // bottom half green
    glScissor(0, 0, 8, 2);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(1, 0, 0, 1); // top half red
    glScissor(0, 2, 8, 2);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(view.renderTarget()->saveToPNGNamed(file.c_str()));
    view.endRender(0, 0, true);

    unsigned length = 0;
    unsigned char* data = LoadSave::_ReadFile(file.c_str(), &length);
    ASSERT_NE(data, nullptr);
    int width = 0, height = 0;
    unsigned char* pixels = ReadPNGFile(data, length, &width, &height, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_EQ((Pixel{pixels[0], pixels[1], pixels[2], pixels[3]}), kRed);
    const unsigned char* last = pixels + 3 * 8 * 4;
    EXPECT_EQ((Pixel{last[0], last[1], last[2], last[3]}), kGreen);
    FreePNGFile();
    MemoryManager::Free(data);

    // A target GL cannot complete reports it and its binds do nothing.
    GLRenderTarget empty(0, 0);
    EXPECT_FALSE(empty.isOk());
    EXPECT_TRUE(Logged("Ooops frame buffer Kaput"));
    empty.bindTexture();
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE((GLuint)bound, empty.textureName());
}

// Windows need the X display the tests run with.
class WindowViewTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        const char* display = getenv("DISPLAY");
        if (display == nullptr || *display == 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ViewTest::TearDown();
    }
};

TEST_F(WindowViewTest, WindowFrameClearsSwapsAndFollowsResizes) {
    GLSurface::SetWindowAttributes(true);
    SDL_Window* window = SDL_CreateWindow("view", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        OvGLView view(window, 320, 240);
        ASSERT_NE(view.getContext(), nullptr);
        EXPECT_FALSE(view.getContext()->Headless());
        EXPECT_EQ(g_DeviceWidth, 320);
        EXPECT_GT(g_DisplayWidth, 0);

        glClearColor(1, 0, 0, 1);
        view.beginRender(false);
        glReadBuffer(GL_BACK);
        EXPECT_EQ(ReadPixel(160, 120), kRed);
        view.endRender(320, 240, true);
        EXPECT_EQ(view.getContext()->SwapCount(), 1);

        SDL_SetWindowSize(window, 400, 300);
        for (int i = 0; i < 100 && view.bounds().width != 400; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        view.reshape();
        glClearColor(0, 1, 0, 1);
        view.beginRender(false);
        EXPECT_EQ(g_DeviceWidth, 400);
        EXPECT_EQ(g_DeviceHeight, 300);
        glReadBuffer(GL_BACK);
        EXPECT_EQ(ReadPixel(399, 299), kGreen);
        view.endRender(400, 300, true);
        EXPECT_FALSE(Logged("OpenGL Error Check"));
    }
    SDL_DestroyWindow(window);
}

TEST_F(WindowViewTest, WithoutAContextTheFrameBracketDoesNothing) {
    // A window made without OpenGL gets no context.
    SDL_Window* window = SDL_CreateWindow("plain", 0, 0, 100, 80, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        OvGLView view(window, 100, 80);
        EXPECT_EQ(view.getContext(), nullptr);
        EXPECT_TRUE(view.contextCreated());
        EXPECT_TRUE(Logged("Nil context detected "));
        EXPECT_EQ(g_WindowWidth, 100);
        view.beginRender(true);
        view.endRender(100, 80, true);
        EXPECT_EQ(countRenderBufferStack(), 0);
        EXPECT_EQ(view.renderTarget(), nullptr);
    }
    SDL_DestroyWindow(window);
}

} // namespace
