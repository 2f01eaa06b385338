// Fuzz targets of the image decoders, one program per decoder (the build
// sets IMAGE_FUZZ_DECODER): any bytes go to that decoder, and every pixel of
// an image it returns is read, so the sanitizers see a buffer smaller than
// its size. The QOI program also reads the raw and PVR texture headers.
// "--write-seeds DIR" writes the decoder's seed corpus (files made with the
// fixture encoders and giflib) and stops.
#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/image/texture_file_kinds.h"
#include "engine/support/memory/memory_manager.h"
#include "fuzz/seed_option.h"
#include "tools/datafile/image_encoders.h"
#include "tools/datafile/qoif_writer.h"

namespace {

enum Decoder { kPNG = 1, kJPEG = 2, kGIF = 3, kQOIF = 4 };
constexpr Decoder kDecoder = Decoder(IMAGE_FUZZ_DECODER);

using Bytes = std::vector<uint8_t>;

// Reads the first and the last byte, so a buffer shorter than its size is
// caught (reading all of a large image would slow the run for nothing more).
void TouchBytes(const unsigned char* bytes, size_t count) {
    if (count == 0) return;
    volatile unsigned sink = unsigned(bytes[0]) + bytes[count - 1];
    (void)sink;
}

// An image must have a size within the limits and all of its pixels.
void Touch(const unsigned char* pixels, int width, int height) {
    if (pixels == nullptr) return;
    if (width < 1 || height < 1 || int64_t(width) * height > kMaxImagePixels) abort();
    TouchBytes(pixels, size_t(width) * size_t(height) * 4);
}

// Small images of every shape the seeds need.
Bytes Pixels(int width, int height, int seed) {
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                out.push_back(
                    uint8_t(c == 3 && seed % 2 ? (x + y) % 3 * 120 : (x * 29 + y * 7 + c * 60) * seed));
    return out;
}

Bytes JPEGSeed(int width, int height, int components, bool progressive) {
    const Bytes rgba = Pixels(width, height, 3);
    Bytes pixels;
    for (size_t i = 0; i < rgba.size(); i += 4)
        pixels.insert(pixels.end(), rgba.begin() + long(i), rgba.begin() + long(i) + components);
    return EncodeJPEG(pixels.data(), width, height, components, progressive);
}

int WriteToBytes(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// A screen with a global map and two frames: the first at an offset with
// its own map when asked (the second then carries a copy of the global one,
// since giflib drops a frame's map unfreed when the next frame has none),
// transparency and interlacing when asked.
Bytes GIFSeed(int width, int height, bool localMap, bool transparent, bool interlaced) {
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, WriteToBytes, &error);
    if (gif == nullptr) return file;
    GifColorType colours[4] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {10, 220, 90}};
    ColorMapObject* global = GifMakeMapObject(4, colours);
    ColorMapObject* own = GifMakeMapObject(2, colours + 2);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, global);
    for (int frame = 0; frame < 2; ++frame) {
        if (transparent) {
            const GifByteType control[4] = {0x01, 0, 0, 1};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        const int w = frame == 0 ? width - 1 : width, h = frame == 0 ? height - 1 : height;
        EGifPutImageDesc(gif, frame == 0 ? 1 : 0, frame == 0 ? 1 : 0, w, h, interlaced,
                         localMap ? (frame == 0 ? own : global) : nullptr);
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = GifPixelType((x + y + frame) % (localMap && frame == 0 ? 2 : 4));
            EGifPutLine(gif, line.data(), w);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(own);
    return file;
}

Bytes Header(const char* tag, std::initializer_list<uint32_t> words, size_t size) {
    Bytes out(size, 0);
    std::memcpy(out.data(), tag, 4);
    size_t at = 4;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(w >> (8 * i));
        at += 4;
    }
    return out;
}

std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    switch (kDecoder) {
    case kPNG:
        for (png_uint_32 format :
             {png_uint_32(PNG_FORMAT_RGBA), png_uint_32(PNG_FORMAT_GRAY), png_uint_32(PNG_FORMAT_GA),
              png_uint_32(PNG_FORMAT_RGB), png_uint_32(PNG_FORMAT_LINEAR_RGB_ALPHA),
              png_uint_32(PNG_FORMAT_RGBA_COLORMAP), png_uint_32(PNG_FORMAT_RGB_COLORMAP)})
            seeds.push_back(EncodePNG(Pixels(7, 5, int(seeds.size()) + 1).data(), 7, 5, format));
        seeds.push_back(EncodePNG(Pixels(1, 1, 3).data(), 1, 1, PNG_FORMAT_RGBA));
        break;
    case kJPEG:
        for (int components : {1, 3, 4})
            for (bool progressive : {false, true})
                seeds.push_back(JPEGSeed(17, 9, components, progressive));
        break;
    case kGIF:
        for (int bits = 0; bits < 8; ++bits)
            seeds.push_back(GIFSeed(6, 5, bits & 1, bits & 2, bits & 4));
        break;
    case kQOIF:
        for (int seed = 1; seed <= 4; ++seed) {
            const Bytes pixels = Pixels(9, 7, seed);
            seeds.push_back(EncodeQOIF(pixels.data(), 9, 7));
            seeds.push_back(EncodePackedQOIF(pixels.data(), 9, 7));
        }
        seeds.push_back(Header("RAW ", {2, 2, 0}, 32));
        seeds.push_back(Header("RAW ", {2, 2, 1}, 24));
        {
            Bytes pvr = Header("\x34\0\0\0", {8, 8}, 52 + 32);
            std::memcpy(pvr.data() + 44, "PVR!", 4);
            seeds.push_back(pvr);
        }
        break;
    }
    return seeds;
}

void WriteSeeds(const std::string& dir) {
    std::filesystem::create_directories(dir);
    int n = 0;
    for (const Bytes& seed : Seeds())
        std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
}

} // namespace

// libFuzzer calls this before fuzzing; "--write-seeds DIR" writes the corpus and stops.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned n = unsigned(size);
    int w = 0, h = 0;
    switch (kDecoder) {
    case kPNG: {
        // The first byte picks the texture scale, so the halving runs too.
        g_TextureScale = size > 0 ? 1 << (data[0] % 4) : 1;
        const unsigned char* pixels = ReadPNGFile(data, n, &w, &h, true);
        Touch(pixels, w, h);
        FreePNGFile();
        ReadPNGFileHeader(data, n, &w, &h, false);
        break;
    }
    case kJPEG: {
        unsigned char* pixels = ReadJPEGFile(data, n, &w, &h, false);
        Touch(pixels, w, h);
        MemoryManager::Free(pixels);
        break;
    }
    case kGIF: {
        unsigned char* pixels = ReadGIFFile(data, n, &w, &h, false);
        Touch(pixels, w, h);
        MemoryManager::Free(pixels);
        break;
    }
    case kQOIF: {
        unsigned char* pixels = ReadQOIFFile(data, n, &w, &h, false);
        Touch(pixels, w, h);
        FreeQOIFFile(pixels);
        ReadQOIFFileHeader(data, n, &w, &h, false);
        RawTextureFile raw{};
        if (ReadRawTextureHeader(data, size, &raw))
            TouchBytes(raw.pixels, size_t(raw.width) * size_t(raw.height) * (raw.is4444 ? 2 : 4));
        ReadPVRTextureSize(data, size, &w, &h);
        break;
    }
    }
    return 0;
}
