// PNG and BMP writing.
#include "engine/graphics/bitmap/image_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// The encoder's output: a memory-manager block grown as bytes arrive.
struct PNGSink {
    unsigned char* data;
    size_t size;
    size_t capacity;
};

void SinkWrite(png_structp png, png_bytep bytes, png_size_t length) {
    auto* sink = static_cast<PNGSink*>(png_get_io_ptr(png));
    if (sink->size + length > sink->capacity) {
        size_t capacity = sink->capacity < 4096 ? 4096 : sink->capacity;
        while (capacity < sink->size + length)
            capacity *= 2;
        void* grown = MemoryManager::ReAlloc(sink->data, capacity, __FILE__, __LINE__, false);
        if (grown == nullptr) png_error(png, "out of memory");
        sink->data = static_cast<unsigned char*>(grown);
        sink->capacity = capacity;
    }
    memcpy(sink->data + sink->size, bytes, length);
    sink->size += length;
}

void SinkFlush(png_structp) {}

// The library's own messages are not printed: an error returns to the stage
// that raised it, which reports itself on the console.
void PNGError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PNGWarning(png_structp, png_const_charp) {}

struct PNGJob {
    PNGSink* sink;
    const unsigned char* pixels;
    png_bytep* rows;
    int width, height;
    png_infop info;
};

// Runs one encoder stage under its own recovery point: false when libpng
// raised an error in it. Nothing here is changed between setjmp and longjmp.
bool RunStage(png_structp png, void (*stage)(png_structp, PNGJob*), PNGJob* job) {
    if (setjmp(png_jmpbuf(png))) return false;
    stage(png, job);
    return true;
}

void StageInitIO(png_structp png, PNGJob* job) {
    png_set_write_fn(png, job->sink, SinkWrite, SinkFlush);
}

void StageHeader(png_structp png, PNGJob* job) {
    png_set_IHDR(png, job->info, (png_uint_32)job->width, (png_uint_32)job->height, 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, job->info);
}

void StageRows(png_structp png, PNGJob* job) {
    png_write_image(png, job->rows);
}

void StageEnd(png_structp png, PNGJob*) {
    png_write_end(png, nullptr);
}

} // namespace

unsigned char* EncodePNG32(const unsigned char* pixels, int width, int height, int* size,
                           bool stageNewlines) {
    *size = 0;
    // No pixels for a non-empty image: nothing to encode.
    if (pixels == nullptr && width > 0 && height > 0) return nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGError, PNGWarning);
    if (png == nullptr) {
        rel_csol.Output("[write_png_file] png_create_write_struct failed\n");
        return nullptr;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        rel_csol.Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return nullptr;
    }
    PNGSink sink = {nullptr, 0, 0};
    const int rowCount = height > 0 ? height : 0;
    auto* rows = static_cast<png_bytep*>(MemoryManager::Alloc(
        sizeof(png_bytep) * (size_t)(rowCount > 0 ? rowCount : 1), __FILE__, __LINE__, true));
    for (int i = 0; i < rowCount && rows != nullptr; ++i)
        rows[i] = const_cast<png_bytep>(pixels) + (size_t)i * (size_t)width * 4;
    PNGJob job = {&sink, pixels, rows, width, height, info};

    const char* failure = nullptr;
    if (rows == nullptr)
        failure = "[write_png_file] Error during writing bytes\n";
    else if (!RunStage(png, StageInitIO, &job))
        failure = "[write_png_file] Error during init_io\n";
    else if (!RunStage(png, StageHeader, &job))
        failure = "[write_png_file] Error during writing header\n";
    else if (!RunStage(png, StageRows, &job))
        failure = stageNewlines ? "[write_png_file] Error during writing bytes\n"
                                : "[write_png_file] Error during writing bytes";
    else if (!RunStage(png, StageEnd, &job))
        failure = stageNewlines ? "[write_png_file] Error during end of write\n"
                                : "[write_png_file] Error during end of write";
    png_destroy_write_struct(&png, &info);
    MemoryManager::Free(rows);
    if (failure != nullptr) {
        rel_csol.Output("%s", failure);
        MemoryManager::Free(sink.data);
        return nullptr;
    }
    *size = (int)sink.size;
    return sink.data;
}

bool WritePNG32(const char* name, const unsigned char* pixels, int width, int height) {
    char path[kLoadSavePathSize];
    LoadSave::_GetSaveFileName(path, (int)sizeof path, name);
    if (path[0] == '\0') return false;
    int size = 0;
    unsigned char* png = EncodePNG32(pixels, width, height, &size, false);
    if (png == nullptr) return false;
    const bool written = LoadSave::WriteFile(name, png, size);
    MemoryManager::Free(png);
    return written;
}

unsigned char* CreateBMP(const unsigned char* pixels, int width, int height, int* size, int pixelStride) {
    *size = 0;
    // Each pixel's three bytes are read at its stride, so a stride below 3
    // would read past the source.
    if (width < 0 || height < 0 || width > INT32_MAX / 4 || pixelStride < 3) return nullptr;
    if (pixels == nullptr && width > 0 && height > 0) return nullptr;
    const int64_t rowSize = ((int64_t)width * 3 + 3) / 4 * 4;
    const int64_t total = 54 + rowSize * height;
    if (total > INT32_MAX) return nullptr;
    auto* file = static_cast<unsigned char*>(MemoryManager::Alloc((size_t)total, __FILE__, __LINE__, true));
    if (file == nullptr) return nullptr;
    auto put16 = [file](int at, uint32_t v) {
        file[at] = (unsigned char)v;
        file[at + 1] = (unsigned char)(v >> 8);
    };
    auto put32 = [&put16](int at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, (uint32_t)total);
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)width);
    put32(22, (uint32_t)height);
    put16(26, 1);
    put16(28, 24);
    put32(34, (uint32_t)(rowSize * height));
    for (int row = 0; row < height; ++row) {
        const unsigned char* source =
            pixels + (size_t)(height - 1 - row) * (size_t)width * (size_t)pixelStride;
        unsigned char* dest = file + 54 + (size_t)row * (size_t)rowSize;
        for (int x = 0; x < width; ++x)
            memcpy(dest + x * 3, source + (size_t)x * (size_t)pixelStride, 3);
    }
    *size = (int)total;
    return file;
}
