// sprite_get_info: the keys every sprite gets, the frame structs of a bitmap
// sprite, the frame sequence's speed and keys, and undefined for a missing
// sprite; the array builders it uses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/script/object/object_base.h"
#include "engine/script/value/array_builders.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_lifecycle.h"
#include "tests/render/sprite_draw_fixture.h"

namespace {

using SpriteInfo = drawtest::DrawBuiltins;

// The member names of a struct, when it has exactly the expected members;
// the missing names and the member count otherwise.
std::set<std::string> Keys(OvObjectBase* obj, const std::set<std::string>& expected) {
    std::set<std::string> keys;
    for (const std::string& name : expected)
        if (obj->HasValue(name.c_str())) keys.insert(name);
    int count = 0;
    OvVarMap* map = obj->m_pVarMap;
    for (int i = 0; map != nullptr && i < map->m_curSize; ++i)
        count += map->m_elements[i].hash != 0;
    if (count != (int)expected.size()) keys.insert("<" + std::to_string(count) + " members>");
    return keys;
}
double Number(OvObjectBase* obj, const char* name) {
    RValue* v = obj->FindValue(name);
    EXPECT_NE(v, nullptr) << name;
    return v != nullptr ? v->val : -999;
}
RValue* Member(OvObjectBase* obj, const char* name) {
    RValue* v = obj->FindValue(name);
    EXPECT_NE(v, nullptr) << name;
    return v;
}

const std::set<std::string> kCommonKeys = {
    "width",       "height",     "xoffset",  "yoffset",    "transparent", "smooth", "preload",
    "type",        "bbox_left",  "bbox_top", "bbox_right", "bbox_bottom", "name",   "num_subimages",
    "frame_speed", "frame_type", "use_mask", "num_masks",  "nineslice"};

TEST_F(SpriteInfo, BitmapSpritesDescribeEveryFrameEntry) {
    EXPECT_EQ(Call("sprite_get_info", Nums({-1})).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("sprite_get_info", Nums({999})).kind, VALUE_UNDEFINED);

    sprite_->i_precise = true;
    OvRValue info = Call("sprite_get_info", Nums({(double)index_}));
    ASSERT_EQ(info.kind, VALUE_OBJECT);
    std::set<std::string> expected = kCommonKeys;
    expected.insert("frames");
    EXPECT_EQ(Keys(info.pObj, expected), expected);
    EXPECT_EQ(Number(info.pObj, "width"), 16);
    EXPECT_EQ(Number(info.pObj, "xoffset"), 8);
    EXPECT_EQ(Number(info.pObj, "type"), 0);
    EXPECT_EQ(Number(info.pObj, "num_subimages"), kFrames);
    EXPECT_EQ(Number(info.pObj, "frame_speed"), -1) << "no frame sequence";
    EXPECT_EQ(Number(info.pObj, "frame_type"), -1);
    EXPECT_EQ(Member(info.pObj, "use_mask")->kind, VALUE_BOOL);
    EXPECT_EQ(Number(info.pObj, "use_mask"), 1);
    EXPECT_EQ(Member(info.pObj, "nineslice")->kind, VALUE_UNDEFINED);

    RValue* frames = Member(info.pObj, "frames");
    ASSERT_EQ(frames->kind, VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(frames->pRefArray), kFrames);
    RValue* frame = Array_GetEntry(frames->pRefArray, 2);
    ASSERT_EQ(frame->kind, VALUE_OBJECT);
    const std::set<std::string> entryKeys = {"x",
                                             "y",
                                             "w",
                                             "h",
                                             "x_offset",
                                             "y_offset",
                                             "crop_width",
                                             "crop_height",
                                             "original_width",
                                             "original_height",
                                             "texture"};
    EXPECT_EQ(Keys(frame->pObj, entryKeys), entryKeys);
    EXPECT_EQ(Number(frame->pObj, "x"), 32);
    EXPECT_EQ(Number(frame->pObj, "original_width"), 16);
    EXPECT_EQ(Number(frame->pObj, "texture"), page_);

    // Other kinds carry no frame list.
    OvRValue skeleton = Call("sprite_get_info", Nums({(double)SpriteOfKind(SPRITE_KIND_SKELETON)}));
    EXPECT_EQ(Keys(skeleton.pObj, kCommonKeys), kCommonKeys);
    EXPECT_EQ(Number(skeleton.pObj, "type"), 2);
}

TEST_F(SpriteInfo, FrameSequencesGiveSpeedAndFrameKeys) {
    Sequence_InstallServices();
    CSequenceBaseTrack track;
    track.m_type = SEQUENCE_TRACK_SPRITE_FRAMES;
    track.m_keyframes = {CSequenceKeyframe(0, 2, false, {CSequenceKeyData{3}}),
                         CSequenceKeyframe(2, 1, false, {CSequenceKeyData{1}})};
    CSequence sequence;
    sequence.m_pTracks = &track;
    sequence.m_playbackSpeed = 15;
    sequence.m_playbackSpeedType = 1;
    sprite_->i_pSequence = &sequence; // the fixture detaches it

    OvRValue info = Call("sprite_get_info", Nums({(double)index_}));
    EXPECT_EQ(Number(info.pObj, "frame_speed"), 15);
    EXPECT_EQ(Number(info.pObj, "frame_type"), 1);
    RValue* keys = Member(info.pObj, "frame_info");
    ASSERT_EQ(keys->kind, VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(keys->pRefArray), 2);
    OvObjectBase* second = Array_GetEntry(keys->pRefArray, 1)->pObj;
    EXPECT_EQ(Number(second, "frame"), 2);
    EXPECT_EQ(Number(second, "duration"), 1);
    EXPECT_EQ(Number(second, "image_index"), 1);
}

TEST_F(SpriteInfo, ArrayBuildersMakeAndGrowArrays) {
    OvRValue numbers;
    CreateArray(&numbers, 3, 1.0, 2.5, -4.0);
    ASSERT_EQ(numbers.kind, VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(numbers.pRefArray), 3);
    EXPECT_EQ(Array_GetEntry(numbers.pRefArray, 1)->val, 2.5);

    OvRValue mixed;
    CreateArrayValOrString(&mixed, 2, 7.0, static_cast<const char*>(nullptr), 0.0, "seven");
    EXPECT_EQ(Array_GetEntry(mixed.pRefArray, 0)->val, 7.0);
    ASSERT_EQ(Array_GetEntry(mixed.pRefArray, 1)->kind, VALUE_STRING);
    EXPECT_STREQ(Array_GetEntry(mixed.pRefArray, 1)->pRefString->get(), "seven");

    AddRValueToArray(&numbers, Array_GetEntry(mixed.pRefArray, 1));
    ASSERT_EQ(Array_GetLength(numbers.pRefArray), 4);
    EXPECT_STREQ(Array_GetEntry(numbers.pRefArray, 3)->pRefString->get(), "seven");
    // A value that holds no array is left alone.
    OvRValue number = NumArg(1);
    AddRValueToArray(&number, Array_GetEntry(numbers.pRefArray, 0));
    EXPECT_EQ(number.kind, VALUE_REAL);
}

} // namespace
