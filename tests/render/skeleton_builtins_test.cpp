// The skeleton builtins on self's skeleton animation: results without a
// skeleton, track positions, skins, attachments from sprites, bounds, name
// lists and their errors.
#include <gtest/gtest.h>

#include "engine/render/skeleton_skin.h"
#include "engine/script/value/script_array.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "tests/common/console_lines.h"
#include "tests/render/skeleton_fixture.h"
#include "tests/render/sprite_draw_fixture.h"

namespace {

using namespace skeletontest;

class SkeletonBuiltinsTest : public drawtest::DrawBuiltins {
protected:
    void SetUp() override {
        DrawBuiltins::SetUp();
        g_isTarsel = false;
        room_.m_speed = 60;
        Run_Room = &room_;
        skeleton_ = AddSkeletonSprite();
        sprite_->i_pName = const_cast<char*>("spr_box");
        self_ = Instance(0);
        self_->i_spriteindex = skeleton_;
    }
    void TearDown() override {
        Run_Room = nullptr;
        DrawBuiltins::TearDown();
    }

    OvRValue Self(const char* name, std::vector<OvRValue> args = {}) {
        return Call(name, std::move(args), self_);
    }
    double SelfNumber(const char* name, std::vector<OvRValue> args = {}) {
        return Self(name, std::move(args)).asReal();
    }
    std::string SelfError(const char* name, std::vector<OvRValue> args) {
        return ErrorOf([&] { Self(name, std::move(args)); });
    }
    static std::vector<double> Numbers(const RValue& array, int from = 0) {
        std::vector<double> out;
        for (int i = from; i < Array_GetLength(array.pRefArray); ++i)
            out.push_back(Array_GetEntry(array.pRefArray, i)->asReal());
        return out;
    }
    int NewList() {
        const int index = DsTableAdd(thelists, listnumb, new CDS_List());
        return index;
    }

    CRoom room_;
    int skeleton_ = -1;
    CInstance* self_ = nullptr;
};

TEST_F(SkeletonBuiltinsTest, WithoutASkeletonNothingChanges) {
    CInstance* plain = Instance(2);
    auto call = [&](const char* name, std::vector<OvRValue> args = {}) {
        return Call(name, std::move(args), plain);
    };
    EXPECT_EQ(call("skeleton_animation_set", {TextArg("walk")}).asReal(), 0);
    EXPECT_EQ(call("skeleton_animation_set_ext", {TextArg("walk"), NumArg(0)}).asReal(), -1);
    EXPECT_STREQ(call("skeleton_animation_get").pRefString->get(), "");
    EXPECT_EQ(call("skeleton_animation_get_frame", {NumArg(0)}).asReal(), -1);
    EXPECT_EQ(call("skeleton_skin_set", {TextArg("armour")}).asReal(), -1);
    EXPECT_EQ(Numbers(call("skeleton_animation_get_event_frames", {TextArg("walk"), TextArg("hit")})),
              (std::vector<double>{-1}));
    EXPECT_EQ(Numbers(call("skeleton_get_minmax")), (std::vector<double>{0, 0, 0, 0}));
    OvRValue bounds = call("skeleton_get_bounds", {NumArg(0)});
    ASSERT_EQ(Array_GetLength(bounds.pRefArray), 2);
    EXPECT_EQ(KindOf(call("skeleton_attachment_exists", {TextArg("a")})), (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(plain->i_imageindex, 2.0f);
}

TEST_F(SkeletonBuiltinsTest, PositionsAreFractionsOfTheTrack) {
    ASSERT_EQ(SelfNumber("skeleton_animation_set", {TextArg("jump")}), 1); // 1 s: 60 frames
    EXPECT_STREQ(Self("skeleton_animation_get").pRefString->get(), "jump");
    Self("skeleton_animation_set_frame", {NumArg(0), NumArg(45)});
    EXPECT_DOUBLE_EQ(SelfNumber("skeleton_animation_get_position", {NumArg(0)}), 0.75);
    Self("skeleton_animation_set_position", {NumArg(0), NumArg(-0.25)});
    EXPECT_DOUBLE_EQ(SelfNumber("skeleton_animation_get_frame", {NumArg(0)}), 45);
    EXPECT_EQ(SelfNumber("skeleton_animation_get_position", {NumArg(3)}), -1) << "empty track";
    EXPECT_EQ(SelfNumber("skeleton_animation_get_frames", {TextArg("walk")}), 120);
    EXPECT_EQ(Numbers(Self("skeleton_animation_get_event_frames", {TextArg("walk"), TextArg("hit")})),
              (std::vector<double>{30}));
    EXPECT_EQ(Numbers(Self("skeleton_animation_get_event_frames", {TextArg("walk"), TextArg("miss")})),
              (std::vector<double>{-1}));
}

TEST_F(SkeletonBuiltinsTest, SelectingWithoutAMixResetsTheImageIndex) {
    Self("skeleton_animation_mix", {TextArg("jump"), TextArg("walk"), NumArg(0.2)});
    Self("skeleton_animation_set", {TextArg("jump")});
    // An entry that was never posed is replaced without a mix.
    self_->SkeletonAnimation()->SetAnimationTransform(3, 0, 0, 1, 1, 0, nullptr, nullptr);
    self_->i_imageindex = 12;
    Self("skeleton_animation_set", {TextArg("walk")});
    EXPECT_EQ(self_->i_imageindex, 12.0f) << "mixes in";
    Self("skeleton_animation_set", {TextArg("jump"), NumArg(0)});
    EXPECT_EQ(self_->i_imageindex, 0.0f);
    EXPECT_FALSE(Self("skeleton_animation_is_looping", {NumArg(0)}).asReal());
}

TEST_F(SkeletonBuiltinsTest, SkinsByNameOrObject) {
    OvRValue names;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetLength(array, 1);
    OvCreateString(Array_GetEntry(array, 0), "armour");
    InitArray(names, array);
    OvRValue skin = Self("skeleton_skin_create", {TextArg("both"), names});
    ASSERT_EQ(KindOf(skin), (uint32_t)VALUE_OBJECT);
    EXPECT_EQ(skin.pObj->m_kind, SKELETONSKIN_OBJECT_KIND);
    EXPECT_EQ(SelfNumber("skeleton_skin_set", {skin}), 1);
    EXPECT_STREQ(Self("skeleton_skin_get").pRefString->get(), "both");
    EXPECT_EQ(SelfNumber("skeleton_skin_set", {TextArg("armour")}), 1);
    EXPECT_STREQ(Self("skeleton_skin_get").pRefString->get(), "armour");

    EXPECT_EQ(SelfError("skeleton_skin_create", {TextArg("x"), NumArg(3)}),
              "skeleton_skin_create argument 2 incorrect type (number) expecting an Array");
    OvCreateString(Array_GetEntry(array, 0), "armour");
    Array_SetLength(array, 2);
    InitReal(*Array_GetEntry(array, 1), 4);
    EXPECT_EQ(SelfError("skeleton_skin_create", {TextArg("x"), names}),
              "skeleton_skin_create argument 2 [array element 1] incorrect type (number) expecting a String");
}

TEST_F(SkeletonBuiltinsTest, SpritesBecomeAttachmentsOnce) {
    EXPECT_EQ(SelfNumber("skeleton_attachment_set", {TextArg("hand"), NumArg(index_)}), 1);
    EXPECT_EQ(SelfNumber("skeleton_attachment_set", {TextArg("hand"), NumArg(index_)}), 1);
    CSkeletonInstance* s = self_->SkeletonAnimation();
    EXPECT_EQ(s->m_numAttachments, 1);
    EXPECT_STREQ(Self("skeleton_attachment_get", {TextArg("hand")}).pRefString->get(), "spr_box");
    auto* region = static_cast<spRegionAttachment*>(s->m_ppAttachments[0]);
    EXPECT_EQ(region->width, 16.0f);
    EXPECT_FLOAT_EQ(region->region->u2, 0.2f) << "frame 0 of the 80-pixel page";
    EXPECT_EQ(SelfNumber("skeleton_attachment_set", {TextArg("hand"), NumArg(999)}), 1);
    EXPECT_STREQ(Self("skeleton_attachment_get", {TextArg("hand")}).pRefString->get(), "");

    std::vector<OvRValue> args = Nums({0, 2, 8, 8, 1, 1, 0});
    args.insert(args.begin(), TextArg("b"));
    args[1] = NumArg(index_);
    EXPECT_EQ(SelfNumber("skeleton_attachment_create", args), 1);
    EXPECT_TRUE(Self("skeleton_attachment_exists", {TextArg("b")}).asReal());
    args[1] = NumArg(skeleton_);
    EXPECT_EQ(SelfNumber("skeleton_attachment_create", args), -1) << "not a bitmap";
    args[1] = NumArg(index_);
    args[2] = NumArg(-1);
    EXPECT_EQ(SelfNumber("skeleton_attachment_create", args), -1) << "negative subimage";
    EXPECT_EQ(SelfNumber("skeleton_slot_colour_get", {TextArg("missing")}), 4294967295.0);
}

TEST_F(SkeletonBuiltinsTest, BoundsOfTheCurrentPose) {
    self_->SkeletonAnimation()->SetAnimationTransform(0, 20, 30, 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(SelfNumber("skeleton_get_num_bounds"), 1);
    OvRValue bounds = Self("skeleton_get_bounds", {NumArg(0)});
    ASSERT_EQ(Array_GetLength(bounds.pRefArray), 8) << "a triangle";
    EXPECT_EQ(Array_GetEntry(bounds.pRefArray, 0)->asReal(), 3);
    EXPECT_STREQ(Array_GetEntry(bounds.pRefArray, 1)->pRefString->get(), "box");
    const std::vector<double> minmax = Numbers(Self("skeleton_get_minmax"));
    ASSERT_EQ(minmax.size(), 4u);
    EXPECT_FLOAT_EQ(minmax[0], 20);
    EXPECT_FLOAT_EQ(minmax[2], 30);
    EXPECT_EQ(Array_GetLength(Self("skeleton_get_bounds", {NumArg(1)}).pRefArray), 2);
}

TEST_F(SkeletonBuiltinsTest, NameListsCheckTheSpriteThenTheList) {
    const int list = NewList();
    EXPECT_EQ(SelfNumber("skeleton_animation_list", {NumArg(skeleton_), NumArg(list)}), -1);
    CDS_List* names = DsTableGet(thelists, listnumb, list);
    ASSERT_EQ(names->Size(), 2);
    EXPECT_EQ(SelfError("skeleton_animation_list", {NumArg(index_), NumArg(list)}),
              "skeleton_animation_list: Sprite is not a Skeleton");
    EXPECT_EQ(SelfError("skeleton_slot_data", {NumArg(index_), NumArg(list)}),
              "skeleton_slot_map: Sprite is not a Skeleton");
    EXPECT_EQ(SelfError("skeleton_skin_list", {NumArg(skeleton_), NumArg(list + 5)}),
              "Data structure with index does not exist.");
    EXPECT_EQ(SelfNumber("skeleton_slot_data", {NumArg(skeleton_), NumArg(list)}), 1);
    EXPECT_EQ(SelfNumber("skeleton_slot_data_instance", {NumArg(list)}), 1);
    EXPECT_EQ(names->Size(), 6);
}

TEST_F(SkeletonBuiltinsTest, DrawingSelfsOwnSpriteChangesSelfsAnimation) {
    std::vector<OvRValue> args = Nums({(double)skeleton_, 0, 0, 0, 32, 24, 1, 1, 0, 0xFFFFFF, 1});
    args[1] = TextArg("jump");
    args[2] = TextArg("armour");
    EXPECT_EQ(SelfNumber("draw_skeleton", args), -1);
    CSkeletonInstance* s = self_->SkeletonAnimation();
    EXPECT_STREQ(s->GetAnimation(0), "jump");
    EXPECT_STREQ(s->GetSkin(), "armour");
    // Another instance's sprite is drawn on a temporary pose.
    args[1] = TextArg("walk");
    EXPECT_EQ(Call("draw_skeleton", args, Instance(0)).asReal(), -1);
    EXPECT_STREQ(s->GetAnimation(0), "jump");
    EXPECT_EQ(SelfNumber("draw_skeleton", Nums({(double)index_})), -1) << "a bitmap sprite draws nothing";
}

TEST_F(SkeletonBuiltinsTest, FailuresThatOnlyLog) {
    testsupport::CaptureConsole();
    std::vector<OvRValue> args = Nums({-1, 0, 0, 0, 32, 24, 1, 1, 0, 0xFFFFFF, 1});
    EXPECT_EQ(Call("draw_skeleton_instance", args).asReal(), -1);
    EXPECT_TRUE(testsupport::Logged("skeleton_draw_instance: could not find specified instance -1"));
    args[0] = NumArg(Instance(0)->i_id);
    Call("draw_skeleton_instance", args);
    EXPECT_TRUE(
        testsupport::Logged("skeleton_draw_instance: specified instance 100001 does not have skeleton data"));
    Self("skeleton_attachment_destroy", {TextArg("none")});
    EXPECT_TRUE(testsupport::Logged(
        "skeleton_attachment_destroy: Attempted to destroy non-existant attachment 'none'"));
    EXPECT_EQ(SelfNumber("skeleton_animation_get_duration", {TextArg("none")}), 0);
    EXPECT_TRUE(testsupport::Logged("WARNING: Could not find animation \"none\""));
    std::vector<OvRValue> create = Nums({0, (double)skeleton_, 0, 8, 8, 1, 1, 0});
    create[0] = TextArg("c");
    EXPECT_EQ(SelfNumber("skeleton_attachment_create", create), -1);
    EXPECT_TRUE(testsupport::Logged(
        "ERROR: Sprite '__newsprite1' is not valid for use as an attachment (must be a bitmap)"));
    testsupport::StopConsoleCapture();
}

} // namespace
