// A GL table for the drawing benchmarks that only counts: every shader
// compiles and links, so each batch goes through the program choice to one
// glDrawArrays, which is counted; every other entry does nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"

namespace benchgl {

inline int64_t& DrawCalls() {
    static int64_t calls = 0;
    return calls;
}

// Programs build (names from 1 up, the standard attributes have locations)
// and draw calls are counted.
inline void InstallCountingTable() {
    static GLuint next;
    next = 1;
    GLApi_UseNone();
    g_GL.CreateShader = [](GLenum) -> GLuint { return next++; };
    g_GL.CreateProgram = []() -> GLuint { return next++; };
    g_GL.GetShaderiv = [](GLuint, GLenum name, GLint* v) { *v = name == GL_COMPILE_STATUS ? 1 : 0; };
    g_GL.GetProgramiv = [](GLuint, GLenum name, GLint* v) { *v = name == GL_LINK_STATUS ? 1 : 0; };
    g_GL.GetAttribLocation = [](GLuint, const GLchar* name) -> GLint {
        static const char* const kNames[] = {"in_Position", "in_Normal", "in_TextureCoord", "in_Colour"};
        for (GLint i = 0; i < 4; ++i)
            if (strcmp(name, kNames[i]) == 0) return i;
        return -1;
    };
    g_GL.GetUniformLocation = [](GLuint, const GLchar*) -> GLint { return -1; };
    g_GL.DrawArrays = [](GLenum, GLint, GLsizei) { ++DrawCalls(); };
}

// A fresh batcher with the built-in programs on the counting table.
inline void StartBatcher() {
    InstallCountingTable();
    VertexBatcher_Reset();
    ShaderManager_Reset();
    BuiltinShaders_Reset();
    InitVertexBuilderResources();
    g_States = RenderStateManager();
    DrawCalls() = 0;
}

inline void EndBatcher() {
    VertexBatcher_Reset();
    ShaderManager_Reset();
    BuiltinShaders_Reset();
    GLApi_UseNone();
}

} // namespace benchgl
