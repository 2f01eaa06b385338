// Skeleton instances: posing by frame steps, the animation-update and
// animation-event relays, track selection and positions, copies, bone state,
// and script-made skins, created attachments and slot colours.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/host/engine_services.h"
#include "engine/render/skeleton_skin.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/support/ds/ds_handles.h"
#include "tests/render/skeleton_fixture.h"
#include "tests/support/collector_world.h"

namespace {

using namespace skeletontest;

class SkeletonInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        collectorworld::Start();
        g_isTarsel = false; // skeleton timing by the room speed
        room_.m_speed = 60;
        Run_Room = &room_;
        LoadRecordingObject();
        sprite_ = Sprite_Data(AddSkeletonSprite());
    }
    void TearDown() override {
        CSkeletonSprite::ms_drawInstance = nullptr;
        room_.Clear();
        Run_Room = nullptr;
        collectorworld::Stop();
    }

    CSkeletonSprite* Data() const { return sprite_->i_pSkeleton; }
    // An instance of the recording object showing the skeleton sprite.
    CInstance* Instance() {
        CInstance* inst = CInstance::Alloc(0, 0, nextId_++, 0, true);
        inst->i_spriteindex = sprite_->i_index;
        Room_InsertActiveSorted(&room_, inst);
        return inst;
    }
    static int Count(int event) {
        int n = 0;
        for (const SeenEvent& e : Seen())
            n += e.number == event;
        return n;
    }

    CRoom room_;
    CSprite* sprite_ = nullptr;
    int nextId_ = 100000;
};

TEST_F(SkeletonInstanceTest, PosingAdvancesTheStateByTheFrameStep) {
    // Room speed 60 and the 2-second "walk": N = 120 frames.
    struct Case {
        float last;
        int lastDirection;
        float frame;
        float seconds;
    };
    const Case cases[] = {
        {0, 0, 10, 1.0f / 6},         // forwards
        {119.5f, 1, 1, 1.5f / 60},    // forwards across the loop's end
        {118, 0, 2, -116.0f / 60},    // a long step back
        {119.8f, 0, 0.5f, 0.7f / 60}, // under one frame across the end
        {10, -1, 115, -15.0f / 60},   // backwards across the loop's start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        CSkeletonInstance s(Data());
        ASSERT_NE(s.m_skeleton, nullptr);
        EXPECT_FLOAT_EQ(s.FrameCount(nullptr, 0), 120.0f);
        s.SetAnimationTransform(c.last, 0, 0, 1, 1, 0, nullptr, nullptr);
        s.m_lastDirection = c.lastDirection;
        s.m_state->tracks[0]->trackTime += 10.0f; // five loops in, so a step back stays above 0
        const float before = TrackTime(s, 0);
        s.SetAnimationTransform(c.frame, 0, 0, 1, 1, 0, nullptr, nullptr);
        EXPECT_NEAR(TrackTime(s, 0) - before, c.seconds, 1e-4);
    }
}

TEST_F(SkeletonInstanceTest, IdenticalPosingRunsTheUpdateEventButAdvancesOnce) {
    CInstance* inst = Instance();
    CSkeletonInstance* s = inst->SkeletonAnimation();
    ASSERT_NE(s, nullptr);
    s->SetAnimationTransform(10, 4, 5, 1, 1, 0, inst, nullptr);
    const float after = TrackTime(*s, 0);
    s->SetAnimationTransform(10, 4, 5, 1, 1, 0, inst, nullptr);
    EXPECT_EQ(Count(58), 2);
    EXPECT_FLOAT_EQ(TrackTime(*s, 0), after);
    EXPECT_FLOAT_EQ(after, 1.0f / 6);
    // Without an instance no event runs.
    s->SetAnimationTransform(12, 4, 5, 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(Count(58), 2);
}

TEST_F(SkeletonInstanceTest, OneNegativeScaleNegatesTheAngle) {
    CSkeletonInstance s(Data());
    const struct {
        float xscale, yscale, angle;
    } cases[] = {{-1, 1, -30}, {1, -1, -30}, {-1, -1, 30}, {1, 1, 30}};
    for (const auto& c : cases) {
        s.SetAnimationTransform(0, 0, 0, c.xscale, c.yscale, 30, nullptr, nullptr);
        EXPECT_EQ(s.m_lastAngle, c.angle) << c.xscale << " " << c.yscale;
    }
}

TEST_F(SkeletonInstanceTest, SelectingWithoutAMixRestartsTheFrame) {
    CSkeletonInstance s(Data());
    s.SetAnimationTransform(30, 0, 0, 1, 1, 0, nullptr, nullptr);
    s.SetAnimationMix("walk", "jump", 0.2f);
    EXPECT_TRUE(s.SelectAnimation("jump", true, nullptr)) << "mixes in";
    EXPECT_EQ(s.m_framePosition, 30.0f);
    EXPECT_FALSE(s.SelectAnimation("walk", true, nullptr)) << "no mix back";
    EXPECT_EQ(s.m_framePosition, 0.0f);
    EXPECT_TRUE(s.m_force);
    EXPECT_STREQ(s.GetAnimation(0), "walk");
    EXPECT_FALSE(s.SelectAnimation("missing", true, nullptr));
    EXPECT_FALSE(s.SelectAnimationExt("jump", -1, true, nullptr)) << "no negative track";
    EXPECT_STREQ(s.GetAnimation(0), "walk");
}

TEST_F(SkeletonInstanceTest, FramePositionsOfTracks) {
    CSkeletonInstance s(Data());
    ASSERT_FALSE(s.SelectAnimation("jump", false, nullptr));
    EXPECT_FLOAT_EQ(s.SetImageIndex(0, 75), 0.25f) << "W 60, 1 s: frame 75 wraps to 15";
    EXPECT_FLOAT_EQ(TrackTime(s, 0), 0.25f);
    EXPECT_FLOAT_EQ(s.ImageIndex(0), 15.0f);
    EXPECT_FALSE(s.Looping(0));
    EXPECT_FALSE(s.Finished(0));
    s.SetImageIndex(0, 59.9f);
    s.m_state->tracks[0]->trackTime = 1.0f;
    EXPECT_TRUE(s.Finished(0));
    s.SelectAnimationExt("walk", 1, true, nullptr);
    s.m_state->tracks[1]->trackTime = 5.0f;
    EXPECT_TRUE(s.Looping(1));
    EXPECT_FALSE(s.Finished(1)) << "a looping entry never finishes";
    // Out of range: nothing.
    EXPECT_EQ(s.SetImageIndex(7, 12), 12.0f);
    EXPECT_EQ(s.ImageIndex(-1), 0.0f);
    EXPECT_STREQ(s.GetAnimation(7), "");
    EXPECT_EQ(s.GetFrames("walk"), 120);
    EXPECT_EQ(s.GetDuration("missing"), 0.0f);
}

TEST_F(SkeletonInstanceTest, AnimationEventsReachTheDrawingInstanceWithTheirMap) {
    CInstance* inst = Instance();
    CSkeletonInstance* s = inst->SkeletonAnimation();
    CSkeletonSprite::ms_drawInstance = inst;
    s->SetAnimationTransform(0, 0, 0, 1, 1, 0, inst, nullptr);
    s->SetAnimationTransform(40, 0, 0, 1, 1, 0, inst, nullptr); // passes 0.5 s (frame 30)
    // The map holds the five keys; map order is the map's own (by hash), and
    // equals that of a map made with the keys in the same order.
    const std::vector<std::string> order = MapOrder({"name", "track", "integer", "float", "string"});
    auto byKey = [](const SeenEvent& e) {
        std::map<std::string, std::string> out;
        for (size_t i = 0; i < e.keys.size(); ++i)
            out[e.keys[i]] = e.values[i];
        return out;
    };
    std::vector<SeenEvent> events;
    for (const SeenEvent& e : Seen())
        if (e.number == 59) events.push_back(e);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].self, inst);
    EXPECT_EQ(events[0].keys, order);
    EXPECT_EQ(byKey(events[0]),
              (std::map<std::string, std::string>{
                  {"name", "hit"}, {"track", "0"}, {"integer", "3"}, {"float", "0.25"}, {"string", "x"}}));
    EXPECT_EQ(g_EventDataMap, -1) << "the map is gone after the event";

    // An event without its own values gives the data's defaults.
    Seen().clear();
    s->SelectAnimationExt("jump", 1, true, nullptr);
    s->SetAnimationTransform(60, 0, 0, 1, 1, 0, inst, nullptr);
    ASSERT_EQ(Count(59), 1);
    std::map<std::string, std::string> values;
    for (const SeenEvent& e : Seen())
        if (e.number == 59) values = byKey(e);
    EXPECT_EQ(values,
              (std::map<std::string, std::string>{
                  {"name", "hit"}, {"track", "1"}, {"integer", "1"}, {"float", "0.5"}, {"string", "dflt"}}));

    int count = 0;
    float* frames = s->GetAnimationEventFrames("walk", "hit", count);
    ASSERT_EQ(count, 1);
    EXPECT_FLOAT_EQ(frames[0], 30.0f);
    delete[] frames;
    EXPECT_EQ(s->GetAnimationEventFrames("walk", "other", count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(SkeletonInstanceTest, ACopyPlaysTheSameTracksSkinAndMixes) {
    CSkeletonInstance s(Data());
    s.SelectAnimationExt("jump", 1, true, nullptr);
    s.SelectSkin("armour");
    s.SetAnimationMix("walk", "jump", 0.3f);
    s.m_drawCollision = true;
    s.SetAnimationTransform(20, 7, 8, 2, 2, 0, nullptr, nullptr);
    CSkeletonInstance copy(&s);
    EXPECT_STREQ(copy.GetAnimation(0), "walk");
    EXPECT_STREQ(copy.GetAnimation(1), "jump");
    EXPECT_STREQ(copy.GetSkin(), "armour");
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(copy.m_stateData, Data()->m_pSkeletonData->animations[0],
                                                Data()->m_pSkeletonData->animations[1]),
                    0.3f);
    EXPECT_TRUE(copy.m_drawCollision);
    EXPECT_EQ(copy.m_skeleton->x, 7.0f);
    EXPECT_EQ(copy.m_framePosition, 20.0f);
    EXPECT_FALSE(copy.m_force);
}

TEST_F(SkeletonInstanceTest, BoneStateTakesAWorldPositionOverALocalOne) {
    CSkeletonInstance s(Data());
    s.SetAnimationTransform(0, 0, 0, 1, 1, 0, nullptr, nullptr);
    spBone* arm = spSkeleton_findBone(s.m_skeleton, "arm");
    const float worldX = arm->worldX;
    const int map = CreateDsMap(2, "worldX", (double)worldX, nullptr, "x", 10.0, nullptr);
    ASSERT_TRUE(s.SetBoneState("arm", map));
    EXPECT_EQ(arm->x, 10.0f) << "world position unchanged: x is taken";
    DestroyDsMap(map);

    const int moved = CreateDsMap(2, "worldX", (double)worldX + 0.5, nullptr, "x", 20.0, nullptr);
    ASSERT_TRUE(s.SetBoneState("arm", moved));
    EXPECT_NE(arm->x, 20.0f) << "a world move ignores x";
    EXPECT_FALSE(s.SetBoneState("nobone", moved));
    EXPECT_FALSE(s.GetBoneData("arm", 9999));
    ASSERT_TRUE(s.GetBoneData("arm", moved));
    RValue key;
    OvCreateString(&key, "parent");
    EXPECT_STREQ(GetDsMap(moved)->Find(&key)->m_value.pRefString->get(), "root");
    FREE_RValue(&key);
}

// --- skins, attachments, slots ------------------------------------------------------

TEST_F(SkeletonInstanceTest, ASkinObjectLivesWhileInstancesShowIt) {
    auto* a = new CSkeletonInstance(Data());
    auto* b = new CSkeletonInstance(Data());
    const char* names[] = {"default", "armour", "nosuch"};
    CSkeletonSkin* skin = a->CreateSkinFromSkins("mix", names, 3);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->m_globalRefcount, 0);
    a->SelectSkin(skin);
    a->SelectSkin(skin);
    b->SelectSkin(skin);
    EXPECT_EQ(skin->m_globalRefcount, 2) << "once per instance";
    EXPECT_STREQ(a->GetSkin(), "mix");
    DoFullGC();
    DoFullGC();
    ASSERT_TRUE(collectorworld::Alive(skin));
    delete a;
    EXPECT_EQ(skin->m_globalRefcount, 1);
    delete b;
    EXPECT_EQ(skin->m_globalRefcount, 0);
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(collectorworld::Alive(skin));
}

TEST_F(SkeletonInstanceTest, CreatedAttachmentsAreNamedOnceAndReplacedInTheirSlots) {
    CSkeletonInstance s(Data());
    s.CreateAttachment("a", "page", 0, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0xFFFFFFu, 1.0f, false);
    ASSERT_EQ(s.m_numAttachments, 1);
    s.SetAttachment("hand", "a", false);
    spSlot* hand = spSkeleton_findSlot(s.m_skeleton, "hand");
    spAttachment* first = hand->attachment;
    ASSERT_NE(first, nullptr);
    try {
        s.CreateAttachment("a", "page", 0, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0xFFFFFFu, 1.0f, false);
        ADD_FAILURE() << "no error";
    } catch (const OvFRLException& e) {
        EXPECT_STREQ(e.Message(), "Custom attachment with name 'a' already exists");
    }
    EXPECT_EQ(s.m_numAttachments, 1);
    s.CreateAttachment("a", "page", 0, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0xFFu, 0.5f, true);
    EXPECT_EQ(s.m_numAttachments, 1);
    EXPECT_NE(hand->attachment, first) << "the slot shows the replacement";
    EXPECT_EQ(hand->attachment, s.m_ppAttachments[0]);
    EXPECT_EQ(static_cast<spRegionAttachment*>(hand->attachment)->width, 4.0f);

    // A skin attachment wins over a created one of the same name.
    s.CreateAttachment("box", "page", 0, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0xFFFFFFu, 1.0f, false);
    s.SetAttachment("body", "box", false);
    EXPECT_NE(spSkeleton_findSlot(s.m_skeleton, "body")->attachment, s.m_ppAttachments[1]);
    s.SetAttachment("body", "box", true);
    EXPECT_EQ(spSkeleton_findSlot(s.m_skeleton, "body")->attachment, s.m_ppAttachments[1]);
    s.SetAttachment("body", nullptr, false);
    EXPECT_STREQ(s.GetAttachment("body"), "");

    EXPECT_TRUE(s.DestroyAttachment("a"));
    EXPECT_EQ(hand->attachment, nullptr);
    EXPECT_FALSE(s.DestroyAttachment("a"));
    EXPECT_EQ(s.FindAttachment(nullptr, "box", true), s.m_ppAttachments[0]->name);
}

TEST_F(SkeletonInstanceTest, SlotColoursAreWordsWithAnOpaqueTopByte) {
    CSkeletonInstance s(Data());
    spSlot* body = spSkeleton_findSlot(s.m_skeleton, "body");
    spColor_setFromFloats(&body->color, 1.0f, 0.5f, 0.0f, 0.2f);
    EXPECT_EQ(s.GetSlotColour("body"), 0xFF007FFFu);
    EXPECT_FLOAT_EQ(s.GetSlotAlpha("body"), 0.2f);
    s.SetSlotColour("body", 0x0000FF);
    s.SetSlotAlpha("body", 0.7f);
    EXPECT_EQ(s.GetSlotColour("body"), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(body->color.a, 0.7f);
    EXPECT_EQ(s.GetSlotColour("missing"), 0xFFFFFFFFu);
    EXPECT_EQ(s.GetSlotAlpha("missing"), 1.0f);
}

} // namespace
