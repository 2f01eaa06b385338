// A headless OpenGL context for graphics tests: the view's EGL pbuffer on Mesa's
// surfaceless platform (a compatibility-profile context), made current on
// the calling thread with the engine's GL table filled from it. The
// destructor puts the do-nothing table back before the context goes.
#pragma once

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/graphics_start.h"
#include "engine/host/engine_services.h"
#include "engine/host/view/gl_surface.h"

namespace gltest {

class GLTestContext {
public:
    // The host view's own headless context (GLSurface), current on return;
    // making it current fills the engine's GL table.
    GLTestContext(int width, int height) : surface_(GLSurface::CreateHeadless(width, height)) {
        ok_ = surface_ != nullptr && surface_->MakeCurrent();
    }
    // The surface puts the do-nothing table back as it releases the context.
    ~GLTestContext() { delete surface_; }
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool ok() const { return ok_; }

private:
    GLSurface* surface_;
    bool ok_ = false;
};

// A headless context of width x height made current in `context`, the
// drawable sized as the host's view sizes it and the graphics device started
// on it. False (with a failure reported) when any of that fails.
inline bool StartDevice(std::optional<GLTestContext>& context, int width, int height) {
    context.emplace(width, height);
    if (!context->ok()) {
        ADD_FAILURE() << "no headless OpenGL context";
        return false;
    }
    g_DeviceWidth = g_ClientWidth = width;
    g_DeviceHeight = g_ClientHeight = height;
    return GR_D3D_Init(nullptr, width, height, 0);
}

// A clean engine whose graphics device runs on a headless context of
// kWidth x kHeight pixels.
class DeviceTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override {
        Engine_ResetForTests();
        ASSERT_TRUE(StartDevice(context_, kWidth, kHeight));
    }
    void TearDown() override {
        // The programs go while their context is still current.
        Engine_ResetForTests();
        context_.reset();
    }

    std::optional<GLTestContext> context_;
};

// Vertices of the 16-byte format (position, colour) and of the 24-byte one
// (position, colour, texture coordinate). Colours are 0xAABBGGRR.
struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};
struct Vertex24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The depth and stencil values of the pixel at (x, y), y counted from the
// bottom as GL does.
inline float DepthAt(int x, int y) {
    float depth = 0;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}
inline int StencilAt(int x, int y) {
    uint8_t stencil = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    return stencil;
}

// A 1 x 1 opaque white texture bound on the active unit; the caller deletes
// it.
inline GLuint BindWhiteTexture() {
    GLuint white = 0;
    const uint32_t pixel = 0xFFFFFFFFu;
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return white;
}

// Draws client-side vertices with the program StartShaderBlock chose for the
// format, feeding the standard attributes it enabled, then ends the block.
// False when no program was chosen.
template <typename V> bool DrawWithBuiltin(int format, GLenum mode, const V* vertices, int count) {
    GLSLShader* program = StartShaderBlock(format);
    if (program == nullptr) return false;
    const char* base = reinterpret_cast<const char*>(vertices);
    const int position = program->standardAttribs[kAttribPosition];
    const int colour = program->standardAttribs[kAttribColour];
    const int texCoord = program->standardAttribs[kAttribTexCoord];
    if (position != -1) glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, sizeof(V), base);
    if (colour != -1) glVertexAttribPointer(colour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), base + 12);
    if (texCoord != -1 && sizeof(V) >= 24)
        glVertexAttribPointer(texCoord, 2, GL_FLOAT, GL_FALSE, sizeof(V), base + 16);
    glDrawArrays(mode, 0, count);
    EndShaderBlock();
    return true;
}

} // namespace gltest
