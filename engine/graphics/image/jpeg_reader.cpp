// The JPEG reader over libjpeg: a source over the bytes in memory that fails
// when they run out, errors that return through a recovery point instead of
// ending the process, and rows widened to RGBA.
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/image/image_local.h"
#include "engine/support/memory/memory_manager.h"

using namespace image_detail;

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf recovery;
};

void ErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->recovery, 1);
}
// Warnings and traces are not printed.
void OutputMessage(j_common_ptr) {}

void SourceNothing(j_decompress_ptr) {}
// The whole file is in the buffer from the start: asking for more is a
// file cut short, which fails the decode.
boolean SourceFill(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}
void SourceSkip(j_decompress_ptr info, long count) {
    jpeg_source_mgr* src = info->src;
    if (count <= 0) return;
    const size_t step = size_t(count) < src->bytes_in_buffer ? size_t(count) : src->bytes_in_buffer;
    src->next_input_byte += step;
    src->bytes_in_buffer -= step;
}

// One scanline of `components` bytes a pixel into RGBA.
void WidenRow(const unsigned char* in, unsigned char* out, unsigned width, int components) {
    for (unsigned x = 0; x < width; ++x, out += 4) {
        if (components == 1) {
            out[0] = out[1] = out[2] = in[x];
            out[3] = 255;
        } else if (components == 3) {
            out[0] = in[x * 3];
            out[1] = in[x * 3 + 1];
            out[2] = in[x * 3 + 2];
            out[3] = 255;
        } else {
            for (int c = 0; c < 4; ++c)
                out[c] = in[x * 4 + c];
        }
    }
}

} // namespace

unsigned char* ReadJPEGFile(const void* data, unsigned size, int* width, int* height, bool) {
    NoSize(width, height);
    if (data == nullptr || size == 0) return nullptr;
    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_source_mgr source{};
    // Changed after the recovery point and read after a jump back to it.
    unsigned char* volatile pixels = nullptr;
    unsigned char* volatile row = nullptr;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.output_message = OutputMessage;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&info);
        MemoryManager::Free(row);
        MemoryManager::Free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    source.next_input_byte = static_cast<const JOCTET*>(data);
    source.bytes_in_buffer = size;
    source.init_source = SourceNothing;
    source.fill_input_buffer = SourceFill;
    source.skip_input_data = SourceSkip;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = SourceNothing;
    info.src = &source;

    int header;
    while ((header = jpeg_read_header(&info, FALSE)) == JPEG_HEADER_TABLES_ONLY) {
    }
    if (header != JPEG_HEADER_OK || !SizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    const unsigned w = info.output_width, h = info.output_height;
    const int components = info.output_components;
    if ((components != 1 && components != 3 && components != 4) || !SizeAllowed(w, h)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    row =
        static_cast<unsigned char*>(MemoryManager::Alloc(size_t(w) * components, __FILE__, __LINE__, false));
    pixels = AllocPixels(w, h, false);
    if (row == nullptr || pixels == nullptr) ERREXIT(&info, JERR_OUT_OF_MEMORY);
    while (info.output_scanline < h) {
        JSAMPROW rows[1] = {row};
        const unsigned y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) ERREXIT(&info, JERR_INPUT_EOF);
        WidenRow(row, pixels + size_t(y) * w * 4, w, components);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MemoryManager::Free(row);
    *width = int(w);
    *height = int(h);
    return pixels;
}
