// Text layout and drawing: the text state (current font and alignments),
// splitting UTF-8 text into lines by its breaks and by word wrapping,
// measuring, drawing line by line through the current font (font.h), and the
// paragraph layout of sequence text.
//
// Callers: the text builtins, the high-score table, the host's in-view
// message windows, sequence text tracks; the runner resets the state when
// the game ends or restarts (GR_Text_ResetToDefault). Main thread only.
//
// Line breaks: CR (13) and LF (10) each end a line; an LF run directly after
// a CR, or a CR run directly after an LF, belongs to that break (CR LF and
// LF CR are one break); two equal breaks in a row make an empty line.
//
// Wrapping (width >= 0): each line starts after its leading spaces; the
// unscaled advances of its characters add up to at most the width; it breaks
// at the character where that stops when it is breakable
// (IsBreakableCharacter), else at the last space before it, else (a word
// longer than the line) at the first breakable character after it, so the
// word stays whole and overflows; breakable characters at its end are
// trimmed. A negative width means no wrapping. When not even one character
// fits, the lines so far are kept and the release console reports
// "string \"%s\" with width %d - unable to fit\ncallstack - %s\n".
//
// sep is the distance between the tops of successive lines.
#pragma once

#include <cstdint>

class CFontFr;

// One line of a split or laid-out text (40 bytes). text points into the
// list's code-point buffer and ends at a 0 written into it. The splitter
// fills next and text only; the paragraph layout fills every field.
struct TStringNode {
    TStringNode* next;
    uint32_t* text;
    float x; // offset of the line from the drawing position
    float y;
    float spacing;    // extra spacing per space (justified lines)
    float width;      // width of the line in the font
    uint8_t lastLine; // last line of its paragraph
    int words;        // words on the line
};
static_assert(sizeof(TStringNode) == 40);

// The lines of one text and the code-point buffer they point into, both
// owned by the list; Clear (and the destructor) frees them.
struct TStringList {
    TStringNode* first = nullptr;
    TStringNode* last = nullptr;
    int count = 0;
    uint32_t* buffer = nullptr; // the text as code points, ending in 0

    TStringList() = default;
    ~TStringList() { Clear(); }
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    void Clear();
    // Appends a node whose other fields are 0.
    TStringNode* Add(uint32_t* text);
};

// The text state. fontid: the current font index, -1 for the default font;
// halign 0 left, 1 centre, 2 right; valign 0 top, 1 middle, 2 bottom;
// deffont: the default font, made on first need; thefont: the font of the
// operation in progress.
namespace Graphics_Text {
extern int fontid;
extern int halign;
extern int valign;
extern CFontFr* deffont;
extern CFontFr* thefont;
} // namespace Graphics_Text

// 0, 9 to 13, 32, 0x85, 0x1680, 0x180E, 0x2000 to 0x2006, 0x2008 to 0x200D,
// 0x2028, 0x2029, 0x205F and 0x3000 (not 0xA0 or 0x2007).
bool IsBreakableCharacter(uint32_t ch);

// Stores index when the font table holds it and returns true; otherwise
// makes sure the default font exists, stores -1 and returns false.
bool GR_Text_Set_Font(int index);
int GR_Text_Get_Font();
// 1 and 2 are stored as given, anything else as 0.
void GR_Text_Set_HAlign(int align);
int GR_Text_Get_HAlign();
void GR_Text_Set_VAlign(int align);
int GR_Text_Get_VAlign();

// Graphics_Text::thefont = the current font when the table holds it, else
// the default font (made when missing).
void SetFont();
// Makes the default font when there is none: the embedded font
// (embedded_font.h) for game data of the current major version (g_isTarsel),
// else the debug font over the built-in debug-font image (builtin_images.h).
// It is kept until the text state is reset.
void MakeDefaultFont();

// Selects the font (SetFont) and splits text into list (cleared first) with
// its advances: width < 0 no wrapping, else wrapping at width pixels. A null
// text leaves the list as it is.
void Split_TextBlock(const char* text, int width, TStringList* list);

// The widest line's CFontFr::TextWidth(line, 0); 0 for no lines (sep is not
// used).
int GR_Text_Width(const char* text, int sep, int width);
// Line height + sep * (lines - 1), sep < 0 meaning the line height; 0 for
// no lines.
int GR_Text_Height(const char* text, int sep, int width);

// Draw the lines of text from (x, y) by the alignments; empty lines draw
// nothing but take their place; a null text draws nothing.
// GR_Text_Draw: the draw colour and alpha; sep <= 0 means the line height h;
// the first top is y - h/2 - (sep*(n-1))/2 for middle, y - h - sep*(n-1) for
// bottom alignment; a line of width w starts at x - w/2 (centre) or x - w
// (right); halves are integer divisions.
void GR_Text_Draw(float x, float y, const char* text, int sep, int width);
// Four corner colours and an alpha of 0..1; sep < 0 means the line height;
// the first top is y - (sep*n)/2 for middle, y - sep*n for bottom alignment.
void GR_Text_Draw_Color(float x, float y, const char* text, int sep, int width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
// Scaled and turned by angle degrees about (x, y): lines step by
// sep * yscale along the turned downward axis (sep < 0: the line height;
// sep 0 draws every line in one place); middle alignment starts n/2 steps
// back, bottom n steps; alignment offsets run along the turned x axis and are
// not rounded. The font's own scales multiply xscale and yscale.
void GR_Text_Draw_Transformed(float x, float y, const char* text, int sep, int width, float xscale,
                              float yscale, float angle);
void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int sep, int width, float xscale,
                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                    uint32_t c4, float alpha);

// The paragraph layout of sequence text, into list (cleared first): the
// text is cut into paragraphs at runs of CR and LF (an empty last paragraph
// is dropped); without wrap each paragraph is one line, with wrap the words
// (runs of non-spaces, runs of spaces kept as one) are laid into lines of at
// most width, a word wider than that alone on its line. Each node gets its
// x and y offset, width, word count and last-line flag. align bits 0-7:
// 0 left, 1 centre, 2 right, 3 justify (every line but a paragraph's last
// with more than one word spreads to the width through its spaces), against
// width when wrapping and the widest line otherwise; bits 8-15 (wrap only):
// 1 middle, 2 bottom within height. The text's height and widest line go to
// outWidth and outHeight when those are not null.
void Split_TextBlock_IDEstyle(const char* text, TStringList* list, float width, float height, int align,
                              bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing,
                              float* outWidth, float* outHeight);
// Draws every non-empty line of a laid-out list at (x, y) plus its offsets
// in the draw colour and alpha, with a as the character spacing and the
// line's extra spacing per space.
void GR_StringList_Draw_IDEstyle(float x, float y, TStringList* list, float a, float b, float c);

// Font -1, both alignments 0, Draw_Color = g_InitialDrawColor, Draw_Alpha =
// 255 (the game's end or restart).
void GR_Text_ResetToDefault();

// Back to the start values (tests): the default font deleted, font -1, both
// alignments 0.
void TextDraw_Reset();
