// Stand-in for the image decoders (image_decoders.h) until they exist: libpng
// decodes into one cached image or, on a job worker, into a buffer of the
// memory manager, never scaled; QOI headers are read but QOI data is not
// decoded. Each main-thread call is reported (stub_log.h).
#include "engine/graphics/image_decoders.h"

#include <png.h>

#include <cstdint>
#include <cstdlib>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"
#include "engine/support/threads/job_manager.h"

namespace {
// The one cached decode of ReadPNGFile.
unsigned char* s_pngPixels = nullptr;
int s_pngWidth = -1, s_pngHeight = -1;
// Larger images are refused rather than allocated: no texture is that big.
constexpr png_uint_32 kMaxPNGSide = 16384;

// Decodes into a buffer from alloc (null on failure).
unsigned char* DecodePNG(const void* data, unsigned size, int* width, int* height, bool managed) {
    *width = *height = -1;
    if (data == nullptr || size == 0) return nullptr;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
    unsigned char* pixels = nullptr;
    image.format = PNG_FORMAT_RGBA;
    if (image.width <= kMaxPNGSide && image.height <= kMaxPNGSide) {
        const size_t bytes = PNG_IMAGE_SIZE(image);
        pixels = static_cast<unsigned char*>(managed ? MemoryManager::Alloc(bytes, __FILE__, __LINE__, false)
                                                     : malloc(bytes));
        if (pixels != nullptr && !png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
            if (managed)
                MemoryManager::Free(pixels);
            else
                free(pixels);
            pixels = nullptr;
        }
    }
    png_image_free(&image);
    if (pixels != nullptr) {
        *width = (int)image.width;
        *height = (int)image.height;
    }
    return pixels;
}

// A background decode: what the job needs, freed by the job.
struct DecodeJob {
    const void* data;
    unsigned size;
    ImageDecodeCallback callback;
    long argument;
};

void RunDecodeJob(int64_t argument) {
    auto* job = reinterpret_cast<DecodeJob*>(argument);
    int w = -1, h = -1;
    unsigned char* pixels = DecodePNG(job->data, job->size, &w, &h, true);
    job->callback(pixels, w, h, job->argument);
    MemoryManager::Free(job);
}
} // namespace

unsigned char* ReadPNGFile(const void* data, unsigned size, int* width, int* height, bool) {
    StubCall("ReadPNGFile");
    if (s_pngPixels == nullptr) s_pngPixels = DecodePNG(data, size, &s_pngWidth, &s_pngHeight, false);
    *width = s_pngPixels != nullptr ? s_pngWidth : -1;
    *height = s_pngPixels != nullptr ? s_pngHeight : -1;
    return s_pngPixels;
}

void FreePNGFile() {
    StubCall("FreePNGFile");
    free(s_pngPixels);
    s_pngPixels = nullptr;
    s_pngWidth = s_pngHeight = -1;
}

bool ReadPNGFileHeader(const void* data, unsigned size, int* width, int* height, bool) {
    StubCall("ReadPNGFileHeader");
    *width = *height = -1;
    if (data == nullptr || size == 0) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    *width = (int)image.width;
    *height = (int)image.height;
    png_image_free(&image);
    return true;
}

bool ReadPNGFileAsync(const void* data, unsigned size, ImageDecodeCallback callback, long argument, bool) {
    if (data == nullptr || size == 0 || callback == nullptr || g_pJobMan == nullptr) return false;
    auto* job = static_cast<DecodeJob*>(MemoryManager::Alloc(sizeof(DecodeJob), __FILE__, __LINE__, false));
    *job = {data, size, callback, argument};
    if (g_pJobMan->AddNewJob(RunDecodeJob, nullptr, reinterpret_cast<int64_t>(job)) >= 0) return true;
    MemoryManager::Free(job);
    return false;
}

unsigned char* ReadQOIFFile(const void*, unsigned, int* width, int* height, bool) {
    StubCall("ReadQOIFFile");
    *width = *height = -1;
    return nullptr;
}

bool ReadQOIFFileHeader(const void* data, unsigned size, int* width, int* height, bool) {
    *width = *height = -1;
    if (data == nullptr || size < 8) return false;
    const auto* b = static_cast<const unsigned char*>(data);
    *width = b[4] | b[5] << 8;
    *height = b[6] | b[7] << 8;
    return true;
}

bool ReadQOIFFileAsync(const void*, unsigned, ImageDecodeCallback, long, bool) {
    return false;
}

void FreeQOIFFile(unsigned char* pixels) {
    MemoryManager::Free(pixels);
}
