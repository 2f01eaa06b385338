// What the colour and screen-save builtins offer besides their table rows:
// the fast paths compiled game code calls with plain integers, and the byte
// helpers for 4-byte pixel blocks. Main thread (the fast paths: any).
#pragma once

#include <cstdint>

// red + green * 256 + blue * 65536, nothing clamped or masked.
int64_t OvFRL_make_color_rgb(int64_t red, int64_t green, int64_t blue);
// The red, green and blue bytes of a colour 0xBBGGRR.
int64_t OvFRL_color_get_red(int64_t colour);
int64_t OvFRL_color_get_green(int64_t colour);
int64_t OvFRL_color_get_blue(int64_t colour);

// Pixel blocks of width x height 4-byte pixels; nothing for a width below 1.
// SetImageALPHA makes every pixel's fourth byte 255; ImageBGRAtoRGBA swaps
// every pixel's first and third bytes.
void SetImageALPHA(unsigned char* pixels, int width, int height);
void ImageBGRAtoRGBA(unsigned char* pixels, int width, int height);
