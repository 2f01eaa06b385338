// A recording GL table for the graphics tests: the state, stencil, buffer and
// draw entries of g_GL append one line each to Calls(), written with GL's
// enum values ("BlendFuncSeparate(1,771,770,771)"); every other entry keeps
// its do-nothing function. GenBuffers and GenTextures hand out 7, 8, ...
// The fixture starts from a clean engine, installs the table and puts the
// do-nothing table back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/gl/gl_api.h"
#include "engine/host/engine_services.h"
#include "engine/support/console.h"

namespace glrec {

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
inline std::vector<std::string>& DebugLines() {
    static std::vector<std::string> lines;
    return lines;
}

// One call as the table writes it: Line("Enable", GL_BLEND) is "Enable(3042)".
template <typename... Args> std::string Line(const char* name, Args... args) {
    std::string line = std::string(name) + "(";
    bool first = true;
    ((line += (first ? "" : ",") + std::to_string(args), first = false), ...);
    return line + ")";
}

template <typename... Args> void Record(const char* name, Args... args) {
    Calls().push_back(Line(name, args...));
}

inline void InstallRecordingTable() {
    static GLuint nextName = 7;
    nextName = 7;
    Calls().clear();
    g_GL.Enable = [](GLenum cap) { Record("Enable", cap); };
    g_GL.Disable = [](GLenum cap) { Record("Disable", cap); };
    g_GL.BlendFuncSeparate = [](GLenum a, GLenum b, GLenum c, GLenum d) {
        Record("BlendFuncSeparate", a, b, c, d);
    };
    g_GL.DepthFunc = [](GLenum f) { Record("DepthFunc", f); };
    g_GL.DepthMask = [](GLboolean f) { Record("DepthMask", int(f)); };
    g_GL.ColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        Record("ColorMask", int(r), int(g), int(b), int(a));
    };
    g_GL.FrontFace = [](GLenum m) { Record("FrontFace", m); };
    g_GL.StencilOp = [](GLenum a, GLenum b, GLenum c) { Record("StencilOp", a, b, c); };
    g_GL.StencilFunc = [](GLenum f, GLint r, GLuint m) { Record("StencilFunc", f, r, m); };
    g_GL.StencilMask = [](GLuint m) { Record("StencilMask", m); };
    g_GL.BindBuffer = [](GLenum t, GLuint b) { Record("BindBuffer", t, b); };
    g_GL.BufferData = [](GLenum t, GLsizeiptr n, const void*, GLenum u) { Record("BufferData", t, n, u); };
    g_GL.GenBuffers = [](GLsizei n, GLuint* out) {
        for (GLsizei i = 0; i < n; ++i)
            out[i] = nextName++;
    };
    g_GL.DeleteBuffers = [](GLsizei n, const GLuint* names) {
        for (GLsizei i = 0; i < n; ++i)
            Record("DeleteBuffers", names[i]);
    };
    g_GL.DrawArrays = [](GLenum m, GLint first, GLsizei n) { Record("DrawArrays", m, first, n); };
}

class GLRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        InstallRecordingTable();
        DebugLines().clear();
        g_pConsoleListener = [](bool debug, const char* text) {
            if (debug) DebugLines().emplace_back(text);
        };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        GLApi_UseNone();
        Engine_ResetForTests();
    }
    static int CountLines(const std::string& text) {
        int n = 0;
        for (const std::string& l : DebugLines())
            n += l == text ? 1 : 0;
        return n;
    }
};

} // namespace glrec
