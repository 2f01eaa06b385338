// The OpenGL device: start, capabilities, frame bracket, clears, resets and
// read-backs.
#include "engine/graphics/gl/device.h"

#include <dlfcn.h>
#include <epoxy/egl.h>

#include <cstring>
#include <initializer_list>

#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_lifecycle.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/runner/load/command_line.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/object/method_call.h"
#include "engine/script/script_services.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/memory/memory_manager.h"

bool g_GraphicsInitialised = false;
int g_UsingGL2 = 1;
int region_width = 640, region_height = 480;
int g_SolidWhiteTexture = -1;
void* g_SolidWhiteTexturePtr = nullptr;
bool begin_end = false;
int g_SceneBegin = 0;
int FrameToggle = 0;
bool g_fFlip = true;
uint8_t g_Sync = 1;
bool g_InterpolatePixels = true;
bool g_KeepAspectRatio = false;
unsigned g_LastColour = 0;
int g_col = 0;

int g_GLVersionMajor = 1, g_GLVersionMinor = 0;
bool g_IsGLES = false;
bool g_SupportVBOs = true;
bool g_SupportNPOT = true;
bool g_Support24bitDepth = true;
bool g_SupportPackedDepthStencil = true;
bool g_SupportSeparate8bitStencil = false;
bool g_SupportLODBiasExt = false;
float g_MaxLODBias = 4.0f;
bool g_SupportAniso = false;
int g_MaxAniso = 1;
int MAX_TEXTURE_SIZE = 2048;
char* g_GLSLVersionString = nullptr;

namespace {

// Render states requested around a clear.
enum {
    kStateDepthTest = 1,
    kStateDepthWrite = 4,
    kStateAlphaTest = 5,
    kStateCullMode = 8,
    kStateBlend = 12,
    kStateLighting = 21,
    kStateColourWrite = 24,
    kStateStencilTest = 25,
    kStateStencilWriteMask = 32,
};
constexpr int kClearColour = 1, kClearDepth = 2;
constexpr int kPrimTriangleStrip = 5;
constexpr unsigned kPerfClearColour = 0xFF808080u;
constexpr int kProfilerGraphics = 6, kProfilerSceneBegin = 25, kProfilerSceneEnd = 26;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const char* GLText(GLenum name) {
    return reinterpret_cast<const char*>(g_GL.GetString(name));
}

// Whether a GL context is current on this thread: an EGL one (the host's
// offscreen pbuffer, tests) or a GLX one of an already loaded GL library
// (the window's). Nothing new is loaded to find out.
bool ContextIsCurrent() {
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) return true;
    for (const char* library : {"libGLX.so.0", "libGL.so.1"}) {
        void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr) continue;
        using GetCurrent = void* (*)();
        auto current = reinterpret_cast<GetCurrent>(dlsym(handle, "glXGetCurrentContext"));
        const bool found = current != nullptr && current() != nullptr;
        dlclose(handle);
        if (found) return true;
    }
    return false;
}

// One vertex of the 16-byte format: position and colour.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(ColourVertex) == 16);

// Clears by drawing a full-screen quad (the "-intel" option).
void ManualClear(unsigned colour, float depth, eClearFlags flags) {
    float view[16], projection[16], world[16];
    Graphics::GetMatrix(eMatrixView, view);
    Graphics::GetMatrix(eMatrixProjection, projection);
    Graphics::GetMatrix(eMatrixWorld, world);
    g_States.SaveStates();
    const int userShader = g_NextActiveUserShaderM;
    Shader_SetM(-1);
    g_States.SetRenderState(kStateDepthTest, 0);
    g_States.SetRenderState(kStateBlend, 0);
    g_States.SetRenderState(kStateAlphaTest, 0);
    g_States.SetRenderState(kStateLighting, 0);
    g_States.SetRenderState(kStateCullMode, 0);
    g_States.SetRenderState(kStateColourWrite, (flags & kClearColour) ? 15 : 0);
    g_States.SetRenderState(kStateDepthWrite, (flags & kClearDepth) ? 1 : 0);
    Graphics::SetMatrices(kIdentity, kIdentity, kIdentity);
    auto* v = static_cast<ColourVertex*>(Graphics::AllocVerts(kPrimTriangleStrip, nullptr, 16, 4));
    if (v != nullptr) {
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            v[i] = {corners[i][0], corners[i][1], depth, colour};
    }
    Graphics::Flush();
    g_States.RestoreStates();
    Graphics::SetMatrices(world, view, projection);
    Shader_SetM(userShader);
}

// A whole-framebuffer viewport (in either orientation) clears everything;
// otherwise the clear stays inside the scissor rectangle.
bool ViewportCoversFramebuffer() {
    const int w = old_view_port_w, h = old_view_port_h;
    return old_view_port_x == 0 && old_view_port_y == 0 && (w == g_CurrFBOWidth || h == g_CurrFBOWidth) &&
           (h == g_CurrFBOHeight || w == g_CurrFBOHeight);
}

void GLClear(unsigned colour, int stencil, eClearFlags flags) {
    g_States.SaveStates();
    g_States.SetRenderState(kStateColourWrite, 15);
    g_States.SetRenderState(kStateBlend, 0);
    g_States.SetRenderState(kStateStencilWriteMask, 0xFFFFFFFFu);
    g_States.SetRenderState(kStateDepthWrite, 1);
    g_States.SetRenderState(kStateStencilTest, 1);
    GLbitfield mask = 0;
    if (flags & kClearColour) {
        g_LastColour = colour;
        g_GL.ClearColor((float)(colour & 0xFF) / 255.0f, (float)((colour >> 8) & 0xFF) / 255.0f,
                        (float)((colour >> 16) & 0xFF) / 255.0f, (float)((colour >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearDepth) {
        g_GL.ClearDepth(1.0);
        g_GL.ClearStencil(stencil);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    g_States.Flush();
    GraphicsPerf::Push(kPerfClearColour, "Clear");
    if (ViewportCoversFramebuffer()) {
        g_GL.Disable(GL_SCISSOR_TEST);
        g_GL.Clear(mask);
        g_GL.Enable(GL_SCISSOR_TEST);
    } else {
        g_GL.Clear(mask);
    }
    GraphicsPerf::Pop();
    g_States.RestoreStates();
}

void ClearGLErrors() {
    for (int i = 0; i < 16 && g_GL.GetError() != GL_NO_ERROR; ++i) {
    }
}

void CheckAnisotropy() {
    ClearGLErrors();
    GLuint scratch = 0;
    g_GL.GenTextures(1, &scratch);
    g_GL.BindTexture(GL_TEXTURE_2D, scratch);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    if (g_GL.GetError() == GL_NO_ERROR) {
        g_SupportAniso = true;
        GLfloat most = 1.0f;
        g_GL.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        g_MaxAniso = (int)most;
        dbg_csol.Output("Anisotropic filtering supported, max aniso %d\n", g_MaxAniso);
    }
    g_GL.BindTexture(GL_TEXTURE_2D, 0);
    g_GL.DeleteTextures(1, &scratch);
}

void SetGLSLVersion(const char* text) {
    const size_t n = strlen(text) + 1;
    g_GLSLVersionString = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    memcpy(g_GLSLVersionString, text, n);
}

void ProfilerPush(bool profiling, int id) {
    if (profiling) g_ScriptServices.profilerPush(kProfilerGraphics, id);
}

void ProfilerPop(bool profiling) {
    if (profiling) g_ScriptServices.profilerPop();
}

} // namespace

void GLErrorCheck(const char* label) {
    const GLenum error = g_GL.GetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error Check: %s: 0x%04X\n", label, error);
}

void GLError(const char* label) {
    const GLenum error = g_GL.GetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error: %s  -  0x%04X\n", label, error);
}

// --- start ---------------------------------------------------------------------------------------------

bool GR_D3D_Init(void* handle, int width, int height, int flags) {
    if (ContextIsCurrent()) GLApi_UseEpoxy();
    region_width = width < g_DisplayWidth ? width : g_DisplayWidth;
    region_height = height < g_DisplayHeight ? height : g_DisplayHeight;
    const bool result = Graphics::OpenWindow(handle, region_width, region_height, flags);
    Graphics::SetMatrix(eMatrixWorld, kIdentity);
    GR_Texture_Init();
    g_States.Reset();
    GR_D3D_Settings_Init();
    Graphics::Clear(0, 1.0f, 0, 7);
    if (g_GraphicsInitialised) {
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    }
    GR_D3D_Set_View_Area(0, 0, (float)g_DeviceWidth, (float)g_DeviceHeight, 0);
    Graphics::Init();
    if (g_SolidWhiteTexture == -1) {
        static const unsigned char kWhite[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        g_SolidWhiteTexture = GR_Texture_Create_And_Fill(1, 1, kWhite, 4);
        // The back-end texture, which the batcher binds (not the slot).
        const RTexture* white = GR_Texture_Get_NoLoad(g_SolidWhiteTexture);
        g_SolidWhiteTexturePtr = white != nullptr ? white->texture : nullptr;
    }
    return result;
}

bool Graphics::OpenWindow(void*, int, int, int flags) {
    // The host's view owns and made current the context (CreateOpenGLContext
    // has nothing to do).
    g_GraphicsInitialised = true;
    g_GL.DepthRange(0.0, 1.0);
    GLErrorCheck("GLError  #1");
    g_GL.Enable(GL_SCISSOR_TEST);
    GLErrorCheck("GLError  #2");
    g_GL.Disable(GL_BLEND);
    GLErrorCheck("GLError  #3");
    g_GL.Disable(GL_CULL_FACE);
    GLErrorCheck("GLError  #4");
    g_GL.Disable(GL_STENCIL_TEST);
    GLErrorCheck("GLError  #5");
    g_GL.Disable(GL_DITHER);
    GLErrorCheck("GLError  #6");
    g_GL.DepthFunc(GL_LEQUAL);
    GLErrorCheck("GLError  #7");
    GLErrorCheck("GLError  #13");
    GetOpenGLInfo();
    GLErrorCheck("GLError  #14");
    g_InterpolatePixels = (flags & 8) != 0;
    g_KeepAspectRatio = (flags & 16) != 0;
    InitOGLResources();
    return true;
}

void Graphics::Init() {
    GraphicsPerf::Init();
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
}

void Graphics_EndInit() {
    Graphics::EndInit();
}

void Graphics::EndInit() {}
void Graphics::Quit() {}
void Graphics::UpdateWindowSize() {}
void Graphics::SetMultiSample(int) {}
void Graphics::GetTiming() {}
void Graphics::DrawNumber() {}
void Graphics::DrawChar() {}
int Graphics::PickResolution(int, int) {
    return 0;
}
int64_t Graphics::GetTimer() {
    return 0;
}
int64_t Graphics::GetTimerFreq() {
    return 0;
}
bool Graphics::CheckDoFrameFirst() {
    return false;
}
int Graphics::FogType() {
    return 1;
}
void DisplayReset() {}
void ExitFullScreen() {}

bool Graphics::GraphicsReset() {
    g_GraphicsServices.graphicsResetM();
    return true;
}

void Graphics::SetVSync(bool on) {
    g_Sync = on ? 1 : 0;
}

bool Graphics::ShadersSupported() {
    return g_UsingGL2 == 1;
}

int Graphics_DisplayWidth() {
    return g_DisplayWidth;
}

int Graphics_DisplayHeight() {
    return g_DisplayHeight;
}

// --- capabilities ----------------------------------------------------------------------------------------

void GetOpenGLInfo() {
    const char* version = GLText(GL_VERSION);
    dbg_csol.Output("OpenGL: version string %s\n", version != nullptr ? version : "");
    dbg_csol.Output("OpenGL: vendor string %s\n", GLText(GL_VENDOR) != nullptr ? GLText(GL_VENDOR) : "");
    MemoryManager::Free(g_GLSLVersionString);
    g_GLSLVersionString = nullptr;
    GLint maxSize = MAX_TEXTURE_SIZE;
    g_GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    MAX_TEXTURE_SIZE = maxSize;

    if (const char* glsl = GLText(GL_SHADING_LANGUAGE_VERSION)) {
        SetGLSLVersion(glsl);
        dbg_csol.Output("OpenGL GLSL: version string %s\n", glsl);
    } else {
        dbg_csol.Output("Error finding GLSL version, using 0\n");
        SetGLSLVersion("0");
    }

    bool es32 = false;
    if (version != nullptr) {
        struct Known {
            const char* text;
            int major, minor;
        };
        for (const Known& k :
             {Known{"OpenGL ES-CM 1.1", 1, 1}, Known{"OpenGL ES 2.0", 2, 0}, Known{"OpenGL ES 3.2", 3, 2}}) {
            if (strstr(version, k.text) == nullptr) continue;
            g_GLVersionMajor = k.major;
            g_GLVersionMinor = k.minor;
            g_IsGLES = true;
            es32 = k.major == 3;
        }
    }
    if (es32 || CheckGLVersion(1, 1)) {
        g_SupportVBOs = true;
        dbg_csol.Output("OpenGL: VBOs supported\n");
        if (g_GLVersionMajor >= 2) {
            g_SupportNPOT = true;
            dbg_csol.Output("OpenGL: Non-power-of-two textures supported\n");
        }
    }

    const char* extensions = GLText(GL_EXTENSIONS);
    if (extensions == nullptr) return;
    if (HasExtension(extensions, "GL_OES_depth24")) {
        g_Support24bitDepth = true;
        dbg_csol.Output("OpenGL: 24bit depth supported\n");
    }
    if (HasExtension(extensions, "GL_OES_packed_depth_stencil")) {
        g_SupportPackedDepthStencil = true;
        dbg_csol.Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
    }
    if (HasExtension(extensions, "GL_OES_stencil8")) {
        g_SupportSeparate8bitStencil = true;
        dbg_csol.Output("OpenGL: seperate 8bit stencil supported\n");
    }
    const bool es11 = g_IsGLES && g_GLVersionMajor == 1 && g_GLVersionMinor == 1;
    if (es11 && HasExtension(extensions, "GL_EXT_texture_lod_bias")) {
        g_SupportLODBiasExt = true;
        g_GL.GetFloatv(GL_MAX_TEXTURE_LOD_BIAS, &g_MaxLODBias);
        dbg_csol.Output("Max mip bias = %f\n", g_MaxLODBias);
    } else if (!g_IsGLES && CheckGLVersion(1, 4)) {
        g_MaxLODBias = 16.0f;
    }
    if (HasExtension(extensions, "GL_EXT_texture_filter_anisotropic")) CheckAnisotropy();
    if (HasExtension(extensions, "GL_OES_texture_npot")) {
        g_SupportNPOT = true;
        dbg_csol.Output("OpenGL: Non-power-of-two textures supported (through extension)\n");
    }
}

void AddGraphicsInfo(CDS_Map* map) {
    if (map == nullptr) return;
    auto text = [](GLenum name) {
        const char* t = GLText(name);
        return t != nullptr ? t : "";
    };
    map->Add("GL_VERSION", 0, text(GL_VERSION));
    map->Add("GL_VENDOR", 0, text(GL_VENDOR));
    map->Add("GL_RENDERER", 0, text(GL_RENDERER));
    map->Add("GL_EXTENSIONS", 0, text(GL_EXTENSIONS));
    map->Add("GL_SHADING_LANGUAGE_VERSION", 0, g_UsingGL2 == 1 ? text(GL_SHADING_LANGUAGE_VERSION) : "0");
    GLint maxSize = 1024;
    g_GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    map->Add("GL_MAX_TEXTURE_SIZE", (double)maxSize, nullptr);
}

bool CheckGLVersion(int major, int minor) {
    return g_GLVersionMajor > major || (g_GLVersionMajor == major && g_GLVersionMinor >= minor);
}

bool HasExtension(const char* list, const char* name) {
    return list != nullptr && name != nullptr && strstr(list, name) != nullptr;
}

// --- resources -------------------------------------------------------------------------------------------

void InitOGLResources() {
    InitTextureResources();
    InitShaderManagerResources();
    InitVertexBuilderResources();
}

void InvalidateOGLResources() {
    FreeVertexBuilderResources();
    FreeShaderManagerResources();
    FreeTextureResources();
    g_bForceSurfaceFlush = true;
    Graphics::TextureFlush(true);
    g_bForceSurfaceFlush = false;
}

void DeleteOGLResources() {
    DeleteVertexBuilderResources();
    DeleteShaderManagerResources();
}

void FINALIZE_Graphics_Display() {
    InvalidateOGLResources();
    DeleteOGLResources();
}

// --- clears ----------------------------------------------------------------------------------------------

void Graphics::Clear(unsigned colour, float depth, int stencil, eClearFlags flags) {
    if (!g_GraphicsInitialised || flags == 0) return;
    Graphics::Flush();
    if (g_bManualClear)
        ManualClear(colour, depth, flags);
    else
        GLClear(colour, stencil, flags);
    ++g_col;
}

// --- frame bracket ---------------------------------------------------------------------------------------

void Graphics::SceneBegin() {
    if (begin_end || !g_GraphicsInitialised) return;
    ++g_SceneBegin;
    FrameToggle ^= 1;
    g_MaxVertCount = 0; // the largest batch is counted per frame
    begin_end = true;
    GraphicsPerf::BeginFrame();
    g_fFlip = false;
    _InvalidateTextureState();
}

void Graphics::SceneEnd() {
    if (!begin_end) return;
    GraphicsPerf::EndFrame();
    Graphics::Flush();
    Graphics::ResetVBuffers();
    g_GL.ActiveTexture(GL_TEXTURE0);
    g_CurrActiveTexture = 0;
    begin_end = false;
}

bool Graphics::Flip() {
    g_fFlip = true;
    return true;
}

bool GR_D3D_Start_Frame() {
    if (g_GraphicsInitialised) {
        const bool profiling = g_bProfile;
        ProfilerPush(profiling, kProfilerSceneBegin);
        Graphics::SceneBegin();
        ProfilerPop(profiling);
    }
    return g_GraphicsInitialised;
}

bool GR_D3D_Finish_Frame(bool present) {
    if (g_GraphicsInitialised) {
        const bool profiling = g_bProfile;
        ProfilerPush(profiling, kProfilerSceneEnd);
        Graphics::SceneEnd();
        if (present) Graphics::Flip();
        ProfilerPop(profiling);
    }
    return g_GraphicsInitialised;
}

bool GR_D3D_Refresh() {
    Graphics::SceneBegin();
    Graphics::SceneEnd();
    Graphics::Flip();
    return true;
}

// --- reset and end ---------------------------------------------------------------------------------------

bool GR_D3D_Reset() {
    GR_Surface_FreeAll();
    const bool reset = Graphics::GraphicsReset();
    if (reset) {
        Graphics::Clear(0, 1.0f, 0, 7);
        if (g_isTarsel)
            g_States.Force();
        else
            GR_D3D_Settings_Init();
    }
    return reset;
}

void GR_D3D_PartialReset() {
    Graphics::UpdateWindowSize();
}

void GR_D3D_End() {
    if (g_SolidWhiteTexture != -1) GR_Texture_Free(g_SolidWhiteTexture);
    g_SolidWhiteTexture = -1;
    g_SolidWhiteTexturePtr = nullptr;
    GR_Surface_FreeAll();
    g_GraphicsServices.invalidateFrozenVBs();
    Graphics::Quit();
}

// --- read-backs ------------------------------------------------------------------------------------------

namespace {

// A block for w x h 32-bit pixels, or null when a side is not positive or the
// size does not fit in memory. Sizes in 64 bits: w x h x 4 of two ints cannot
// overflow there.
unsigned char* AllocPixelRect(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    const uint64_t size = (uint64_t)w * 4 * (uint64_t)h;
    if (size > (uint64_t)SIZE_MAX) return nullptr;
    return static_cast<unsigned char*>(MemoryManager::Alloc((size_t)size, __FILE__, __LINE__, true));
}

// Logs the GL error flag under the read-back's label; true when one was set.
bool ReadBackError(const char* label) {
    const GLenum error = g_GL.GetError();
    if (error == GL_NO_ERROR) return false;
    dbg_csol.Output("OpenGL Error: %s: 0x%04X\n", label, error);
    return true;
}

} // namespace

unsigned char* Graphics::GrabScreenRect(int, int, int x, int y, int* pw, int* ph) {
    Graphics::Flush();
    const int w = pw != nullptr ? *pw : 0, h = ph != nullptr ? *ph : 0;
    const uint64_t rowBytes = (uint64_t)(w > 0 ? w : 0) * 4;
    const int64_t row = (int64_t)GR_Window_Get_Height() - y - h;
    if (row < INT32_MIN || row > INT32_MAX) return nullptr;
    unsigned char* pixels = AllocPixelRect(w, h);
    if (pixels == nullptr) return nullptr;
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    g_GL.ReadPixels(x, (GLint)row, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // GL's rows run bottom-up; the caller gets the top row first.
    unsigned char* top = pixels;
    unsigned char* bottom = pixels + rowBytes * (uint64_t)(h - 1);
    for (; top < bottom; top += rowBytes, bottom -= rowBytes)
        for (uint64_t i = 0; i < rowBytes; ++i) {
            const unsigned char t = top[i];
            top[i] = bottom[i];
            bottom[i] = t;
        }
    return pixels;
}

namespace {

// Reads the w x h rectangle at (x, y) of the bound framebuffer into a new
// block; null, the block freed, when the read raised a GL error (logged
// under label).
unsigned char* ReadBoundRect(int x, int y, int w, int h, const char* label) {
    unsigned char* pixels = AllocPixelRect(w, h);
    if (pixels == nullptr) return nullptr;
    g_GL.Flush();
    g_GL.ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (!ReadBackError(label)) return pixels;
    MemoryManager::Free(pixels);
    return nullptr;
}

bool InsideTexture(const Texture* t, int x, int y, int w, int h) {
    return w > 0 && h > 0 && x >= 0 && y >= 0 && (int64_t)x + w <= t->width && (int64_t)y + h <= t->height;
}

// The rectangle copied out of the texture's CPU-side pixels (decoded for
// this call when the texture keeps a file); null when it has none.
unsigned char* GrabCPURect(Texture* t, int x, int y, int w, int h) {
    bool wasPng = false, wasQoi = false;
    unsigned char* source = _GetCPUSideTextureData(t, &wasPng, &wasQoi);
    if (source == nullptr) return nullptr;
    unsigned char* out = AllocPixelRect(w, h);
    if (out != nullptr)
        for (int row = 0; row < h; ++row)
            memcpy(out + (size_t)row * w * 4, source + ((size_t)(y + row) * t->width + x) * 4, (size_t)w * 4);
    if (wasPng) FreePNGFile();
    if (wasQoi) FreeQOIFFile(source);
    return out;
}

} // namespace

unsigned char* Graphics::Texture_GrabRect(void* texture, int x, int y, int w, int h) {
    auto* t = static_cast<Texture*>(texture);
    // A rectangle reaching outside the texture would read past its pixels.
    if (t == nullptr || !InsideTexture(t, x, y, w, h)) return nullptr;
    // GL never names a texture 0: a 0 came from a context that made none.
    const bool onGPU = t->HasGLTexture() && t->glTexture != 0;
    if (t->framebuffer < 0 && (g_TextureScale != 1 || !onGPU)) {
        unsigned char* pixels = GrabCPURect(t, x, y, w, h);
        if (pixels != nullptr) return pixels;
    }
    if (!onGPU) return nullptr;
    // The GPU copy is read through a framebuffer made for this read alone.
    Graphics::Flush();
    g_GL.GetError();
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    g_GL.Flush();
    GLuint framebuffer = 0;
    g_GL.GenFramebuffers(1, &framebuffer);
    DBG_BIND_FRAMEBUFFER((int)framebuffer);
    g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->glTexture, 0);
    unsigned char* pixels = nullptr;
    if (!ReadBackError("glFramebufferTexture2DOES(2)")) pixels = ReadBoundRect(x, y, w, h, "glReadPixels(2)");
    g_GL.DeleteFramebuffers(1, &framebuffer);
    DBG_BIND_FRAMEBUFFER(g_CurrentFrameBuffer);
    GLErrorCheck("glBindFramebufferOES(1)");
    return pixels;
}

unsigned char* Graphics::Surface_GrabRect(void* surface, int x, int y, int w, int h) {
    Graphics::Flush();
    auto* texture = static_cast<Texture*>(surface);
    if (texture == nullptr || texture->framebuffer < 0) return nullptr;
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    g_GL.Flush();
    if (w <= 0 || h <= 0) return nullptr;
    DBG_BIND_FRAMEBUFFER(texture->framebuffer);
    unsigned char* pixels = nullptr;
    if (!ReadBackError("glBindFramebufferOES(1)")) pixels = ReadBoundRect(x, y, w, h, "glReadPixels");
    DBG_BIND_FRAMEBUFFER(g_CurrentFrameBuffer);
    if (ReadBackError("glBindFramebufferOES(2)") && pixels != nullptr) {
        MemoryManager::Free(pixels);
        pixels = nullptr;
    }
    return pixels;
}

unsigned GR_D3D_GetPixel(int x, int y) {
    int w = 1, h = 1;
    unsigned char* p = Graphics::GrabScreenRect(0, 0, x, y, &w, &h);
    if (p == nullptr) return 0;
    const unsigned pixel =
        (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | ((unsigned)p[3] << 24);
    MemoryManager::Free(p);
    return pixel;
}

// --- tests -----------------------------------------------------------------------------------------------

void Device_Reset() {
    g_GraphicsInitialised = false;
    g_UsingGL2 = 1;
    region_width = 640;
    region_height = 480;
    g_SolidWhiteTexture = -1;
    g_SolidWhiteTexturePtr = nullptr;
    begin_end = false;
    g_SceneBegin = 0;
    FrameToggle = 0;
    g_fFlip = true;
    g_Sync = 1;
    g_InterpolatePixels = true;
    g_KeepAspectRatio = false;
    g_LastColour = 0;
    g_col = 0;
    g_GLVersionMajor = 1;
    g_GLVersionMinor = 0;
    g_IsGLES = false;
    g_SupportVBOs = g_SupportNPOT = g_Support24bitDepth = g_SupportPackedDepthStencil = true;
    g_SupportSeparate8bitStencil = g_SupportLODBiasExt = g_SupportAniso = false;
    g_MaxLODBias = 4.0f;
    g_MaxAniso = 1;
    MAX_TEXTURE_SIZE = 2048;
    MemoryManager::Free(g_GLSLVersionString);
    g_GLSLVersionString = nullptr;
}
