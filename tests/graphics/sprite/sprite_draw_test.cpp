// Sprite drawing on a headless context: which frame each form picks, view
// culling through the world matrix, where the stretched and turned forms put
// their corners, the failure lines, the refusal of nine-slice sprites and the
// hand-off of other kinds to their drawers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"
#include "engine/render/skeleton.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/sprite/sprite_page.h"
#include "tests/graphics/gl_test_context.h"
#include "tools/datafile/vector_record_writer.h"

namespace {

using drawcap::Batch;
using gltest::Vertex16;
using gltest::Vertex24;

// Everything written to the consoles and every stand-in call, per test.
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

// A 64 x 16 page holding four 16 x 16 frames side by side; frame f covers
// u = f / 4 .. (f + 1) / 4, so the first vertex tells which frame drew. The
// sprite is 16 x 16 with its origin at the centre and a radius of 12. The
// view is the 64 x 48 room area.
class SpriteDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
        ASSERT_TRUE(sheet_.Make());
        Lines().clear();
        g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_fErrorsThrow = false;
        sprite_->i_pSequence = nullptr;
        DeviceTest::TearDown();
    }

    // An instance of the id table (the table frees it) showing the sprite.
    CInstance* Instance(float x, float y, float index) {
        CInstance* inst = CInstance::Alloc(x, y, nextId_, -1, false);
        Instance_IDTable()->Insert(nextId_++, inst);
        inst->i_spriteindex = sprite_->i_index;
        inst->i_imageindex = index;
        return inst;
    }

    // The vertices drawn since the last call.
    static std::vector<Vertex24> Drawn() {
        std::vector<Vertex24> out;
        for (const Batch& b : drawcap::Take())
            for (int i = 0; i < b.count; ++i)
                out.push_back(b.At<Vertex24>(i));
        return out;
    }
    // The frame of the one quad drawn since the last call, -1 for none.
    static int DrawnFrame() {
        const std::vector<Vertex24> v = Drawn();
        if (v.empty()) return -1;
        EXPECT_EQ(v.size(), 6u);
        return (int)std::lround(v[0].u * 4);
    }

    spritepage::SpritePage sheet_;
    int& page_ = sheet_.page;
    OvTPageEntry (&frames_)[4] = sheet_.frames;
    CSprite*& sprite_ = sheet_.sprite;
    int nextId_ = 100000;
};

TEST_F(SpriteDraw, EachFormChoosesItsFrame) {
    struct Case {
        const char* form;
        float subimg;
        int frame;
    };
    // Draw floors, the simple and instance forms truncate; all wrap.
    const Case cases[] = {
        {"Draw", -0.5f, 3},           {"Draw", 5.7f, 1},        {"Draw", -4.0f, 0},
        {"Draw", 1e10f, 0},           {"DrawSimple", -0.5f, 0}, {"DrawSimple", 5.7f, 1},
        {"DrawSimple", -1.5f, 3},     {"Instance", -0.5f, 0},   {"Instance", 5.7f, 1},
        {"InstanceSimple", -1.5f, 3},
    };
    for (const Case& c : cases) {
        const std::string form = c.form;
        if (form == "Draw") sprite_->Draw(c.subimg, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
        if (form == "DrawSimple") sprite_->DrawSimple(c.subimg, 32, 24);
        if (form == "Instance") sprite_->Draw(Instance(32, 24, c.subimg));
        if (form == "InstanceSimple") sprite_->DrawSimple(Instance(32, 24, c.subimg));
        EXPECT_EQ(DrawnFrame(), c.frame) << c.form << " " << c.subimg;
    }
    // The integer forms wrap the same way.
    sprite_->DrawStretched(-1, 0, 0, 16, 16, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), 3);
    sprite_->DrawPos(6, 0, 0, 16, 0, 16, 16, 0, 16, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), 2);

    // A frame number that is no number draws nothing.
    sprite_->Draw(NAN, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    sprite_->DrawSimple(INFINITY, 32, 24);
    EXPECT_EQ(DrawnFrame(), -1);
}

TEST_F(SpriteDraw, SequenceSpritesSkipNegativeFramesExceptInTheInstanceForms) {
    int sequence = 0;
    sprite_->i_pSequence = reinterpret_cast<CSequence*>(&sequence);
    sprite_->Draw(-1, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    sprite_->DrawSimple(-1, 32, 24);
    sprite_->DrawStretched(-1, 0, 0, 16, 16, 0xFFFFFF, 1);
    sprite_->DrawPart(-1, 0, 0, 8, 8, 32, 24, 1, 1, 0xFFFFFF, 1);
    sprite_->DrawGeneral(-1, 0, 0, 8, 8, 32, 24, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1);
    sprite_->DrawTiled(-1, 0, 0, 1, 1, false, false, 0, 0, 64, 48, 0xFFFFFF, 1);
    sprite_->DrawPos(-1, 0, 0, 16, 0, 16, 16, 0, 16, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty());
    sprite_->Draw(Instance(32, 24, -1));
    EXPECT_EQ(DrawnFrame(), 3);
    sprite_->DrawSimple(Instance(32, 24, -1));
    EXPECT_EQ(DrawnFrame(), 3);
    // No frames: nothing in any form.
    sprite_->i_pSequence = nullptr;
    sprite_->i_numFrames = 0;
    sprite_->Draw(0, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    sprite_->Draw(Instance(32, 24, 0));
    sprite_->DrawSimple(Instance(32, 24, 0));
    sprite_->DrawStretched(0, 0, 0, 16, 16, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(SpriteDraw, CullingFollowsTheWorldMatrixAndStaysSilent) {
    // The world matrix puts the room origin at (-15, 24): 15 left of the
    // view. The sprite's radius 12 does not reach it; scaled by 2 it does.
    auto world = [](float scale, float turn) {
        const float c = std::cos(turn), s = std::sin(turn);
        const float m[16] = {scale * c, scale * s, 0,     0, -scale * s, scale * c, 0, 0,
                             0,         0,         scale, 0, -15,        24,        0, 1};
        Graphics::SetMatrix(eMatrixWorld, m);
    };
    struct Case {
        float scale, turn;
        bool drawn;
    };
    const Case cases[] = {
        {1, 0, false}, {2, 0, true}, {1, 1.5707964f, false}, {1.2f, 0, false}, {1.3f, 0, true}};
    for (const Case& c : cases) {
        world(c.scale, c.turn);
        sprite_->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(!Drawn().empty(), c.drawn) << "Draw, world scale " << c.scale << " turn " << c.turn;
        sprite_->DrawSimple(0, 0, 0);
        EXPECT_EQ(!Drawn().empty(), c.drawn) << "DrawSimple, world scale " << c.scale;
        sprite_->Draw(Instance(0, 0, 0));
        EXPECT_EQ(!Drawn().empty(), c.drawn) << "instance, world scale " << c.scale;
    }
    world(1, 0);
    // The full draws scale the radius by the larger image scale.
    sprite_->Draw(0, 0, 0, 0.5f, -1.3f, 0, 0xFFFFFF, 1);
    EXPECT_FALSE(Drawn().empty());
    sprite_->DrawSimple(Instance(0, 0, 0));
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(Lines().empty()) << Lines()[0];

    // Far outside the view, drawn only while culling is off.
    Graphics::SetMatrix(eMatrixWorld, ovMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}.m);
    sprite_->Draw(0, 1000, 1000, 1, 1, 0, 0xFFFFFF, 1);
    sprite_->DrawGeneral(0, 0, 0, 16, 16, 1000, 1000, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1);
    EXPECT_TRUE(Drawn().empty());
    CSprite::ms_ignoreCull = true;
    sprite_->Draw(0, 1000, 1000, 1, 1, 0, 0xFFFFFF, 1);
    sprite_->DrawSimple(0, 1000, 1000);
    sprite_->DrawGeneral(0, 0, 0, 16, 16, 1000, 1000, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1);
    EXPECT_EQ(Drawn().size(), 18u);
    CSprite::ms_ignoreCull = false;
}

TEST_F(SpriteDraw, DrawGeneralCullsAboutTheTurnedPartsCentre) {
    // A 32 x 32 part with its top-left corner at (-20, 24) reaches into the
    // view unturned (centre x -4, radius 22.6); turned half a turn about that
    // corner it lies wholly to the left (centre x -36).
    sprite_->DrawGeneral(0, 0, 0, 32, 32, -20, 24, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1);
    EXPECT_FALSE(Drawn().empty());
    sprite_->DrawGeneral(0, 0, 0, 32, 32, -20, 24, 1, 1, 180, ~0u, ~0u, ~0u, ~0u, 1);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(SpriteDraw, StretchedAndTurnedCornersFollowTheArguments) {
    // A 32 x 16 frame stretched to 64 x 64: scales 2 and 4, its top-left
    // corner at (x, y) whatever the origin.
    frames_[0] = {0, 0, 32, 16, 0, 0, 32, 16, 32, 16, (int16_t)page_};
    sprite_->i_width = 32;
    sprite_->i_height = 16;
    sprite_->i_xOrigin = 5;
    sprite_->i_yOrigin = 7;
    sprite_->DrawStretched(0, 3, 4, 64, 64, 0xFFFFFF, 1);
    std::vector<Vertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 3);
    EXPECT_FLOAT_EQ(v[0].y, 4);
    EXPECT_FLOAT_EQ(v[2].x, 67);
    EXPECT_FLOAT_EQ(v[2].y, 68);
    // Nothing for an empty size or a sprite below one pixel.
    sprite_->DrawStretched(0, 3, 4, 0, 64, 0xFFFFFF, 1);
    sprite_->DrawStretched(0, 3, 4, 64, -1, 0xFFFFFF, 1);
    sprite_->i_width = 0;
    sprite_->DrawStretched(0, 3, 4, 64, 64, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty());

    // Degrees in, radians to the texture routine: a quarter turn carries the
    // corner (px, py) from the draw position to (py, -px).
    sprite_->i_width = 16;
    sprite_->i_height = 16;
    sprite_->i_xOrigin = sprite_->i_yOrigin = 8;
    frames_[0] = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, (int16_t)page_};
    sprite_->Draw(0, 32, 24, 1, 2, 90, 0x00FF00, 0.5f);
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[0].x, 32 - 16, 1e-4); // TL (-8, -16) -> (-16, 8)
    EXPECT_NEAR(v[0].y, 24 + 8, 1e-4);
    EXPECT_EQ(v[0].colour & 0x00FFFFFFu, 0x00FF00u);
    // The instance form takes the instance's scales, angle, blend and alpha.
    CInstance* inst = Instance(32, 24, 0);
    inst->i_imagescaley = 2;
    inst->i_imageangle = 90;
    inst->i_imageblend = 0x00FF00;
    inst->i_imagealpha = 0.5f;
    sprite_->Draw(inst);
    const std::vector<Vertex24> w = Drawn();
    ASSERT_EQ(w.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(w[i].x, v[i].x);
        EXPECT_EQ(w[i].y, v[i].y);
        EXPECT_EQ(w[i].colour, v[i].colour);
    }
    // The simple form ignores all of that and places the origin.
    sprite_->DrawSimple(0, 32, 24);
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(std::make_pair(v[0].x, v[0].y), std::make_pair(24.0f, 16.0f));
}

TEST_F(SpriteDraw, UnavailablePagesAreLoggedWithTheFormsNumber) {
    sprite_->i_pName = const_cast<char*>("spr_bunny");
    for (OvTPageEntry& e : frames_)
        e.tp = 999;
    auto everyForm = [&] {
        sprite_->Draw(0, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
        sprite_->Draw(Instance(32, 24, 0));
        sprite_->DrawSimple(0, 32, 24);
        sprite_->DrawSimple(Instance(32, 24, 0));
        sprite_->DrawStretched(0, 0, 0, 8, 8, 0xFFFFFF, 1);
        sprite_->DrawPart(0, 0, 0, 8, 8, 32, 24, 1, 1, 0xFFFFFF, 1);
        sprite_->DrawGeneral(0, 0, 0, 8, 8, 32, 24, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1);
        sprite_->DrawTiled(0, 0, 0, 1, 1, false, false, 0, 0, 64, 48, 0xFFFFFF, 1);
        sprite_->DrawPos(0, 0, 0, 16, 0, 16, 16, 0, 16, 0xFFFFFF, 1); // by entry only
    };
    everyForm();
    const std::vector<std::string> byEntry = {"Error attempting to draw sprite spr_bunny\n",
                                              "Error attempting to draw sprite (3) spr_bunny\n",
                                              "Error attempting to draw sprite (7) spr_bunny\n",
                                              "Error attempting to draw sprite (9) spr_bunny\n",
                                              "Error attempting to draw sprite (10) spr_bunny\n",
                                              "Error attempting to draw sprite (12) spr_bunny\n",
                                              "Error attempting to draw sprite (14) spr_bunny\n",
                                              "Error attempting to draw sprite (16) spr_bunny\n",
                                              "Error attempting to draw sprite (5) spr_bunny\n"};
    EXPECT_EQ(Lines(), byEntry);

    // Without entries the frame's own texture id is drawn; -1 is none.
    int32_t textures[4] = {-1, page_, -1, -1};
    MemoryManager::Free(sprite_->i_ppTPE);
    sprite_->i_ppTPE = nullptr;
    sprite_->i_textures = {4, textures};
    Lines().clear();
    everyForm();
    const std::vector<std::string> byTexture = {"Error attempting to draw sprite spr_bunny\n",
                                                "Error attempting to draw sprite (4) spr_bunny\n",
                                                "Error attempting to draw sprite (6) spr_bunny\n",
                                                "Error attempting to draw sprite (8) spr_bunny\n",
                                                "Error attempting to draw sprite (11) spr_bunny\n",
                                                "Error attempting to draw sprite (13) spr_bunny\n",
                                                "Error attempting to draw sprite (15) spr_bunny\n",
                                                "Error attempting to draw sprite (17) spr_bunny\n"};
    EXPECT_EQ(Lines(), byTexture);
    EXPECT_TRUE(Drawn().empty());
    sprite_->Draw(1, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 6u) << "frame 1's own texture";

    // A sprite with neither entries nor textures draws nothing, quietly.
    sprite_->i_textures = {0, nullptr};
    Lines().clear();
    sprite_->Draw(1, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    sprite_->DrawSimple(1, 32, 24);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(Lines().empty());
    sprite_->i_pName = nullptr;
}

TEST_F(SpriteDraw, NineSliceSpritesGoToTheirRecordOrAreRefused) {
    CNineSliceData* nine = new CNineSliceData();
    nine->enabled = true;
    sprite_->Set_NineSliceData(nine);
    // Each form hands the record its frame: nine stretched quads (54
    // vertices) cut from that frame's part of the page.
    auto handedFrame = [&] {
        const std::vector<Vertex24> v = Drawn();
        EXPECT_EQ(v.size(), 54u);
        float u = 1;
        for (const Vertex24& p : v)
            u = std::min(u, p.u);
        return v.empty() ? -1 : (int)std::lround(u * 4);
    };
    sprite_->Draw(5, 32, 24, 2, 3, 0, 0xFFFFFF, 1);
    EXPECT_EQ(handedFrame(), 1);
    sprite_->DrawSimple(2, 32, 24);
    EXPECT_EQ(handedFrame(), 2);
    sprite_->DrawStretched(1, 0, 0, 40, 20, 0xFFFFFF, 1);
    EXPECT_EQ(handedFrame(), 1);

    g_fErrorsThrow = true;
    const char* refusal = "This function can't be used to draw sprites that have nine-slice drawing enabled";
    auto refused = [&](auto draw) {
        try {
            draw();
        } catch (const OvFRLException& e) {
            return std::string(e.Message()) == refusal;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { sprite_->DrawPart(0, 0, 0, 8, 8, 32, 24, 1, 1, 0xFFFFFF, 1); }));
    EXPECT_TRUE(
        refused([&] { sprite_->DrawGeneral(0, 0, 0, 8, 8, 32, 24, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1); }));
    EXPECT_TRUE(refused([&] { sprite_->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1); }));
    EXPECT_TRUE(refused([&] { sprite_->DrawPos(0, 0, 0, 16, 0, 16, 16, 0, 16, 0xFFFFFF, 1); }));
    // DrawGeneral refuses only what it would draw.
    EXPECT_FALSE(
        refused([&] { sprite_->DrawGeneral(0, 0, 0, 8, 8, 1000, 1000, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1); }));
    EXPECT_TRUE(Drawn().empty());

    // A disabled record draws the frame itself.
    nine->enabled = false;
    sprite_->DrawPart(0, 0, 0, 8, 8, 32, 24, 1, 1, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 6u);
}

TEST_F(SpriteDraw, VectorAndSkeletonSpritesGoToTheirDrawers) {
    // Vector: the full, simple, stretched and tiled forms hand over; the part
    // forms and the corner form draw nothing and raise nothing.
    // A vector sprite of four frames: frame f is a filled rectangle 2 (f + 1)
    // pixels wide, so the width drawn tells the frame handed over.
    datafile::VectorRecord record;
    for (int f = 0; f < 4; ++f) {
        datafile::VectorSubShape rect;
        rect.fill = 0;
        const float w = 2.0f * (float)(f + 1) * 20; // twips
        rect.fillVerts = {{0, 0}, {w, 0}, {w, 40}, {0, 40}};
        rect.fillTris = {{0, 1, 2}, {0, 2, 3}};
        datafile::VectorGroup group;
        group.fills.push_back({});
        group.fills.back().colour = 0xFF0000FFu;
        group.subShapes.push_back(rect);
        datafile::VectorItem item;
        item.id = f;
        item.groups.push_back(group);
        record.items.push_back(item);
        datafile::VectorFrame frame;
        frame.objects.push_back({});
        frame.objects.back().charId = f + 1;
        frame.objects.back().dictIndex = f;
        record.frames.push_back(frame);
    }
    record.bounds = {0, 16 * 20, 0, 16 * 20}; // a 16 x 16 sprite
    const std::vector<uint8_t> bytes = datafile::WriteVectorRecord(record);
    sprite_->i_kind = SPRITE_KIND_VECTOR;
    ASSERT_TRUE(sprite_->BuildSWFData(bytes.data(), (uint32_t)bytes.size(), 8, 8));
    ASSERT_EQ(sprite_->i_numFrames, 4);
    ASSERT_EQ(sprite_->i_width, 16);
    // The drawn width (the 16-byte fill vertices) and its vertex count.
    auto drawnWidth = [](int* count) {
        float lo = 1e9f, hi = -1e9f;
        *count = 0;
        for (const Batch& b : drawcap::Take())
            for (int i = 0; i < b.count; ++i) {
                const float x = b.format == 16 ? b.At<Vertex16>(i).x : b.At<Vertex24>(i).x;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
                ++*count;
            }
        return *count > 0 ? hi - lo : 0.0f;
    };
    int count = 0;
    CNineSliceData* nine = new CNineSliceData();
    nine->enabled = true;
    sprite_->Set_NineSliceData(nine);
    g_fErrorsThrow = true;
    sprite_->Draw(6, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_FLOAT_EQ(drawnWidth(&count), 6) << "frame 2";
    sprite_->DrawSimple(3, 32, 24);
    EXPECT_FLOAT_EQ(drawnWidth(&count), 8) << "frame 3";
    sprite_->DrawStretched(1, 0, 0, 8, 8, 0xFFFFFF, 1);
    EXPECT_FLOAT_EQ(drawnWidth(&count), 2) << "frame 1 at half the 16-pixel width";
    sprite_->DrawTiled(0, 0, 0, 1, 1, true, false, 0, 0, 64, 48, 0xFFFFFF, 1);
    drawnWidth(&count);
    EXPECT_GT(count, 6) << "frame 0 repeated across the area";
    sprite_->DrawPart(0, 0, 0, 8, 8, 32, 24, 1, 1, 0xFFFFFF, 1);
    sprite_->DrawGeneral(0, 0, 0, 8, 8, 32, 24, 1, 1, 0, ~0u, ~0u, ~0u, ~0u, 1);
    EXPECT_EQ(drawnWidth(&count), 0.0f) << "the part forms draw nothing";
    sprite_->Set_NineSliceData(nullptr);
    sprite_->DrawPos(0, 0, 0, 16, 0, 16, 16, 0, 16, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty()) << "a vector sprite's entries are not frames";

    // Skeleton: frames as floats, never culled; the part forms draw nothing.
    struct SkeletonCall {
        float frame, x, y, xscale, angle;
        CInstance* drawInstance;
    };
    static std::vector<SkeletonCall> calls;
    calls.clear();
    g_GraphicsServices.skeletonDraw = [](CSkeletonSprite*, float frame, float x, float y, float xscale, float,
                                         float angle, unsigned int, float) {
        calls.push_back({frame, x, y, xscale, angle, CSkeletonSprite::ms_drawInstance});
    };
    g_GraphicsServices.skeletonFirstAnimationDuration = [](CSkeletonSprite*) { return 0.5f; };
    // The instance's animation is 10 frames long.
    g_GraphicsServices.skeletonFrameCount = [](CSkeletonInstance*, CSprite*, int) { return 10.0f; };
    CSkeletonSprite skeleton;
    sprite_->i_kind = SPRITE_KIND_SKELETON;
    sprite_->i_pSkeleton = &skeleton;
    sprite_->i_numFrames = INT32_MAX;
    sprite_->i_playbackSpeed = 20;
    const float fps = (float)g_GameTimer.GetFPS();

    sprite_->DrawSimple(-2.5f, 1000, 1000);           // as given, far away
    sprite_->Draw(-2.5f, 1000, 1000, 2, 1, 30, 0, 1); // wrapped by 20 x 0.5 frames, times the frame rate
    CInstance* inst = Instance(1000, 1000, 12.5f);
    inst->i_imageangle = 45;
    sprite_->Draw(inst);       // wrapped by the animation's 10 frames
    sprite_->DrawSimple(inst); // the same, unscaled
    CSkeletonSprite::ms_drawInstance = inst;
    sprite_->Draw(13.0f, 5, 6, 1, 1, 0, 0, 1); // wrapped by the draw instance's animation
    CSkeletonSprite::ms_drawInstance = nullptr;
    sprite_->DrawPart(0, 0, 0, 8, 8, 32, 24, 1, 1, 0xFFFFFF, 1);
    sprite_->DrawStretched(0, 0, 0, 8, 8, 0xFFFFFF, 1);
    sprite_->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].frame, -2.5f);
    EXPECT_EQ(calls[0].drawInstance, nullptr);
    EXPECT_FLOAT_EQ(calls[1].frame, 7.5f * fps);
    EXPECT_EQ(calls[1].xscale, 2);
    EXPECT_EQ(calls[1].angle, 30) << "degrees to the skeleton";
    EXPECT_FLOAT_EQ(calls[2].frame, 2.5f);
    EXPECT_EQ(calls[2].angle, 45);
    EXPECT_EQ(calls[2].drawInstance, inst);
    EXPECT_FLOAT_EQ(calls[3].frame, 2.5f);
    EXPECT_EQ(calls[3].angle, 0);
    EXPECT_EQ(calls[3].drawInstance, inst);
    EXPECT_FLOAT_EQ(calls[4].frame, 3.0f);
    EXPECT_EQ(CSkeletonSprite::ms_drawInstance, nullptr) << "cleared after the instance draws";
    EXPECT_TRUE(Drawn().empty());
    sprite_->i_pSkeleton = nullptr;
}

} // namespace
