// Timelines, curves and the animation state: crossfades, queues, empty
// animations, and event keys fired as time passes in either direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/skeleton_kit_fixture.h"

namespace {

struct Heard {
    spEventType type;
    int track;
    std::string animation;
    std::string event; // name and values of an event key
};

void Listen(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event) {
    auto* log = static_cast<std::vector<Heard>*>(state->rendererObject);
    std::string e;
    if (event)
        e = std::string(event->data->name) + "/" + std::to_string(event->intValue) + "/" + event->stringValue;
    log->push_back({type, entry->trackIndex, entry->animation->name, e});
}

class KitAnimation : public ::testing::Test {
protected:
    KitFixture fx;
    spSkeleton* sk = nullptr;
    spAnimationStateData* mixes = nullptr;
    spAnimationState* state = nullptr;
    std::vector<Heard> heard;

    void SetUp() override {
        ASSERT_NE(fx.data, nullptr) << (fx.json ? fx.json->error : spAtlas_getError());
        sk = spSkeleton_create(fx.data);
        mixes = spAnimationStateData_create(fx.data);
        state = spAnimationState_create(mixes);
        state->listener = Listen;
        state->rendererObject = &heard;
    }
    void TearDown() override {
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(mixes);
        spSkeleton_dispose(sk);
    }
    spBone* Arm() { return sk->bones[1]; }
    // Steps the state and poses the skeleton; the arm's rotation.
    float Step(float seconds) {
        spAnimationState_update(state, seconds);
        spAnimationState_apply(state, sk);
        return Arm()->rotation;
    }
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const Heard& h : heard)
            if (h.type == SP_ANIMATION_EVENT) out.push_back(h.event);
        heard.clear();
        return out;
    }
};

TEST_F(KitAnimation, CurvesLinearSteppedBezier) {
    struct Case {
        const char* animation;
        float time, angle; // arm setup rotation is 90
    } cases[] = {
        {"walk", 0.5f, 90 + 45},    {"walk", 1.0f, 90 + 90},   {"stepped", 0.99f, 90 + 0},
        {"stepped", 1.0f, 90 + 90}, {"bez", 0.5f, 90 + 12.5f}, {"bez", 0.2f, 90 + 0.8f},
        {"bez", 0.0f, 90 + 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.time));
        spAnimation* a = spSkeletonData_findAnimation(fx.data, c.animation);
        ASSERT_NE(a, nullptr);
        spSkeleton_setToSetupPose(sk);
        spAnimation_apply(a, sk, -1, c.time, 0, nullptr, nullptr, 1, SP_MIX_BLEND_SETUP, SP_MIX_DIRECTION_IN);
        EXPECT_NEAR(Arm()->rotation, c.angle, 0.02f);
    }
    // Between bezier samples the curve is followed within a small error
    // (t^3 at 0.25 is 0.015625).
    spAnimation_apply(spSkeletonData_findAnimation(fx.data, "bez"), sk, -1, 0.25f, 0, nullptr, nullptr, 1,
                      SP_MIX_BLEND_SETUP, SP_MIX_DIRECTION_IN);
    EXPECT_NEAR(Arm()->rotation, 90 + 1.5625f, 0.25f);
}

TEST_F(KitAnimation, SlotTimelinesColourAttachmentAndDrawOrder) {
    spAnimation* a = spSkeletonData_findAnimation(fx.data, "colours");
    spSlot* body = sk->slots[0];
    spSlot* arm = sk->slots[1];
    ASSERT_NE(body->attachment, nullptr);
    spAnimation_apply(a, sk, -1, 0.25f, 0, nullptr, nullptr, 1, SP_MIX_BLEND_FIRST, SP_MIX_DIRECTION_IN);
    EXPECT_NEAR(body->color.r, 0.75f, 1e-5f);
    EXPECT_NEAR(body->color.a, 0.75f, 1e-5f);
    EXPECT_NE(body->attachment, nullptr);
    EXPECT_EQ(sk->drawOrder[0], body);
    EXPECT_NEAR(arm->color.g, 0, 1e-5f);
    ASSERT_NE(arm->darkColor, nullptr);
    EXPECT_NEAR(arm->darkColor->g, 1, 1e-5f);
    spAnimation_apply(a, sk, 0.25f, 0.5f, 0, nullptr, nullptr, 1, SP_MIX_BLEND_FIRST, SP_MIX_DIRECTION_IN);
    EXPECT_EQ(body->attachment, nullptr);
    EXPECT_EQ(sk->drawOrder[3], body); // moved three places towards the front
    EXPECT_EQ(sk->drawOrder[0], arm);
    spSkeleton_setSlotsToSetupPose(sk);
    EXPECT_EQ(sk->drawOrder[0], body);
    EXPECT_NE(body->attachment, nullptr);
}

TEST_F(KitAnimation, CrossfadeOfTwoTenthsOfASecond) {
    spAnimationStateData_setMixByName(mixes, "walk", "up", 0.2f);
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(mixes, spSkeletonData_findAnimation(fx.data, "walk"),
                                                spSkeletonData_findAnimation(fx.data, "up")),
                    0.2f);
    spAnimationState_setAnimationByName(state, 0, "walk", 1);
    EXPECT_NEAR(Step(0.5f), 90 + 45, 1e-3f);
    spTrackEntry* up = spAnimationState_setAnimationByName(state, 0, "up", 1);
    ASSERT_NE(up, nullptr);
    EXPECT_FLOAT_EQ(up->mixDuration, 0.2f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), up);
    // Halfway: walk is at 0.6 s (54 degrees), up holds 40; the pose is
    // halfway between, and up's translation (which walk does not key)
    // comes in by half too.
    EXPECT_NEAR(Step(0.1f), 90 + 47, 1e-3f);
    EXPECT_NEAR(Arm()->x, 10 + 1.5f, 1e-4f);
    EXPECT_NEAR(Step(0.1f), 90 + 40, 1e-3f);
    EXPECT_NEAR(Arm()->x, 10 + 3, 1e-4f);
    heard.clear();
    Step(0.1f);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].type, SP_ANIMATION_END);
    EXPECT_EQ(heard[0].animation, "walk");
    EXPECT_EQ(up->mixingFrom, nullptr);
}

TEST_F(KitAnimation, EmptyAnimationMixesBackToTheSetupPoseAndEndsTheTrack) {
    spAnimationState_setAnimationByName(state, 0, "walk", 1);
    Step(0.5f);
    spAnimationState_setEmptyAnimation(state, 0, 0.2f);
    EXPECT_NEAR(Step(0.1f), 90 + 27, 1e-3f); // walk's 54 faded by half
    EXPECT_NEAR(Step(0.1f), 90, 1e-3f);
    Step(0.1f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), nullptr);
}

TEST_F(KitAnimation, InstantChangeThroughAnEmptyAnimationResetsWhatOnlyTheOldKeyed) {
    // The old animation goes out through an empty one, the state steps a
    // little before the new one is set (so the empty entry has run): the
    // translation only "up" keys still returns to the setup pose.
    spAnimationState_setAnimationByName(state, 0, "up", 1);
    Step(0.1f);
    EXPECT_NEAR(Arm()->x, 10 + 3, 1e-4f);
    spAnimationState_setEmptyAnimation(state, 0, 0);
    spAnimationState_update(state, 0.001f);
    spTrackEntry* walk = spAnimationState_setAnimationByName(state, 0, "walk", 1);
    EXPECT_EQ(walk->mixDuration, 0);
    EXPECT_NEAR(Step(0.1f), 90 + 9, 1e-3f);
    EXPECT_NEAR(Arm()->x, 10, 1e-4f);
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(walk->mixingFrom, nullptr); // the whole chain has ended
}

TEST_F(KitAnimation, QueuedAnimationStartsWhenThePreviousCompletes) {
    spAnimationState_setAnimationByName(state, 0, "stepped", 0);
    spTrackEntry* next = spAnimationState_addAnimationByName(state, 0, "walk", 1, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_FLOAT_EQ(next->delay, 1);
    Step(0.6f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0)->animation->name, std::string("stepped"));
    heard.clear();
    Step(0.6f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), next);
    EXPECT_NEAR(next->trackTime, 0.2f, 1e-5f);
    bool started = false;
    for (const Heard& h : heard)
        started |= h.type == SP_ANIMATION_START && h.animation == "walk";
    EXPECT_TRUE(started);
}

TEST_F(KitAnimation, EventKeysFireOnceForwardsAndOnceBackwards) {
    spAnimationState_setAnimationByName(state, 0, "walk", 1);
    Step(0.5f);
    EXPECT_EQ(Events(), std::vector<std::string>{"step/1/dflt"});
    Step(0.5f);
    EXPECT_EQ(Events(), std::vector<std::string>{"step/2/second"});
    Step(0); // standing still fires nothing
    EXPECT_TRUE(Events().empty());
    Step(-0.5f); // back across the loop's end to 0.5: passes 0.75 again
    EXPECT_EQ(Events(), std::vector<std::string>{"step/2/second"});
    Step(-0.4f);
    EXPECT_EQ(Events(), std::vector<std::string>{"step/1/dflt"});
    Step(-0.2f); // 0.1 back to 0.9 round the loop start: passes nothing
    EXPECT_TRUE(Events().empty());
    Step(-0.2f); // 0.9 to 0.7
    EXPECT_EQ(Events(), std::vector<std::string>{"step/2/second"});
    Step(0.6f); // 0.7 forwards round the loop to 0.3
    EXPECT_EQ(Events(), (std::vector<std::string>{"step/2/second", "step/1/dflt"}));
}

TEST_F(KitAnimation, LoopCompletionAndClearTrack) {
    spTrackEntry* e = spAnimationState_setAnimationByName(state, 1, "walk", 1);
    EXPECT_EQ(state->tracksCount, 2);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(state, 5), nullptr);
    heard.clear();
    Step(1.2f);
    int completes = 0;
    for (const Heard& h : heard)
        completes += h.type == SP_ANIMATION_COMPLETE;
    EXPECT_EQ(completes, 1);
    EXPECT_NEAR(spTrackEntry_getAnimationTime(e), 0.2f, 1e-5f);
    heard.clear();
    spAnimationState_clearTrack(state, 1);
    EXPECT_EQ(spAnimationState_getCurrent(state, 1), nullptr);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].type, SP_ANIMATION_END);
    EXPECT_EQ(heard[1].type, SP_ANIMATION_DISPOSE);
    spAnimationState_clearTrack(state, 7); // out of range: nothing
    EXPECT_EQ(spAnimationState_setAnimationByName(state, 0, "missing", 1), nullptr);
}

// A listener that replaces the animation when one completes: the state
// takes calls from inside its own notifications.
void Replace(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent*) {
    if (type == SP_ANIMATION_COMPLETE && entry->trackIndex == 0)
        spAnimationState_setAnimation(state, 0, static_cast<spAnimation*>(state->userData), 1);
}

TEST_F(KitAnimation, ListenerMayChangeTheState) {
    state->listener = Replace;
    state->userData = spSkeletonData_findAnimation(fx.data, "up");
    spAnimationState_setAnimationByName(state, 0, "stepped", 0);
    Step(1.5f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0)->animation->name, std::string("up"));
    Step(0.5f);
    EXPECT_NEAR(Arm()->rotation, 90 + 40, 1e-3f);
}

} // namespace
