// Settling the pending instance changes between phases, per-step animation
// and the movement phase.
#include "engine/runner/frame/instance_bookkeeping.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/layers/layer_update.h"
#include "engine/sequence/sequence.h"
#include "engine/support/threads/timing.h"
#include "engine/world/physics.h"
#include "tests/runner/step_fixture.h"

namespace {

using stepfixture::g_log;
using stepfixture::g_onEvent;
using stepfixture::kActor;
using stepfixture::kPlain;

class BookkeepingTest : public stepfixture::StepTest {};

TEST_F(BookkeepingTest, DepthChangesAreResortedOnceAgainstTheUnchangedInstances) {
    CInstance* a = Add(kPlain, 0);
    CInstance* b = Add(kPlain, 10);
    CInstance* c = Add(kPlain, 20);
    CInstance* d = Add(kPlain, 30);
    ASSERT_EQ(Active(), (std::vector<int>{a->i_id, b->i_id, c->i_id, d->i_id}));
    // b and a both move to c's depth (b set twice in one event, listed once);
    // they go behind c in list order. A deactivated instance with a pending
    // depth change must stay out of the active list.
    b->i_depth = 25;
    g_InstanceChangeDepth.AddUnique(b);
    b->i_depth = 20;
    g_InstanceChangeDepth.AddUnique(b);
    a->i_depth = 20;
    g_InstanceChangeDepth.AddUnique(a);
    d->Deactivate();
    UpdateActiveLists();
    d->i_depth = -5;
    g_InstanceChangeDepth.AddUnique(d);
    ASSERT_EQ(g_InstanceChangeDepth.m_count, 1);
    UpdateActiveLists();

    EXPECT_EQ(Active(), (std::vector<int>{c->i_id, b->i_id, a->i_id}));
    EXPECT_EQ(room_->m_ActiveCount, 3);
    EXPECT_EQ(room_->m_InactiveCount, 1);
    EXPECT_EQ(room_->m_pFirstInactive, d);
    EXPECT_FLOAT_EQ(a->i_currentdepth, 20.0f);
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 0);
    EXPECT_EQ(g_InstanceActivateDeactive.m_count, 0);
}

TEST_F(BookkeepingTest, NewerModeMovesADepthChangeToALayerOfTheNewDepth) {
    g_isTarsel = true;
    CInstance* a = Add(kPlain, 0);
    Add(kPlain, 0);
    ASSERT_EQ(CLayerManager::GetLayerDepth(room_, a->m_nLayerID), 0);
    a->i_depth = 300;
    g_InstanceChangeDepth.AddUnique(a);
    UpdateActiveLists();
    EXPECT_EQ(CLayerManager::GetLayerDepth(room_, a->m_nLayerID), 300);
    EXPECT_EQ(g_InstanceChangeDepth.m_count, 0);
}

TEST_F(BookkeepingTest, ObjectChangesAreRelinkedAndEveryListIsEmptied) {
    CInstance* inst = Add(kPlain, 0);
    int ticks = 0;
    static int* s_ticks;
    s_ticks = &ticks;
    static std::vector<int> s_particles;
    s_particles.clear();
    g_RunnerFrameServices.audioSubTick = [] { ++*s_ticks; };
    g_RunnerFrameServices.particleSystemChangeDepth = [](int id) { s_particles.push_back(id); };

    inst->ChangeObjectIndex(kActor);
    EXPECT_NE(inst->m_Instflags & INSTFLAG_OBJECT_CHANGED, 0u);
    g_ParticleDepthChange.AddUnique(7);
    g_ParticleDepthChange.AddUnique(3);
    g_ParticleDepthChange.AddUnique(7);
    UpdateActiveLists();

    EXPECT_EQ(inst->m_Instflags & INSTFLAG_OBJECT_CHANGED, 0u);
    EXPECT_EQ(Object_Data(kActor)->m_Instances.m_Count, 1);
    EXPECT_EQ(Object_Data(kPlain)->m_Instances.m_Count, 0);
    EXPECT_EQ(g_InstanceChangeArray.m_count, 0);
    EXPECT_EQ(s_particles, (std::vector<int>{7, 3}));
    EXPECT_EQ(g_ParticleDepthChange.m_count, 0);
    UpdateActiveLists();
    EXPECT_EQ(ticks, 2) << "every refresh gives audio a tick";
}

// Image index after one step, and whether animation end was raised.
struct AnimateCase {
    const char* what;
    int frames; // 0: no sprite
    float index;
    float speed;
    float expected;
    bool animationEnd;
};

TEST_F(BookkeepingTest, AnimationAdvancesAndWrapsWithTheAnimationEndEvent) {
    const AnimateCase cases[] = {
        {"no sprite wraps by 0 every step", 0, 2.0f, 1.0f, 3.0f, true},
        {"4.0 on 4 frames at speed 0", 4, 4.0f, 0.0f, 0.0f, true},
        {"-0.5 on 4 frames", 4, -0.5f, 0.0f, 3.5f, true},
        {"inside the frames", 4, 1.0f, 0.5f, 1.5f, false},
        {"past the last frame", 4, 3.5f, 1.0f, 0.5f, true},
    };
    for (const AnimateCase& c : cases) {
        CInstance* inst = Add(kActor);
        inst->i_spriteindex = c.frames > 0 ? Sprite(0, 0, 1, 1, 0, 0, c.frames) : -1;
        inst->i_imageindex = c.index;
        inst->i_imagespeed = c.speed;
        g_log.clear();
        Instance_Animate(inst);
        EXPECT_FLOAT_EQ(inst->i_imageindex, c.expected) << c.what;
        EXPECT_EQ(Count(Ev(7, 7, inst)), c.animationEnd ? 1 : 0) << c.what;
    }
}

TEST_F(BookkeepingTest, NewerModeScalesBySpritePlayback) {
    g_isTarsel = true;
    static int s_kind;
    g_RunnerDataServices.spritePlayback = [](int, float* speed, int* kind) {
        *speed = s_kind == 1 ? 2.0f : 30.0f;
        *kind = s_kind;
        return true;
    };
    g_GameTimer.SetFrameRate(60.0);
    CInstance* inst = Add(kPlain);
    inst->i_spriteindex = Sprite(0, 0, 1, 1, 0, 0, 8);
    inst->i_imagespeed = 0.5f;
    s_kind = 1; // frames per game frame: 2 x 0.5
    Instance_Animate(inst);
    EXPECT_FLOAT_EQ(inst->i_imageindex, 1.0f);
    s_kind = 0; // 30 frames per second at 60 fps: 0.5 x 0.5
    Instance_Animate(inst);
    EXPECT_FLOAT_EQ(inst->i_imageindex, 1.25f);
}

// A sprite of 4 frames driven by a sequence whose sprite-frames track has four
// keys of length 2 (0, 2, 4, 6): a loop of 8 sequence frames.
class SequenceSpriteTest : public BookkeepingTest {
protected:
    void SetUp() override {
        BookkeepingTest::SetUp();
        g_isTarsel = true;
        track_.m_type = SEQUENCE_TRACK_SPRITE_FRAMES;
        for (int k = 0; k < 4; ++k)
            track_.m_keyframes.push_back({2.0f * k, 2.0f});
        seq_ = new CSequence(); // the sprite's from here on
        seq_->m_pTracks = &track_;
        int sprite = Sprite(0, 0, 1, 1, 0, 0, 4);
        Sprite_Data(sprite)->i_pSequence = seq_;
        inst_ = Add(kActor);
        inst_->i_spriteindex = sprite;
        inst_->i_imageindex = 0.0f;
        inst_->i_sequencePos = 0.0f;
        inst_->i_sequenceDir = 1.0f;
        inst_->i_imagespeed = 1.0f;
        RunnerDataServices& anim = g_RunnerDataServices;
        anim.spriteFrameAt = [](CSequence*, float pos, int* frame) {
            *frame = pos >= 0.0f && pos < 8.0f ? (int)(pos / 2.0f) : -1;
            return true;
        };
        anim.handleSequenceWrapping = [](CSequence*, float* pos, float*) {
            while (*pos >= 8.0f)
                *pos -= 8.0f;
        };
        g_RunnerFrameServices.sequencePlayback = [](CSequence*, float* speed, int* kind) {
            *speed = 1.5f;
            *kind = 1;
            return true;
        };
    }
    void TearDown() override {
        seq_->m_pTracks = nullptr;
        BookkeepingTest::TearDown();
    }
    CSequenceBaseTrack track_;
    CSequence* seq_ = nullptr;
    CInstance* inst_ = nullptr;
};

TEST_F(SequenceSpriteTest, ImageIndexMapsToSequencePositionAcrossLoops) {
    const std::pair<float, float> cases[] = {
        {1.0f, 2.0f}, {1.5f, 3.0f}, {5.0f, 10.0f}, {-1.0f, -2.0f}, {0.0f, 0.0f},
    };
    for (auto [index, pos] : cases)
        EXPECT_FLOAT_EQ(ConvertImageIndexToSequencePos(inst_, index), pos) << index;
    // A sprite without frames has no loop to place the index in.
    Sprite_Data(inst_->i_spriteindex)->i_numFrames = 0;
    EXPECT_FLOAT_EQ(ConvertImageIndexToSequencePos(inst_, 3.0f), 3.0f);
}

TEST_F(SequenceSpriteTest, HeadAdvancesFollowsScriptFramesAndWrapsWithAnimationEnd) {
    Instance_Animate(inst_); // 0 -> 1.5: frame 0
    EXPECT_FLOAT_EQ(inst_->i_sequencePos, 1.5f);
    EXPECT_FLOAT_EQ(inst_->i_imageindex, 0.0f);
    inst_->i_imageindex = 3.0f; // set by script: jump to key 3 (6), then advance
    Instance_Animate(inst_);
    EXPECT_FLOAT_EQ(inst_->i_sequencePos, 7.5f);
    EXPECT_FLOAT_EQ(inst_->i_lastSequencePos, 6.0f);
    EXPECT_FLOAT_EQ(inst_->i_imageindex, 3.0f);
    EXPECT_EQ(Count(Ev(7, 7, inst_)), 0);
    Instance_Animate(inst_); // 9 wraps to 1
    EXPECT_FLOAT_EQ(inst_->i_sequencePos, 1.0f);
    EXPECT_FLOAT_EQ(inst_->i_imageindex, 0.0f);
    EXPECT_EQ(Count(Ev(7, 7, inst_)), 1);
}

TEST_F(BookkeepingTest, MovementMovesEveryActiveInstanceAndRaisesEndOfPath) {
    CInstance* marked = Add(kPlain);
    marked->SetHspeed(2.0f);
    marked->m_Instflags |= INSTFLAG_DESTROYED; // still moves this step
    CInstance* walker = Add(kActor);
    walker->Assign_Path(Path({{0, 0}, {4, 0}}), 10.0f, 1.0f, 0.0f, false, 0);
    // An instance made by the end-of-path event moves to its path's end in this
    // phase, but gets no end-of-path event.
    bool made = false;
    g_onEvent = [this, &made](CInstance*) {
        if (Current_Event_Number == 8 && !made) {
            made = true;
            CInstance* child = Add(kActor, 0);
            child->Assign_Path(Path({{0, 0}, {1, 0}}), 10.0f, 1.0f, 0.0f, false, 0);
        }
    };
    EXPECT_FALSE(HandleInstanceMovement(true));
    EXPECT_FLOAT_EQ(marked->i_x, 2.0f);
    EXPECT_EQ(Count(Ev(7, 8, walker)), 1);
    ASSERT_EQ(room_->m_ActiveCount, 3);
    CInstance* child = room_->m_pLastActive;
    EXPECT_FLOAT_EQ(child->pPath->i_pathposition, 1.0f) << "it reached its path's end";
    EXPECT_EQ(Count(Ev(7, 8, child)), 0);
}

TEST_F(BookkeepingTest, APhysicsWorldStepsInsteadOfMovement) {
    static float s_rate;
    static bool s_onPath;
    g_RunnerFrameServices.physicsWorldUpdate = [](CPhysicsWorld*, float rate, bool onPath) {
        s_rate = rate;
        s_onPath = onPath;
    };
    room_->m_speed = 45;
    room_->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
    CInstance* inst = Add(kPlain);
    inst->SetHspeed(3.0f);
    EXPECT_TRUE(HandleInstanceMovement(true));
    EXPECT_FLOAT_EQ(s_rate, 45.0f);
    EXPECT_TRUE(s_onPath);
    EXPECT_FLOAT_EQ(inst->i_x, 0.0f);
}

TEST_F(BookkeepingTest, AnimationEndRunsOnlyWhereAnObjectHasTheEvent) {
    CInstance* actor = Add(kActor);
    CInstance* plain = Add(kPlain);
    // Without a sprite both wrap at every step.
    Instance_Animate(actor);
    Instance_Animate(plain);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(7, 7, actor)}));

    // No object has the event any more: nothing runs.
    const uint64_t key = Object_EventKey(7, 7);
    CEvent* animationEnd = *Object_Data(kActor)->m_eventsMap->Find(key);
    Object_Data(kActor)->m_eventsMap->Delete(key);
    g_log.clear();
    Instance_Animate(actor);
    Instance_Animate(plain);
    EXPECT_TRUE(g_log.empty());

    // Given to the other object, it runs there at once.
    animationEnd->m_OwnerObjectID = kPlain;
    Object_Data(kPlain)->m_eventsMap->Insert(key, animationEnd);
    Instance_Animate(actor);
    Instance_Animate(plain);
    EXPECT_EQ(g_log, (std::vector<std::string>{Ev(7, 7, plain)}));
}

// Motion state of one instance, drawn at random with the values that matter
// to the skip: zeros of both signs, NaN, infinity, huge positions, friction
// with and without speed, gravity, a path, a path record without a path.
struct MotionState {
    float x, y, hspeed, vspeed, speed, direction, friction, gravity, gravitydir;
    int path; // -2 no record, -1 a record without a path, else the path
};

MotionState RandomMotion(std::mt19937& rng, int path) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float positions[] = {0.0f, -0.0f, 3.5f, -12.25f, 1e8f, nan, inf};
    const float motion[] = {0.0f, 0.0f, 0.0f, 0.0f, -0.0f, 2.0f, -1.5f, 1e-30f, nan};
    const float friction[] = {0.0f, 0.0f, 0.0f, 0.5f, -0.25f, 3.0f, nan};
    const float gravity[] = {0.0f, 0.0f, 0.0f, -0.0f, 0.3f, nan};
    auto pick = [&rng](const auto& values) { return values[rng() % std::size(values)]; };
    MotionState m;
    m.x = pick(positions);
    m.y = pick(positions);
    m.hspeed = pick(motion);
    m.vspeed = pick(motion);
    m.speed = pick(motion);
    m.direction = (float)(rng() % 360);
    m.friction = pick(friction);
    m.gravity = pick(gravity);
    m.gravitydir = (float)(rng() % 360);
    const int paths[] = {-2, -2, -2, -2, -1, path};
    m.path = pick(paths);
    return m;
}

void ApplyMotion(CInstance* inst, const MotionState& m) {
    inst->i_x = m.x;
    inst->i_y = m.y;
    inst->i_hspeed = m.hspeed;
    inst->i_vspeed = m.vspeed;
    inst->i_speed = m.speed;
    inst->i_direction = m.direction;
    inst->i_friction = m.friction;
    inst->i_gravity = m.gravity;
    inst->i_gravitydir = m.gravitydir;
    if (m.path >= 0)
        inst->Assign_Path(m.path, 1.5f, 1.0f, 0.0f, true, 1);
    else if (m.path == -1)
        inst->GetPathRecord();
    inst->m_Instflags &= ~INSTFLAG_BBOX_DIRTY;
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The movement phase skips instances that cannot move; every instance ends
// bit for bit as the full step (speed, path, move) leaves its twin.
TEST_F(BookkeepingTest, MovementSkipLeavesInstancesAsTheFullStep) {
    const int path = Path({{0, 0}, {10, 0}, {10, 10}});
    for (uint32_t seed : {11u, 12u, 13u}) {
        std::mt19937 rng(seed);
        std::vector<CInstance*> moved, twins;
        for (int i = 0; i < 1000; ++i) {
            MotionState m = RandomMotion(rng, path);
            moved.push_back(Add(kPlain));
            twins.push_back(Make(0, 0, kPlain)); // outside the room
            ApplyMotion(moved.back(), m);
            ApplyMotion(twins.back(), m);
        }
        int skipped = 0;
        for (CInstance* inst : moved)
            skipped += !inst->CanMove();
        HandleInstanceMovement(true);
        for (CInstance* twin : twins) {
            twin->Adapt_Speed();
            twin->Adapt_Path();
            twin->SetPosition(twin->i_x + twin->i_hspeed, twin->i_y + twin->i_vspeed);
        }
        for (size_t i = 0; i < moved.size(); ++i) {
            const CInstance *a = moved[i], *b = twins[i];
            const float fa[] = {a->i_x, a->i_y, a->i_hspeed, a->i_vspeed, a->i_speed, a->i_direction};
            const float fb[] = {b->i_x, b->i_y, b->i_hspeed, b->i_vspeed, b->i_speed, b->i_direction};
            for (size_t k = 0; k < std::size(fa); ++k)
                ASSERT_TRUE(SameBits(fa[k], fb[k])) << "seed " << seed << " instance " << i << " field " << k;
            ASSERT_EQ(a->m_Instflags & INSTFLAG_BBOX_DIRTY, b->m_Instflags & INSTFLAG_BBOX_DIRTY)
                << "seed " << seed << " instance " << i;
            ASSERT_EQ(a->pPath != nullptr, b->pPath != nullptr);
            if (a->pPath != nullptr) {
                ASSERT_EQ(a->pPath->i_pathindex, b->pPath->i_pathindex);
                ASSERT_TRUE(SameBits(a->pPath->i_pathposition, b->pPath->i_pathposition));
            }
        }
        EXPECT_GT(skipped, 50) << "the draw gives instances that cannot move";
        EXPECT_LT(skipped, 950) << "and ones that can";
        for (CInstance* inst : moved)
            room_->DeleteInstance(inst, true);
    }
}

} // namespace
