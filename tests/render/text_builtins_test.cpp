// The text builtins over the text layout: alignment and font state, measuring
// and drawing with the default font.
#include "engine/graphics/text_draw.h"
#include "tests/render/sprite_draw_fixture.h"

namespace {

using drawtest::DrawBuiltins;
using drawtest::Vertex24;

using TextBuiltins = DrawBuiltins;

TEST_F(TextBuiltins, AlignmentsKeepOneAndTwoAndMissingFontsSelectTheDefault) {
    const int cases[][2] = {{1, 1}, {2, 2}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        Call("draw_set_halign", Nums({(double)c[0]}));
        Call("draw_set_valign", Nums({(double)c[0]}));
        EXPECT_EQ(Call("draw_get_halign", {}).val, c[1]) << c[0];
        EXPECT_EQ(Call("draw_get_valign", {}).val, c[1]) << c[0];
    }
    Call("draw_set_font", Nums({5}));
    EXPECT_EQ(Call("draw_get_font", {}).val, -1);
}

TEST_F(TextBuiltins, MeasuresAndDrawsWithTheCurrentFont) {
    const double one = Call("string_width", {TextArg("ab")}).val;
    EXPECT_GT(one, 0);
    EXPECT_EQ(Call("string_width", {TextArg("ab\nab")}).val, one);
    const double line = Call("string_height", {TextArg("ab")}).val;
    EXPECT_EQ(Call("string_height_ext", {TextArg("ab\nab"), NumArg(-1), NumArg(-1)}).val, 2 * line);
    EXPECT_EQ(Call("string_height_ext", {TextArg("ab\nab"), NumArg(30), NumArg(-1)}).val, line + 30);

    Call("draw_text", {NumArg(0), NumArg(0), TextArg("ab")});
    EXPECT_EQ(Drawn<Vertex24>().size(), 12u);
    Call("draw_text_colour", {NumArg(0), NumArg(0), TextArg("ab"), NumArg(0xFF), NumArg(0xFF0000),
                              NumArg(0xFF0000), NumArg(0xFF), NumArg(1)});
    const std::vector<Vertex24> v = Drawn<Vertex24>();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.size() % 6, 0u);
    Call("draw_text_ext_transformed_color",
         {NumArg(0), NumArg(0), TextArg("ab"), NumArg(-1), NumArg(-1), NumArg(2), NumArg(2), NumArg(90),
          NumArg(0xFF), NumArg(0xFF), NumArg(0xFF), NumArg(0xFF), NumArg(1)});
    EXPECT_FALSE(Drawn<Vertex24>().empty());
}

} // namespace
