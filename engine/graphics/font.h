// The font that text layout measures with and draws through (text_draw.h):
// glyph records, glyph lookup with the missing-glyph substitute, kerning,
// advances and widths, the line height and scales, and the drawing of one
// line of 32-bit code points (0-terminated).
//
// One class holds every kind of font: fonts read from the game data (glyph
// records in place in the data file), outline fonts rendered on demand into a
// glyph cache (engine/render/glyph_cache.h), sprite fonts (one sprite frame
// per character), and the two default fonts of text drawing: the debug font
// over the built-in 256 x 128 debug-font image and the embedded font compiled
// into the program (embedded_font.h). The outline machinery lives in the
// rendering builtins; a font reaches it through its OvOutlineOps table.
//
// Main thread only. Drawing (font_draw.cpp) turns a line into textured quads
// of format 24 in the vertex batch (six vertices, TL TR BR BR BL TL, at z =
// GR_Depth) on the font's page, or into sprite frames for sprite fonts;
// colours are engine colours (0xBBGGRR, bits 24-31 ignored) under an alpha
// of 0..1 (ConvertAlpha).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OvTPageEntry;
struct OvFTGlyphCache;
class CFontFr;

// Glyph records are read in place from the data file at any offset, so they
// have no alignment (every field access is an unaligned-safe load).
#pragma pack(push, 1)
struct OvKerning {
    int16_t other;  // the character before this glyph's
    int16_t amount; // pen move in pixels (times the x scale)
};
struct OvGlyph2 {
    uint16_t ch;
    int16_t x, y; // image corner; -1, -1 while an outline glyph is not cached
    int16_t w, h; // image size (sprite fonts: w is the frame index)
    int16_t shift;
    int16_t offset;
    uint16_t kerningCount; // pairs that follow, sorted by other
    OvKerning* Kerning() { return reinterpret_cast<OvKerning*>(this + 1); }
};
#pragma pack(pop)
static_assert(sizeof(OvGlyph2) == 16 && sizeof(OvKerning) == 4);

// The outline-font side of a font, set by the font that needs it.
struct OvOutlineOps {
    // The glyph at the index is about to be used: renders it into the cache
    // when not cached, records its slot and stamps the slot's frame.
    void (*useGlyph)(CFontFr& font, int index);
    // Closes the face, frees every glyph record, the cache slots and the
    // glyph cache.
    void (*release)(CFontFr& font);
};

// A glyph of a font compiled into the program: the record without its pairs,
// then its kerning pairs (null when none).
struct OvEmbeddedGlyph {
    OvGlyph2 glyph;
    const OvKerning* kerning;
};

// A font compiled into the program: its glyph table and its image as PNG
// bytes. range: bits 0-15 first character, 16-23 charset, 24-31 antialias
// plus 1 (as in the game data's font records).
struct OvEmbeddedFont {
    const char* assetName;
    const char* faceName;
    int32_t size;
    int32_t bold;
    int32_t italic;
    uint32_t range;
    int32_t last;
    float xscale, yscale;
    int32_t glyphCount;
    const OvEmbeddedGlyph* glyphs;
    int32_t kerningCount; // pairs of every glyph together
    uint32_t pngLength;
    const unsigned char* png;
};

// The missing-glyph substitute.
constexpr uint32_t kMissingGlyph = 0x25AF;

// Number of codes before the terminating 0.
int ovwcslen(const uint32_t* text);

class CFontFr {
public:
    // An empty font: no glyphs, texture id -1.
    CFontFr();
    // The debug font: one 4-byte box (x, y, width, height) per character
    // from first to last, in order, on the 256 x 128 texture `texture`
    // (owned by the font from then on); advance = width, texel border 0.5.
    CFontFr(const uint8_t* boxes, int first, int last, int texture);
    // A font compiled into the program: its PNG becomes the font's texture,
    // its glyphs and pairs are copied into one block.
    explicit CFontFr(const OvEmbeddedFont& font);
    virtual ~CFontFr();
    CFontFr(const CFontFr&) = delete;
    CFontFr& operator=(const CFontFr&) = delete;

    // Back to the empty state (charset and antialias keep their values):
    // frees the name, glyphs, font file, outline face and cache, the texture.
    void Clear();

    // The glyph of a character, else the U+25AF substitute, else null.
    // Outline glyphs are brought into the cache.
    OvGlyph2* GetGlyph(uint32_t ch);
    // The kerning pair of the glyph for the preceding character, or null.
    static const OvKerning* GetKerning(uint32_t prev, OvGlyph2* glyph);
    // The advance of a character's glyph in pixels, unscaled; 0 when the
    // font has no glyph for it.
    virtual int GetShift(uint32_t ch);
    // The line height times the y scale, truncated (the text is not used).
    int TextHeight(const uint32_t* text);
    // Width of a 0-terminated line: each advance times the x scale, then
    // the separation before a following character, truncated at each step.
    int TextWidth(const uint32_t* text, float separation);
    // The first n characters: advances times the x scale, and the separation
    // after each one that has a successor in the text; not truncated.
    float TextWidthN(const uint32_t* text, int n, float separation);
    // Frees the texture id's texture and sets the id to -1.
    void FreeTexture();

    const char* GetName() const { return m_name.c_str(); }
    float GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }

    // The drawing routines take one line; (x, y) is the line's top-left
    // before the ascender offset moves it up. Characters without a glyph
    // neither draw nor advance; sprite fonts draw no space.
    //
    // One line in colour and alpha, at the font's own scale.
    virtual void Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    // One line with four corner colours (top-left, top-right, bottom-right,
    // bottom-left) blended across the line's total advance, each glyph
    // taking the blend at its own left and right pen positions; a line of
    // no advance takes the left colours.
    virtual void Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2,
                                   uint32_t c3, uint32_t c4, float alpha);
    // One line scaled by (xscale, yscale) (the font's scale already applied
    // by the caller) and turned by angle degrees (counter-clockwise on
    // screen) about its top-left (x, y); below 0.001 degrees it is drawn
    // unturned. The colour form always takes the turned path.
    virtual void Draw_String_Transformed(float x, float y, const uint32_t* text, float xscale, float yscale,
                                         float angle, uint32_t colour, float alpha);
    virtual void Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float xscale,
                                               float yscale, float angle, uint32_t c1, uint32_t c2,
                                               uint32_t c3, uint32_t c4, float alpha);
    // One line of laid-out paragraph text with charSpacing added after every
    // character and spaceSpacing after every space; y is first moved down by
    // (line height - ascender offset - baseline offset) times the y scale;
    // a and b are not used.
    virtual void Draw_String_IDEstyle(float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                                      float charSpacing, float spaceSpacing, float a, float b);

    std::string m_name;
    OvTPageEntry* m_pTPE = nullptr;         // data-file fonts: the entry in the data file
    bool m_ownsTPE = false;                 // m_pTPE was allocated by the font (default fonts)
    std::vector<uint8_t> m_textureBytes;    // alpha bytes of a texture built from bytes
    OvGlyph2** m_ppGlyphs = nullptr;        // sorted by character
    unsigned char* m_pGlyphBlock = nullptr; // glyph records owned as one block
    unsigned char* m_pFontFile = nullptr;   // outline fonts: the whole font file
    OvFTGlyphCache* m_pGlyphCache = nullptr;
    void** m_ppCacheSlots = nullptr; // outline fonts: the slot of each glyph index
    const OvOutlineOps* m_pOutline = nullptr;
    uint32_t m_fileSize = 0;
    float m_size = 0.0f;
    int m_ascenderOffset = 0;
    int m_baselineOffset = 0;
    int m_charset = 0;
    int m_antialias = 0;
    int m_first = 0, m_last = 0;
    int m_sprite = -1;
    int m_texWidth = 0, m_texHeight = 0;
    int m_height = 0; // line height: the tallest glyph, unscaled
    int m_texture = -1;
    int m_numGlyphs = 0;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_texelBorder = 0.0f;
    bool m_bold = false, m_italic = false;
    bool m_valid = true;

private:
    // Glyph indices of the characters below 128 and of the missing-glyph
    // substitute (-1: none), found once per glyph array (the array and its
    // count key it; Clear forgets it).
    void IndexGlyphs();
    int32_t m_asciiIndex[128];
    int32_t m_missingIndex = -1;
    OvGlyph2** m_indexedGlyphs = nullptr;
    int m_indexedCount = -1;
};
