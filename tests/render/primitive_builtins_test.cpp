// The primitive drawing builtins: the circle precision rule, the health bar's
// colours, the outline readings of the rounded rectangles, user primitives
// (whole primitives only, at most 1001 vertices, textures checked against
// the known textures and entries) and paths.
#include <algorithm>
#include <cstdint>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/texture_entries.h"
#include "engine/world/path.h"
#include "tests/render/sprite_draw_fixture.h"

namespace {

using drawtest::DrawBuiltins;
using drawtest::Vertex16;
using drawtest::Vertex24;

using PrimitiveBuiltins = DrawBuiltins;

TEST_F(PrimitiveBuiltins, CirclePrecisionIsKeptWithinFourToSixtyFourInStepsOfFour) {
    EXPECT_EQ(CallBuiltinNumber("draw_get_circle_precision"), 24);
    const int cases[][2] = {{3, 4}, {5, 4}, {30, 28}, {100, 64}, {64, 64}};
    for (const auto& c : cases) {
        Call("draw_set_circle_precision", {NumArg(c[0])});
        EXPECT_EQ(CallBuiltinNumber("draw_get_circle_precision"), c[1]) << c[0];
    }
}

TEST_F(PrimitiveBuiltins, HealthBarTakesTheMiddleColourAtFiftyAndTheMaximumWhenFull) {
    // No back, no border: every vertex is the bar's. min black, max 0xC8 red.
    const auto bar = [&](double amount) {
        Call("draw_healthbar", Nums({0, 0, 40, 10, amount, 0xFFFFFF, 0x000000, 0x0000C8, 0, 0, 0}));
        return DrawnPoints();
    };
    std::vector<Vertex16> v = bar(50);
    ASSERT_FALSE(v.empty());
    for (const Vertex16& p : v)
        EXPECT_EQ(p.colour & 0xFFFFFF, 0x000064u);
    float right = 0;
    v = bar(150);
    ASSERT_FALSE(v.empty());
    for (const Vertex16& p : v) {
        EXPECT_EQ(p.colour & 0xFFFFFF, 0x0000C8u);
        right = std::max(right, p.x);
    }
    EXPECT_GE(right, 40.0f);
    EXPECT_TRUE(bar(0).empty());
}

TEST_F(PrimitiveBuiltins, RoundRectExtReadsItsOutlineAsANumberAboveZero) {
    Call("draw_roundrect_ext", Nums({0, 0, 30, 20, 8, 8, 0.5}));
    std::vector<drawcap::Batch> outline = drawcap::Take();
    Call("draw_roundrect", Nums({0, 0, 30, 20, 0.5}));
    std::vector<drawcap::Batch> filled = drawcap::Take();
    ASSERT_EQ(outline.size(), 1u);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(outline[0].prim, 3); // line strip
    EXPECT_NE(filled[0].prim, 3);
}

TEST_F(PrimitiveBuiltins, UserPrimitivesDrawWholePrimitivesOfAtMost1001Vertices) {
    const auto triangleList = [&](int vertices) {
        Call("draw_primitive_begin", {NumArg(4)});
        for (int i = 0; i < vertices; ++i)
            Call("draw_vertex", Nums({(double)(i * 5), (double)(i % 2 * 5)}));
        Call("draw_primitive_end", {});
        return Drawn<Vertex24>().size();
    };
    EXPECT_EQ(triangleList(2), 0u);
    EXPECT_EQ(triangleList(3), 3u);

    Call("draw_primitive_begin", {NumArg(1)});
    for (int i = 0; i < 1002; ++i)
        Call("draw_vertex_colour", Nums({(double)(i % 60), (double)(i / 60), 0xFF, 1}));
    Call("draw_primitive_end", {});
    EXPECT_EQ(Drawn<Vertex24>().size(), 1001u);
}

TEST_F(PrimitiveBuiltins, PrimitiveTexturesAreKnownIdsOrKnownEntriesNeverAddresses) {
    const auto begin = [&](OvRValue texture) {
        return ErrorOf([&] { Call("draw_primitive_begin_texture", {NumArg(4), texture}); });
    };
    const auto pointer = [](const void* p) {
        OvRValue v;
        InitPtr(v, const_cast<void*>(p));
        return v;
    };
    EXPECT_EQ(begin(NumArg(-1)), "<no error>");
    EXPECT_EQ(begin(NumArg(page_)), "<no error>");
    EXPECT_EQ(g_PrimTexture, page_);

    // An entry that is not known, by reference or by number, is refused and
    // leaves the primitive without a texture.
    OvTPageEntry stranger = frames_[0];
    EXPECT_EQ(begin(pointer(&stranger)), "Illegal texture supplied.");
    EXPECT_EQ(g_pPrimTPE, nullptr);
    EXPECT_EQ(g_PrimTexture, -1);
    EXPECT_EQ(begin(NumArg((double)reinterpret_cast<intptr_t>(&stranger))), "Illegal texture supplied.");
    EXPECT_EQ(begin(NumArg(123456)), "Illegal texture supplied.");

    // The reference sprite_get_texture hands out for a known entry is taken.
    TextureEntry_AddLocal(&frames_[2]);
    OvRValue reference = Call("sprite_get_texture", Nums({(double)index_, 2}));
    EXPECT_EQ(begin(reference), "<no error>");
    EXPECT_EQ(g_pPrimTPE, &frames_[2]);
    Call("draw_vertex_texture", Nums({0, 0, 0, 0}));
    Call("draw_vertex_texture", Nums({16, 0, 1, 0}));
    Call("draw_vertex_texture_colour", Nums({16, 16, 1, 1, 0xFFFFFF, 1}));
    Call("draw_primitive_end", {});
    const std::vector<Vertex24> v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0].u, 32.0f / 80, 1e-4);
    EXPECT_NEAR(v[1].u, 48.0f / 80, 1e-4);
    TextureEntry_RemoveLocal(&frames_[2]);
}

TEST_F(PrimitiveBuiltins, PathsAreDrawnThroughThePathTableOrRaise) {
    EXPECT_EQ(ErrorOf([&] {
                  Call("draw_path", Nums({0, 10, 10, 1}));
              }),
              "Trying to drawn non-existing path.");
    const int index = Path_Add();
    CPath* path = Path_Data(index);
    ASSERT_NE(path, nullptr);
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(20, 0, 100);
    EXPECT_EQ(ErrorOf([&] { Call("draw_path", Nums({(double)index, 100, 100, 1})); }), "<no error>");
    EXPECT_FALSE(DrawnPoints().empty()) << "the path's line reaches the batcher";
}

TEST_F(PrimitiveBuiltins, ShapesReachTheBatcherInTheirColours) {
    Call("draw_circle_colour", Nums({20, 20, 0, 0xFF, 0xFF00, 0}));
    EXPECT_FALSE(DrawnPoints().empty());
    Call("draw_rectangle_colour", Nums({0, 0, 10, 10, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0}));
    const std::vector<Vertex16> v = DrawnPoints();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v[0].colour & 0xFFFFFF, 0x0000FFu);
    int id = -1;
    EXPECT_TRUE(Code_Function_Find("draw_rectangle_color", &id));
}

} // namespace
