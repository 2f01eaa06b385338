// Stand-ins for the graphics core's calls of the view (view_calls.h) until the
// image decoders and the texture layer exist: a libpng decode with no texture
// scale, and no binding cache. Each reports its call (stub_log.h).
#include "engine/graphics/view_calls.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"

namespace {
// The one cached decode of ReadPNGFile.
unsigned char* s_pngPixels = nullptr;
int s_pngWidth = -1, s_pngHeight = -1;
// Larger images are refused rather than allocated: no texture is that big.
constexpr png_uint_32 kMaxPNGSide = 16384;
} // namespace

unsigned char* ReadPNGFile(const void* data, unsigned size, int* width, int* height, bool) {
    StubCall("ReadPNGFile");
    if (s_pngPixels == nullptr && data != nullptr && size > 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, data, size)) {
            image.format = PNG_FORMAT_RGBA;
            if (image.width <= kMaxPNGSide && image.height <= kMaxPNGSide) {
                auto* pixels = static_cast<unsigned char*>(malloc(PNG_IMAGE_SIZE(image)));
                if (pixels != nullptr && png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
                    s_pngPixels = pixels;
                    s_pngWidth = (int)image.width;
                    s_pngHeight = (int)image.height;
                } else {
                    free(pixels);
                }
            }
            png_image_free(&image);
        }
    }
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

void SetLastTextureDirty() {
    StubCall("SetLastTextureDirty");
}
