// The font that text layout measures with and draws through (text_draw.h):
// glyph advances, the line height and scales, and the drawing of one line of
// 32-bit code points (0-terminated) as glyph quads.
//
// What is built here is the engine's built-in fixed-advance font: every
// character with a code above 32 advances kFixedFontAdvance pixels and draws
// as a filled box in the line's colour; the space and the control characters
// advance the same and draw nothing. It is the default font of text drawing
// until the rendering builtins' fonts (sprite fonts, outline fonts, the
// embedded and debug fonts) derive from this class and override the virtual
// members; the layout only uses what is declared here.
//
// Main thread only. Drawing reserves one triangle list of format 24 on the
// solid white texture per line (Graphics::AllocVerts), six vertices a box,
// at z = GR_Depth; colours are engine colours (0xBBGGRR, bits 24-31
// ignored) under an alpha of 0..1 (ConvertAlpha).
#pragma once

#include <cstdint>

constexpr int kFixedFontAdvance = 10; // pen advance of every character
constexpr int kFixedFontHeight = 16;  // line height
// The box of a glyph, from its pen position: left, top, right, bottom.
constexpr float kFixedGlyphBox[4] = {1.0f, 3.0f, 9.0f, 13.0f};

class CFontFr {
public:
    // The built-in fixed-advance font at scale 1.
    CFontFr();
    virtual ~CFontFr();
    CFontFr(const CFontFr&) = delete;
    CFontFr& operator=(const CFontFr&) = delete;

    // The advance of a character's glyph in pixels, unscaled; 0 when the
    // font has no glyph for it.
    virtual int GetShift(uint32_t ch);
    // The line height times the y scale, truncated (the text is not used).
    int TextHeight(const uint32_t* text);
    // Width of a 0-terminated text: the sum of its advances times the x
    // scale, plus spacing between each two characters, truncated.
    int TextWidth(const uint32_t* text, float spacing);
    // The same for the first n characters, not truncated.
    float TextWidthN(const uint32_t* text, int n, float spacing);

    // One line with its top-left at (x, y) in colour and alpha.
    virtual void Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    // One line with four corner colours (top-left, top-right, bottom-right,
    // bottom-left) blended across the line's width.
    virtual void Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2,
                                   uint32_t c3, uint32_t c4, float alpha);
    // One line scaled by (xscale, yscale) and turned by angle degrees
    // (counter-clockwise on screen) about its top-left (x, y).
    virtual void Draw_String_Transformed(float x, float y, const uint32_t* text, float xscale, float yscale,
                                         float angle, uint32_t colour, float alpha);
    virtual void Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float xscale,
                                               float yscale, float angle, uint32_t c1, uint32_t c2,
                                               uint32_t c3, uint32_t c4, float alpha);
    // One line of laid-out paragraph text with charSpacing added after every
    // character and spaceSpacing after every space. The fixed font's baseline
    // lies a fixed distance below the line's top, so (x, y) is the line's top
    // as for Draw_String; a and b are not used by it.
    virtual void Draw_String_IDEstyle(float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                                      float charSpacing, float spaceSpacing, float a, float b);

    int m_height = kFixedFontHeight; // line height: the tallest glyph, unscaled
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
};
