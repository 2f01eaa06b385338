// Colour word packing and HSV conversion, in single precision throughout.
#include "engine/support/colour.h"

#include <cmath>

// Clamp to 0..255; NaN becomes 0 so the later integer conversion is defined.
static float Clamp255(float x) {
    if (!(x >= 0.0f)) return 0.0f;
    return x > 255.0f ? 255.0f : x;
}

uint32_t Color_RGB(uint32_t a, uint32_t b, uint32_t c) {
    return (a << 16) | ((b << 8) & 0xFFFFu) | (c & 0xFFu);
}

uint32_t Color_RGBToColor(TRGB rgb) {
    return ((uint32_t)rgb.b << 16) | ((uint32_t)rgb.g << 8) | rgb.r;
}

uint32_t Color_ColorToRGB(uint32_t word) {
    return (word & 0xFF00u) | (word << 16) | ((word >> 16) & 0xFFu);
}

THSV Color_HSV(float h, float s, float v) {
    return THSV{Clamp255(h), Clamp255(s), Clamp255(v)};
}

THSV Color_RGBtoHSV(uint32_t rgb) {
    float r = (float)((rgb >> 16) & 0xFF) / 255.0f;
    float g = (float)((rgb >> 8) & 0xFF) / 255.0f;
    float b = (float)(rgb & 0xFF) / 255.0f;
    float mx = std::fmax(r, std::fmax(g, b));
    float mn = std::fmin(r, std::fmin(g, b));
    float d = mx - mn;
    float h = 0.0f, s = 0.0f;
    if (mx != 0.0f) {
        s = d / mx;
        if (s != 0.0f) {
            if (mx == r)
                h = (g - b) * 60.0f / d;
            else if (mx == g)
                h = (b - r) * 60.0f / d + 120.0f;
            else
                h = (r - g) * 60.0f / d + 240.0f;
        }
    }
    if (h < 0.0f) h += 360.0f;
    float v = mx * 255.0f;
    return THSV{Clamp255(h * 255.0f / 360.0f), Clamp255(s * 255.0f), v > 255.0f ? 255.0f : v};
}

uint32_t Color_HSVToRGB(THSV hsv) {
    float s = hsv.s / 255.0f;
    float v = hsv.v / 255.0f;
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = v;
    } else {
        float hue = hsv.h * 360.0f / 255.0f;
        float sector = hue == 360.0f ? 0.0f : hue / 60.0f;
        float whole = std::floor(sector);
        // Out-of-range hues (or NaN) fall into the last sector instead of an
        // undefined float-to-int conversion.
        int i = (whole >= 0.0f && whole < 6.0f) ? (int)whole : 5;
        float f = sector - whole;
        float p = (1.0f - s) * v;
        float q = (1.0f - s * f) * v;
        float t = (1.0f - s * (1.0f - f)) * v;
        switch (i) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
        }
    }
    // Clamping before the truncation is the same as after it, and keeps the
    // conversion defined for any input.
    auto channel = [](float x) { return (uint32_t)Clamp255(x * 255.0f + 0.5f); };
    return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

THSV Color_ColorToHSV(uint32_t colour) {
    return Color_RGBtoHSV(Color_ColorToRGB(colour));
}

uint32_t Color_HSVToColor(THSV hsv) {
    return Color_ColorToRGB(Color_HSVToRGB(hsv)) & 0xFFFFFFu;
}

uint32_t Color_Merge(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        float ca = (float)((a >> shift) & 0xFF);
        float cb = (float)((b >> shift) & 0xFF);
        // lrintf rounds half to even in the default mode and, unlike a cast,
        // stays defined for the large values an unclamped t can produce.
        long c = std::lrintf(cb * t + ca * (1.0f - t));
        out |= ((uint32_t)c & 0xFFu) << shift;
    }
    return out;
}

uint32_t Color_MergeRGB(uint32_t a, uint32_t b, float t) {
    return Color_Merge(a, b, t);
}
