// The OpenGL textures: creation, the lazy upload with CPU mipmaps, binding to
// the stages with cached sampler parameters, partial updates, flushing and
// deletion, read-back data and the blank texture.
#include "engine/graphics/gl/textures.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/image/texture_file_kinds.h"
#include "engine/graphics/texture/texture_groups.h"
#include "engine/runner/rooms/room.h"
#include "engine/support/bytes/little_endian.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

int g_TextureFilterMag[8];
int g_TextureFilterMin[8];
int g_TextureWrapModeU[8];
int g_TextureWrapModeV[8];
int g_TextureFilterMip[8];
float g_TextureMinMip[8];
float g_TextureMaxMip[8];
float g_TextureMipBias[8];
int g_TextureMaxAniso[8];
int g_TexParamUpdateID = 0;
Texture* _pLastTexture[8];
bool g_LastTextureDirty[8];
bool g_ForceTextureSet = false;
int g_CurrActiveTexture = 0;
bool g_bForceSurfaceFlush = false;
Texture* g_pBlankTexture = nullptr;
int g_numTextureSwaps = 0;
int g_TextureDebugMessages = 0;
bool g_SupportLODBias = false;
bool g_SupportMinMaxLOD = false;
Texture* Texture::ms_pFirst = nullptr;

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The settings' start values: the sampler states' defaults.
struct DefaultSettings {
    DefaultSettings() { Textures_Reset(); }
} s_defaults;

bool IsPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// --- file kinds ----------------------------------------------------------------------------------------

enum class FileKind { Raw, PNG, QOI, PVR, Unknown };

// The kind as the decoders tell it, with QOI and packed QOI together. A "RAW "
// file needs its 16-byte header.
FileKind KindOf(const unsigned char* data, uint32_t size) {
    switch (GetTextureFileKind(data, size)) {
    case TextureFileKind::Raw:
        return size >= 16 ? FileKind::Raw : FileKind::Unknown;
    case TextureFileKind::PNG:
        return FileKind::PNG;
    case TextureFileKind::QOIF:
    case TextureFileKind::PackedQOIF:
        return FileKind::QOI;
    case TextureFileKind::PVR:
        return FileKind::PVR;
    case TextureFileKind::Unknown:
        break;
    }
    return FileKind::Unknown;
}

// A "RAW " file's rows, checked to lie inside the file; null when they do not.
const unsigned char* RawRows(const Texture* t, int* width, int* height, bool* is4444) {
    RawTextureFile raw{};
    if (!ReadRawTextureHeader(t->fileData, t->fileSize, &raw)) return nullptr;
    *width = raw.width;
    *height = raw.height;
    *is4444 = raw.is4444;
    return raw.pixels;
}

// --- list and GL objects -------------------------------------------------------------------------------

Texture* NewTexture(int format) {
    Texture* texture = new Texture();
    texture->format = uint32_t(format);
    texture->next = Texture::ms_pFirst;
    Texture::ms_pFirst = texture;
    return texture;
}

// Forgets the texture on every stage it is recorded on; those stages bind
// again before the next draw.
void UnbindEverywhere(const Texture* texture) {
    for (int stage = 0; stage < 8; ++stage) {
        if (_pLastTexture[stage] != texture) continue;
        _pLastTexture[stage] = nullptr;
        g_LastTextureDirty[stage] = true;
    }
}

void DeleteGLObjects(Texture* t) {
    UnbindEverywhere(t);
    if (t->HasGLTexture()) g_GL.DeleteTextures(1, &t->glTexture);
    t->glTexture = kNoName;
    if (t->framebuffer != -1) {
        const GLuint framebuffer = GLuint(t->framebuffer);
        g_GL.DeleteFramebuffers(1, &framebuffer);
        t->framebuffer = -1;
    }
    if (t->depthBuffer != kNoName) g_GL.DeleteRenderbuffers(1, &t->depthBuffer);
    if (t->stencilBuffer != kNoName) g_GL.DeleteRenderbuffers(1, &t->stencilBuffer);
    t->depthBuffer = t->stencilBuffer = kNoName;
}

// A resident texture leaves the GPU: its group's status follows.
void LeaveResidency(Texture* t) {
    if ((t->flags & kTexFlagResident) == 0) return;
    t->flags &= ~kTexFlagResident;
    if (g_TextureDebugMessages != 0) g_GraphicsServices.textureDebugFlushed(t);
    GR_Refresh_Texture_Status(t->slotId);
}

// A new GL texture for the record, bound on the active stage (whose cached
// binding is then stale).
void NewGLTexture(Texture* t) {
    if (t->HasGLTexture()) DeleteGLObjects(t);
    GLuint name = 0;
    g_GL.GenTextures(1, &name);
    GLErrorCheck("glGenTextures");
    t->glTexture = name;
    g_GL.BindTexture(GL_TEXTURE_2D, name);
    GLErrorCheck("glBindTexture");
    SetLastTextureDirty();
}

void UploadRGBA(int level, int width, int height, const void* pixels) {
    g_GL.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    GLErrorCheck("glTexImage2D");
}

bool WantsMips(int mip, const Texture* t) {
    return mip == 1 || (mip == 2 && (t->flags & kTexFlagWantMips) != 0);
}

// 32-bit pixels into a new GL texture, with mipmaps when the setting asks.
void UploadPixels(Texture* t, int mip, const unsigned char* pixels) {
    NewGLTexture(t);
    UploadRGBA(0, t->width, t->height, pixels);
    t->flags |= kTexFlagFromRGBA;
    if (WantsMips(mip, t)) GenerateMips(t, t->width, t->height, 4, pixels);
}

// --- sampler parameters --------------------------------------------------------------------------------

// Minification with mipmaps by [mip filter][min filter].
constexpr GLenum kMipMinFilter[3][3] = {
    {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
    {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
};

// A filter value as a table index; values scripts cannot have mean point.
int FilterIndex(int value) {
    return unsigned(value) <= 2u ? value : 0;
}

// Applies the stage's sampler settings to the texture bound on the active
// stage, sending only what differs from the texture's cache (everything when
// its settings are dirty), and only when a setting changed since the last time.
void ApplySettings(Texture* t, int stage) {
    if (t == nullptr || unsigned(stage) > 7u || t->paramUpdateId == g_TexParamUpdateID) return;
    const bool all = t->settingsDirty != 0;
    bool sent = false;
    auto setInt = [&](int32_t& cache, GLenum name, int value) {
        if (!all && cache == value) return;
        g_GL.TexParameterf(GL_TEXTURE_2D, name, float(value));
        cache = value;
        sent = true;
    };
    auto setFloat = [&](float& cache, GLenum name, float value) {
        if (!all && cache == value) return;
        g_GL.TexParameterf(GL_TEXTURE_2D, name, value);
        cache = value;
        sent = true;
    };
    const bool mips = (t->flags & kTexFlagHasMips) != 0;
    setInt(t->magFilter, GL_TEXTURE_MAG_FILTER, g_TextureFilterMag[stage] == 1 ? GL_LINEAR : GL_NEAREST);
    const int mipFilter = FilterIndex(g_TextureFilterMip[stage]);
    if (mips) {
        setInt(t->minFilter, GL_TEXTURE_MIN_FILTER,
               int(kMipMinFilter[mipFilter][FilterIndex(g_TextureFilterMin[stage])]));
        t->mipFilter = mipFilter;
        if (g_SupportLODBias) setFloat(t->lodBias, GL_TEXTURE_LOD_BIAS, g_TextureMipBias[stage]);
        if (g_SupportAniso)
            setInt(t->maxAniso, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                   mipFilter == 2 ? std::min(g_TextureMaxAniso[stage], g_MaxAniso) : 1);
        if (g_SupportMinMaxLOD) {
            setFloat(t->minLod, GL_TEXTURE_MIN_LOD, g_TextureMinMip[stage]);
            setFloat(t->maxLod, GL_TEXTURE_MAX_LOD, g_TextureMaxMip[stage]);
        }
    } else {
        setInt(t->minFilter, GL_TEXTURE_MIN_FILTER, g_TextureFilterMin[stage] == 1 ? GL_LINEAR : GL_NEAREST);
    }
    setInt(t->wrapU, GL_TEXTURE_WRAP_S, g_TextureWrapModeU[stage] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    setInt(t->wrapV, GL_TEXTURE_WRAP_T, g_TextureWrapModeV[stage] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    if (sent) GLErrorCheck("glTexParameterf");
    t->settingsDirty = 0;
    t->paramUpdateId = g_TexParamUpdateID;
}

// --- upload --------------------------------------------------------------------------------------------

void Upload(Texture* t, bool bindBlankFirst, int mip, const unsigned char* decoded, int dw, int dh);

// Binds the blank texture on the active stage (uploading it first when
// needed), records it there and applies its settings.
void BindBlankOnActiveStage() {
    Texture* blank = g_pBlankTexture;
    if (blank == nullptr || unsigned(g_CurrActiveTexture) > 7u) return;
    if (!blank->HasGLTexture()) Upload(blank, false, kMipNever, nullptr, 0, 0);
    g_GL.BindTexture(GL_TEXTURE_2D, blank->glTexture);
    _pLastTexture[g_CurrActiveTexture] = blank;
    g_LastTextureDirty[g_CurrActiveTexture] = false;
    ApplySettings(blank, g_CurrActiveTexture);
}

void LoadRaw(Texture* t, int mip) {
    int w = 0, h = 0;
    bool is4444 = false;
    const unsigned char* rows = RawRows(t, &w, &h, &is4444);
    if (rows == nullptr) {
        dbg_csol.Output("FAILED: RAW texture rows do not fit the file (%u bytes)\n", t->fileSize);
        return;
    }
    t->width = w;
    t->height = h;
    if (!is4444) {
        t->format = 6;
        UploadPixels(t, mip, rows);
        return;
    }
    t->format = 11;
    NewGLTexture(t);
    // Rows of 4444 pixels are 2-byte aligned only.
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
    g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, rows);
    GLErrorCheck("glTexImage2D");
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Uploads the decode of a file texture, which takes the decoded size and
// format 6; false (and the error logged) when there is none.
bool UploadDecoded(Texture* t, int mip, const unsigned char* pixels, int w, int h, const char* error) {
    if (pixels == nullptr) {
        dbg_csol.Output("%s", error);
        return false;
    }
    BindBlankOnActiveStage();
    t->width = w;
    t->height = h;
    UploadPixels(t, mip, pixels);
    t->format = 6;
    return true;
}

void LoadTextureFromPNG(Texture* t, int mip) {
    int w = -1, h = -1;
    const unsigned char* pixels =
        ReadPNGFile(t->fileData, t->fileSize, &w, &h, (t->flags & kTexFlagNoScale) == 0);
    if (UploadDecoded(t, mip, pixels, w, h, "LoadTextureFromPNG :: a PNG error occured\n")) FreePNGFile();
}

void LoadTextureFromQOIF(Texture* t, int mip) {
    int w = -1, h = -1;
    unsigned char* pixels = ReadQOIFFile(t->fileData, t->fileSize, &w, &h, false);
    if (UploadDecoded(t, mip, pixels, w, h, "LoadTextureFromQOIF :: a QOIF error occured\n"))
        FreeQOIFFile(pixels);
}

void LoadPVR(Texture* t) {
    t->width = int(ReadLE32(t->fileData + 8));
    t->height = int(ReadLE32(t->fileData + 4));
    t->format = 6;
    NewGLTexture(t);
    g_GraphicsServices.uploadPVRTTexture(t->width, t->height, t->fileData, t->fileSize);
}

// The back end's texture creation on the GPU: from the CPU pixels, a render
// target's empty storage, decoded pixels, or the kept file by its kind.
// Marks the record resident (also when the image could not be decoded, so
// that its group can count as uploaded; the next bind tries again).
void Upload(Texture* t, bool bindBlankFirst, int mip, const unsigned char* decoded, int dw, int dh) {
    GLErrorCheck("GLError  #1");
    if (bindBlankFirst) BindBlankOnActiveStage();
    if (t->fileData == nullptr) {
        if (t->pixels != nullptr) {
            UploadPixels(t, mip, t->pixels);
        } else if (t->width > 0 && t->height > 0) {
            // A render target coming back after a forced flush: empty storage
            // and a new framebuffer.
            NewGLTexture(t);
            UploadRGBA(0, t->width, t->height, nullptr);
            _SetupRenderTargetFBO(t, t->width, t->height);
        }
        GLErrorCheck("GLError  #2");
    } else if (decoded != nullptr) {
        t->width = dw;
        t->height = dh;
        t->format = 6;
        UploadPixels(t, mip, decoded);
        GLErrorCheck("GLError  #3");
    } else {
        switch (KindOf(t->fileData, t->fileSize)) {
        case FileKind::Raw:
            LoadRaw(t, mip);
            break;
        case FileKind::PNG:
            LoadTextureFromPNG(t, mip);
            break;
        case FileKind::QOI:
            LoadTextureFromQOIF(t, mip);
            break;
        case FileKind::PVR:
            LoadPVR(t);
            break;
        case FileKind::Unknown:
            dbg_csol.Output("FAILED: Unknown texture format. %08x\n",
                            t->fileSize >= 4 ? ReadLE32(t->fileData) : 0u);
            break;
        }
        GLErrorCheck("GLError  #4");
    }
    if ((t->flags & kTexFlagResident) == 0) {
        t->flags |= kTexFlagResident;
        if (g_TextureDebugMessages != 0) g_GraphicsServices.textureDebugReady(t);
        GR_Refresh_Texture_Status(t->slotId);
    }
    GLErrorCheck("GLError  #5");
    if (!IsPowerOfTwo(t->width) || !IsPowerOfTwo(t->height)) t->flags |= kTexFlagNotPow2;
    t->settingsDirty = 1;
    t->paramUpdateId = -1;
    GLErrorCheck("GLError  #6");
}

// The mip consistency rule: a texture must be (re)uploaded when it has no GL
// texture, or its mipmaps do not match the setting. Only a texture uploaded
// from 32-bit pixels (0x40) can gain mipmaps, so one that cannot is never
// uploaded again for wanting them.
bool NeedsUpload(const Texture* t, int mip) {
    if (!t->HasGLTexture()) return true;
    const bool has = (t->flags & kTexFlagHasMips) != 0;
    const bool can = (t->flags & kTexFlagFromRGBA) != 0;
    switch (mip) {
    case 0:
        return has;
    case 1:
        return can && !has;
    case 2:
        return ((t->flags & kTexFlagWantMips) != 0) != has && (has || can);
    default:
        return false;
    }
}

void UploadIfNeeded(Texture* t, int mip, const unsigned char* decoded, int dw, int dh) {
    if (!NeedsUpload(t, mip)) return;
    Graphics::FlushTexture(t);
    Upload(t, true, mip, decoded, dw, dh);
}

// The live render target (or one of its colour attachments) cannot be
// sampled while it is drawn into.
bool IsLiveRenderTarget(const Texture* t) {
    const int count = std::clamp(g_RenderBufferStackCount, 0, kRenderBufferStackSize - 1);
    const RenderBufferRecord& live = g_RenderBufferStack[count];
    if (t->framebuffer != -1 && t->framebuffer == live.framebuffer) return true;
    if (!t->HasGLTexture()) return false;
    for (int32_t attachment : live.attachments)
        if (attachment != 0 && uint32_t(attachment) == t->glTexture) return true;
    return false;
}

// --- mipmaps -------------------------------------------------------------------------------------------

uint32_t LoadPixel(const unsigned char* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Per-channel means of 32-bit pixels, rounded down: the even and odd bytes
// are summed in separate 16-bit lanes so that no channel carries into the next.
uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    constexpr uint32_t kLanes = 0x00FF00FFu;
    const uint32_t even = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes);
    const uint32_t odd =
        ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes);
    return ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
}
uint32_t Mean2(uint32_t a, uint32_t b) {
    constexpr uint32_t kLanes = 0x00FF00FFu;
    const uint32_t even = (a & kLanes) + (b & kLanes);
    const uint32_t odd = ((a >> 8) & kLanes) + ((b >> 8) & kLanes);
    return ((even >> 1) & kLanes) | (((odd >> 1) & kLanes) << 8);
}

// One level from the previous one (sw x sh) into dst (dw x dh).
void Downsample(const unsigned char* src, int sw, int sh, unsigned char* dst, int dw, int dh) {
    const size_t srcRow = size_t(sw) * 4;
    if (sw > 1 && sh > 1) {
        for (int y = 0; y < dh; ++y) {
            const unsigned char* top = src + size_t(2 * y) * srcRow;
            const unsigned char* bottom = top + srcRow;
            unsigned char* out = dst + size_t(y) * size_t(dw) * 4;
            for (int x = 0; x < dw; ++x) {
                const uint32_t v = Mean4(LoadPixel(top + 8 * x), LoadPixel(top + 8 * x + 4),
                                         LoadPixel(bottom + 8 * x), LoadPixel(bottom + 8 * x + 4));
                memcpy(out + 4 * x, &v, 4);
            }
        }
    } else if (sw == 1) {
        for (int y = 0; y < dh; ++y) {
            const uint32_t v =
                Mean2(LoadPixel(src + size_t(2 * y) * 4), LoadPixel(src + size_t(2 * y + 1) * 4));
            memcpy(dst + size_t(y) * 4, &v, 4);
        }
    } else {
        for (int x = 0; x < dw; ++x) {
            const uint32_t v = Mean2(LoadPixel(src + size_t(8 * x)), LoadPixel(src + size_t(8 * x + 4)));
            memcpy(dst + size_t(x) * 4, &v, 4);
        }
    }
}

} // namespace

void GenerateMips(Texture* texture, int width, int height, int, const unsigned char* pixels) {
    if (width > 0 && height > 0 && pixels != nullptr && (width > 1 || height > 1)) {
        const size_t levelBytes = size_t(std::max(1, width / 2)) * size_t(std::max(1, height / 2)) * 4;
        auto* a = static_cast<unsigned char*>(MemoryManager::Alloc(levelBytes, __FILE__, __LINE__, false));
        auto* b = static_cast<unsigned char*>(MemoryManager::Alloc(levelBytes, __FILE__, __LINE__, false));
        const unsigned char* src = pixels;
        unsigned char* dst = a;
        int sw = width, sh = height;
        for (int level = 1;; ++level) {
            const int dw = std::max(1, sw / 2), dh = std::max(1, sh / 2);
            Downsample(src, sw, sh, dst, dw, dh);
            UploadRGBA(level, dw, dh, dst);
            if (dw == 1 && dh == 1) break;
            src = dst;
            dst = dst == a ? b : a;
            sw = dw;
            sh = dh;
        }
        MemoryManager::Free(a);
        MemoryManager::Free(b);
    }
    if (texture != nullptr) texture->flags |= kTexFlagHasMips;
}

// --- creation --------------------------------------------------------------------------------------------

Texture* Graphics::CreateTexture(int width, int height, int mipLevels, int flags, int format) {
    Texture* t = NewTexture(format);
    if (width <= 0 || height <= 0) return t;
    if (!g_SupportNPOT) {
        width = std::min(width, MAX_TEXTURE_SIZE);
        height = std::min(height, MAX_TEXTURE_SIZE);
    }
    t->width = width;
    t->height = height;
    t->mipLevels = uint32_t(mipLevels);
    if (g_UsingGL2 == 1) BindBlankOnActiveStage();
    if (flags & kTextureRenderTarget) {
        if (flags & kTextureDepthBuffer) t->flags |= kTexFlagDepth;
        NewGLTexture(t);
        UploadRGBA(0, width, height, nullptr);
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) t->flags |= kTexFlagNotPow2;
        _SetupRenderTargetFBO(t, width, height);
        t->flags |= kTexFlagResident;
    } else {
        t->pixelBlock = static_cast<unsigned char*>(
            MemoryManager::Alloc(size_t(width) * size_t(height) * 4 + 16, __FILE__, __LINE__, true));
        t->pixels = t->pixelBlock;
    }
    GLErrorCheck("CreateTexture");
    return t;
}

Texture* Graphics::CreateTextureFromFile(const void* data, int size, ImageInfo* info, int format,
                                         bool allowScale) {
    Texture* t = NewTexture(format);
    const auto* bytes = static_cast<const unsigned char*>(data);
    t->fileData = bytes;
    t->fileSize = size > 0 ? uint32_t(size) : 0;
    if (!allowScale) t->flags |= kTexFlagNoScale;
    int w = 0, h = 0;
    const FileKind kind = KindOf(bytes, t->fileSize);
    switch (kind) {
    case FileKind::Raw:
        t->width = int(ReadLE32(bytes + 4));
        t->height = int(ReadLE32(bytes + 8));
        t->format = ReadLE32(bytes + 12) == 1 ? 11 : 6;
        break;
    case FileKind::PNG:
    case FileKind::QOI:
        if ((kind == FileKind::PNG ? ReadPNGFileHeader : ReadQOIFFileHeader)(bytes, t->fileSize, &w, &h,
                                                                             false)) {
            t->width = w;
            t->height = h;
        }
        t->format = 6;
        break;
    case FileKind::PVR:
        t->width = int(ReadLE32(bytes + 8));
        t->height = int(ReadLE32(bytes + 4));
        t->format = 6;
        break;
    case FileKind::Unknown:
        break;
    }
    if (info != nullptr) *info = {t->width, t->height, t->format == 6 ? 32 : 16, 0, int32_t(t->format)};
    return t;
}

Texture* Graphics::CreateTextureFromData(const void* pixels, int width, int height, ImageInfo* info, int) {
    Texture* t = CreateTexture(width, height, 0, 0, 6);
    if (info != nullptr) *info = {t->width, t->height, 32, 0, 6};
    if (pixels != nullptr) CopySurface(t, 0, width, height, pixels);
    return t;
}

bool Graphics::CopySurface(Texture* t, int, int width, int height, const void* pixels) {
    if (t == nullptr || t->pixelBlock == nullptr) return false;
    if (width > 0 && height > 0 && pixels != nullptr) {
        const size_t stride = size_t(t->width) * 4;
        if (width < t->width || height < t->height) memset(t->pixelBlock, 0, stride * size_t(t->height));
        const size_t rowBytes = size_t(std::min(width, t->width)) * 4;
        const int rows = std::min(height, t->height);
        const auto* src = static_cast<const unsigned char*>(pixels);
        for (int y = 0; y < rows; ++y)
            memcpy(t->pixelBlock + size_t(y) * stride, src + size_t(y) * size_t(width) * 4, rowBytes);
    }
    if (!t->HasGLTexture()) Upload(t, false, kMipNever, nullptr, 0, 0);
    return true;
}

bool Graphics::UpdateRegion(Texture* t, int x, int y, int width, int height) {
    if (t == nullptr || t->pixels == nullptr) return false;
    if (!t->HasGLTexture()) return true;
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = int(std::min<int64_t>(int64_t(x) + width, t->width));
    const int bottom = int(std::min<int64_t>(int64_t(y) + height, t->height));
    if (right <= left || bottom <= top) return true;
    Graphics::Flush();
    const int w = right - left, h = bottom - top;
    auto* block = static_cast<unsigned char*>(
        MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, false));
    for (int row = 0; row < h; ++row)
        memcpy(block + size_t(row) * size_t(w) * 4,
               t->pixels + (size_t(top + row) * size_t(t->width) + size_t(left)) * 4, size_t(w) * 4);
    Surface_SetRect(t, left, top, w, h, block);
    MemoryManager::Free(block);
    return true;
}

bool Graphics::Surface_SetRect(void* surface, int x, int y, int w, int h, const unsigned char* pixels) {
    auto* t = static_cast<Texture*>(surface);
    if (t == nullptr || !t->HasGLTexture() || pixels == nullptr || w <= 0 || h <= 0) return false;
    // The rectangle must lie inside the texture: a partial write would read
    // the caller's rows at the wrong stride.
    if (x < 0 || y < 0 || int64_t(x) + w > t->width || int64_t(y) + h > t->height) return false;
    Graphics::Flush();
    BindBlankOnActiveStage();
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    g_GL.BindTexture(GL_TEXTURE_2D, t->glTexture);
    SetLastTextureDirty();
    // Surfaces keep their top row first (they are drawn without the window's
    // flip), so the rows go up as they are.
    g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return true;
}

// --- binding ---------------------------------------------------------------------------------------------

void Graphics::SetTexture(int stage, Texture* texture) {
    if (g_UsingGL2 != 1 || unsigned(stage) > 7u) return;
    if (texture == g_pBlankTexture) texture = nullptr;
    Texture* const wanted = texture != nullptr ? texture : g_pBlankTexture;
    if (!g_ForceTextureSet && wanted != nullptr && _pLastTexture[stage] == wanted && wanted->HasGLTexture())
        return;
    if (!g_GraphicsInitialised) return;
    if (stage != g_CurrActiveTexture) {
        g_GL.ActiveTexture(GL_TEXTURE0 + GLenum(stage));
        g_CurrActiveTexture = stage;
    }
    if (texture != nullptr) {
        if (IsLiveRenderTarget(texture)) {
            dbg_csol.Output("Trying to set texture that is also bound as surface - bailing...\n");
            return;
        }
        UploadIfNeeded(texture, int(g_States.GetCurrentSamplerState(stage, eSS_MipEnable)), nullptr, 0, 0);
        ++g_numTextureSwaps;
        // A texture whose image could not be decoded has no GL texture: the
        // blank one stands in, and the next bind tries the upload again.
        const Texture* bound = texture->HasGLTexture() ? texture : g_pBlankTexture;
        g_GL.BindTexture(GL_TEXTURE_2D, bound != nullptr ? bound->glTexture : 0);
        _pLastTexture[stage] = texture;
        g_LastTextureDirty[stage] = false;
        if (texture->HasGLTexture()) ApplySettings(texture, stage);
        return;
    }
    Texture* blank = g_pBlankTexture;
    if (blank != nullptr && !blank->HasGLTexture()) Upload(blank, false, kMipNever, nullptr, 0, 0);
    ++g_numTextureSwaps;
    g_GL.BindTexture(GL_TEXTURE_2D, blank != nullptr ? blank->glTexture : 0);
    _pLastTexture[stage] = blank;
    g_LastTextureDirty[stage] = false;
    ApplySettings(blank, stage);
}

void Graphics::PrefetchTexture(Texture* texture) {
    if (texture == nullptr) return;
    UploadIfNeeded(texture, int(g_States.GetSamplerState(0, eSS_MipEnable)), nullptr, 0, 0);
}

void Graphics::PrefetchTextureWithData(Texture* texture, const unsigned char* pixels, int width, int height) {
    if (texture == nullptr) return;
    UploadIfNeeded(texture, int(g_States.GetSamplerState(0, eSS_MipEnable)), pixels, width, height);
}

void UpdateCurrentTextureSettings(int stage) {
    if (!g_GraphicsInitialised || unsigned(stage) > 7u) return;
    // Only a binding the texture layer knows is current gets its settings now;
    // any other texture applies them at its next bind (the counter moved).
    Texture* t = _pLastTexture[stage];
    if (t == nullptr || !t->HasGLTexture() || g_LastTextureDirty[stage]) return;
    if (stage != g_CurrActiveTexture) {
        g_GL.ActiveTexture(GL_TEXTURE0 + GLenum(stage));
        g_CurrActiveTexture = stage;
    }
    ApplySettings(t, stage);
}

void _InvalidateTextureState() {
    BindBlankOnActiveStage();
}

void SetLastTextureDirty() {
    SetLastTextureDirty(g_CurrActiveTexture);
}

void SetLastTextureDirty(int stage) {
    if (unsigned(stage) <= 7u) g_LastTextureDirty[stage] = true;
}

// --- flushing and deletion -------------------------------------------------------------------------------

void Graphics::FlushTexture(Texture* t) {
    if (t == nullptr || (t->framebuffer != -1 && !g_bForceSurfaceFlush)) return;
    LeaveResidency(t);
    t->flags &= ~kTexFlagHasMips;
    DeleteGLObjects(t);
    t->settingsDirty = 1;
    t->paramUpdateId = -1;
}

void Graphics::TextureFlush(bool) {
    for (Texture* t = Texture::ms_pFirst; t != nullptr; t = t->next)
        FlushTexture(t);
}

void Graphics::FreeTexture(Texture* texture) {
    if (texture == nullptr) return;
    Texture** link = &Texture::ms_pFirst;
    while (*link != nullptr && *link != texture)
        link = &(*link)->next;
    Texture* pCurr = *link;
    OV_ASSERT_NAMED(pCurr != nullptr, "(pCurr != NULL) && \"Should have found the texture in this list\"",
                    "Files/Graphics_API/CommonOpenGL/TexturesM", 0);
    if (pCurr == nullptr) return;
    if (g_pLastTexture == texture) g_pLastTexture = nullptr;
    LeaveResidency(texture);
    DeleteGLObjects(texture);
    if (texture->fileData != nullptr && !MemoryInWad(texture->fileData) &&
        !RomDisk::MemoryInRomDisk(texture->fileData))
        MemoryManager::Free(const_cast<unsigned char*>(texture->fileData));
    MemoryManager::Free(texture->pixelBlock);
    *link = texture->next;
    if (texture == g_pBlankTexture) g_pBlankTexture = nullptr;
    delete texture;
}

int Graphics::GetMaxTextureSize() {
    return MAX_TEXTURE_SIZE;
}

void Graphics::PreLoadTexture(Texture*) {}
void Graphics::SetTexturePriority(Texture*, int) {}
void Graphics::SetTextureBlending(bool) {}

// --- read-back -------------------------------------------------------------------------------------------

unsigned char* _GetCPUSideTextureData(Texture* t, bool* wasPng, bool* wasQoi) {
    if (wasPng != nullptr) *wasPng = false;
    if (wasQoi != nullptr) *wasQoi = false;
    if (t == nullptr) return nullptr;
    if (t->fileData == nullptr) return t->pixels;
    int w = -1, h = -1;
    bool is4444 = false;
    unsigned char* pixels = nullptr;
    switch (KindOf(t->fileData, t->fileSize)) {
    case FileKind::Raw:
        pixels = const_cast<unsigned char*>(RawRows(t, &w, &h, &is4444));
        return is4444 ? nullptr : pixels;
    case FileKind::PNG:
        pixels = ReadPNGFile(t->fileData, t->fileSize, &w, &h, false);
        if (pixels != nullptr && wasPng != nullptr) *wasPng = true;
        return pixels;
    case FileKind::QOI:
        pixels = ReadQOIFFile(t->fileData, t->fileSize, &w, &h, false);
        if (pixels != nullptr && wasQoi != nullptr) *wasQoi = true;
        return pixels;
    case FileKind::PVR:
        return nullptr;
    case FileKind::Unknown:
        break;
    }
    dbg_csol.Output("FAILED\n");
    return nullptr;
}

// --- the blank texture -----------------------------------------------------------------------------------

void SetupBlankTexture() {
    Texture* t = Graphics::CreateTexture(16, 16, 1, 0, 6);
    if (t->pixels != nullptr) memset(t->pixels, 0xFF, 16 * 16 * 4);
    Upload(t, false, kMipNever, nullptr, 0, 0);
    g_pBlankTexture = t;
    GLErrorCheck("SetupBlankTexture");
}

void InitTextureResources() {
    g_SupportLODBias = g_SupportLODBiasExt || (!g_IsGLES && CheckGLVersion(1, 4));
    g_SupportMinMaxLOD = g_IsGLES ? g_GLVersionMajor >= 3 : CheckGLVersion(1, 2);
    FreeTextureResources();
    SetupBlankTexture();
}

void FreeTextureResources() {
    if (g_pBlankTexture != nullptr) Graphics::FreeTexture(g_pBlankTexture);
    g_pBlankTexture = nullptr;
    GLErrorCheck("FreeTextureResources");
}

// --- tests -----------------------------------------------------------------------------------------------

void Textures_Reset() {
    std::fill_n(g_TextureFilterMag, 8, 1);
    std::fill_n(g_TextureFilterMin, 8, 1);
    std::fill_n(g_TextureWrapModeU, 8, 1);
    std::fill_n(g_TextureWrapModeV, 8, 1);
    std::fill_n(g_TextureFilterMip, 8, 1);
    std::fill_n(g_TextureMinMip, 8, 0.0f);
    std::fill_n(g_TextureMaxMip, 8, 16.0f);
    std::fill_n(g_TextureMipBias, 8, 0.0f);
    std::fill_n(g_TextureMaxAniso, 8, 16);
    std::fill_n(_pLastTexture, 8, nullptr);
    std::fill_n(g_LastTextureDirty, 8, false);
    g_TexParamUpdateID = 0;
    g_ForceTextureSet = false;
    g_CurrActiveTexture = 0;
    g_bForceSurfaceFlush = false;
    g_pBlankTexture = nullptr;
    g_numTextureSwaps = 0;
    g_TextureDebugMessages = 0;
    g_SupportLODBias = g_SupportMinMaxLOD = false;
    // The records go; their GL objects went with the context. Kept files are
    // left alone: the game data they may point into can be gone already.
    while (Texture* texture = Texture::ms_pFirst) {
        Texture::ms_pFirst = texture->next;
        MemoryManager::Free(texture->pixelBlock);
        delete texture;
    }
}
