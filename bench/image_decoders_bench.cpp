// Image decoding of one 2048 x 2048 page: the PNG reader beside libpng's
// simplified read of the same file. Bytes processed are the decoded RGBA bytes.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/graphics/image/image_decoders.h"

namespace {

constexpr int kSide = 2048;

// A page like a packed sprite sheet: 64 x 64 tiles that are empty, flat,
// gradients or noisy around a colour.
std::vector<uint8_t> SheetPixels() {
    std::vector<uint8_t> rgba((size_t)kSide * kSide * 4);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int ty = 0; ty < kSide / 64; ++ty)
        for (int tx = 0; tx < kSide / 64; ++tx) {
            const uint32_t kind = next() >> 30, base = next();
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    uint8_t* p = &rgba[(((size_t)ty * 64 + y) * kSide + (size_t)tx * 64 + x) * 4];
                    uint8_t r = uint8_t(base), g = uint8_t(base >> 8), b = uint8_t(base >> 16), a = 255;
                    if (kind == 0) r = g = b = a = 0;
                    if (kind == 2) r = uint8_t(r + x * 2), g = uint8_t(g + y * 2);
                    if (kind == 3) r = uint8_t(r + (next() >> 29)), b = uint8_t(b + (next() >> 29));
                    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
                }
        }
    return rgba;
}

const std::vector<uint8_t>& SheetPNG() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> pixels = SheetPixels();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
        out.resize(size);
        return out;
    }();
    return file;
}

void BM_ReadPNGFile2048(benchmark::State& state) {
    const std::vector<uint8_t>& file = SheetPNG();
    for (auto _ : state) {
        int w = 0, h = 0;
        benchmark::DoNotOptimize(ReadPNGFile(file.data(), (unsigned)file.size(), &w, &h, false));
        FreePNGFile();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
}
BENCHMARK(BM_ReadPNGFile2048)->Unit(benchmark::kMillisecond);

void BM_LibpngSimplifiedRead2048(benchmark::State& state) {
    const std::vector<uint8_t>& file = SheetPNG();
    std::vector<uint8_t> out((size_t)kSide * kSide * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
}
BENCHMARK(BM_LibpngSimplifiedRead2048)->Unit(benchmark::kMillisecond);

} // namespace
