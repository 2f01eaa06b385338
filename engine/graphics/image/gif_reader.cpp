// The GIF reader over giflib: the whole file is read with DGifSlurp and the
// first image is painted onto the logical screen.
#include <gif_lib.h>

#include <cstring>

#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/image/image_local.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

using namespace image_detail;

namespace {

// The bytes being read, one per call, so that readers on several threads
// keep apart.
struct GIFInput {
    const unsigned char* data;
    size_t size;
    size_t position;
};

// Copies the next count bytes; 0 when they would pass the end.
int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* in = static_cast<GIFInput*>(gif->UserData);
    if (count < 0 || size_t(count) > in->size - in->position) return 0;
    std::memcpy(out, in->data + in->position, size_t(count));
    in->position += size_t(count);
    return count;
}

// The transparent index of the image's graphics control extension, or -1.
int TransparentIndex(const SavedImage& image) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount == 4 && (block.Bytes[0] & 1) != 0)
            return block.Bytes[3];
    }
    return -1;
}

// Paints the image's raster at its offset, clipped to the screen.
void Paint(const SavedImage& image, const ColorMapObject& map, int transparent, unsigned char* pixels,
           int screenWidth, int screenHeight) {
    const GifImageDesc& desc = image.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
        const int sy = desc.Top + y;
        if (sy < 0 || sy >= screenHeight) continue;
        for (int x = 0; x < desc.Width; ++x) {
            const int sx = desc.Left + x;
            if (sx < 0 || sx >= screenWidth) continue;
            const int index = image.RasterBits[size_t(y) * desc.Width + x];
            if (index >= map.ColorCount) continue;
            unsigned char* out = pixels + (size_t(sy) * screenWidth + sx) * 4;
            out[0] = map.Colors[index].Red;
            out[1] = map.Colors[index].Green;
            out[2] = map.Colors[index].Blue;
            out[3] = index == transparent ? 0 : 255;
        }
    }
}

} // namespace

unsigned char* ReadGIFFile(const void* data, unsigned size, int* width, int* height, bool) {
    NoSize(width, height);
    if (data == nullptr) return nullptr;
    GIFInput input{static_cast<const unsigned char*>(data), size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadBytes, &error);
    if (gif == nullptr) return nullptr;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        dbg_csol.Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    const int w = gif->SWidth, h = gif->SHeight;
    unsigned char* pixels = gif->ImageCount >= 1 ? AllocPixels(w, h, true) : nullptr;
    if (pixels != nullptr) {
        const SavedImage& first = gif->SavedImages[0];
        // An image's own colour map takes precedence over the global one.
        const ColorMapObject* map =
            first.ImageDesc.ColorMap != nullptr ? first.ImageDesc.ColorMap : gif->SColorMap;
        if (map != nullptr && first.RasterBits != nullptr)
            Paint(first, *map, TransparentIndex(first), pixels, w, h);
        *width = w;
        *height = h;
    }
    DGifCloseFile(gif, &error);
    return pixels;
}
