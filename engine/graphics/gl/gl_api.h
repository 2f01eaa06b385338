// The OpenGL entry points the graphics back end calls, gathered in one table
// so that the state cache, the batcher and the device can be run against a
// recording table in tests. The program fills it from libepoxy (GLApi_UseEpoxy)
// once a context is current. Main thread only, like every GL call.
#pragma once

#include <epoxy/gl.h>

// X(return type, name, parameter list, argument list). The member is the GL
// function's name without its "gl" prefix. Add an entry where a new GL call
// is needed; keep each group's entries together.
#define OV_GL_FUNCTIONS(X)                                                                                   \
    /* device, shaders and matrices */                                                                       \
    X(void, DepthRange, (GLdouble n, GLdouble f), (n, f))                                                    \
    X(void, GetFloatv, (GLenum name, GLfloat * data), (name, data))                                          \
    X(void, GenTextures, (GLsizei n, GLuint * names), (n, names))                                            \
    X(void, DeleteTextures, (GLsizei n, const GLuint* names), (n, names))                                    \
    X(void, TexParameterf, (GLenum target, GLenum name, GLfloat value), (target, name, value))               \
    X(GLuint, CreateShader, (GLenum type), (type))                                                           \
    X(void, ShaderSource, (GLuint s, GLsizei n, const GLchar* const* text, const GLint* len),                \
      (s, n, text, len))                                                                                     \
    X(void, CompileShader, (GLuint s), (s))                                                                  \
    X(void, GetShaderiv, (GLuint s, GLenum name, GLint * value), (s, name, value))                           \
    X(void, GetShaderInfoLog, (GLuint s, GLsizei size, GLsizei * len, GLchar * log), (s, size, len, log))    \
    X(void, DeleteShader, (GLuint s), (s))                                                                   \
    X(GLuint, CreateProgram, (), ())                                                                         \
    X(void, AttachShader, (GLuint p, GLuint s), (p, s))                                                      \
    X(void, LinkProgram, (GLuint p), (p))                                                                    \
    X(void, GetProgramiv, (GLuint p, GLenum name, GLint * value), (p, name, value))                          \
    X(void, GetProgramInfoLog, (GLuint p, GLsizei size, GLsizei * len, GLchar * log), (p, size, len, log))   \
    X(void, DeleteProgram, (GLuint p), (p))                                                                  \
    X(void, UseProgram, (GLuint p), (p))                                                                     \
    X(GLint, GetAttribLocation, (GLuint p, const GLchar* name), (p, name))                                   \
    X(GLint, GetUniformLocation, (GLuint p, const GLchar* name), (p, name))                                  \
    X(void, GetActiveUniform,                                                                                \
      (GLuint p, GLuint i, GLsizei size, GLsizei * len, GLint * count, GLenum * type, GLchar * n),           \
      (p, i, size, len, count, type, n))                                                                     \
    X(void, Uniform1i, (GLint loc, GLint v), (loc, v))                                                       \
    X(void, Uniform1fv, (GLint loc, GLsizei n, const GLfloat* v), (loc, n, v))                               \
    X(void, Uniform2fv, (GLint loc, GLsizei n, const GLfloat* v), (loc, n, v))                               \
    X(void, Uniform3fv, (GLint loc, GLsizei n, const GLfloat* v), (loc, n, v))                               \
    X(void, Uniform4fv, (GLint loc, GLsizei n, const GLfloat* v), (loc, n, v))                               \
    X(void, Uniform1iv, (GLint loc, GLsizei n, const GLint* v), (loc, n, v))                                 \
    X(void, Uniform2iv, (GLint loc, GLsizei n, const GLint* v), (loc, n, v))                                 \
    X(void, Uniform3iv, (GLint loc, GLsizei n, const GLint* v), (loc, n, v))                                 \
    X(void, Uniform4iv, (GLint loc, GLsizei n, const GLint* v), (loc, n, v))                                 \
    X(void, UniformMatrix2fv, (GLint loc, GLsizei n, GLboolean t, const GLfloat* v), (loc, n, t, v))         \
    X(void, UniformMatrix3fv, (GLint loc, GLsizei n, GLboolean t, const GLfloat* v), (loc, n, t, v))         \
    X(void, UniformMatrix4fv, (GLint loc, GLsizei n, GLboolean t, const GLfloat* v), (loc, n, t, v))         \
    /* state */                                                                                              \
    X(void, Enable, (GLenum cap), (cap))                                                                     \
    X(void, Disable, (GLenum cap), (cap))                                                                    \
    X(void, BlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcA, GLenum dstA),                     \
      (srcRGB, dstRGB, srcA, dstA))                                                                          \
    X(void, BlendEquation, (GLenum mode), (mode))                                                            \
    X(void, DepthFunc, (GLenum func), (func))                                                                \
    X(void, DepthMask, (GLboolean flag), (flag))                                                             \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                   \
    X(void, CullFace, (GLenum mode), (mode))                                                                 \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                \
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                 \
    X(void, GetIntegerv, (GLenum name, GLint * data), (name, data))                                          \
    X(void, GetBooleanv, (GLenum name, GLboolean * data), (name, data))                                      \
    X(GLenum, GetError, (), ())                                                                              \
    X(const GLubyte*, GetString, (GLenum name), (name))                                                      \
    /* clears and read-backs */                                                                              \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                          \
    X(void, ClearDepth, (GLdouble d), (d))                                                                   \
    X(void, ClearStencil, (GLint s), (s))                                                                    \
    X(void, Clear, (GLbitfield mask), (mask))                                                                \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p),               \
      (x, y, w, h, f, t, p))                                                                                 \
    X(void, PixelStorei, (GLenum name, GLint value), (name, value))                                          \
    X(void, Finish, (), ())                                                                                  \
    X(void, Flush, (), ())                                                                                   \
    /* textures */                                                                                           \
    X(void, ActiveTexture, (GLenum unit), (unit))                                                            \
    X(void, BindTexture, (GLenum target, GLuint tex), (target, tex))                                         \
    X(void, TexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))                 \
    /* render targets */                                                                                     \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                     \
    /* vertex arrays and drawing */                                                                          \
    X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                    \
    X(void, EnableVertexAttribArray, (GLuint index), (index))                                                \
    X(void, DisableVertexAttribArray, (GLuint index), (index))                                               \
    X(void, VertexAttribPointer,                                                                             \
      (GLuint i, GLint size, GLenum type, GLboolean norm, GLsizei stride, const void* p),                    \
      (i, size, type, norm, stride, p))                                                                      \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                     \
    /* batcher and formats */                                                                                \
    X(void, FrontFace, (GLenum mode), (mode))                                                                \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                      \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                           \
    X(void, StencilMask, (GLuint mask), (mask))                                                              \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                         \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                                 \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                    \
      (target, size, data, usage))                                                                           \
    X(void, TexImage2D,                                                                                      \
      (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum f, GLenum t,   \
       const void* p),                                                                                       \
      (target, level, internal, w, h, border, f, t, p))                                                      \
    /* render targets (framebuffers) */                                                                      \
    X(void, GenFramebuffers, (GLsizei n, GLuint * names), (n, names))                                        \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* names), (n, names))                                \
    X(void, FramebufferTexture2D,                                                                            \
      (GLenum target, GLenum attachment, GLenum texTarget, GLuint tex, GLint level),                         \
      (target, attachment, texTarget, tex, level))                                                           \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target))                                             \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * names), (n, names))                                       \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* names), (n, names))                               \
    X(void, BindRenderbuffer, (GLenum target, GLuint rb), (target, rb))                                      \
    X(void, RenderbufferStorage, (GLenum target, GLenum internal, GLsizei w, GLsizei h),                     \
      (target, internal, w, h))                                                                              \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbTarget, GLuint rb),         \
      (target, attachment, rbTarget, rb))                                                                    \
    X(void, DrawBuffer, (GLenum buffer), (buffer))                                                           \
    X(void, DrawBuffers, (GLsizei n, const GLenum* buffers), (n, buffers))                                   \
    /* textures (upload) */                                                                                  \
    X(void, TexSubImage2D,                                                                                   \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t,               \
       const void* p),                                                                                       \
      (target, level, x, y, w, h, f, t, p))

struct GLApi {
#define OV_GL_MEMBER(ret, name, params, args) ret(*name) params;
    OV_GL_FUNCTIONS(OV_GL_MEMBER)
#undef OV_GL_MEMBER
};

// The table every back-end call goes through. Until GLApi_UseEpoxy runs it
// holds functions that do nothing and answer zero, so code that draws without
// a context is harmless.
extern GLApi g_GL;

// Fills g_GL with the context's functions (through libepoxy). Call with a
// current context.
void GLApi_UseEpoxy();
// Puts the do-nothing functions back (no context, and tests' reset).
void GLApi_UseNone();
