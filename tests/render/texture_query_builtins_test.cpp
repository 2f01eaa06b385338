// The texture query builtins: the frame a sprite texture or UV query picks,
// UV arrays of known entries and the neutral array for anything else, sizes
// of values that name no texture, and the global scale's power-of-two rule.
#include <algorithm>
#include <cstdint>

#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/texture_entries.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/value/script_array.h"
#include "tests/render/sprite_draw_fixture.h"

namespace {

using drawtest::DrawBuiltins;

using TextureQueryBuiltins = DrawBuiltins;

std::vector<double> ArrayOfNumbers(const OvRValue& v) {
    std::vector<double> out;
    RefDynamicArrayOfRValue* array = ArrayOf(v);
    EXPECT_NE(array, nullptr);
    if (array == nullptr) return out;
    for (int i = 0; i < Array_GetLength(array); ++i)
        out.push_back(Array_GetEntry(array, i)->val);
    return out;
}

const std::vector<double> kNeutral = {0, 0, 1, 1, 0, 0, 1, 1};

TEST_F(TextureQueryBuiltins, SpriteTextureNamesTheWrappedOrInstanceFrame) {
    CInstance* self = Instance(3.9f);
    OvRValue r = Call("sprite_get_texture", Nums({(double)index_, -1}), self);
    EXPECT_EQ(r.ptr, &frames_[3]);
    r = Call("sprite_get_texture", Nums({(double)index_, 7}));
    EXPECT_EQ(r.ptr, &frames_[2]);
    EXPECT_EQ(ErrorOf([] {
                  Call("sprite_get_texture", Nums({999, 0}));
              }),
              "Trying to get texture from non-existing sprite.");
    const int skeleton = SpriteOfKind(SPRITE_KIND_SKELETON);
    EXPECT_EQ(ErrorOf([&] {
                  Call("sprite_get_uvs", Nums({(double)skeleton, 0}));
              }),
              "sprite_get_uvs: not supported for vector sprites");
    EXPECT_EQ(ErrorOf([&] {
                  Call("sprite_get_texture", Nums({(double)skeleton, 0}));
              }),
              "sprite_get_texture: not supported for skeleton based sprites");
}

TEST_F(TextureQueryBuiltins, UVArraysDescribeKnownEntriesAndAreNeutralOtherwise) {
    const std::vector<double> frame1 = {16.0 / 80, 0, 32.0 / 80, 1, 0, 0, 1, 1};
    const std::vector<double> uvs = ArrayOfNumbers(Call("sprite_get_uvs", Nums({(double)index_, 6})));
    ASSERT_EQ(uvs.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(uvs[i], frame1[i], 1e-6) << i;

    EXPECT_EQ(ArrayOfNumbers(Call("texture_get_uvs", Nums({-1}))), kNeutral);
    EXPECT_EQ(ArrayOfNumbers(Call("texture_get_uvs", Nums({(double)page_}))), kNeutral);
    // A reference to an entry that is not known is not read.
    OvRValue unknown = Call("sprite_get_texture", Nums({(double)index_, 1}));
    EXPECT_EQ(ArrayOfNumbers(Call("texture_get_uvs", {unknown})), kNeutral);
    TextureEntry_AddLocal(&frames_[1]);
    const std::vector<double> known = ArrayOfNumbers(Call("texture_get_uvs", {unknown}));
    ASSERT_EQ(known.size(), 8u);
    EXPECT_NEAR(known[0], 16.0 / 80, 1e-6);
    TextureEntry_RemoveLocal(&frames_[1]);
}

TEST_F(TextureQueryBuiltins, SizesOfValuesThatNameNoTextureAreOne) {
    OvRValue reference = Call("sprite_get_texture", Nums({(double)index_, 0}));
    EXPECT_EQ(Call("texture_get_width", {reference}).val, 1.0);
    EXPECT_EQ(Call("texture_get_height", Nums({-1})).val, 1.0);
    EXPECT_EQ(Call("texture_get_width", Nums({(double)page_})).val, 1.0);
}

TEST_F(TextureQueryBuiltins, GlobalScaleTakesPositivePowersOfTwoOnly) {
    EXPECT_EQ(ErrorOf([] { Call("texture_global_scale", Nums({2})); }), "<no error>");
    EXPECT_EQ(g_TextureScale, 2);
    for (double bad : {3.0, 0.0, -4.0})
        EXPECT_EQ(ErrorOf([&] { Call("texture_global_scale", Nums({bad})); }),
                  "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)")
            << bad;
    EXPECT_EQ(g_TextureScale, 2);
    g_TextureScale = 1;
}

TEST_F(TextureQueryBuiltins, SkeletonRowsWithoutASkeletonAnswerTheirDefaults) {
    OvRValue skin = Call("skeleton_skin_get", Nums({0, 0}));
    ASSERT_EQ(skin.kind, VALUE_STRING);
    EXPECT_STREQ(skin.pRefString->get(), "");
    EXPECT_EQ(Call("draw_skeleton", Nums({(double)index_, 0})).val, -1.0) << "not a skeleton sprite";
    EXPECT_EQ(Call("skeleton_slot_color_get", Nums({0, 0})).val, -1.0);
}

} // namespace
