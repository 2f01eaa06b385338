// Drawing one line of a font: texture fonts as textured quads on the font's
// page (the glyph image widened by a one-pixel margin on every side, plus the
// texel border), sprite fonts as sprite frames.
#include <algorithm>
#include <cmath>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/font.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"
#include "engine/graphics/world_transform.h"

namespace {

constexpr float kTurnThreshold = 0.001f; // degrees; below it a line is drawn unturned
constexpr uint32_t kSpace = 32;
// Quads reserved at once for a line of a font whose glyph lookup never
// touches the batch.
constexpr int kReserveGlyphs = 512;

// The page a texture font's quads sample: the back-end texture, its texel
// size, the font entry's corner on it and the border added to the texture
// coordinates (the texel border with an entry, none without).
struct FontPage {
    Texture* texture;
    float tw, th;
    float px, py;
    float border;
};

bool GetPage(const CFontFr& font, FontPage& page) {
    int id = font.m_texture;
    if (font.m_pTPE != nullptr) {
        id = font.m_pTPE->tp;
    } else if (id < 0 || !GR_Texture_Exists(id, false, true, false, true)) {
        return false;
    }
    if (id < 0) return false;
    const RTexture* slot = GR_Texture_Get(id, false, false, false, true);
    if (slot == nullptr || slot->texture == nullptr) return false;
    page = {slot->texture, slot->texelW, slot->texelH, 0.0f, 0.0f, 0.0f};
    if (font.m_pTPE != nullptr) {
        page.px = (float)font.m_pTPE->x;
        page.py = (float)font.m_pTPE->y;
        page.border = font.m_texelBorder;
    }
    return true;
}

// Corner colours of a quad: top-left, top-right, bottom-right, bottom-left.
struct Corners {
    uint32_t c[4];
};

// The colour under the alpha byte on every corner, the corner numbers in
// bits 0 and 16 while corner ids are on.
Corners QuadColours(uint32_t colour, float alpha) {
    const uint32_t packed = (uint32_t)ConvertAlpha(alpha) << 24 | (colour & 0xFFFFFFu);
    Corners out = {{packed, packed, packed, packed}};
    if (g_MarkVerts) {
        const uint32_t marks[4] = {0u, 1u, 0x10000u, 0x10001u};
        for (int i = 0; i < 4; ++i)
            out.c[i] = (out.c[i] & ~0x10001u) | marks[i];
    }
    return out;
}

struct Point {
    float x, y;
};

// Writes one glyph quad (TL TR BR BR BL TL) with the glyph's widened
// texture rectangle.
void WriteQuad(SVertex_Float* v, const Point (&q)[4], const FontPage& page, const OvGlyph2& g,
               const Corners& colours) {
    const float b = page.border;
    const float u0 = (page.px + (float)g.x - 1.0f - b) * page.tw;
    const float u1 = (page.px + (float)g.x + (float)g.w + 1.0f + b) * page.tw;
    const float v0 = (page.py + (float)g.y - 1.0f - b) * page.th;
    const float v1 = (page.py + (float)g.y + (float)g.h + 1.0f + b) * page.th;
    const float z = GR_Depth;
    const int order[6] = {0, 1, 2, 2, 3, 0};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        v[i] = {q[k].x, q[k].y, z, colours.c[k], us[k], vs[k]};
    }
}

// Hands out room for one quad after another in the vertex batch. A font
// whose glyph lookup may flush the batch (an outline font rendering into its
// cache) reserves each quad after its lookup; others reserve for the rest of
// the line at once and give back what they did not use.
class QuadSink {
public:
    QuadSink(Texture* texture, bool perGlyph) : texture_(texture), perGlyph_(perGlyph) {}
    ~QuadSink() {
        if (room_ > 0) Graphics::FreeVerts(room_ * 6);
    }
    QuadSink(const QuadSink&) = delete;
    QuadSink& operator=(const QuadSink&) = delete;

    // Room for the next quad, charactersLeft counting this one; null when the
    // batch gives none.
    SVertex_Float* Next(int charactersLeft) {
        if (room_ == 0) {
            const int n = perGlyph_ ? 1 : std::clamp(charactersLeft, 1, kReserveGlyphs);
            next_ = static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimTriangleList, texture_, 24, n * 6));
            if (next_ == nullptr) return nullptr;
            room_ = n;
        }
        --room_;
        SVertex_Float* out = next_;
        next_ += 6;
        return out;
    }

private:
    Texture* texture_;
    bool perGlyph_;
    SVertex_Float* next_ = nullptr;
    int room_ = 0;
};

// The kerning amount before glyph g when prev (0: none) precedes it.
float KerningBefore(uint32_t prev, OvGlyph2* g) {
    if (prev == 0 || g->kerningCount == 0) return 0.0f;
    const OvKerning* k = CFontFr::GetKerning(prev, g);
    return k != nullptr ? (float)k->amount : 0.0f;
}

// The blend of a and b at pen distance s of a line whose total advance is w;
// a line of no advance keeps a.
uint32_t Blend(uint32_t a, uint32_t b, float s, int w) {
    return w != 0 && a != b ? GR_Color_Merge(a, b, (double)s / (double)w) : a;
}

// The four-colour gradient of a line of total advance w: the corner colours
// of a glyph from pen distance s to s + a. A glyph starting where the last
// one ended takes that one's right colours as its left ones.
class Gradient {
public:
    Gradient(const uint32_t (&c)[4], int w) : c_(c), w_(w) {}
    void Glyph(float s, float a, uint32_t (&out)[4]) {
        if (s == edge_) {
            out[0] = top_;
            out[3] = bottom_;
        } else {
            out[0] = Blend(c_[0], c_[1], s, w_);
            out[3] = Blend(c_[3], c_[2], s, w_);
        }
        edge_ = s + a;
        out[1] = top_ = Blend(c_[0], c_[1], edge_, w_);
        out[2] = bottom_ = Blend(c_[3], c_[2], edge_, w_);
    }

private:
    const uint32_t (&c_)[4];
    int w_;
    float edge_ = -1.0f;
    uint32_t top_ = 0, bottom_ = 0;
};

// The line's total advance, truncated after each character as measured.
int TotalAdvance(CFontFr& font, const uint32_t* text, float xscale) {
    int w = 0;
    for (const uint32_t* c = text; *c != 0; ++c) {
        const OvGlyph2* g = font.GetGlyph(*c);
        w = (int)((float)w + (g != nullptr ? (float)g->shift * xscale : 0.0f));
    }
    return w;
}

// The sprite of a sprite font, null when it no longer exists.
CSprite* FontSprite(const CFontFr& font) {
    return Sprite_Exists(font.m_sprite) ? Sprite_Data(font.m_sprite) : nullptr;
}

double Radians(float degrees) {
    return (double)degrees * M_PI / 180.0;
}

// A turned line: its direction along the text (c xs, -s xs) and down the
// glyphs (s ys, c ys).
struct Turn {
    float c, s, xs, ys;
    Point Along(float d) const { return {c * xs * d, -s * xs * d}; }
    Point Down(float d) const { return {s * ys * d, c * ys * d}; }
};

// Plain quads of a texture font along one line from (x, y) (the ascender
// offset already applied), pen advancing by shift x xs plus the spacings of
// paragraph text; quad corners from Place(pen, glyph).
template <typename Place>
void DrawGlyphQuads(CFontFr& font, float x, float y, const uint32_t* text, float xs, const Corners& colours,
                    float charSpacing, float spaceSpacing, Place place) {
    FontPage page;
    if (!GetPage(font, page)) return;
    QuadSink sink(page.texture, font.m_pOutline != nullptr);
    float pen = x;
    uint32_t prev = 0;
    int left = ovwcslen(text);
    for (const uint32_t* c = text; *c != 0; ++c, --left) {
        const float spacing = charSpacing + (*c == kSpace ? spaceSpacing : 0.0f);
        OvGlyph2* g = font.GetGlyph(*c);
        if (g == nullptr) {
            prev = 0;
            pen += spacing;
            continue;
        }
        pen += KerningBefore(prev, g) * xs;
        prev = *c;
        Point q[4];
        place(pen, y, *g, q);
        SVertex_Float* v = sink.Next(left);
        if (v == nullptr) return;
        WriteQuad(v, q, page, *g, colours);
        pen += (float)g->shift * xs + spacing;
    }
}

// The unturned quad of the plain routine: left = pen + offset x xs - 1 - b,
// top = y - 1 - b, right = left + 2b + xs (w + 2), bottom = top + 2b + ys (h + 2).
struct PlainQuad {
    float xs, ys, b;
    void operator()(float pen, float y, const OvGlyph2& g, Point (&q)[4]) const {
        const float l = pen + (float)g.offset * xs - 1.0f - b, t = y - 1.0f - b;
        const float r = pen + (float)g.offset * xs - 1.0f + b + xs * (float)(g.w + 2);
        const float bt = y - 1.0f + b + ys * (float)(g.h + 2);
        q[0] = {l, t};
        q[1] = {r, t};
        q[2] = {r, bt};
        q[3] = {l, bt};
    }
};

// Sprite-font frames along an unturned line: the pen starts at x + the
// sprite's x origin x xs; every character but the space is its frame drawn at
// (pen + offset x xs, y + y origin x ys), scaled and turned by angle (below
// the turning threshold); the pen advances by shift x xs plus charSpacing
// (the word spacing is not used). Nothing when the sprite no longer exists.
void DrawSpriteLine(CFontFr& font, float x, float y, const uint32_t* text, float xs, float ys, float angle,
                    uint32_t colour, float alpha, float charSpacing) {
    CSprite* sprite = FontSprite(font);
    if (sprite == nullptr) return;
    float pen = x + (float)sprite->i_xOrigin * xs;
    const float top = y + (float)sprite->i_yOrigin * ys;
    for (const uint32_t* c = text; *c != 0; ++c) {
        const OvGlyph2* g = font.GetGlyph(*c);
        if (g == nullptr) continue;
        if (*c != kSpace)
            sprite->Draw((float)g->w, pen + (float)g->offset * xs, top, xs, ys, angle, colour, alpha);
        pen += (float)g->shift * xs + charSpacing;
    }
}

// Where the pen of a turned sprite-font line starts: the sprite's origin
// turned and scaled by xs from (x, y).
Point TurnedSpriteStart(const CSprite& sprite, float x, float y, const Turn& turn) {
    const float xo = (float)sprite.i_xOrigin, yo = (float)sprite.i_yOrigin;
    return {x + turn.xs * (turn.c * xo + turn.s * yo), y + turn.xs * (turn.c * yo - turn.s * xo)};
}

// Sprite-font frames along a turned line with the pen starting at `pen`:
// every character but the space is drawn at (pen + offset along the line),
// and the pen advances by shift along it. DrawFrame gets the glyph, its place
// and the unscaled advance before it.
template <typename DrawFrame>
void DrawTurnedSpriteFrames(CFontFr& font, Point pen, const Turn& turn, const uint32_t* text,
                            DrawFrame drawFrame) {
    float before = 0.0f;
    for (const uint32_t* ch = text; *ch != 0; ++ch) {
        const OvGlyph2* g = font.GetGlyph(*ch);
        if (g == nullptr) continue;
        if (*ch != kSpace) {
            const Point o = turn.Along((float)g->offset);
            drawFrame(*g, Point{pen.x + o.x, pen.y + o.y}, before);
        }
        const Point d = turn.Along((float)g->shift);
        pen = {pen.x + d.x, pen.y + d.y};
        before += (float)g->shift;
    }
}

// Four-colour sprite-font frames (the whole frame as a part, turned by
// angle degrees) with the gradient over the advances at the font's own x
// scale. Nothing when the sprite no longer exists.
void DrawSpriteColourLine(CFontFr& font, float x, float y, bool fromOrigin, const Turn& turn, float angle,
                          const uint32_t* text, const uint32_t (&line)[4], float alpha) {
    CSprite* sprite = FontSprite(font);
    if (sprite == nullptr) return;
    Gradient gradient(line, TotalAdvance(font, text, font.m_xscale));
    const Point start = fromOrigin ? TurnedSpriteStart(*sprite, x, y, turn) : Point{x, y};
    DrawTurnedSpriteFrames(font, start, turn, text, [&](const OvGlyph2& g, Point at, float before) {
        uint32_t q[4];
        gradient.Glyph(before * font.m_xscale, (float)g.shift * font.m_xscale, q);
        sprite->DrawGeneral(g.w, 0.0f, 0.0f, (float)sprite->i_width, (float)sprite->i_height, at.x, at.y,
                            turn.xs, turn.ys, angle, q[0], q[1], q[2], q[3], alpha);
    });
}

// Four-colour glyphs of a texture font along a line: each glyph's rectangle
// widened by one pixel on every side, drawn by the part routine at
// placeOf(glyph, pen distance along the line) with the scales and the turn;
// the pen moves by kerning and shift times xs; the gradient runs over the
// advances at the font's own x scale.
template <typename PlaceOf>
void DrawColourParts(CFontFr& font, const uint32_t* text, const uint32_t (&line)[4], float alpha, float xs,
                     float ys, float radians, PlaceOf placeOf) {
    if (font.m_pTPE == nullptr && font.m_texture < 0) return;
    Gradient gradient(line, TotalAdvance(font, text, font.m_xscale));
    uint32_t q[4];
    float along = 0.0f, done = 0.0f;
    uint32_t prev = 0;
    for (const uint32_t* c = text; *c != 0; ++c) {
        OvGlyph2* g = font.GetGlyph(*c);
        if (g == nullptr) {
            prev = 0;
            continue;
        }
        along += KerningBefore(prev, g) * xs;
        prev = *c;
        const float a = (float)g->shift * font.m_xscale;
        gradient.Glyph(done, a, q);
        const Point at = placeOf(*g, along);
        const float left = (float)g->x - 1.0f, top = (float)g->y - 1.0f;
        const float w = (float)g->w + 2.0f, h = (float)g->h + 2.0f;
        if (font.m_pTPE != nullptr)
            GR_Texture_Draw_Part_Color(font.m_pTPE, left, top, w, h, at.x, at.y, xs, ys, radians, q[0], q[1],
                                       q[2], q[3], alpha);
        else
            GR_Texture_Draw_Part_Color(font.m_texture, left, top, w, h, at.x, at.y, xs, ys, radians, q[0],
                                       q[1], q[2], q[3], alpha);
        along += (float)g->shift * xs;
        done += a;
    }
}

} // namespace

void CFontFr::Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha) {
    if (text == nullptr) return;
    const float sx = m_xscale, sy = m_yscale;
    y -= (float)m_ascenderOffset * sy;
    if (m_sprite >= 0) {
        DrawSpriteLine(*this, x, y, text, sx, sy, 0.0f, colour, alpha, 0.0f);
        return;
    }
    DrawGlyphQuads(*this, x, y, text, sx, QuadColours(colour, alpha), 0.0f, 0.0f,
                   PlainQuad{sx, sy, m_texelBorder});
}

void CFontFr::Draw_String_IDEstyle(float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                                   float charSpacing, float spaceSpacing, float, float) {
    if (text == nullptr) return;
    const float sx = m_xscale, sy = m_yscale;
    y += (float)(m_height - m_ascenderOffset - m_baselineOffset) * sy;
    if (m_sprite >= 0) {
        DrawSpriteLine(*this, x, y, text, sx, sy, 0.0f, colour, alpha, charSpacing);
        return;
    }
    DrawGlyphQuads(*this, x, y, text, sx, QuadColours(colour, alpha), charSpacing, spaceSpacing,
                   PlainQuad{sx, sy, m_texelBorder});
}

void CFontFr::Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha) {
    if (text == nullptr) return;
    const float sx = m_xscale, sy = m_yscale;
    y -= (float)m_ascenderOffset * sy;
    const uint32_t line[4] = {c1, c2, c3, c4};
    if (m_sprite >= 0) {
        // Unturned, from the pen at x without the origin.
        DrawSpriteColourLine(*this, x, y, false, Turn{1.0f, 0.0f, sx, sy}, 0.0f, text, line, alpha);
        return;
    }
    DrawColourParts(*this, text, line, alpha, sx, sy, 0.0f, [&](const OvGlyph2& g, float along) {
        return Point{x + along + (float)g.offset - 1.0f, y - 1.0f};
    });
}

void CFontFr::Draw_String_Transformed(float x, float y, const uint32_t* text, float xscale, float yscale,
                                      float angle, uint32_t colour, float alpha) {
    if (text == nullptr) return;
    const float xs = xscale, ys = yscale;
    const Corners colours = QuadColours(colour, alpha);
    const float b = m_texelBorder;
    if (std::fabs(angle) < kTurnThreshold) {
        y -= (float)m_ascenderOffset * ys;
        if (m_sprite >= 0) {
            DrawSpriteLine(*this, x, y, text, xs, ys, angle, colour, alpha, 0.0f);
            return;
        }
        // The one-pixel margin is scaled with the glyph.
        DrawGlyphQuads(*this, x, y, text, xs, colours, 0.0f, 0.0f,
                       [&](float pen, float top, const OvGlyph2& g, Point(&q)[4]) {
                           const float l = pen + (float)(g.offset - 1) * xs - b, t = top - ys - b;
                           const float r = pen + (float)(g.offset - 1) * xs + (float)(g.w + 2) * xs + b;
                           const float bt = top - ys + (float)(g.h + 2) * ys + b;
                           q[0] = {l, t};
                           q[1] = {r, t};
                           q[2] = {r, bt};
                           q[3] = {l, bt};
                       });
        return;
    }

    const double radians = Radians(angle);
    const Turn turn = {(float)std::cos(radians), (float)std::sin(radians), xs, ys};
    const float c = turn.c, s = turn.s;
    x -= s * ys * (float)m_ascenderOffset;
    y -= c * ys * (float)m_ascenderOffset;
    if (m_sprite >= 0) {
        CSprite* sprite = FontSprite(*this);
        if (sprite == nullptr) return;
        DrawTurnedSpriteFrames(*this, TurnedSpriteStart(*sprite, x, y, turn), turn, text,
                               [&](const OvGlyph2& g, Point at, float) {
                                   sprite->Draw((float)g.w, at.x, at.y, xs, ys, angle, colour, alpha);
                               });
        return;
    }
    // The pen runs along the turned line; DrawGlyphQuads' pen is the
    // distance along it.
    DrawGlyphQuads(*this, 0.0f, 0.0f, text, 1.0f, colours, 0.0f, 0.0f,
                   [&](float along, float, const OvGlyph2& g, Point(&q)[4]) {
                       // The quad's corner: the one-pixel margin back along and up
                       // the turned axes from the glyph's offset.
                       const Point o = turn.Along((float)(g.offset - 1)), up = turn.Down(-1.0f);
                       const Point p = {x + c * xs * along + o.x + up.x, y - s * xs * along + o.y + up.y};
                       const Point w = turn.Along((float)(g.w + 2)), h = turn.Down((float)(g.h + 2));
                       q[0] = {p.x - b, p.y - b};
                       q[1] = {p.x + w.x - b, p.y + w.y - b};
                       q[2] = {p.x + w.x + h.x + b, p.y + w.y + h.y + b};
                       q[3] = {p.x + h.x + b, p.y + h.y + b};
                   });
}

void CFontFr::Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float xscale,
                                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                            uint32_t c4, float alpha) {
    if (text == nullptr) return;
    const float xs = xscale, ys = yscale;
    const double radians = Radians(angle);
    const Turn turn = {(float)std::cos(radians), (float)std::sin(radians), xs, ys};
    const float c = turn.c, s = turn.s;
    x -= s * ys * (float)m_ascenderOffset;
    y -= c * ys * (float)m_ascenderOffset;
    const uint32_t line[4] = {c1, c2, c3, c4};
    if (m_sprite >= 0) {
        DrawSpriteColourLine(*this, x, y, true, turn, angle, text, line, alpha);
        return;
    }
    DrawColourParts(*this, text, line, alpha, xs, ys, (float)radians, [&](const OvGlyph2& g, float along) {
        // The part's corner: the one-pixel margin back along and up the
        // turned axes from the glyph's offset.
        const Point o = turn.Along((float)(g.offset - 1)), up = turn.Down(-1.0f);
        return Point{x + c * along + o.x + up.x, y - s * along + o.y + up.y};
    });
}
