// Text layout and drawing: line breaks and word wrapping as lines of code
// points, measuring, where each drawing form places its lines (through a font
// that records its calls), the paragraph layout with its alignments and the
// text state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "tests/graphics/fixed_font.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/text_draw.h"
#include "engine/host/engine_services.h"
#include "engine/support/console.h"
#include "engine/support/utf8.h"

namespace {

// Code points as UTF-8, so that lines compare as strings.
std::string Utf8(const uint32_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        char bytes[4];
        char* cursor = bytes;
        utf8_add_char(&cursor, *text);
        out.append(bytes, cursor);
    }
    return out;
}

std::vector<std::string> Lines(const TStringList& list) {
    std::vector<std::string> out;
    for (TStringNode* n = list.first; n != nullptr; n = n->next)
        out.push_back(Utf8(n->text));
    return out;
}

using StringList = std::vector<std::string>;

// One font call: its kind, position, text, scales, angle, colours, alpha and
// the spacing per space of paragraph text.
struct FontCall {
    std::string kind;
    float x, y;
    std::string text;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t colour = 0, c4 = 0;
    float alpha = 0, spaceSpacing = 0;
};

// The fixed-advance font (advance 10) with a line height of 15, recording
// every line it is asked to draw instead of drawing it.
class RecordingFont : public CFixedFont {
public:
    RecordingFont() { m_height = 15; }
    void Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha) override {
        calls.push_back({"plain", x, y, Utf8(text), 1, 1, 0, colour, colour, alpha});
    }
    void Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t, uint32_t,
                           uint32_t c4, float alpha) override {
        calls.push_back({"color", x, y, Utf8(text), 1, 1, 0, c1, c4, alpha});
    }
    void Draw_String_Transformed(float x, float y, const uint32_t* text, float xs, float ys, float angle,
                                 uint32_t colour, float alpha) override {
        calls.push_back({"turned", x, y, Utf8(text), xs, ys, angle, colour, colour, alpha});
    }
    void Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float xs, float ys,
                                       float angle, uint32_t c1, uint32_t, uint32_t, uint32_t c4,
                                       float alpha) override {
        calls.push_back({"turned color", x, y, Utf8(text), xs, ys, angle, c1, c4, alpha});
    }
    void Draw_String_IDEstyle(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float,
                              float spaceSpacing, float, float) override {
        calls.push_back({"ide", x, y, Utf8(text), 1, 1, 0, colour, colour, alpha, spaceSpacing});
    }
    std::vector<FontCall> calls;
};

std::vector<std::string> g_console;

class TextDraw : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_console.clear();
        g_pConsoleListener = [](bool, const char* text) { g_console.emplace_back(text); };
        // The recording font stands in as the default font; the reset deletes it.
        font_ = new RecordingFont();
        Graphics_Text::deffont = font_;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Engine_ResetForTests();
    }

    static StringList Split(const std::string& text, int width) {
        TStringList list;
        Split_TextBlock(text.c_str(), width, &list);
        return Lines(list);
    }
    // (x, y) of each recorded call.
    std::vector<std::pair<float, float>> Places() const {
        std::vector<std::pair<float, float>> out;
        for (const FontCall& c : font_->calls)
            out.emplace_back(c.x, c.y);
        return out;
    }

    RecordingFont* font_ = nullptr;
};

TEST_F(TextDraw, LineBreaksPairCrLfAndLfCrButNotTwoEqualBreaks) {
    struct Case {
        const char* text;
        StringList lines;
    };
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"", {}},
        {"\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC", {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}},
    };
    for (const Case& c : cases) {
        // Wide enough wrapping changes nothing here.
        EXPECT_EQ(Split(c.text, -1), c.lines) << c.text;
        EXPECT_EQ(Split(c.text, 200), c.lines) << c.text;
    }
    TStringList list;
    Split_TextBlock(nullptr, -1, &list);
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(g_console.empty());
}

TEST_F(TextDraw, WordWrappingAtAdvanceTen) {
    struct Case {
        const char* text;
        int width;
        StringList lines;
    };
    const Case cases[] = {
        {"hello world", 60, {"hello", "world"}},
        {"hello world", 200, {"hello world"}},
        {"hello world", 110, {"hello world"}},
        {"hello world", 109, {"hello", "world"}},
        // A word longer than the line stays whole and runs past it.
        {"abcdefgh ij", 30, {"abcdefgh", "ij"}},
        {"ij abcdefgh kl", 30, {"ij", "abcdefgh", "kl"}},
        // Spaces before the wrap point are trimmed; the next line skips its leading ones.
        {"ab    cdef", 50, {"ab", "cdef"}},
        {"ab   cd", 30, {"ab", "cd"}},
        // A no-break space joins its neighbours into one word.
        {"ab\xC2\xA0"
         "cd ef",
         30,
         {"ab\xC2\xA0"
          "cd",
          "ef"}},
        // Breaks inside wrapped text, including CR LF right after an overflowing word.
        {"ab\r\ncd", 100, {"ab", "cd"}},
        {"ab\n\ncd", 100, {"ab", "", "cd"}},
        {"abcdefgh\r\nij", 30, {"abcdefgh", "ij"}},
        // Trailing spaces after the last wrap make no line.
        {"ab cd   ", 30, {"ab", "cd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, c.width), c.lines) << c.text << " at " << c.width;
    EXPECT_TRUE(g_console.empty());
}

TEST_F(TextDraw, TextThatCannotFitKeepsItsLinesAndSaysSo) {
    EXPECT_EQ(Split("\nabc", 5), StringList{""});
    ASSERT_EQ(g_console.size(), 1u);
    EXPECT_EQ(g_console[0], "string \"\nabc\" with width 5 - unable to fit\ncallstack - \n");
    g_console.clear();
    EXPECT_EQ(Split("abc", 0), StringList{});
    EXPECT_EQ(g_console.size(), 1u);
}

TEST_F(TextDraw, WidthAndHeight) {
    EXPECT_EQ(GR_Text_Height("a\nb", -1, -1), 30);
    EXPECT_EQ(GR_Text_Height("a\nb", 20, -1), 35);
    EXPECT_EQ(GR_Text_Height("a\nb", 0, -1), 15);
    EXPECT_EQ(GR_Text_Height("hello world", -1, 60), 30);
    EXPECT_EQ(GR_Text_Height("", -1, -1), 0);
    EXPECT_EQ(GR_Text_Height(nullptr, -1, -1), 0);
    EXPECT_EQ(GR_Text_Width("abc\nabcd\nab", 99, -1), 40);
    EXPECT_EQ(GR_Text_Width("hello world", 0, 60), 50);
    EXPECT_EQ(GR_Text_Width(nullptr, 0, -1), 0);
    font_->m_xscale = 1.5f;
    font_->m_yscale = 2.0f;
    EXPECT_EQ(GR_Text_Width("abc", 0, -1), 45);
    EXPECT_EQ(GR_Text_Height("a\nb", -1, -1), 60);
}

TEST_F(TextDraw, DrawPlacesLinesByTheAlignments) {
    using PlaceList = std::vector<std::pair<float, float>>;
    struct Case {
        int halign, valign, sep;
        const char* text;
        PlaceList places;
    };
    const Case cases[] = {
        {0, 0, 20, "a\nbb\nccc", {{100, 100}, {100, 120}, {100, 140}}},
        // sep 0 (and below) is the line height.
        {0, 0, 0, "a\nb", {{100, 100}, {100, 115}}},
        {0, 0, -3, "a\nb", {{100, 100}, {100, 115}}},
        // Middle: y - 15/2 - (15 * 2)/2.
        {0, 1, 15, "a\nb\nc", {{100, 78}, {100, 93}, {100, 108}}},
        {0, 1, 15, "a\nb", {{100, 86}, {100, 101}}},
        {0, 2, 15, "a\nb\nc", {{100, 55}, {100, 70}, {100, 85}}},
        // Centre and right by each line's own width, halves truncated.
        {1, 0, 20, "abc\nab", {{85, 100}, {90, 100 + 20}}},
        {2, 0, 20, "abc\nab", {{70, 100}, {80, 120}}},
        // An empty line draws nothing but takes its place.
        {0, 0, 20, "a\n\nc", {{100, 100}, {100, 140}}},
    };
    OvFRL_draw_set_colour(0x123456);
    OvFRL_draw_set_alpha(0.5f);
    for (const Case& c : cases) {
        font_->calls.clear();
        GR_Text_Set_HAlign(c.halign);
        GR_Text_Set_VAlign(c.valign);
        GR_Text_Draw(100, 100, c.text, c.sep, -1);
        EXPECT_EQ(Places(), c.places) << c.text << " h" << c.halign << " v" << c.valign << " sep " << c.sep;
    }
    ASSERT_FALSE(font_->calls.empty());
    EXPECT_EQ(font_->calls[0].kind, "plain");
    EXPECT_EQ(font_->calls[0].colour, GR_Draw_Get_Color());
    EXPECT_FLOAT_EQ(font_->calls[0].alpha, 127.0f / 255.0f);

    font_->calls.clear();
    GR_Text_Draw(0, 0, nullptr, 0, -1);
    EXPECT_TRUE(font_->calls.empty());
}

TEST_F(TextDraw, ColourFormKeepsSepZeroAndCentresOnAllLines) {
    using PlaceList = std::vector<std::pair<float, float>>;
    GR_Text_Set_VAlign(1);
    GR_Text_Draw_Color(100, 100, "a\nb\nc", 15, -1, 1, 2, 3, 4, 0.25f);
    EXPECT_EQ(Places(), (PlaceList{{100, 78}, {100, 93}, {100, 108}})); // y - (15 * 3)/2
    EXPECT_EQ(font_->calls[0].kind, "color");
    EXPECT_EQ(font_->calls[0].colour, 1u);
    EXPECT_EQ(font_->calls[0].c4, 4u);
    EXPECT_FLOAT_EQ(font_->calls[0].alpha, 0.25f);

    font_->calls.clear();
    GR_Text_Set_VAlign(2);
    GR_Text_Draw_Color(100, 100, "a\nb", -1, -1, 1, 2, 3, 4, 1.0f);
    EXPECT_EQ(Places(), (PlaceList{{100, 70}, {100, 85}}));

    font_->calls.clear();
    GR_Text_Set_VAlign(0);
    GR_Text_Draw_Color(100, 100, "a\nb", 0, -1, 1, 2, 3, 4, 1.0f);
    EXPECT_EQ(Places(), (PlaceList{{100, 100}, {100, 100}}));
}

TEST_F(TextDraw, TransformedFormsStepAlongTheTurnedAxes) {
    font_->m_xscale = 2.0f;
    font_->m_yscale = 2.0f;
    // Unturned: the step is sep * yscale; sep -1 is the scaled line height (30).
    GR_Text_Draw_Transformed(10, 20, "ab\ncd", -1, -1, 1.0f, 0.5f, 0.0f);
    ASSERT_EQ(font_->calls.size(), 2u);
    EXPECT_EQ(font_->calls[0].kind, "turned");
    EXPECT_FLOAT_EQ(font_->calls[1].y, 20 + 15);
    EXPECT_FLOAT_EQ(font_->calls[0].xscale, 2.0f);
    EXPECT_FLOAT_EQ(font_->calls[0].yscale, 1.0f);

    // sep 0 draws every line in one place.
    font_->calls.clear();
    GR_Text_Draw_Transformed(10, 20, "ab\ncd", 0, -1, 1, 1, 0);
    EXPECT_EQ(Places(), (std::vector<std::pair<float, float>>{{10, 20}, {10, 20}}));

    // Turned 90 degrees: lines step along +x; right alignment moves each
    // line back along the turned x axis (downward on screen) by its width,
    // which is measured in the font's scale (2 * 10 per character).
    font_->calls.clear();
    GR_Text_Set_HAlign(2);
    GR_Text_Set_VAlign(2);
    GR_Text_Draw_Transformed_Color(100, 100, "ab\nc", 10, -1, 1.5f, 2.0f, 90.0f, 5, 6, 7, 8, 1.0f);
    ASSERT_EQ(font_->calls.size(), 2u);
    EXPECT_EQ(font_->calls[0].kind, "turned color");
    EXPECT_FLOAT_EQ(font_->calls[0].angle, 90.0f);
    EXPECT_FLOAT_EQ(font_->calls[0].xscale, 3.0f);
    // Start: n steps of (20, 0) back = (60, 100); offset -(40 * 1.5) along x.
    EXPECT_NEAR(font_->calls[0].x, 60, 1e-3);
    EXPECT_NEAR(font_->calls[0].y, 160, 1e-3);
    EXPECT_NEAR(font_->calls[1].x, 80, 1e-3);
    EXPECT_NEAR(font_->calls[1].y, 130, 1e-3);

    // Middle alignment starts half of the n steps back, unrounded.
    font_->calls.clear();
    GR_Text_Set_HAlign(0);
    GR_Text_Set_VAlign(1);
    GR_Text_Draw_Transformed(0, 0, "a\nb\nc", 5, -1, 1, 1, 0);
    EXPECT_FLOAT_EQ(font_->calls[0].y, -7.5f);
}

TEST_F(TextDraw, ParagraphLayoutWithoutWrap) {
    TStringList list;
    float w = -1, h = -1;
    Split_TextBlock_IDEstyle("a\n\n\nbbb\r\n", &list, 0, 0, 2, false, 0, 3, 7, &w, &h);
    ASSERT_EQ(Lines(list), (StringList{"a", "bbb"}));
    EXPECT_EQ(list.first->lastLine, 0);
    EXPECT_EQ(list.last->lastLine, 1);
    EXPECT_FLOAT_EQ(list.last->y, 18); // 15 + line spacing 3
    EXPECT_FLOAT_EQ(w, 30);
    EXPECT_FLOAT_EQ(h, 33); // two lines of 18, less the last line and paragraph spacing
    // Right alignment against the widest line.
    EXPECT_FLOAT_EQ(list.first->x, 20);
    EXPECT_FLOAT_EQ(list.last->x, 0);
}

TEST_F(TextDraw, ParagraphLayoutWrapsWordsAndJustifiesAllButLastLines) {
    struct Node {
        std::string text;
        float x, y, spacing, width;
        int lastLine, words;
        bool operator==(const Node&) const = default;
    };
    auto nodes = [](const TStringList& list) {
        std::vector<Node> out;
        for (TStringNode* n = list.first; n != nullptr; n = n->next)
            out.push_back({Utf8(n->text), n->x, n->y, n->spacing, n->width, n->lastLine, n->words});
        return out;
    };
    TStringList list;
    float w = 0, h = 0;
    // Width 60: "aa bb" (50) takes no third word; runs of spaces become one.
    Split_TextBlock_IDEstyle("aa   bb cc dd\n\nee ff", &list, 60, 100, 3, true, 0, 1, 4, &w, &h);
    EXPECT_EQ(nodes(list), (std::vector<Node>{{"aa bb", 0, 0, 10, 50, 0, 2},
                                              {"cc dd", 0, 16, 0, 50, 1, 2},
                                              {"ee ff", 0, 36, 0, 50, 1, 2}}));
    EXPECT_FLOAT_EQ(w, 50);
    EXPECT_FLOAT_EQ(h, 51);

    // A word wider than the line stands alone; one that ends its paragraph
    // is its last line, with no empty line after it.
    Split_TextBlock_IDEstyle("abcdefgh ij\nij abcdefgh\nabcdefgh ", &list, 30, 0, 0, true, 0, 0, 0, &w, &h);
    EXPECT_EQ(Lines(list), (StringList{"abcdefgh", "ij", "ij", "abcdefgh", "abcdefgh "}));
    std::vector<int> last;
    for (TStringNode* n = list.first; n != nullptr; n = n->next)
        last.push_back(n->lastLine);
    EXPECT_EQ(last, (std::vector<int>{0, 1, 0, 1, 1}));
    EXPECT_FLOAT_EQ(h, 75);

    // Centred across the width and moved to the bottom of the height; a
    // paragraph of spaces only takes room.
    Split_TextBlock_IDEstyle("ab\n   \nabcd", &list, 100, 100, 0x201, true, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(nodes(list), (std::vector<Node>{{"ab", 40, 55, 0, 20, 1, 1}, {"abcd", 30, 85, 0, 40, 1, 1}}));

    // The lines draw at the position plus their offsets, with their spacing.
    font_->calls.clear();
    Split_TextBlock_IDEstyle("aa bb cc", &list, 60, 0, 3, true, 0, 0, 0, nullptr, nullptr);
    GR_StringList_Draw_IDEstyle(5, 6, &list, 0, 0, 0);
    ASSERT_EQ(font_->calls.size(), 2u);
    EXPECT_EQ(font_->calls[0].text, "aa bb");
    EXPECT_FLOAT_EQ(font_->calls[0].spaceSpacing, 10);
    EXPECT_FLOAT_EQ(font_->calls[1].y, 6 + 15);
}

TEST_F(TextDraw, TextStateAndFontChoice) {
    struct Case {
        int given, stored;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{-1, 0}}) {
        GR_Text_Set_HAlign(c.given);
        GR_Text_Set_VAlign(c.given);
        EXPECT_EQ(GR_Text_Get_HAlign(), c.stored);
        EXPECT_EQ(GR_Text_Get_VAlign(), c.stored);
    }

    // Without a font table every index falls back to the default font.
    EXPECT_FALSE(GR_Text_Set_Font(3));
    EXPECT_EQ(GR_Text_Get_Font(), -1);
    SetFont();
    EXPECT_EQ(Graphics_Text::thefont, font_);

    // A font the table holds is chosen while it exists.
    static RecordingFont tableFont;
    static bool exists;
    exists = true;
    g_GraphicsServices.fontExists = [](int index) { return index == 2 && exists; };
    g_GraphicsServices.fontData = [](int index) -> CFontFr* { return index == 2 ? &tableFont : nullptr; };
    EXPECT_TRUE(GR_Text_Set_Font(2));
    EXPECT_EQ(GR_Text_Get_Font(), 2);
    GR_Text_Draw(0, 0, "x", 0, -1);
    EXPECT_EQ(tableFont.calls.size(), 1u);
    exists = false;
    GR_Text_Draw(0, 0, "y", 0, -1);
    EXPECT_EQ(tableFont.calls.size(), 1u);
    EXPECT_EQ(font_->calls.size(), 1u);

    g_InitialDrawColor = 0xFF00FF00u;
    OvFRL_draw_set_alpha(0.2f);
    GR_Text_Set_HAlign(2);
    GR_Text_ResetToDefault();
    EXPECT_EQ(GR_Text_Get_Font(), -1);
    EXPECT_EQ(GR_Text_Get_HAlign(), 0);
    EXPECT_EQ(Draw_Color, 0xFF00FF00u);
    EXPECT_EQ(Draw_Alpha, 255);
}

TEST(TextDrawBreakable, BreakableCharacters) {
    for (uint32_t c : {0u, 9u, 10u, 13u, 32u, 0x85u, 0x1680u, 0x180Eu, 0x2000u, 0x2006u, 0x2008u, 0x200Du,
                       0x2028u, 0x2029u, 0x205Fu, 0x3000u})
        EXPECT_TRUE(IsBreakableCharacter(c)) << c;
    for (uint32_t c : {8u, 14u, 33u, 0xA0u, 0x2007u, 0x200Eu, 0xFEFFu, 0x61u})
        EXPECT_FALSE(IsBreakableCharacter(c)) << c;
}

} // namespace
