// Loading and drawing of the view's own textures (the splash).
#include "engine/host/view/ov_opengl_utility.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>

#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/host/os/bundle_resources.h"
#include "engine/host/view/gl_surface.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// The proportional draw's program, made on first use and kept while its
// context lives.
struct SplashProgram {
    unsigned long context = 0; // GLSurface::Serial of the context it belongs to
    GLuint program = 0, vertexShader = 0, fragmentShader = 0;
    GLint position = -1, texcoord = -1, sampler = -1;
};
SplashProgram s_splash;

const char kSplashVertex[] = "#version 120\n"
                             "attribute vec2 i_vPosition;\n"
                             "attribute vec2 i_vTexcoord;\n"
                             "varying vec2 o_vTexcoord;\n"
                             "void main() {\n"
                             "    o_vTexcoord = i_vTexcoord;\n"
                             "    gl_Position = vec4(i_vPosition, 0.0, 1.0);\n"
                             "}\n";
const char kSplashFragment[] = "#version 120\n"
                               "uniform sampler2D s_TexSampler;\n"
                               "varying vec2 o_vTexcoord;\n"
                               "void main() {\n"
                               "    gl_FragColor = texture2D( s_TexSampler, o_vTexcoord );\n"
                               "}\n";

// True when the program is linked for the current context.
bool SplashProgramReady(unsigned long context) {
    if (s_splash.context == context && s_splash.program != 0) return true;
    s_splash = SplashProgram{};
    GLuint vertex = LoadShader(GL_VERTEX_SHADER, kSplashVertex, nullptr);
    GLuint fragment = vertex != 0 ? LoadShader(GL_FRAGMENT_SHADER, kSplashFragment, nullptr) : 0;
    if (fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = "";
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        dbg_csol.Output("Error linking program:\n%s\n", log);
        glDeleteProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    s_splash = {context,
                program,
                vertex,
                fragment,
                glGetAttribLocation(program, "i_vPosition"),
                glGetAttribLocation(program, "i_vTexcoord"),
                glGetUniformLocation(program, "s_TexSampler")};
    return true;
}

bool HasImage(const _tTexture* texture) {
    return texture != nullptr && texture->tid != 0 && texture->width > 0 && texture->height > 0;
}

} // namespace

bool OvOpenGLUtility::loadTextureData(const void* bytes, int width, int height, int bpp, _tTexture* into) {
    into->width = width;
    into->height = height;
    GLenum format = GL_RGB;
    switch (bpp) {
    case 1:
        format = GL_LUMINANCE;
        break;
    case 2:
        format = GL_LUMINANCE_ALPHA;
        break;
    case 4:
        format = GL_RGBA;
        break;
    default:
        format = GL_RGB;
        break;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    into->tid = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are tightly packed: with GL's default 4-byte row alignment, rows of
    // 1 to 3 bytes per pixel would be read past their end.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format, GL_UNSIGNED_BYTE, bytes);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    SetLastTextureDirty();
    return true;
}

bool OvOpenGLUtility::loadTextureImage(SDL_Surface* image, _tTexture* into) {
    if (image == nullptr) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba == nullptr) return false;
    bool ok = false;
    if (SDL_LockSurface(rgba) == 0) {
        // RGBA32 rows are exactly width x 4 bytes (SDL pads rows to 4 bytes).
        ok = loadTextureData(rgba->pixels, rgba->w, rgba->h, 4, into);
        SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    return ok;
}

bool OvOpenGLUtility::loadTextureData(const void* data, size_t length, _tTexture* into) {
    if (data == nullptr || length == 0 || length > (size_t)INT32_MAX) return false;
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, (int)length), 1);
    bool ok = loadTextureImage(image, into);
    if (image != nullptr) SDL_FreeSurface(image);
    return ok;
}

bool OvOpenGLUtility::loadTextureFile(const char* path, _tTexture* into) {
    if (path == nullptr) return false;
    std::string file = path;
    if (!LoadSave::_FileExists(path)) file = BundleResourcePath(path);
    if (!LoadSave::_FileExists(file.c_str())) {
        dbg_csol.Output("Image file %s not found\n", path);
        return false;
    }
    unsigned length = 0;
    unsigned char* data = LoadSave::_ReadFile(file.c_str(), &length);
    if (data == nullptr) return false;
    int width = 0, height = 0;
    bool ok;
    if (unsigned char* pixels = ReadPNGFile(data, length, &width, &height, true))
        ok = loadTextureData(pixels, width, height, 4, into);
    else
        ok = loadTextureData(data, length, into);
    FreePNGFile();
    MemoryManager::Free(data);
    if (!ok) dbg_csol.Output("Image file %s could not be read\n", file.c_str());
    return ok;
}

void OvOpenGLUtility::renderFullScreenProportional(const _tTexture* texture, const OvGLView* view) {
    if (!HasImage(texture) || view == nullptr || view->getContext() == nullptr) return;
    if (!SplashProgramReady(view->getContext()->Serial())) return;
    OvRect frame = view->bounds();
    double a = (double)texture->width / (double)texture->height;
    double v = frame.height > 0 ? frame.width / frame.height : 0.0;
    float left = -1, right = 1, top = 1, bottom = -1;
    if (v > 0 && a > v) {
        top = (float)(v / a);
        bottom = -top;
    } else if (v > 0 && a < v) {
        right = (float)(a / v);
        left = -right;
    }
    // Triangle strip: x, y, u, v per vertex, top row first.
    const float vertices[16] = {left, top, 0, 0, right, top, 1, 0, left, bottom, 0, 1, right, bottom, 1, 1};

    BindShader((int)s_splash.program);
    ReportGLError("RenderSplash 3");
    glBindTexture(GL_TEXTURE_2D, texture->tid);
    SetLastTextureDirty();
    // The vertices are client memory: no buffer object may be bound meanwhile.
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer((GLuint)s_splash.position, 2, GL_FLOAT, GL_FALSE, 16, vertices);
    glVertexAttribPointer((GLuint)s_splash.texcoord, 2, GL_FLOAT, GL_FALSE, 16, vertices + 2);
    glEnableVertexAttribArray((GLuint)s_splash.position);
    glEnableVertexAttribArray((GLuint)s_splash.texcoord);
    ReportGLError("RenderSplash 4");
    glUniform1i(s_splash.sampler, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray((GLuint)s_splash.position);
    glDisableVertexAttribArray((GLuint)s_splash.texcoord);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)arrayBuffer);
}

namespace {

// One fixed-function textured quad over (x, y, width, height) in the current
// projection, texture coordinates (0,0) at (x, y) round to (0,1) at (x, y + height).
void DrawTexturedQuad(GLuint texture, double x, double y, double width, double height) {
    BindShader(0);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetLastTextureDirty();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2d(x, y);
    glTexCoord2f(1, 0);
    glVertex2d(x + width, y);
    glTexCoord2f(1, 1);
    glVertex2d(x + width, y + height);
    glTexCoord2f(0, 1);
    glVertex2d(x, y + height);
    glEnd();
}

} // namespace

void OvOpenGLUtility::renderFullScreen(const _tTexture* texture, const OvGLView* view) {
    if (!HasImage(texture) || view == nullptr || view->getContext() == nullptr) return;
    OvRect frame = view->bounds();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, frame.width, 0, frame.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    DrawTexturedQuad(texture->tid, 0, 0, frame.width, frame.height);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

SDL_Surface* OvOpenGLUtility::imageResizeTo(SDL_Surface* image, int width, int height) {
    if (image == nullptr || width <= 0 || height <= 0) return nullptr;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (target == nullptr) return nullptr;
    // Source-over onto a transparent image at full opacity.
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_BLEND);
    SDL_Rect whole{0, 0, width, height};
    if (SDL_BlitScaled(image, nullptr, target, &whole) != 0) {
        SDL_FreeSurface(target);
        return nullptr;
    }
    return target;
}

void OvOpenGLUtility::renderImage(int texture, const OvRect& rect) {
    DrawTexturedQuad((GLuint)texture, rect.x, rect.y, rect.width, rect.height);
}
