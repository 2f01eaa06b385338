// What the decoders share: the texture scale and its reduction, pixel
// buffers within the limits, and the background decode jobs.
#include "engine/graphics/image/image_decoders.h"

#include <algorithm>
#include <cstdint>

#include "engine/graphics/image/image_local.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/job_manager.h"

int g_TextureScale = 1;

namespace image_detail {

unsigned char* AllocPixels(int64_t width, int64_t height, bool clear) {
    if (!SizeAllowed(width, height)) return nullptr;
    return static_cast<unsigned char*>(
        MemoryManager::Alloc(size_t(width) * size_t(height) * 4, __FILE__, __LINE__, clear));
}

namespace {

// One background decode; freed by the worker after the callback.
struct DecodeJob {
    const unsigned char* data;
    unsigned size;
    int scale; // read on the main thread when the job was started
    DecodeFunction decode;
    ImageDecodeCallback callback;
    long argument;
};

void RunDecodeJob(int64_t argument) {
    DecodeJob* job = reinterpret_cast<DecodeJob*>(argument);
    int width = -1, height = -1;
    unsigned char* pixels = job->decode(job->data, job->size, job->scale, &width, &height);
    job->callback(pixels, width, height, job->argument);
    delete job;
}

} // namespace

bool StartDecodeJob(const void* data, unsigned size, int scale, DecodeFunction decode,
                    ImageDecodeCallback callback, long argument) {
    if (data == nullptr || size == 0 || callback == nullptr || g_pJobMan == nullptr) return false;
    auto* job =
        new DecodeJob{static_cast<const unsigned char*>(data), size, scale, decode, callback, argument};
    // Without a drop function a job that is never started runs when its
    // worker terminates, so the callback always comes.
    if (g_pJobMan->AddNewJob(RunDecodeJob, nullptr, reinterpret_cast<int64_t>(job)) < 0) {
        delete job;
        return false;
    }
    return true;
}

} // namespace image_detail

void HalfTextureRGBA(int dw, int dh, unsigned char* dst, int sw, int sh, const unsigned char* src) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || dst == nullptr || src == nullptr) return;
    // 16.16 steps in 64 bits: sw x 65536 and i x step overflow 32 bits for
    // wide images.
    const int64_t stepX = int64_t(sw) * 65536 / dw, stepY = int64_t(sh) * 65536 / dh;
    const size_t srcRow = size_t(sw) * 4;
    unsigned char* out = dst;
    for (int j = 0; j < dh; ++j) {
        const int64_t y = std::min<int64_t>((j * stepY) >> 16, sh - 1);
        const unsigned char* row0 = src + size_t(y) * srcRow;
        const unsigned char* row1 = src + size_t(std::min<int64_t>(y + 1, sh - 1)) * srcRow;
        for (int i = 0; i < dw; ++i, out += 4) {
            const int64_t x = std::min<int64_t>((i * stepX) >> 16, sw - 1);
            const size_t a = size_t(x) * 4, b = size_t(std::min<int64_t>(x + 1, sw - 1)) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = (unsigned char)((row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c]) >> 2);
        }
    }
}

void ImageDecoders_Reset() {
    FreePNGFile();
    g_TextureScale = 1;
}
