// Render targets on a headless context: the render-buffer stack around the
// view's frame bracket, textures as targets and extra colour attachments,
// drawing into a target and reading it back, the stack's limits, and the
// framebuffer a render target is built with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/textures.h"
#include "engine/support/console.h"
#include "tests/graphics/gl_test_context.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;

GLint Query(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// The GL texture on a colour attachment of a framebuffer (0 when none); the
// binding is left as it was.
GLint AttachedTexture(int framebuffer, int attachment) {
    const GLint bound = Query(GL_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)bound);
    return name;
}

class RenderTargetTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        gltest::DeviceTest::SetUp();
        lines_.clear();
        g_pConsoleListener = [](bool, const char* text) { lines_.emplace_back(text); };
        // The view's frame bracket opens every frame with a save.
        ASSERT_TRUE(pushRenderBufferStack());
    }
    void TearDown() override {
        for (Texture* t : targets_)
            Graphics::FreeTexture(t);
        g_pConsoleListener = nullptr;
        gltest::DeviceTest::TearDown();
    }
    Texture* Target(int w, int h, int flags = kTextureRenderTarget) {
        Texture* t = Graphics::CreateTexture(w, h, 0, flags, 6);
        targets_.push_back(t);
        return t;
    }
    static bool Logged(const std::string& start) {
        for (const std::string& l : lines_)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    std::vector<Texture*> targets_;
    static inline std::vector<std::string> lines_;
};

TEST_F(RenderTargetTest, SaveSetRestoreGivesBackFramebufferSizeAndDrawBuffers) {
    const GLint drawBuffer = Query(GL_DRAW_BUFFER);
    EXPECT_EQ(g_defaultDrawBuffer, drawBuffer);
    Texture* t = Target(16, 8);
    ASSERT_NE(t->framebuffer, -1);

    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, t));
    EXPECT_EQ(countRenderBufferStack(), 2);
    EXPECT_EQ(g_CurrentFrameBuffer, t->framebuffer);
    EXPECT_EQ(Query(GL_FRAMEBUFFER_BINDING), t->framebuffer);
    EXPECT_EQ(g_CurrFBOWidth, 16);
    EXPECT_EQ(g_CurrFBOHeight, 8);
    EXPECT_EQ(Query(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(g_RenderTargetActive, -1);

    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(countRenderBufferStack(), 1);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(Query(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(g_CurrFBOWidth, kWidth);
    EXPECT_EQ(g_CurrFBOHeight, kHeight);
    EXPECT_EQ(Query(GL_DRAW_BUFFER), drawBuffer);
    EXPECT_EQ(g_RenderTargetActive, 1);

    // The frame's end as the view closes it.
    popRenderBufferStack();
    bindFBO(0, -1, -1);
    EXPECT_EQ(countRenderBufferStack(), 0);
    EXPECT_EQ(Query(GL_DRAW_BUFFER), drawBuffer);
    EXPECT_FALSE(Logged("OpenGL Error Check"));
}

TEST_F(RenderTargetTest, DrawingIntoATargetLandsInItsTextureOnly) {
    Graphics::Clear(0xFF000000u, 1.0f, 0, 1);
    Texture* t = Target(16, 8);
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, t));
    Graphics::Clear(kRed, 1.0f, 0, 1);
    ASSERT_TRUE(Graphics::RestoreRenderTarget());

    std::vector<uint32_t> texels(16 * 8, 0);
    glBindTexture(GL_TEXTURE_2D, t->glTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (uint32_t texel : texels)
        ASSERT_EQ(texel, kRed);
    uint32_t window = 0;
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &window);
    EXPECT_EQ(window, 0xFF000000u);
}

TEST_F(RenderTargetTest, ExtraAttachmentsGoOnTextureTargetsOnlyAndComeOffOnRestore) {
    EXPECT_EQ(g_maxColAttachments, 4) << "the driver offers at least four colour attachments";
    Texture* base = Target(16, 8);
    Texture* extra = Target(16, 8);

    // The window's framebuffer takes no extra attachment.
    EXPECT_TRUE(Graphics::SetRenderTarget(1, extra));
    EXPECT_EQ(g_RenderBufferStack[countRenderBufferStack()].attachments[1], 0);
    EXPECT_EQ(Query(GL_FRAMEBUFFER_BINDING), 0);

    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, base));
    ASSERT_TRUE(Graphics::SetRenderTarget(1, extra));
    EXPECT_EQ(AttachedTexture(base->framebuffer, 1), (GLint)extra->glTexture);
    EXPECT_EQ(Query(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(Query(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT1);

    // Stages outside 0..3 are refused.
    EXPECT_FALSE(Graphics::SetRenderTarget(4, extra));
    EXPECT_FALSE(Graphics::SetRenderTarget(-1, extra));

    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(AttachedTexture(base->framebuffer, 1), 0);
    EXPECT_EQ(AttachedTexture(base->framebuffer, 0), (GLint)base->glTexture);
}

TEST_F(RenderTargetTest, NestedTargetsKeepTheSignUntilTheFrameBase) {
    Texture* outer = Target(16, 8);
    Texture* inner = Target(4, 4);
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, outer));
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, inner));
    EXPECT_EQ(g_CurrFBOWidth, 4);

    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(g_CurrentFrameBuffer, outer->framebuffer);
    EXPECT_EQ(Query(GL_FRAMEBUFFER_BINDING), outer->framebuffer);
    EXPECT_EQ(g_CurrFBOWidth, 16);
    EXPECT_EQ(g_RenderTargetActive, -1);

    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(g_RenderTargetActive, 1);
}

TEST_F(RenderTargetTest, StackRefusesAHundredthPlaceAndARestoreWithNothingSaved) {
    popRenderBufferStack();
    EXPECT_FALSE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(countRenderBufferStack(), 0);

    for (int i = 1; i < kRenderBufferStackSize; ++i)
        ASSERT_TRUE(pushRenderBufferStack()) << i;
    EXPECT_FALSE(Graphics::SaveRenderTarget());
    EXPECT_EQ(countRenderBufferStack(), kRenderBufferStackSize - 1);
    for (int i = 0; i < 2 * kRenderBufferStackSize; ++i)
        popRenderBufferStack();
    EXPECT_EQ(countRenderBufferStack(), 0);
}

TEST_F(RenderTargetTest, TargetWithDepthIsCompleteAndStartsClear) {
    Texture* t = Target(8, 8, kTextureRenderTarget | kTextureDepthBuffer);
    EXPECT_EQ(t->flags & 0x09u, 0x09u);
    ASSERT_NE(t->depthBuffer, 0xFFFFFFFFu);
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, t));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    GLint depthName = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depthName);
    EXPECT_EQ((GLuint)depthName, t->depthBuffer);
    uint32_t texel = 1;
    float depth = 0;
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(texel, 0u);
    EXPECT_EQ(depth, 1.0f);
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_FALSE(Logged("CreateTexture(): Ooops"));

    // Binding framebuffer -1 names the place that asked for it.
    DBG_BIND_FRAMEBUFFER(-1);
    EXPECT_TRUE(Logged("File: "));
    glGetError();
    DBG_BIND_FRAMEBUFFER(0);
}

} // namespace
