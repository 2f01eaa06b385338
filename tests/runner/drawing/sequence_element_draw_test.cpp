// Sequence element drawing: the element's transform about its position and
// the sequence origin, the graphic frame rules, nested key spans and time
// scales, clip masks, text clipping, instance tracks, and every push undone
// when a script error unwinds through the walk.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/text_draw.h"
#include "engine/runner/drawing/element_draw.h"
#include "engine/runner/drawing/sequence_element_draw.h"
#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/script/instance/instance.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_manager.h"
#include "tests/graphics/fixed_font.h"
#include "tests/runner/drawing/element_draw_fixture.h"

namespace {

using elemdraw::Vertex16;
using elemdraw::Vertex24;

class SequenceDraw : public elemdraw::ElementDrawTest {
protected:
    void SetUp() override {
        ElementDrawTest::SetUp();
        seq_.m_length = 100;
        seqId_ = Sequence_Add(&seq_, "seq");
        inst_ = SequenceInstance_Create(seqId_, 0, 1);
        inst_->m_evalTreeRoot = &root_;
        element_.m_instanceID = inst_->m_id;
    }

    // A track with one key [pos, pos + len) whose data index is index.
    CSequenceBaseTrack* Track(int kind, float pos = 0, float len = 100, int index = -1) {
        CSequenceBaseTrack& t = tracks_.emplace_back();
        t.m_type = kind;
        if (pos >= 0) {
            CSequenceKeyframe key{pos, len};
            key.m_channels.push_back(CSequenceKeyData{index});
            t.m_keyframes.push_back(key);
        }
        return &t;
    }
    TrackEvalNode* Node() { return &nodes_.emplace_back(); }
    // Draws the element at head (previous head the same).
    void DrawAt(float head) {
        inst_->m_headPosition = inst_->m_lastHeadPosition = head;
        DrawLayerSequenceElement(&view_, &layer_, &element_);
    }
    // The frame of the one sprite quad drawn, -1 for none.
    int DrawnFrame() {
        const std::vector<Vertex24> v = Drawn();
        if (v.empty()) return -1;
        EXPECT_EQ(v.size(), 6u);
        return (int)std::lround(v[0].u * 4);
    }
    static bool White(int x, int y) {
        uint8_t px[4];
        glReadPixels(x, 47 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return px[0] > 200 && px[1] > 200 && px[2] > 200;
    }

    CSequence seq_;
    int seqId_ = -1;
    CSequenceInstance* inst_ = nullptr;
    TrackEvalNode root_;
    CLayerSequenceElement element_;
    CLayer layer_;
    tagOvRECT view_{0, 0, 64, 48};
    std::deque<CSequenceBaseTrack> tracks_;
    std::deque<TrackEvalNode> nodes_;
};

TEST_F(SequenceDraw, TheElementTurnsAboutItsPositionAndTheOriginShiftsTheTracks) {
    seq_.m_pTracks = Track(eSTT_Graphic, 0, 100, sprite_->i_index);
    // The sprite's quad covers (0, 0)-(16, 16) of the sequence's canvas.
    struct Case {
        float x, y, angle, xorigin;
        int inX, inY, outX, outY;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 8, 8, 24, 8},       // no transform
        {40, 20, 0, 0, 48, 28, 8, 8},    // moved
        {40, 20, 90, 0, 48, 12, 48, 28}, // turned about (40, 20): up from it
        {40, 20, 90, 8, 48, 20, 48, 4},  // the origin shifts before the turn
    };
    const ovMatrix before = World();
    for (const Case& c : cases) {
        element_.m_x = c.x;
        element_.m_y = c.y;
        element_.m_angle = c.angle;
        seq_.m_xorigin = c.xorigin;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawAt(5);
        Drawn();
        EXPECT_TRUE(White(c.inX, c.inY)) << c.x << " " << c.angle << " " << c.xorigin;
        EXPECT_FALSE(White(c.outX, c.outY)) << c.x << " " << c.angle << " " << c.xorigin;
        EXPECT_TRUE(SameMatrix(World(), before));
        EXPECT_EQ(g_SeqStack.m_count, 0);
    }
}

TEST_F(SequenceDraw, GraphicFramesFollowTheKeyTimeTheSpriteSpeedAndTheNode) {
    CSequenceBaseTrack* track = Track(eSTT_Graphic, 2, 20, sprite_->i_index);
    seq_.m_pTracks = track;
    struct Case {
        int frames;
        float speed;
        float head;
        bool hasIndex;
        float index;
        int frame;
    };
    const Case cases[] = {
        {1, 0, 7, false, 0, 0},   // one frame: always 0
        {4, 0, 7, false, 0, 1},   // speed 0: head 7 - key 2 = 5, mod 4
        {4, 0, 1, false, 0, -1},  // before the key: nothing
        {4, 0, 30, false, 0, -1}, // after it
        {4, 120, 3, false, 0, 2}, // 120 per second against 60: two frames a step
        {4, 0, 7, true, 2.9f, 2}, // the node's image index wins
        {4, 0, 7, true, -3, 0},   // clamped below
        {4, 0, 7, true, 99, 3},   // and above
    };
    for (const Case& c : cases) {
        sprite_->i_numFrames = c.frames;
        sprite_->i_playbackSpeed = c.speed;
        sprite_->i_playbackSpeedType = 0;
        root_.m_hasValue = c.hasIndex ? EVAL_HAS_IMAGEINDEX : 0;
        root_.imageindex = c.index;
        DrawAt(c.head);
        EXPECT_EQ(DrawnFrame(), c.frame) << c.frames << " " << c.speed << " " << c.head << " " << c.index;
    }
    // A stretched key lasts until the next key; the last one has no end.
    track->m_keyframes[0].m_stretch = true;
    root_.m_hasValue = 0;
    DrawAt(90);
    EXPECT_NE(DrawnFrame(), -1);
    // At exactly the sequence's length, a key ending there counts.
    track->m_keyframes[0] = CSequenceKeyframe{80, 20, false, {CSequenceKeyData{sprite_->i_index}}};
    DrawAt(100);
    EXPECT_NE(DrawnFrame(), -1);
}

TEST_F(SequenceDraw, NestedSequencesDrawWithinTheirKeyAtTheScaledLocalTime) {
    // The nested sequence shows the sprite only for its local time [5, 6).
    CSequence nested;
    nested.m_length = 50;
    // A second track shows it for [9, 10).
    nested.m_pTracks = Track(eSTT_Graphic, 5, 1, sprite_->i_index);
    nested.m_pTracks->m_pNext = Track(eSTT_Graphic, 9, 1, sprite_->i_index);
    const int nestedId = Sequence_Add(&nested, "nested");
    seq_.m_pTracks = Track(eSTT_Sequence, 20, 10, nestedId);
    root_.m_pChildren = Node();
    root_.m_pChildren->m_pNext = Node();
    struct Case {
        float speed;
        float head;
        bool drawn;
    };
    const Case cases[] = {
        {60, 25, true},                          // local 5 at w = 1
        {60, 24.9f, false},  {120, 22.5f, true}, // w = 2: local 2.5 * 2
        {120, 25, false},                        // local 10
        {120, 20, false},                        // local 0
        {60, 29.99f, true},                      // local 9.99 kept to the key's last frame, 9
        {60, 30, false},                         // the key spans heads 20 to 29.99
        {60, 19.99f, false},
    };
    for (const Case& c : cases) {
        nested.m_playbackSpeed = c.speed;
        DrawAt(c.head);
        EXPECT_EQ(!Drawn().empty(), c.drawn) << c.speed << " " << c.head;
        EXPECT_EQ(g_SeqStack.m_count, 0);
    }
}

TEST_F(SequenceDraw, AClipMaskDrawsTheSubjectOnlyWithBothPartsAndPutsTheStatesBack) {
    CSequenceBaseTrack* clip = Track(eSTT_ClipMask, -1);
    CSequenceBaseTrack* mask = Track(eSTT_ClipMask_Mask, -1);
    CSequenceBaseTrack* subject = Track(eSTT_ClipMask_Subject, -1);
    mask->m_pChildren = Track(eSTT_Graphic, 0, 100, sprite_->i_index);
    subject->m_pChildren = Track(eSTT_Graphic, 0, 100, sprite_->i_index);
    seq_.m_pTracks = clip;
    clip->m_pChildren = mask;
    root_.m_pChildren = Node();
    root_.m_pChildren->m_pChildren = Node();
    const unsigned stencil = g_States.GetRenderState(eRS_StencilEnable);
    const unsigned colourWrite = g_States.GetRenderState(eRS_ColorWriteEnable);
    const int depth = g_States.Depth();

    // No subject: nothing at all.
    DrawAt(5);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(g_States.Depth(), depth);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), stencil);

    // Mask, subject, mask again.
    mask->m_pNext = subject;
    root_.m_pChildren->m_pNext = Node();
    root_.m_pChildren->m_pNext->m_pChildren = Node();
    DrawAt(5);
    EXPECT_EQ(Drawn().size(), 18u);
    EXPECT_EQ(g_States.Depth(), depth);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), stencil);
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), colourWrite);
    EXPECT_EQ(g_SeqClippingMaskDepth, 0);
}

TEST_F(SequenceDraw, WrappedTextIsClippedWhenItOverflowsItsFrameByMoreThanTwoPixels) {
    const char* text = "ab cd ef gh ij kl mn op qr st";
    // Words of 20 pixels (the reset deletes the font).
    Graphics_Text::deffont = new CFixedFont();
    CSequenceBaseTrack* track = Track(eSTT_Text, 0, 100);
    track->m_keyframes[0].m_channels[0] = CSequenceKeyData{-1, text, true, 0, -1};
    seq_.m_pTracks = track;
    TStringList lines;
    float w = 0, h = 0;
    Split_TextBlock_IDEstyle(text, &lines, 60, 1000, 0, true, 0, 0, 0, &w, &h);
    ASSERT_GT(h, 4);
    ASSERT_LE(w, 62);
    root_.m_textHasValue = EVAL_HAS_FRAMESIZE;
    root_.frameSizeX = 60;
    const uint32_t colour = Draw_Color;
    // Clip quads are untextured white strips of the frame's size plus one.
    auto clipQuads = [&] {
        int n = 0;
        for (const drawcap::Batch& b : drawcap::Take())
            if (b.format == 16 && b.prim == kPrimTriangleStrip && b.count == 4) {
                EXPECT_FLOAT_EQ(b.At<Vertex16>(3).x, 61);
                EXPECT_FLOAT_EQ(b.At<Vertex16>(3).y, std::trunc(root_.frameSizeY) + 1);
                ++n;
            }
        return n;
    };
    root_.frameSizeY = std::ceil(h) - 3;
    DrawAt(5);
    EXPECT_EQ(clipQuads(), 2); // marked, then unmarked
    EXPECT_EQ(g_clippingMaskStack->m_count, 0);
    root_.frameSizeY = std::ceil(h) - 2;
    DrawAt(5);
    EXPECT_EQ(clipQuads(), 0);
    EXPECT_EQ(Draw_Color, colour);
}

TEST_F(SequenceDraw, InstanceTracksDrawOnlyInstancesTheyDraw) {
    CSequenceBaseTrack* track = Track(eSTT_Instance, 0, 100, 0);
    seq_.m_pTracks = track;
    CInstance* made = CInstance::Alloc(20, 20, 100000, -1, false);
    Instance_IDTable()->Insert(100000, made);
    made->i_spriteindex = sprite_->i_index;
    const CSequenceKeyframe& key = track->m_keyframes[0];
    const void* path[] = {&seq_, track, &key, &key.m_channels[0]};
    inst_->RecordInstance(path, 4, 100000);
    made->m_Instflags = INSTFLAG_VISIBLE | INSTFLAG_UNTRANSFORMED | INSTFLAG_SEQUENCE_DRAWN;
    DrawAt(5);
    EXPECT_EQ(Drawn().size(), 6u);
    // Handed back to its layer.
    made->m_Instflags &= ~INSTFLAG_SEQUENCE_DRAWN;
    DrawAt(5);
    EXPECT_TRUE(Drawn().empty());
    CLayerInstanceElement onLayer;
    onLayer.m_pInstance = made;
    DrawLayerInstanceElement(nullptr, nullptr, &onLayer);
    EXPECT_EQ(Drawn().size(), 6u);
}

TEST_F(SequenceDraw, AScriptErrorInTheWalkLeavesNothingPushed) {
    // A skeleton sprite whose drawing raises a script error, drawn as the
    // subject of a clip mask inside a nested sequence of a turned element.
    CSprite* failing = new CSprite();
    failing->i_kind = SPRITE_KIND_SKELETON;
    failing->i_numFrames = 1;
    Sprite_Add(failing);
    g_GraphicsServices.skeletonDraw = [](CSkeletonSprite*, float, float, float, float, float, float, unsigned,
                                         float) { OvError("draw failed"); };
    g_fErrorsThrow = true;
    CSequence nested;
    nested.m_length = 100;
    const int nestedId = Sequence_Add(&nested, "nested");
    CSequenceBaseTrack* clip = Track(eSTT_ClipMask, -1);
    CSequenceBaseTrack* mask = Track(eSTT_ClipMask_Mask, -1);
    CSequenceBaseTrack* subject = Track(eSTT_ClipMask_Subject, -1);
    clip->m_pChildren = mask;
    mask->m_pNext = subject;
    subject->m_pChildren = Track(eSTT_Graphic, 0, 100, failing->i_index);
    nested.m_pTracks = clip;
    seq_.m_pTracks = Track(eSTT_Sequence, 0, 100, nestedId);
    TrackEvalNode* clipNode = Node();
    root_.m_pChildren = clipNode;
    clipNode->m_pChildren = Node();
    clipNode->m_pChildren->m_pNext = Node();
    clipNode->m_pChildren->m_pNext->m_pChildren = Node();
    element_.m_angle = 30;
    element_.m_x = 10;

    const ovMatrix world = World();
    const int depth = g_States.Depth();
    const unsigned stencil = g_States.GetRenderState(eRS_StencilEnable);
    EXPECT_THROW(DrawAt(5), OvFRLException);
    EXPECT_TRUE(SameMatrix(World(), world));
    EXPECT_EQ(g_SeqStack.m_count, 0);
    EXPECT_EQ(g_SeqClippingMaskDepth, 0);
    EXPECT_EQ(g_States.Depth(), depth);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), stencil);
}

} // namespace
