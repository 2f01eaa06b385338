// Text state, line splitting, measuring, drawing and the paragraph layout.
#include "engine/graphics/text_draw.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/embedded_font.h"
#include "engine/graphics/font.h"
#include "engine/graphics/graphics_lifecycle.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/script/code/options.h"
#include "engine/support/console.h"
#include "engine/support/utf8.h"

namespace Graphics_Text {
int fontid = -1;
int halign = 0;
int valign = 0;
CFontFr* deffont = nullptr;
CFontFr* thefont = nullptr;
} // namespace Graphics_Text

using namespace Graphics_Text;

// --- the list -------------------------------------------------------------------------------------------

void TStringList::Clear() {
    for (TStringNode* n = first; n != nullptr;) {
        TStringNode* next = n->next;
        delete n;
        n = next;
    }
    first = last = nullptr;
    count = 0;
    delete[] buffer;
    buffer = nullptr;
}

TStringNode* TStringList::Add(uint32_t* text) {
    TStringNode* n = new TStringNode{};
    n->text = text;
    (last != nullptr ? last->next : first) = n;
    last = n;
    ++count;
    return n;
}

namespace {

constexpr uint32_t kCR = 13, kLF = 10, kSpace = 32;
// What a negative wrapping width becomes: wider than any text.
constexpr int kNoWrapWidth = 10000000;

bool IsLineBreak(uint32_t ch) {
    return ch == kCR || ch == kLF;
}

// Decodes text into a new buffer of its code points and a 0, owned by list;
// returns the code-point count.
int Decode(const char* text, TStringList* list) {
    const int n = utf8_strlen(text);
    uint32_t* buffer = new uint32_t[(size_t)n + 1];
    const char* cursor = text;
    for (int i = 0; i < n; ++i)
        buffer[i] = utf8_extract_char(&cursor);
    buffer[n] = 0;
    list->buffer = buffer;
    return n;
}

// Ends a line at the break at e (a 0 replaces it) and returns where the next
// line starts: past the break and past the other break character's run that
// directly follows it (CR LF, LF CR); n when e is the end of the text.
int EndLineAtBreak(uint32_t* buffer, int n, int e) {
    if (e >= n) return n;
    const uint32_t other = buffer[e] == kCR ? kLF : kCR;
    buffer[e++] = 0;
    while (e < n && buffer[e] == other)
        ++e;
    return e;
}

} // namespace

bool IsBreakableCharacter(uint32_t ch) {
    if (ch <= kSpace) return ch == 0 || ch == kSpace || (ch >= 9 && ch <= 13);
    if (ch < 0x85) return false;
    if (ch >= 0x2000 && ch <= 0x200D) return ch != 0x2007;
    return ch == 0x85 || ch == 0x1680 || ch == 0x180E || ch == 0x2028 || ch == 0x2029 || ch == 0x205F ||
           ch == 0x3000;
}

// --- state ---------------------------------------------------------------------------------------------

void MakeDefaultFont() {
    if (deffont != nullptr) return;
    if (g_isTarsel) {
        deffont = new CFontFr(g_EmbeddedFont);
        return;
    }
    const int texture =
        GR_Texture_Add(RomDisk::LoadTexture(kRomDiskDebugFont), kDebugFontWidth, kDebugFontHeight);
    deffont = new CFontFr(reinterpret_cast<const uint8_t*>(&GeneralFontTable[0]), kFontFirstCode,
                          kFontLastCode, texture);
}

bool GR_Text_Set_Font(int index) {
    if (!g_GraphicsServices.fontExists(index)) {
        MakeDefaultFont();
        fontid = -1;
        return false;
    }
    fontid = index;
    return true;
}

int GR_Text_Get_Font() {
    return fontid;
}

void GR_Text_Set_HAlign(int align) {
    halign = align == 1 || align == 2 ? align : 0;
}
int GR_Text_Get_HAlign() {
    return halign;
}
void GR_Text_Set_VAlign(int align) {
    valign = align == 1 || align == 2 ? align : 0;
}
int GR_Text_Get_VAlign() {
    return valign;
}

void SetFont() {
    thefont = nullptr;
    if (fontid >= 0 && g_GraphicsServices.fontExists(fontid)) thefont = g_GraphicsServices.fontData(fontid);
    if (thefont == nullptr) {
        MakeDefaultFont();
        thefont = deffont;
    }
}

void GR_Text_ResetToDefault() {
    fontid = -1;
    halign = 0;
    valign = 0;
    Draw_Color = g_InitialDrawColor;
    Draw_Alpha = 255;
}

void FINALIZE_Graphics_Text() {
    delete deffont;
    deffont = nullptr;
    thefont = nullptr;
    GR_Text_ResetToDefault();
}

void TextDraw_Reset() {
    delete deffont;
    deffont = nullptr;
    thefont = nullptr;
    fontid = -1;
    halign = 0;
    valign = 0;
}

// --- splitting -------------------------------------------------------------------------------------------

void Split_TextBlock(const char* text, int width, TStringList* list) {
    if (text == nullptr) return;
    list->Clear();
    const int n = Decode(text, list);
    uint32_t* buffer = list->buffer;
    const bool wrap = width >= 0;
    const int limit = wrap ? width : kNoWrapWidth;
    SetFont();
    CFontFr* font = thefont;

    int s = 0;
    while (s < n) {
        if (!wrap) {
            int e = s;
            while (e < n && !IsLineBreak(buffer[e]))
                ++e;
            list->Add(buffer + s);
            s = EndLineAtBreak(buffer, n, e);
            continue;
        }
        while (s < n && buffer[s] == kSpace)
            ++s;
        // Spaces to the end of the text make no line (and are no failure to fit).
        if (s >= n) break;

        // The characters from s whose advances add up to at most the width.
        int stop = s;
        int64_t sum = 0; // advances come from font data; no overflow on huge ones
        if (limit > 0) {
            while (stop < n && !IsLineBreak(buffer[stop])) {
                sum += font->GetShift(buffer[stop++]);
                if (sum >= limit) break;
            }
            if (sum > limit) --stop;
        }
        if (stop < n && IsLineBreak(buffer[stop])) {
            list->Add(buffer + s);
            s = EndLineAtBreak(buffer, n, stop);
            continue;
        }
        if (stop == s) {
            rel_csol.Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, width, "");
            break;
        }

        int b;
        if (stop >= n) {
            b = n;
        } else if (IsBreakableCharacter(buffer[stop])) {
            b = stop;
        } else {
            b = stop - 1;
            while (b > s && buffer[b] != kSpace)
                --b;
            if (b == s) {
                // No space: the word is longer than the line and runs past it.
                b = stop + 1;
                while (!IsBreakableCharacter(buffer[b]))
                    ++b;
            }
        }
        // A line that ends at a line break takes that break's pair with it,
        // as an unwrapped line does, so CR LF after a long word is one break.
        const int next = b < n && IsLineBreak(buffer[b]) ? EndLineAtBreak(buffer, n, b) : b + 1;
        int e = b;
        while (e > s && IsBreakableCharacter(buffer[e - 1]))
            --e;
        buffer[e] = 0;
        list->Add(buffer + s);
        s = next;
    }
}

// --- measuring -------------------------------------------------------------------------------------------

int GR_Text_Width(const char* text, int, int width) {
    TStringList list;
    Split_TextBlock(text, width, &list);
    int widest = 0;
    for (TStringNode* n = list.first; n != nullptr; n = n->next) {
        const int w = thefont->TextWidth(n->text, 0.0f);
        if (w > widest) widest = w;
    }
    return widest;
}

int GR_Text_Height(const char* text, int sep, int width) {
    TStringList list;
    Split_TextBlock(text, width, &list);
    if (list.count == 0) return 0;
    const int h = thefont->TextHeight(list.buffer);
    if (sep < 0) sep = h;
    return h + sep * (list.count - 1);
}

// --- drawing ---------------------------------------------------------------------------------------------

namespace {

// The left edge of a line drawn at x under the horizontal alignment (a left
// aligned line is not measured); the half is an integer division.
float AlignedLeft(float x, const uint32_t* line) {
    if (halign == 0) return x;
    const int w = thefont->TextWidth(line, 0.0f);
    return halign == 1 ? x - (float)(w / 2) : x - (float)w;
}

// Draws the lines of a split text top to bottom from (x, y), sep apart.
template <typename DrawLine>
void DrawLines(const TStringList& list, float x, float y, int sep, DrawLine drawLine) {
    for (TStringNode* n = list.first; n != nullptr; n = n->next) {
        if (n->text[0] != 0) drawLine(AlignedLeft(x, n->text), y, n->text);
        y += (float)sep;
    }
}

// The turned layout of the transformed forms: each line steps by sep *
// yscale along the turned downward axis; alignment moves along the turned x
// axis. DrawLine gets the line's position and text.
template <typename DrawLine>
void DrawLinesTransformed(const TStringList& list, float x, float y, int sep, float xscale, float yscale,
                          float angle, DrawLine drawLine) {
    if (sep < 0) sep = thefont->TextHeight(list.buffer);
    const float radians = angle * 3.1415927f / 180.0f;
    const float s = sinf(radians), c = cosf(radians);
    const float stepX = (float)sep * yscale * s, stepY = (float)sep * yscale * c;
    const float n = (float)list.count;
    if (valign == 1) {
        x -= n * stepX / 2.0f;
        y -= n * stepY / 2.0f;
    } else if (valign == 2) {
        x -= n * stepX;
        y -= n * stepY;
    }
    for (TStringNode* node = list.first; node != nullptr; node = node->next) {
        if (node->text[0] != 0) {
            const float w = (float)thefont->TextWidth(node->text, 0.0f);
            float o = 0.0f;
            if (halign == 1)
                o = -(w * xscale / 2.0f);
            else if (halign == 2)
                o = -(w * xscale);
            drawLine(x + o * c, y - o * s, node->text);
        }
        x += stepX;
        y += stepY;
    }
}

// Runs a drawing as the graphics profiler's "Text" block.
struct TextPerfBlock {
    TextPerfBlock() { GraphicsPerf::Push(0xFFFF00, "Text"); }
    ~TextPerfBlock() { GraphicsPerf::Pop(); }
    TextPerfBlock(const TextPerfBlock&) = delete;
    TextPerfBlock& operator=(const TextPerfBlock&) = delete;
};

} // namespace

void GR_Text_Draw(float x, float y, const char* text, int sep, int width) {
    if (text == nullptr) return;
    TextPerfBlock perf;
    TStringList list;
    Split_TextBlock(text, width, &list);
    const int n = list.count;
    const int h = thefont->TextHeight(list.buffer);
    if (sep <= 0) sep = h;
    if (valign == 1)
        y = y - (float)(h / 2) - (float)(sep * (n - 1) / 2);
    else if (valign == 2)
        y = y - (float)h - (float)(sep * (n - 1));
    const uint32_t colour = GR_Draw_Get_Color();
    const float alpha = GR_Draw_Get_Alpha();
    CFontFr* font = thefont;
    DrawLines(list, x, y, sep, [&](float lx, float ly, const uint32_t* line) {
        font->Draw_String(lx, ly, line, colour, alpha);
    });
}

void GR_Text_Draw_Color(float x, float y, const char* text, int sep, int width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha) {
    if (text == nullptr) return;
    TStringList list;
    Split_TextBlock(text, width, &list);
    const int n = list.count;
    if (sep < 0) sep = thefont->TextHeight(list.buffer);
    if (valign == 1)
        y -= (float)(sep * n / 2);
    else if (valign == 2)
        y -= (float)(sep * n);
    CFontFr* font = thefont;
    DrawLines(list, x, y, sep, [&](float lx, float ly, const uint32_t* line) {
        font->Draw_String_Color(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

void GR_Text_Draw_Transformed(float x, float y, const char* text, int sep, int width, float xscale,
                              float yscale, float angle) {
    if (text == nullptr) return;
    TextPerfBlock perf;
    TStringList list;
    Split_TextBlock(text, width, &list);
    const uint32_t colour = GR_Draw_Get_Color();
    const float alpha = GR_Draw_Get_Alpha();
    CFontFr* font = thefont;
    const float xs = font->m_xscale * xscale, ys = font->m_yscale * yscale;
    DrawLinesTransformed(list, x, y, sep, xscale, yscale, angle,
                         [&](float lx, float ly, const uint32_t* line) {
                             font->Draw_String_Transformed(lx, ly, line, xs, ys, angle, colour, alpha);
                         });
}

void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int sep, int width, float xscale,
                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                    uint32_t c4, float alpha) {
    if (text == nullptr) return;
    TStringList list;
    Split_TextBlock(text, width, &list);
    CFontFr* font = thefont;
    const float xs = font->m_xscale * xscale, ys = font->m_yscale * yscale;
    DrawLinesTransformed(
        list, x, y, sep, xscale, yscale, angle, [&](float lx, float ly, const uint32_t* line) {
            font->Draw_String_Transformed_Color(lx, ly, line, xs, ys, angle, c1, c2, c3, c4, alpha);
        });
}

// --- paragraph layout ------------------------------------------------------------------------------------

namespace {

// The running state of one layout.
struct ParagraphLayout {
    TStringList* list;
    CFontFr* font;
    float width;
    float charSpacing;
    float lineStep; // line height + line spacing
    float paragraphSpacing;
    float spaceAdvance;
    float y = 0.0f;

    void AddLine(uint32_t* text, float lineWidth, int words, bool lastLine) {
        TStringNode* n = list->Add(text);
        n->y = y;
        n->width = lineWidth;
        n->words = words;
        n->lastLine = lastLine ? 1 : 0;
        y += lineStep;
    }

    // One paragraph, from p to its terminating 0 at end, laid into lines of
    // at most width.
    void Wrap(uint32_t* p, uint32_t* end) {
        while (*p == kSpace)
            ++p;
        if (*p == 0) {
            y += lineStep + paragraphSpacing;
            return;
        }
        uint32_t* lineStart = p;
        float lineWidth = 0.0f;
        int words = 0;
        while (*p != 0) {
            uint32_t* word = p;
            while (*p != 0 && *p != kSpace)
                ++p;
            const float wordWidth = font->TextWidthN(word, (int)(p - word), charSpacing);
            // A run of spaces after the word becomes one.
            if (*p == kSpace && p[1] == kSpace) {
                uint32_t* rest = p + 1;
                while (*rest == kSpace)
                    ++rest;
                memmove(p + 1, rest, ((size_t)(end - rest) + 1) * sizeof(uint32_t));
                end -= rest - (p + 1);
            }
            // Nothing but this word (and perhaps one space) is left.
            const bool lastWord = *p == 0 || p[1] == 0;
            if (words > 0 && lineWidth + wordWidth > width) {
                word[-1] = 0;
                AddLine(lineStart, lineWidth, words, false);
                lineStart = word;
                lineWidth = wordWidth;
                words = 1;
            } else if (words == 0 && wordWidth > width && !lastWord) {
                // Alone on its line; a word that ends the paragraph is left
                // to the paragraph's last line instead, so that no empty
                // line follows it.
                *p = 0;
                AddLine(word, wordWidth, 1, false);
                lineStart = p + 1;
            } else {
                lineWidth += (words > 0 ? spaceAdvance : 0.0f) + wordWidth;
                ++words;
            }
            if (*p != 0) ++p;
        }
        AddLine(lineStart, font->TextWidthN(lineStart, (int)(end - lineStart), charSpacing), words, true);
        y += paragraphSpacing;
    }
};

} // namespace

void Split_TextBlock_IDEstyle(const char* text, TStringList* list, float width, float height, int align,
                              bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing,
                              float* outWidth, float* outHeight) {
    list->Clear();
    SetFont();
    const int n = Decode(text != nullptr ? text : "", list);
    uint32_t* buffer = list->buffer;
    ParagraphLayout layout{list,
                           thefont,
                           width,
                           charSpacing,
                           (float)thefont->m_height + lineSpacing,
                           paragraphSpacing,
                           (float)thefont->GetShift(kSpace) + charSpacing};

    int p = 0;
    while (true) {
        const int start = p;
        while (p < n && !IsLineBreak(buffer[p]))
            ++p;
        const int end = p;
        while (p < n && IsLineBreak(buffer[p]))
            buffer[p++] = 0;
        const bool last = p >= n;
        if (last && end == start) break;
        if (wrap) {
            layout.Wrap(buffer + start, buffer + end);
        } else {
            layout.AddLine(buffer + start, (float)thefont->TextWidth(buffer + start, charSpacing), 0, last);
            if (last) layout.y += paragraphSpacing;
        }
        if (last) break;
    }

    const float textHeight = layout.y - lineSpacing - paragraphSpacing;
    float widest = 0.0f;
    for (TStringNode* node = list->first; node != nullptr; node = node->next)
        if (node->width > widest) widest = node->width;
    if (outWidth != nullptr) *outWidth = widest;
    if (outHeight != nullptr) *outHeight = textHeight;

    const int vertical = (align >> 8) & 0xFF, horizontal = align & 0xFF;
    float down = 0.0f;
    if (wrap && vertical == 2) down = height - textHeight;
    if (wrap && vertical == 1) down = (height - textHeight) / 2.0f;
    const float against = wrap ? width : widest;
    for (TStringNode* node = list->first; node != nullptr; node = node->next) {
        node->y += down;
        if (horizontal == 1)
            node->x = (against - node->width) / 2.0f;
        else if (horizontal == 2)
            node->x = against - node->width;
        else if (horizontal == 3 && !node->lastLine && node->words > 1)
            node->spacing = (against - node->width) / (float)(node->words - 1);
    }
}

void GR_StringList_Draw_IDEstyle(float x, float y, TStringList* list, float a, float b, float c) {
    SetFont();
    const float alpha = GR_Draw_Get_Alpha();
    for (TStringNode* node = list->first; node != nullptr; node = node->next)
        if (node->text[0] != 0)
            thefont->Draw_String_IDEstyle(x + node->x, y + node->y, node->text, Draw_Color, alpha, a,
                                          node->spacing, b, c);
}
