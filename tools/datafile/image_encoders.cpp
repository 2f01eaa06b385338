// PNG through libpng's simplified writer; JPEG through libjpeg's compressor
// into memory.
#include "tools/datafile/image_encoders.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>

namespace {

std::vector<uint8_t> Write(png_image& image, const void* pixels, const void* colourMap) {
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colourMap)) return {};
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels, 0, colourMap)) return {};
    file.resize(size);
    return file;
}

} // namespace

std::vector<uint8_t> EncodePNG(const uint8_t* rgba, int width, int height, uint32_t format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> file = Write(image, rgba, nullptr);
    if (format == PNG_FORMAT_RGBA || file.empty()) return file;
    // Other formats: read the RGBA file back converted, then write that.
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&in, file.data(), file.size())) return {};
    in.format = format;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(in)), colourMap(PNG_IMAGE_COLORMAP_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, pixels.data(), 0, colourMap.data())) return {};
    png_image out = in;
    out.opaque = nullptr;
    return Write(out, pixels.data(), colourMap.data());
}

std::vector<uint8_t> EncodeJPEG(const uint8_t* pixels, int width, int height, int components,
                                bool progressive) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1   ? JCS_GRAYSCALE
                          : components == 3 ? JCS_RGB
                          : components == 4 ? JCS_CMYK
                                            : JCS_UNKNOWN;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 60, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * width * components)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    return file;
}
