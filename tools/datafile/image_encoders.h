// PNG and JPEG files made in memory for fixtures, benchmarks and fuzz seeds
// (libpng's simplified writer, libjpeg). Any thread.
#pragma once

#include <cstdint>
#include <vector>

// A PNG of width x height RGBA pixels (red first, rows top-down), stored in
// libpng's simplified format `format` (PNG_FORMAT_..., converted from RGBA:
// grey, colour-mapped and 16-bit linear forms included). Empty on failure.
std::vector<uint8_t> EncodePNG(const uint8_t* rgba, int width, int height, uint32_t format);

// A baseline (or progressive) JPEG of `components` bytes a pixel: 1 grey, 3
// RGB, 4 CMYK, any other count an unknown colour space. Rows top-down.
std::vector<uint8_t> EncodeJPEG(const uint8_t* pixels, int width, int height, int components,
                                bool progressive);
