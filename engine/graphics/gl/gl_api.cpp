#include "engine/graphics/gl/gl_api.h"

namespace {

// Do-nothing functions answering zero, one per entry.
template <typename Ret, typename... Args> struct NoGL {
    static Ret Call(Args...) { return Ret(); }
};
template <typename Sig> struct NoGLOf;
template <typename Ret, typename... Args> struct NoGLOf<Ret (*)(Args...)> {
    static constexpr Ret (*value)(Args...) = &NoGL<Ret, Args...>::Call;
};

} // namespace

GLApi g_GL = {
#define OV_GL_NONE(ret, name, params, args) NoGLOf<ret(*) params>::value,
    OV_GL_FUNCTIONS(OV_GL_NONE)
#undef OV_GL_NONE
};

void GLApi_UseEpoxy() {
    // Each entry calls the epoxy dispatcher of the same GL function, which
    // resolves it for the current context on first use.
#define OV_GL_EPOXY(ret, name, params, args) g_GL.name = [] params -> ret { return gl##name args; };
    OV_GL_FUNCTIONS(OV_GL_EPOXY)
#undef OV_GL_EPOXY
}

void GLApi_UseNone() {
#define OV_GL_NONE(ret, name, params, args) g_GL.name = NoGLOf<ret(*) params>::value;
    OV_GL_FUNCTIONS(OV_GL_NONE)
#undef OV_GL_NONE
}
