// Colour word packing and the HSV conversions used by the drawing, particle
// and colour builtins. Pure functions; any thread may call them.
//
// Words:
//   colour word (the scripts' colour)  0x00BBGGRR  red bits 0-7, green 8-15, blue 16-23
//   RGB word                           0x00RRGGBB  red bits 16-23, green 8-15, blue 0-7
//   TRGB                               bytes blue, green, red (a little-endian RGB word)
//   THSV                               floats h, s, v, each 0..255 (hue 255 = 360 degrees)
#pragma once

#include <cstdint>

struct TRGB {
    uint8_t b, g, r;
};

struct THSV {
    float h, s, v;
};

// (a << 16) | ((b << 8) & 0xFFFF) | (c & 0xFF); only b and c are masked.
uint32_t Color_RGB(uint32_t a, uint32_t b, uint32_t c);
// A TRGB packed into a colour word (blue << 16 | green << 8 | red).
uint32_t Color_RGBToColor(TRGB rgb);
// Swaps bits 0-7 and 16-23 (colour word <-> RGB word); bits 24-31 receive the
// green byte (the word shifted left by 16), as stored colours expect.
uint32_t Color_ColorToRGB(uint32_t word);

// The THSV with each component clamped to 0..255.
THSV Color_HSV(float h, float s, float v);
// RGB word -> HSV, every component on the 0..255 scale.
THSV Color_RGBtoHSV(uint32_t rgb);
// HSV -> RGB word.
uint32_t Color_HSVToRGB(THSV hsv);
// Colour word -> HSV (red and blue swapped, then Color_RGBtoHSV).
THSV Color_ColorToHSV(uint32_t colour);
// HSV -> colour word (low 24 bits only).
uint32_t Color_HSVToColor(THSV hsv);

// Channel-by-channel blend of the three low bytes: round(b*t + a*(1-t)) in
// single precision, ties to even, low 8 bits kept; the top byte is 0. t is
// not clamped. Color_MergeRGB is the same on RGB words.
uint32_t Color_Merge(uint32_t a, uint32_t b, float t);
uint32_t Color_MergeRGB(uint32_t a, uint32_t b, float t);
