// Reads back what the overlay's printer drew: each glyph quad of a recorded
// batch (drawcap) is named by its texture coordinates in the debug font, and
// glyphs of one colour in a row, on one line and moving right, make one text.
// Spaces draw nothing, so they do not appear in the texts.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/graphics_perf.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace overlaytext {

// The character whose glyph starts at texel (gx, gy); '?' when none does.
inline char GlyphAt(float u, float v) {
    const int gx = (int)std::lround(u * kDebugFontWidth), gy = (int)std::lround(v * kDebugFontHeight);
    for (int c = kFontFirstCode + 1; c <= kFontLastCode; ++c) {
        const FontGlyph& g = GeneralFontTable[c - kFontFirstCode];
        if (g.x == gx && g.y == gy) return (char)c;
    }
    return '?';
}

// The texts printed in the colour, in drawing order.
inline std::vector<std::string> Texts(const std::vector<drawcap::Batch>& batches, uint32_t colour) {
    std::vector<std::string> texts;
    bool open = false;
    float lastTop = 0, lastRight = 0;
    for (const drawcap::Batch& b : batches) {
        if (b.texture != g_pDebugFont || b.prim != 4) {
            open = false;
            continue;
        }
        for (int i = 0; i + 5 < b.count; i += 6) {
            const gltest::Vertex24 first = b.At<gltest::Vertex24>(i);
            const gltest::Vertex24 last = b.At<gltest::Vertex24>(i + 2);
            if (first.colour != colour) {
                open = false;
                continue;
            }
            if (!open || first.y != lastTop || first.x < lastRight) texts.emplace_back();
            texts.back() += GlyphAt(first.u, first.v);
            open = true;
            lastTop = first.y;
            lastRight = last.x;
        }
    }
    return texts;
}

} // namespace overlaytext
