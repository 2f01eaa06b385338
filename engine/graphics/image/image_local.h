// Helpers the image decoders share: size checks, pixel buffers and the
// background decode jobs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/image/image_decoders.h"
#include "engine/support/bytes/little_endian.h"

namespace image_detail {

// Whether a width x height image is within the decoders' limits.
inline bool SizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// A new buffer of width x height RGBA pixels from the memory manager, or
// null when the size is refused or memory runs out.
unsigned char* AllocPixels(int64_t width, int64_t height, bool clear);

// Sets both sizes to -1 (a failed decode) when the pointers are given.
inline void NoSize(int* width, int* height) {
    if (width != nullptr) *width = -1;
    if (height != nullptr) *height = -1;
}

// Decodes a whole file into a new buffer (null and -1, -1 on failure); scale
// is the texture scale to halve for (1: none).
using DecodeFunction = unsigned char* (*)(const unsigned char* data, unsigned size, int scale, int* width,
                                          int* height);

// Hands one decode to the job manager: decode(data, size, scale) on a worker,
// then callback(pixels, width, height, argument). False when any of data,
// size and callback is missing or no worker takes the job.
bool StartDecodeJob(const void* data, unsigned size, int scale, DecodeFunction decode,
                    ImageDecodeCallback callback, long argument);

} // namespace image_detail
