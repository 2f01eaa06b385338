// A font for layout tests: every character advances 10 pixels, the line is
// 16 high, and it has no glyph images (it draws nothing). Tests derive from it
// to record what the layout asks of a font.
#pragma once

#include <cstdint>

#include "engine/graphics/font.h"

constexpr int kFixedFontAdvance = 10;
constexpr int kFixedFontHeight = 16;

class CFixedFont : public CFontFr {
public:
    CFixedFont() { m_height = kFixedFontHeight; }
    int GetShift(uint32_t) override { return kFixedFontAdvance; }
};
