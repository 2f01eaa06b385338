// A counting wrapper around every entry of the live GL table: each call is
// named in Calls() and then forwarded to the function the table held, so a
// test on a real context can show that an operation makes no GL call at all.
// Install after the device is up; Remove puts the wrapped table back.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/gl/gl_api.h"

namespace glcount {

inline GLApi& Wrapped() {
    static GLApi table;
    return table;
}
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
inline int Count(const std::string& name) {
    int n = 0;
    for (const std::string& c : Calls())
        n += c == name ? 1 : 0;
    return n;
}

inline void Install() {
    Wrapped() = g_GL;
    Calls().clear();
#define OV_GL_COUNTING(ret, name, params, args)                                                              \
    g_GL.name = [] params -> ret {                                                                           \
        Calls().push_back(#name);                                                                            \
        return Wrapped().name args;                                                                          \
    };
    OV_GL_FUNCTIONS(OV_GL_COUNTING)
#undef OV_GL_COUNTING
}
inline void Remove() {
    g_GL = Wrapped();
}

} // namespace glcount
