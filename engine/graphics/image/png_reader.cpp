// The PNG reader over libpng: the decode context, the cached decode of
// ReadPNGFile, the header read and the background decode.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "engine/graphics/gl/textures.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/image/image_local.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

using namespace image_detail;

// One PNG decode. The libpng state lives only while a decode runs; the
// pixels stay until the context is deleted (unless they were provided).
struct ovPNGFile {
    uint8_t error = 0;                   // set when decoding failed
    const unsigned char* data = nullptr; // the file's bytes
    uint32_t size = 0;
    int32_t width = -1, height = -1;
    png_structp png = nullptr;
    png_infop info = nullptr, endInfo = nullptr;
    unsigned char* pixels = nullptr; // width x 4 bytes a row
    png_bytep* rows = nullptr;
    uint32_t position = 0; // next byte the read function hands out
    bool ownsPixels = true;

    ~ovPNGFile() {
        ReleaseState();
        if (ownsPixels) MemoryManager::Free(pixels);
    }
    void ReleaseState() {
        if (png != nullptr) png_destroy_read_struct(&png, &info, &endInfo);
        png = nullptr;
        info = endInfo = nullptr;
        MemoryManager::Free(rows);
        rows = nullptr;
    }
};

// The cached decode of ReadPNGFile.
ovPNGFile* g_pPNGFile = nullptr;

namespace {

// libpng reports through these instead of printing: an error ends the
// decode through its recovery point, a warning is dropped.
void PNGError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PNGWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep out, png_size_t count) {
    auto* f = static_cast<ovPNGFile*>(png_get_io_ptr(png));
    if (count > f->size - f->position) png_error(png, "read past the end of the file");
    std::memcpy(out, f->data + f->position, count);
    f->position += uint32_t(count);
}

// Asks libpng for 8-bit RGBA rows whatever the file holds.
void SetRGBA(png_structp png, png_infop info) {
    const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    bool hasAlpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // Expands the palette and turns its transparency chunk into alpha.
        png_set_palette_to_rgb(png);
        png_bytep trans = nullptr;
        int count = 0;
        hasAlpha = png_get_tRNS(png, info, &trans, &count, nullptr) != 0 && count >= 1;
    }
    if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

constexpr const char* kReadFailure = "ReadPNG :: a PNG error occured\n";

// Runs a decode up to the header (pixels false) or to the last row, into
// `into` when given, else into a new buffer the context owns. On failure the
// error flag is set, the state released, "Not a PNG\n" (a wrong signature)
// or `failure` (anything else) logged and false returned. The recovery point
// of every libpng call is in this frame.
bool Decode(ovPNGFile* f, bool pixels, unsigned char* into, const char* failure = kReadFailure) {
    if (f->size < 8 || png_sig_cmp(f->data, 0, 8) != 0) {
        dbg_csol.Output("Not a PNG\n");
        f->error = 1;
        return false;
    }
    f->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGError, PNGWarning);
    if (f->png != nullptr) f->info = png_create_info_struct(f->png);
    if (f->info != nullptr) f->endInfo = png_create_info_struct(f->png);
    if (f->endInfo == nullptr) {
        dbg_csol.Output("%s", failure);
        f->error = 1;
        f->ReleaseState();
        return false;
    }
    if (setjmp(png_jmpbuf(f->png))) {
        dbg_csol.Output("%s", failure);
        f->error = 1;
        f->ReleaseState();
        if (f->ownsPixels) MemoryManager::Free(f->pixels);
        f->pixels = nullptr;
        return false;
    }
    png_set_user_limits(f->png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(f->png, f, ReadFromFile);
    f->position = 8;
    png_set_sig_bytes(f->png, 8);
    png_read_info(f->png, f->info);
    SetRGBA(f->png, f->info);
    const png_uint_32 w = png_get_image_width(f->png, f->info), h = png_get_image_height(f->png, f->info);
    if (!SizeAllowed(w, h) || png_get_rowbytes(f->png, f->info) != size_t(w) * 4)
        png_error(f->png, "unsupported size");
    f->width = int32_t(w);
    f->height = int32_t(h);
    if (pixels) {
        f->ownsPixels = into == nullptr;
        f->pixels = into != nullptr ? into : AllocPixels(w, h, false);
        f->rows =
            static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * h, __FILE__, __LINE__, false));
        if (f->pixels == nullptr || f->rows == nullptr) png_error(f->png, "out of memory");
        for (png_uint_32 y = 0; y < h; ++y)
            f->rows[y] = f->pixels + size_t(y) * w * 4;
        png_read_image(f->png, f->rows);
    }
    f->ReleaseState();
    return true;
}

// Halves the image for the texture scale, in place, while the scale is above
// 1, the width above 1 and the height at least 2.
void ScaleForTexture(unsigned char* pixels, int scale, int* width, int* height) {
    for (; scale > 1 && *width > 1 && *height >= 2; scale /= 2) {
        HalfTextureRGBA(*width / 2, *height / 2, pixels, *width, *height, pixels);
        *width /= 2;
        *height /= 2;
    }
}

// The background decode: header first, then the rows into a buffer of that
// size with a private context.
unsigned char* DecodeForJob(const unsigned char* data, unsigned size, int scale, int* width, int* height) {
    NoSize(width, height);
    int w = -1, h = -1;
    if (!ReadPNGFileHeader(data, size, &w, &h, false)) return nullptr;
    unsigned char* pixels = AllocPixels(w, h, false);
    if (pixels == nullptr) return nullptr;
    ovPNGFile f;
    f.data = data;
    f.size = size;
    if (!Decode(&f, true, pixels)) {
        MemoryManager::Free(pixels);
        return nullptr;
    }
    ScaleForTexture(pixels, scale, &w, &h);
    *width = w;
    *height = h;
    return pixels;
}

} // namespace

unsigned char* ReadPNGFile(const void* data, unsigned size, int* width, int* height, bool allowScale) {
    if (g_pPNGFile == nullptr) {
        auto* f = new ovPNGFile;
        f->data = static_cast<const unsigned char*>(data);
        f->size = data != nullptr ? size : 0;
        if (!Decode(f, true, nullptr)) {
            delete f;
            NoSize(width, height);
            return nullptr;
        }
        if (allowScale) ScaleForTexture(f->pixels, g_TextureScale, &f->width, &f->height);
        g_pPNGFile = f;
    }
    *width = g_pPNGFile->width;
    *height = g_pPNGFile->height;
    return g_pPNGFile->pixels;
}

void FreePNGFile() {
    delete g_pPNGFile;
    g_pPNGFile = nullptr;
}

bool ReadPNGFileHeader(const void* data, unsigned size, int* width, int* height, bool) {
    ovPNGFile f;
    f.data = static_cast<const unsigned char*>(data);
    f.size = data != nullptr ? size : 0;
    if (!Decode(&f, false, nullptr)) {
        NoSize(width, height);
        return false;
    }
    *width = f.width;
    *height = f.height;
    return true;
}

bool ReadPNGFileAsync(const void* data, unsigned size, ImageDecodeCallback callback, long argument,
                      bool allowScale) {
    return StartDecodeJob(data, size, allowScale ? g_TextureScale : 1, DecodeForJob, callback, argument);
}

void getTextureInfo(Texture* texture) {
    if (texture == nullptr) return;
    ovPNGFile f;
    f.data = texture->fileData;
    f.size = texture->fileData != nullptr ? texture->fileSize : 0;
    if (!Decode(&f, false, nullptr, "getTextureInfo :: a PNG error occured\n")) return;
    texture->width = f.width;
    texture->height = f.height;
    texture->format = 6;
}
