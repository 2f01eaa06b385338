// Image decoding of one 2048 x 2048 page: the QOI variant, plain and
// bzip2-packed, beside a memcpy of the decoded size; the PNG reader beside
// libpng's simplified read of the same file. Bytes processed are the decoded
// RGBA bytes (MB/s in the bytes_per_second column).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/image/image_decoders.h"
#include "tools/datafile/image_encoders.h"
#include "tools/datafile/qoif_writer.h"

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
    static const std::vector<uint8_t> file = EncodePNG(SheetPixels().data(), kSide, kSide, PNG_FORMAT_RGBA);
    return file;
}

const std::vector<uint8_t>& SheetQOIF(bool packed) {
    static const std::vector<uint8_t> plain = EncodeQOIF(SheetPixels().data(), kSide, kSide);
    static const std::vector<uint8_t> bzip = EncodePackedQOIF(SheetPixels().data(), kSide, kSide);
    return packed ? bzip : plain;
}

void ReadQOIF(benchmark::State& state, bool packed) {
    const std::vector<uint8_t>& file = SheetQOIF(packed);
    for (auto _ : state) {
        int w = 0, h = 0;
        unsigned char* pixels = ReadQOIFFile(file.data(), unsigned(file.size()), &w, &h, false);
        benchmark::DoNotOptimize(pixels);
        FreeQOIFFile(pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
    state.counters["file_bytes"] = double(file.size());
}
void BM_ReadQOIFFile2048(benchmark::State& state) {
    ReadQOIF(state, false);
}
void BM_ReadPackedQOIFFile2048(benchmark::State& state) {
    ReadQOIF(state, true);
}
BENCHMARK(BM_ReadQOIFFile2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPackedQOIFFile2048)->Unit(benchmark::kMillisecond);

// The floor: copying the decoded size into a new buffer.
void BM_Memcpy2048(benchmark::State& state) {
    const std::vector<uint8_t> pixels = SheetPixels();
    for (auto _ : state) {
        auto* out = static_cast<unsigned char*>(std::malloc(pixels.size()));
        std::memcpy(out, pixels.data(), pixels.size());
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide * 4);
}
BENCHMARK(BM_Memcpy2048)->Unit(benchmark::kMillisecond);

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
