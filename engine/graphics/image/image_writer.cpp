// PNG files written through libpng into the save area's in-memory files,
// and BMP files built in memory.
#include "engine/graphics/image/image_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "engine/support/console.h"
#include "engine/support/files/file_utils.h"
#include "engine/support/files/load_save.h"
#include "engine/support/files/ov_file.h"
#include "engine/support/memory/memory_manager.h"

namespace {

struct PNGWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    _OvFILE* file = nullptr;
    const unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    png_bytep* rows = nullptr;
};

// Appends the encoder's bytes to the registered file; a file that cannot take
// them all fails the stage rather than leaving a cut-short PNG.
void WriteToFile(png_structp png, png_bytep bytes, png_size_t length) {
    auto* file = static_cast<_OvFILE*>(png_get_io_ptr(png));
    if (file == nullptr) return;
    if (LoadSave::fwrite(bytes, 1, length, file) != length) png_error(png, "the file cannot take the bytes");
}
void FlushFile(png_structp) {}

// libpng errors return through the stage's recovery point; nothing is
// printed, the stage's own message is logged instead.
void WriteError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void WriteWarning(png_structp, png_const_charp) {}

void InitIO(PNGWrite& w) {
    png_set_write_fn(w.png, w.file, WriteToFile, FlushFile);
}
void WriteHeader(PNGWrite& w) {
    png_set_IHDR(w.png, w.info, png_uint_32(w.width), png_uint_32(w.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
}
void WriteRows(PNGWrite& w) {
    w.rows = static_cast<png_bytep*>(
        MemoryManager::Alloc(sizeof(png_bytep) * size_t(w.height), __FILE__, __LINE__, false));
    if (w.rows == nullptr) png_error(w.png, "out of memory");
    for (int y = 0; y < w.height; ++y)
        w.rows[y] = const_cast<png_bytep>(w.pixels + size_t(y) * size_t(w.width) * 4);
    png_write_image(w.png, w.rows);
}
void WriteEnd(PNGWrite& w) {
    png_write_end(w.png, nullptr);
}

// Runs one stage under its own recovery point; false, with the stage's
// message logged, when libpng failed in it.
bool RunStage(PNGWrite& w, void (*stage)(PNGWrite&), const char* failure) {
    if (setjmp(png_jmpbuf(w.png))) {
        dbg_csol.Output("%s", failure);
        return false;
    }
    stage(w);
    return true;
}

void PutU16(unsigned char* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void PutU32(unsigned char* at, uint32_t v) {
    PutU16(at, v);
    PutU16(at + 2, v >> 16);
}

} // namespace

bool WritePNG32(const char* name, const unsigned char* pixels, int width, int height) {
    if (name == nullptr || pixels == nullptr) return false;
    char path[kLoadSavePathSize];
    if (LoadSave::_GetSaveFileName(path, sizeof path, name) != 0 || path[0] == '\0') return false;
    EnsureDirectoryIsCreated(path);
    _OvFILE* file = LoadSave::fopen(path, "wb");
    if (file == nullptr) return false;

    PNGWrite w;
    w.file = file;
    w.pixels = pixels;
    w.width = width;
    w.height = height;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, WriteError, WriteWarning);
    bool ok = w.png != nullptr;
    if (!ok) dbg_csol.Output("[write_png_file] png_create_write_struct failed\n");
    if (ok) {
        w.info = png_create_info_struct(w.png);
        ok = w.info != nullptr;
        if (!ok) dbg_csol.Output("[write_png_file] png_create_info_struct failed\n");
    }
    ok = ok && RunStage(w, InitIO, "[write_png_file] Error during init_io\n") &&
         RunStage(w, WriteHeader, "[write_png_file] Error during writing header\n") &&
         RunStage(w, WriteRows, "[write_png_file] Error during writing bytes") &&
         RunStage(w, WriteEnd, "[write_png_file] Error during end of write");
    if (w.png != nullptr) png_destroy_write_struct(&w.png, w.info != nullptr ? &w.info : nullptr);
    MemoryManager::Free(w.rows);
    // A write that failed half-way stores nothing, so the file keeps what it
    // held before instead of becoming a broken PNG.
    if (!ok) file->writeBack = false;
    LoadSave::fclose(file);
    return ok;
}

unsigned char* CreateBMP(const unsigned char* pixels, int width, int height, int* outSize, int pixelStride) {
    if (outSize != nullptr) *outSize = 0;
    if (pixels == nullptr || width < 0 || height < 0 || pixelStride < 3) return nullptr;
    const uint64_t rowSize = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    const uint64_t imageSize = rowSize * uint64_t(height), fileSize = 54 + imageSize;
    if (fileSize > uint64_t(INT32_MAX)) return nullptr;
    auto* out = static_cast<unsigned char*>(MemoryManager::Alloc(size_t(fileSize), __FILE__, __LINE__, true));
    if (out == nullptr) return nullptr;
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out + 2, uint32_t(fileSize));
    PutU32(out + 10, 54);
    PutU32(out + 14, 40);
    PutU32(out + 18, uint32_t(width));
    PutU32(out + 22, uint32_t(height));
    PutU16(out + 26, 1);
    PutU16(out + 28, 24);
    PutU32(out + 34, uint32_t(imageSize));
    const size_t srcRow = size_t(width) * size_t(pixelStride);
    for (int row = 0; row < height; ++row) {
        const unsigned char* src = pixels + size_t(height - 1 - row) * srcRow;
        unsigned char* dst = out + 54 + size_t(row) * rowSize;
        for (int x = 0; x < width; ++x, src += pixelStride, dst += 3)
            std::memcpy(dst, src, 3);
    }
    if (outSize != nullptr) *outSize = int(fileSize);
    return out;
}
