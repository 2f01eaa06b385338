// The sprite drawing builtins and their direct entries: which frame each
// picks, the checks and their error texts, the drawing instance, and the
// corner ids stamped into sprite quads.
#include "engine/render/sprite_draw_builtins.h"

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_services.h"
#include "engine/render/skeleton.h"
#include "tests/render/sprite_draw_fixture.h"

namespace {

using drawtest::DrawBuiltins;
using drawtest::Vertex24;

using SpriteDrawBuiltins = DrawBuiltins;

TEST_F(SpriteDrawBuiltins, NegativeAndLargeFramesPickTheWrappedOrInstanceFrame) {
    CInstance* self = Instance(2.7f);
    struct Case {
        const char* name;
        std::vector<double> args;
        int frame;
    };
    const int s = index_;
    const Case cases[] = {
        {"draw_sprite", {(double)s, -1, 32, 24}, 2},
        {"draw_sprite", {(double)s, 7, 32, 24}, 2},
        {"draw_sprite_ext", {(double)s, -1, 32, 24, 1, 1, 0, 0xFFFFFF, 1}, 2},
        {"draw_sprite_stretched", {(double)s, -1, 0, 0, 16, 16}, 2},
        {"draw_sprite_part", {(double)s, 12, 0, 0, 16, 16, 0, 0}, 2},
        {"draw_sprite_general",
         {(double)s, -1, 0, 0, 16, 16, 8, 8, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1},
         2},
        // draw_sprite_pos keeps a negative subimg: the last frame.
        {"draw_sprite_pos", {(double)s, -1, 0, 0, 16, 0, 16, 16, 0, 16, 1}, 4},
    };
    for (const Case& c : cases) {
        std::vector<OvRValue> args;
        for (double v : c.args)
            args.push_back(NumArg(v));
        Call(c.name, args, self);
        EXPECT_EQ(DrawnFrame(), c.frame) << c.name;
    }

    // The direct entries truncate a negative subimg to self's frame.
    OvFRL_draw_sprite(self, s, -1, 32, 24);
    EXPECT_EQ(DrawnFrame(), 2);
    OvFRL_draw_sprite_ext(self, s, -1, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), 2);
    OvFRL_draw_sprite_part(self, s, -1, 0, 0, 16, 16, 0, 0);
    EXPECT_EQ(DrawnFrame(), 2);
    self->i_imageindex = 3.0f;
    OvFRL_draw_self(self);
    EXPECT_EQ(DrawnFrame(), 3);
}

TEST_F(SpriteDrawBuiltins, DrawSpritePosWrapsMinusOneToTheLastFrameUnlessTheSpriteHasASequence) {
    sprite_->i_numFrames = 4;
    const std::vector<OvRValue> args = Nums({(double)index_, -1, 0, 0, 16, 0, 16, 16, 0, 16, 1});
    Call("draw_sprite_pos", args);
    EXPECT_EQ(DrawnFrame(), 3);

    int sequence = 0;
    sprite_->i_pSequence = reinterpret_cast<CSequence*>(&sequence);
    Call("draw_sprite_pos", args);
    EXPECT_EQ(DrawnFrame(), -1);
}

TEST_F(SpriteDrawBuiltins, MissingSpritesAndRefusedKindsRaiseTheirErrors) {
    const int skeleton = SpriteOfKind(SPRITE_KIND_SKELETON);
    const int vector = SpriteOfKind(SPRITE_KIND_VECTOR);
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    };
    const Case cases[] = {
        {"draw_sprite", {999, 0, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_sprite_ext", {-1, 0, 0, 0, 1, 1, 0, 0, 1}, "Trying to draw non-existing sprite."},
        {"draw_sprite_pos", {999, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "Trying to draw non-existing sprite."},
        {"draw_sprite_part",
         {(double)skeleton, 0, 0, 0, 8, 8, 0, 0},
         "draw_sprite_part: not supported for skeleton based sprites"},
        {"draw_sprite_part_ext",
         {(double)vector, 0, 0, 0, 8, 8, 0, 0, 1, 1, 0, 1},
         "draw_sprite_part_ext: not supported for vector sprites"},
        {"draw_sprite_pos",
         {(double)vector, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1},
         "draw_sprite_pos: not supported for vector sprites"},
        {"draw_sprite_stretched",
         {(double)skeleton, 0, 0, 0, 8, 8},
         "draw_sprite_stretched: not supported for skeleton based sprites"},
        {"draw_sprite_tiled_ext",
         {(double)skeleton, 0, 0, 0, 1, 1, 0, 1},
         "draw_sprite_tiled_ext: not supported for skeleton based sprites"},
        {"draw_sprite_general",
         {(double)skeleton, 0, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},
         "draw_sprite_general: not supported for skeleton based sprites"},
    };
    for (const Case& c : cases) {
        std::vector<OvRValue> args;
        for (double v : c.args)
            args.push_back(NumArg(v));
        EXPECT_EQ(ErrorOf([&] { Call(c.name, args); }), c.error) << c.name;
    }
    // Vector sprites are accepted by the stretched and tiled forms.
    EXPECT_EQ(ErrorOf([&] {
                  Call("draw_sprite_stretched", Nums({(double)vector, 0, 0, 0, 8, 8}));
              }),
              "<no error>");

    // draw_self of an instance without a sprite.
    CInstance* self = Instance(0);
    self->i_spriteindex = -1;
    EXPECT_EQ(ErrorOf([&] { Call("draw_self", {}, self); }), "Trying to draw non-existing sprite.");

    // The direct entries only look for the record; the part entry draws a
    // skeleton sprite as nothing, silently.
    EXPECT_EQ(ErrorOf([] { OvFRL_draw_sprite(nullptr, 999, 0, 0, 0); }), "Unable to render sprite 999\n");
    EXPECT_EQ(ErrorOf([] { OvFRL_draw_sprite_ext(nullptr, 999, 0, 0, 0, 1, 1, 0, 0, 1); }),
              "Unable to render sprite 999\n");
    EXPECT_EQ(ErrorOf([&] { OvFRL_draw_sprite_part(nullptr, skeleton, 0, 0, 0, 8, 8, 0, 0); }), "<no error>");
    EXPECT_EQ(DrawnFrame(), -1);
}

TEST_F(SpriteDrawBuiltins, TiledDrawsNothingWithoutARoomAndStretchedNothingForEmptySizes) {
    EXPECT_EQ(ErrorOf([&] { Call("draw_sprite_tiled", Nums({(double)index_, 0, 0, 0})); }), "<no error>");
    EXPECT_EQ(DrawnFrame(), -1);
    Call("draw_sprite_stretched", Nums({(double)index_, 0, 0, 0, 0, 16}));
    Call("draw_sprite_stretched", Nums({(double)index_, 0, 0, 0, 16, -16}));
    EXPECT_EQ(DrawnFrame(), -1);
}

TEST_F(SpriteDrawBuiltins, ColourAboveTwentyFourBitsAndAlphaOutOfRangeAreCut) {
    for (double colour : {0x123456, 0x7F123456}) {
        Call("draw_sprite_ext", Nums({(double)index_, 0, 32, 24, 1, 1, 0, colour, 1.5}));
        const std::vector<Vertex24> v = Drawn<Vertex24>();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].colour, 0xFF123456u) << colour;
    }
    Call("draw_sprite_ext", Nums({(double)index_, 0, 32, 24, 1, 1, 0, 0xFFFFFF, -0.2}));
    const std::vector<Vertex24> v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour >> 24, 0u);
}

TEST_F(SpriteDrawBuiltins, DrawingInstanceIsSelfDuringTheDrawOnly) {
    // A skeleton sprite's draw reports which instance it was drawn for.
    static CInstance* seen;
    seen = nullptr;
    g_GraphicsServices.skeletonDraw = [](CSkeletonSprite*, float, float, float, float, float, float, unsigned,
                                         float) { seen = CSkeletonSprite::ms_drawInstance; };
    CSprite* skeleton = Sprite_Data(SpriteOfKind(SPRITE_KIND_SKELETON));
    CSkeletonSprite data; // no skeleton data: the instances' animations stay empty
    skeleton->i_pSkeleton = &data;
    CInstance* self = Instance(0);
    CInstance* outer = Instance(0);
    CSkeletonSprite::ms_drawInstance = outer;
    Call("draw_sprite_ext", Nums({(double)skeleton->i_index, 0, 32, 24, 1, 1, 0, 0xFFFFFF, 1}), self);
    EXPECT_EQ(seen, self);
    EXPECT_EQ(CSkeletonSprite::ms_drawInstance, outer);
    Call("draw_sprite", Nums({(double)skeleton->i_index, 0, 32, 24}), self);
    EXPECT_EQ(seen, outer);
    skeleton->i_pSkeleton = nullptr;
    CSkeletonSprite::ms_drawInstance = nullptr;
}

TEST_F(SpriteDrawBuiltins, CornerIdsMarkTheRedAndBlueLowBitsOfEachCorner) {
    Call("shader_enable_corner_id", {NumArg(1)});
    EXPECT_TRUE(g_MarkVerts);
    Call("draw_sprite_ext", Nums({(double)index_, 0, 32, 24, 1, 1, 0, 0xFFFFFF, 1}));
    const std::vector<Vertex24> v = Drawn<Vertex24>();
    ASSERT_EQ(v.size(), 6u);
    for (const Vertex24& corner : v) {
        const bool right = corner.x > 32, bottom = corner.y > 24;
        // TL 0/0, TR 1/0, BR 0/1, BL 1/1 (red/blue low bits).
        EXPECT_EQ(corner.colour & 1u, (right != bottom) ? 1u : 0u) << corner.x << "," << corner.y;
        EXPECT_EQ((corner.colour >> 16) & 1u, bottom ? 1u : 0u) << corner.x << "," << corner.y;
        EXPECT_EQ(corner.colour & 0xFEFEFEu, 0xFEFEFEu);
    }
    Call("shader_enable_corner_id", {NumArg(0)});
    EXPECT_FALSE(g_MarkVerts);
}

// What the builtins draw reaches the window: a tinted sprite and a filled
// rectangle read back from the framebuffer.
TEST_F(SpriteDrawBuiltins, DrawnPixelsReadBackInTheirColours) {
    GR_Draw_Clear(0xFF000000u);
    Call("draw_sprite_ext", Nums({(double)index_, 0, 32, 24, 1, 1, 0, 0x0000FF, 1}));
    Call("draw_rectangle_colour", Nums({2, 2, 10, 10, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0}));
    Graphics::Flush();
    const auto pixel = [&](int x, int y) {
        uint32_t rgba = 0;
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
        return rgba & 0xFFFFFFu;
    };
    EXPECT_EQ(pixel(32, 24), 0x0000FFu);
    EXPECT_EQ(pixel(6, 6), 0x00FF00u);
    EXPECT_EQ(pixel(50, 40), 0u);
}

} // namespace
