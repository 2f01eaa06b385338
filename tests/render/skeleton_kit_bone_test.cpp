// World transforms of a three-bone chain against hand-computed matrices:
// rotation, scale, shear, the five transform modes, y-down and the
// world/local conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/skeleton_kit/skeleton_kit.h"

namespace {

// A chain root -> arm -> hand built by hand: arm at x 10, turned 90
// degrees with x scale 2; hand at x 5 along the arm.
class KitChain : public ::testing::Test {
protected:
    spBoneData root{}, arm{}, hand{};
    spBoneData* bones[3] = {&root, &arm, &hand};
    spSkeletonData data{};
    spSkeleton* sk = nullptr;

    void SetUp() override {
        spBone_setYDown(0);
        InitBone(root, 0, "root", nullptr);
        InitBone(arm, 1, "arm", &root);
        arm.x = 10, arm.rotation = 90, arm.scaleX = 2;
        InitBone(hand, 2, "hand", &arm);
        hand.x = 5;
        data.bonesCount = 3;
        data.bones = bones;
    }
    void TearDown() override {
        spSkeleton_dispose(sk);
        spBone_setYDown(0);
    }
    static void InitBone(spBoneData& b, int index, const char* name, spBoneData* parent) {
        b.index = index, b.name = name, b.parent = parent;
        b.scaleX = b.scaleY = 1;
    }
    spBone* Pose(float x = 100, float y = 50) {
        spSkeleton_dispose(sk);
        sk = spSkeleton_create(&data);
        sk->x = x, sk->y = y;
        spSkeleton_updateWorldTransform(sk);
        return sk->bones[2];
    }
};

void ExpectMatrix(const spBone* b, float a, float bb, float c, float d, float wx, float wy) {
    EXPECT_NEAR(b->a, a, 1e-4f);
    EXPECT_NEAR(b->b, bb, 1e-4f);
    EXPECT_NEAR(b->c, c, 1e-4f);
    EXPECT_NEAR(b->d, d, 1e-4f);
    EXPECT_NEAR(b->worldX, wx, 1e-4f);
    EXPECT_NEAR(b->worldY, wy, 1e-4f);
}

TEST_F(KitChain, RotationAndScaleCarryDownTheChain) {
    spBone* h = Pose();
    ExpectMatrix(sk->bones[0], 1, 0, 0, 1, 100, 50);
    ExpectMatrix(sk->bones[1], 0, -1, 2, 0, 110, 50);
    ExpectMatrix(h, 0, -1, 2, 0, 110, 60);
    EXPECT_NEAR(spBone_getWorldRotationX(h), 90, 1e-3f);
    EXPECT_NEAR(std::fabs(spBone_getWorldRotationY(h)), 180, 1e-3f);
    EXPECT_NEAR(spBone_getWorldScaleX(h), 2, 1e-5f);
    EXPECT_NEAR(spBone_getWorldScaleY(h), 1, 1e-5f);
}

TEST_F(KitChain, ShearTurnsTheYAxis) {
    hand.shearY = 30; // local y axis at 120 degrees: (-0.5, 0.866)
    spBone* h = Pose();
    ExpectMatrix(h, 0, -0.866025f, 2, -1, 110, 60);
    EXPECT_NEAR(spBone_getWorldScaleY(h), 1.322876f, 1e-4f);
}

TEST_F(KitChain, TransformModes) {
    struct Case {
        spTransformMode mode;
        float a, b, c, d;
    } cases[] = {
        {SP_TRANSFORMMODE_NORMAL, 0, -1, 2, 0},
        {SP_TRANSFORMMODE_ONLYTRANSLATION, 1, 0, 0, 1},
        // The parent's scale 2 stays along its axis (world y), its turn goes.
        {SP_TRANSFORMMODE_NOROTATIONORREFLECTION, 1, 0, 0, 2},
        // The parent's turn stays, its scale goes.
        {SP_TRANSFORMMODE_NOSCALE, 0, -1, 1, 0},
        {SP_TRANSFORMMODE_NOSCALEORREFLECTION, 0, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        hand.transformMode = c.mode;
        ExpectMatrix(Pose(), c.a, c.b, c.c, c.d, 110, 60);
    }
}

TEST_F(KitChain, ReflectionIsKeptOnlyWhereTheModeInheritsIt) {
    arm.scaleY = -1; // the arm mirrors its y axis
    hand.transformMode = SP_TRANSFORMMODE_NOSCALE;
    spBone* h = Pose();
    EXPECT_NEAR(h->a * h->d - h->b * h->c, -1, 1e-4f);
    hand.transformMode = SP_TRANSFORMMODE_NOSCALEORREFLECTION;
    h = Pose();
    EXPECT_NEAR(h->a * h->d - h->b * h->c, 1, 1e-4f);
}

TEST_F(KitChain, YDownFlipsTheYAxisAndTheRootPosition) {
    root.y = 10;
    spBone_setYDown(1);
    Pose(100, 50);
    ExpectMatrix(sk->bones[0], 1, 0, 0, -1, 100, 40);
    ExpectMatrix(sk->bones[1], 0, -1, -2, 0, 110, 40);
    // On screen the arm points up: its world x axis is (0, -2).
    EXPECT_NEAR(spBone_getWorldRotationX(sk->bones[1]), -90, 1e-3f);
}

TEST_F(KitChain, SkeletonScaleAppliesToEveryMode) {
    hand.transformMode = SP_TRANSFORMMODE_ONLYTRANSLATION;
    sk = spSkeleton_create(&data);
    sk->scaleX = -1;
    spSkeleton_updateWorldTransform(sk);
    ExpectMatrix(sk->bones[2], -1, 0, 0, 1, -10, 10);
}

TEST_F(KitChain, WorldToLocalInvertsLocalToWorld) {
    Pose();
    spBone* a = sk->bones[1];
    float lx, ly;
    spBone_worldToLocal(a, 110, 60, &lx, &ly);
    EXPECT_NEAR(lx, 5, 1e-4f);
    EXPECT_NEAR(ly, 0, 1e-4f);
    float wx, wy;
    spBone_localToWorld(a, 3, -4, &wx, &wy);
    spBone_worldToLocal(a, wx, wy, &lx, &ly);
    EXPECT_NEAR(lx, 3, 1e-4f);
    EXPECT_NEAR(ly, -4, 1e-4f);
    EXPECT_NEAR(spBone_localToWorldRotation(a, spBone_worldToLocalRotation(a, 33)), 33, 1e-3f);
    // A collapsed bone gives its origin instead of dividing by zero.
    arm.scaleX = 0;
    Pose();
    spBone_worldToLocal(sk->bones[1], 1, 2, &lx, &ly);
    EXPECT_EQ(lx, 0);
    EXPECT_EQ(ly, 0);
}

} // namespace
