// The skeleton builtins: animations on tracks, skins, attachments, slot
// colours, bones, bounds, slot queries, name lists of a skeleton sprite and
// skeleton drawing. Most work on self's skeleton animation and change
// nothing when self's sprite is not a skeleton sprite.
#include <cmath>
#include <vector>

#include "engine/graphics/sprite/sprite.h"
#include "engine/render/graphic_builtins.h"
#include "engine/render/skeleton_instance.h"
#include "engine/render/skeleton_skin.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ov_assert.h"

namespace {

using Args = BuiltinArgs<11>;

constexpr const char* kNoSuchList = "Data structure with index does not exist.";

CSkeletonInstance* Skeleton(CInstance* self) {
    return self != nullptr ? self->SkeletonAnimation() : nullptr;
}

// The live list at an index, or null after the script error.
CDS_List* ListArg(const RValue* args, int n) {
    CDS_List* list = DsTableGet(thelists, listnumb, OvGetInt32(args, n));
    if (list == nullptr) OvErrorC(kNoSuchList);
    return list;
}

// A skeleton sprite argument: null unless the sprite exists and is a skeleton.
CSprite* SkeletonSprite(const RValue* args, int n) {
    CSprite* sprite = Sprite_Data(OvGetInt32(args, n));
    if (sprite == nullptr || sprite->i_kind != SPRITE_KIND_SKELETON) return nullptr;
    OV_ASSERT_NAMED(sprite->i_pSkeleton != nullptr, "pSpr->m_pSkeleton != NULL", __FILE__, __LINE__);
    return sprite->i_pSkeleton != nullptr ? sprite : nullptr;
}

void SetString(RValue& result, const char* text) {
    OvCreateString(&result, text != nullptr ? text : "");
}

void SetNumbers(RValue& result, const double* values, int count) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetLength(array, count);
    for (int i = 0; i < count; ++i)
        InitReal(*Array_GetEntry(array, i), values[i]);
    SetArray(result, array);
}

// A false selection on track 0 (missing animation, or no mixing) puts the
// instance and the track back at frame 0.
void ResetFrame(CInstance* self, CSkeletonInstance* skeleton) {
    self->SetImageIndexExt(0.0f);
    skeleton->SetImageIndex(0, 0.0f);
}

// --- animations ----------------------------------------------------------------

void F_SkeletonSetAnimation(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, 0);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const bool loop = argc >= 2 ? OvGetBool(a.get(), 1) : true;
    if (!skeleton->SelectAnimation(OvGetString(a.get(), 0), loop, self)) ResetFrame(self, skeleton);
    SetReal(result, 1);
}

void F_SkeletonSetAnimationExt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    SetReal(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const char* name = OvGetString(a.get(), 0);
    const int track = OvGetInt32(a.get(), 1);
    const bool loop = argc >= 3 ? OvGetBool(a.get(), 2) : true;
    if (!skeleton->SelectAnimationExt(name, track, loop, self) && track == 0) ResetFrame(self, skeleton);
    SetReal(result, 1);
}

void F_SkeletonGetAnimation(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    const int track = argc == 1 ? OvGetInt32(args, 0) : 0;
    CSkeletonInstance* skeleton = Skeleton(self);
    SetString(result, skeleton != nullptr ? skeleton->GetAnimation(track) : "");
}

void F_SkeletonAnimationMix(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    SetReal(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    skeleton->SetAnimationMix(OvGetString(a.get(), 0), OvGetString(a.get(), 1), OvGetFloat(a.get(), 2));
    SetReal(result, 1);
}

void F_SkeletonClearAnimation(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    if (CSkeletonInstance* skeleton = Skeleton(self)) skeleton->ClearAnimation(OvGetInt32(a.get(), 0));
    SetReal(result, 0);
}

void F_SkeletonGetDuration(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetReal(result, skeleton != nullptr ? skeleton->GetDuration(OvGetString(a.get(), 0)) : 0.0);
}

void F_SkeletonGetFrames(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetReal(result, skeleton != nullptr ? skeleton->GetFrames(OvGetString(a.get(), 0)) : 0);
}

void F_SkeletonAnimationGetFrame(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetReal(result, skeleton != nullptr ? skeleton->ImageIndex(OvGetInt32(a.get(), 0)) : -1.0);
}

void F_SkeletonAnimationSetFrame(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    if (CSkeletonInstance* skeleton = Skeleton(self))
        skeleton->SetImageIndex(OvGetInt32(a.get(), 0), OvGetFloat(a.get(), 1));
    SetReal(result, 0);
}

void F_SkeletonAnimationGetPosition(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const int track = OvGetInt32(a.get(), 0);
    const int frames = (int)skeleton->FrameCount(nullptr, track);
    if (frames == 0) return;
    const double position = std::trunc(skeleton->ImageIndex(track)) / frames;
    SetReal(result, position < 0.0 ? 0.0 : (position > 1.0 ? 1.0 : position));
}

void F_SkeletonAnimationSetPosition(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    SetReal(result, 0);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const int track = OvGetInt32(a.get(), 0);
    const int frames = (int)skeleton->FrameCount(nullptr, track);
    if (frames == 0) return;
    const double position = OvGetFloat(a.get(), 1);
    double fraction = position - std::trunc(position);
    if (fraction < 0.0) fraction += 1.0;
    int frame = (int)(fraction * frames);
    if (frame > frames - 1) frame = frames - 1;
    if (frame < 0) frame = 0;
    skeleton->SetImageIndex(track, (float)frame);
}

void F_SkeletonAnimationIsLooping(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetBool(result, skeleton != nullptr && skeleton->Looping(OvGetInt32(a.get(), 0)));
}

void F_SkeletonAnimationIsFinished(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetBool(result, skeleton != nullptr && skeleton->Finished(OvGetInt32(a.get(), 0)));
}

void F_SkeletonAnimationGetEventFrames(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    CSkeletonInstance* skeleton = Skeleton(self);
    int count = 0;
    float* frames = skeleton != nullptr ? skeleton->GetAnimationEventFrames(OvGetString(a.get(), 0),
                                                                            OvGetString(a.get(), 1), count)
                                        : nullptr;
    if (frames == nullptr || count == 0) {
        const double none = -1.0;
        SetNumbers(result, &none, 1);
    } else {
        std::vector<double> values(frames, frames + count);
        SetNumbers(result, values.data(), count);
    }
    delete[] frames;
}

// --- skins -----------------------------------------------------------------------

void F_SkeletonSetSkin(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const RValue& skin = a[0];
    if (KindOf(skin) == VALUE_OBJECT && skin.pObj != nullptr && skin.pObj->m_kind == SKELETONSKIN_OBJECT_KIND)
        skeleton->SelectSkin(static_cast<CSkeletonSkin*>(skin.pObj));
    else
        skeleton->SelectSkin(OvGetString(a.get(), 0));
    SetReal(result, 1);
}

void F_SkeletonGetSkin(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    CSkeletonInstance* skeleton = Skeleton(self);
    SetString(result, skeleton != nullptr ? skeleton->GetSkin() : "");
}

void F_SkeletonCreateSkinFromSkins(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    SetUndefined(result);
    RefDynamicArrayOfRValue* array = ArrayOf(a[1]);
    if (array == nullptr) {
        OvError("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", KindName(&a[1]));
        return;
    }
    const int count = Array_GetLength(array);
    std::vector<const char*> names;
    for (int i = 0; i < count; ++i) {
        RValue* element = Array_GetEntry(array, i);
        if (KindOf(*element) != VALUE_STRING) {
            OvError(
                "skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String",
                i, KindName(element));
            return;
        }
        names.push_back(OvGetString(element, 0));
    }
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    CSkeletonSkin* skin = skeleton->CreateSkinFromSkins(OvGetString(a.get(), 0), names.data(), count);
    if (skin != nullptr) InitObject(result, skin);
}

// --- attachments -------------------------------------------------------------------

void F_SkeletonSetAttachment(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    SetReal(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const char* slot = OvGetString(a.get(), 0);
    if (KindOf(a[1]) == VALUE_STRING) {
        skeleton->SetAttachment(slot, OvGetString(a.get(), 1), false);
    } else if (CSprite* sprite = Sprite_Data(OvGetInt32(a.get(), 1))) {
        const char* name = sprite->i_pName;
        // A sprite becomes an attachment named after it the first time it is used.
        if (skeleton->FindAttachment(slot, name, false) == nullptr)
            skeleton->CreateAttachment(name, sprite, 0, (float)sprite->i_xOrigin, (float)sprite->i_yOrigin,
                                       1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, false);
        skeleton->SetAttachment(slot, name, false);
    } else {
        skeleton->SetAttachment(slot, nullptr, false);
    }
    SetReal(result, 1);
}

void F_SkeletonGetAttachment(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetString(result, skeleton != nullptr ? skeleton->GetAttachment(OvGetString(a.get(), 0)) : "");
}

// skeleton_attachment_create and its colour and replace forms.
void CreateAttachmentFromArgs(RValue& result, CInstance* self, int argc, RValue* args, bool withColour,
                              bool replace) {
    Args a(argc, args, withColour ? 10 : 8);
    SetReal(result, -1);
    const char* name = OvGetString(a.get(), 0);
    const int spriteIndex = OvGetInt32(a.get(), 1);
    const int subimage = OvGetInt32(a.get(), 2);
    const float xorigin = OvGetFloat(a.get(), 3);
    const float yorigin = OvGetFloat(a.get(), 4);
    const float xscale = OvGetFloat(a.get(), 5);
    const float yscale = OvGetFloat(a.get(), 6);
    const float rotation = OvGetFloat(a.get(), 7);
    const unsigned int colour = withColour ? (unsigned int)OvGetInt32(a.get(), 8) : 0xFFFFFFFFu;
    const float alpha = withColour ? OvGetFloat(a.get(), 9) : 1.0f;
    CSkeletonInstance* skeleton = Skeleton(self);
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (skeleton == nullptr || sprite == nullptr || subimage < 0) return;
    if (sprite->i_kind != SPRITE_KIND_BITMAP) {
        rel_csol.Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                        sprite->i_pName != nullptr ? sprite->i_pName : "");
        return;
    }
    skeleton->CreateAttachment(name, sprite, subimage, xorigin, yorigin, xscale, yscale, rotation, colour,
                               alpha, replace);
    SetReal(result, 1);
}

void F_SkeletonCreateAttachment(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CreateAttachmentFromArgs(result, self, argc, args, false, false);
}

void F_SkeletonCreateAttachmentCol(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CreateAttachmentFromArgs(result, self, argc, args, true, false);
}

void F_SkeletonReplaceAttachment(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CreateAttachmentFromArgs(result, self, argc, args, false, true);
}

void F_SkeletonReplaceAttachmentCol(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CreateAttachmentFromArgs(result, self, argc, args, true, true);
}

void F_SkeletonDestroyAttachment(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetUndefined(result);
    CSkeletonInstance* skeleton = Skeleton(self);
    const char* name = OvGetString(a.get(), 0);
    if (skeleton != nullptr && !skeleton->DestroyAttachment(name))
        rel_csol.Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n",
                        name != nullptr ? name : "");
}

void F_SkeletonAttachmentExists(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetUndefined(result);
    if (CSkeletonInstance* skeleton = Skeleton(self))
        SetBool(result, skeleton->FindAttachment(nullptr, OvGetString(a.get(), 0), true) != nullptr);
}

// --- slots and bones ----------------------------------------------------------------

void F_SkeletonSlotColourSet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    SetReal(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const char* slot = OvGetString(a.get(), 0);
    skeleton->SetSlotColour(slot, (unsigned int)OvGetInt32(a.get(), 1));
    skeleton->SetSlotAlpha(slot, OvGetFloat(a.get(), 2));
    SetReal(result, 1);
}

void F_SkeletonSlotColourGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetReal(result, skeleton != nullptr ? (double)skeleton->GetSlotColour(OvGetString(a.get(), 0)) : -1.0);
}

void F_SkeletonSlotAlphaGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetReal(result, skeleton != nullptr ? skeleton->GetSlotAlpha(OvGetString(a.get(), 0)) : -1.0);
}

void F_SkeletonSlotDataInstance(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    CDS_List* list = ListArg(a.get(), 0);
    if (list == nullptr) return;
    skeleton->GetSlotData(list);
    SetReal(result, 1);
}

// The four bone builtins: 1 or 0 from the operation, -1 without a skeleton.
template <bool (CSkeletonInstance::*Op)(const char*, int)>
void F_SkeletonBone(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    CSkeletonInstance* skeleton = Skeleton(self);
    SetReal(result, skeleton == nullptr                                                ? -1
                    : (skeleton->*Op)(OvGetString(a.get(), 0), OvGetInt32(a.get(), 1)) ? 1
                                                                                       : 0);
}

void F_SkeletonSetDrawCollision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    skeleton->m_drawCollision = OvGetBool(a.get(), 0);
    SetReal(result, 1);
}

// --- bounds and slot queries ----------------------------------------------------------

void F_SkeletonGetMinmax(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    float box[4] = {0, 0, 0, 0};
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr || !skeleton->GetBoundingBox(box[0], box[1], box[2], box[3]))
        box[0] = box[1] = box[2] = box[3] = 0.0f;
    const double values[4] = {box[0], box[1], box[2], box[3]};
    SetNumbers(result, values, 4);
}

void F_SkeletonGetNumBounds(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    CSkeletonInstance* skeleton = Skeleton(self);
    SetReal(result, skeleton != nullptr ? skeleton->GetNumBoundingBoxAttachments() : 0);
}

void F_SkeletonGetBounds(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    const int index = OvGetInt32(a.get(), 0);
    CSkeletonInstance* skeleton = Skeleton(self);
    const char* name = nullptr;
    int count = 0;
    std::vector<float> points;
    bool found = skeleton != nullptr && skeleton->GetBoundingBoxAttachment(index, &name, &count, nullptr);
    if (found) {
        points.resize((size_t)(count > 0 ? count : 0) * 2);
        found = skeleton->GetBoundingBoxAttachment(index, nullptr, nullptr, points.data());
    }
    if (!found) count = 0;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetLength(array, 2 + 2 * count);
    InitReal(*Array_GetEntry(array, 0), count);
    OvCreateString(Array_GetEntry(array, 1), found && name != nullptr ? name : "");
    for (int i = 0; i < 2 * count; ++i)
        InitReal(*Array_GetEntry(array, 2 + i), points[(size_t)i]);
    SetArray(result, array);
}

void F_SkeletonFindSlot(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    SetUndefined(result);
    if (Skeleton(self) == nullptr) return;
    const float x = OvGetFloat(a.get(), 0);
    const float y = OvGetFloat(a.get(), 1);
    CDS_List* list = ListArg(a.get(), 2);
    CSprite* sprite = Sprite_Data(self->i_spriteindex);
    if (list != nullptr && sprite != nullptr) sprite->GetSkeletonSlotsAtPoint(self, x, y, list);
}

// --- name lists of a skeleton sprite ---------------------------------------------------

// The sprite and list of a list builtin; false after the script error.
bool SpriteAndList(const RValue* args, const char* notSkeleton, CSprite** sprite, CDS_List** list) {
    *sprite = SkeletonSprite(args, 0);
    if (*sprite == nullptr) {
        OvErrorC(notSkeleton);
        return false;
    }
    *list = ListArg(args, 1);
    return *list != nullptr;
}

template <void (CSkeletonSprite::*Op)(CDS_List*) const> struct NameList {
    // Appends the names; false after the script error.
    static bool Call(RValue& result, const char* notSkeleton, int argc, RValue* args) {
        Args a(argc, args, 2);
        SetReal(result, -1);
        CSprite* sprite = nullptr;
        CDS_List* list = nullptr;
        if (!SpriteAndList(a.get(), notSkeleton, &sprite, &list)) return false;
        (sprite->i_pSkeleton->*Op)(list);
        return true;
    }
};

void F_SkeletonAnimationList(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NameList<&CSkeletonSprite::GetAnimationList>::Call(
        result, "skeleton_animation_list: Sprite is not a Skeleton", argc, args);
}

void F_SkeletonSkinList(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NameList<&CSkeletonSprite::GetSkinList>::Call(result, "skeleton_skin_list: Sprite is not a Skeleton",
                                                  argc, args);
}

void F_SkeletonBoneList(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NameList<&CSkeletonSprite::GetBoneList>::Call(result, "skeleton_bone_list: Sprite is not a Skeleton",
                                                  argc, args);
}

void F_SkeletonSlotList(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NameList<&CSkeletonSprite::GetSlotList>::Call(result, "skeleton_slot_list: Sprite is not a Skeleton",
                                                  argc, args);
}

void F_SkeletonSlotData(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (NameList<&CSkeletonSprite::GetSlotData>::Call(result, "skeleton_slot_map: Sprite is not a Skeleton",
                                                      argc, args))
        SetReal(result, 1);
}

// --- drawing ------------------------------------------------------------------------------

// The ten values after the sprite (or instance) of a draw builtin.
struct DrawValues {
    const char* animation;
    const char* skin;
    float frame, x, y, xscale, yscale, angle;
    unsigned int colour;
    float alpha;
};

DrawValues ReadDrawValues(const RValue* args) {
    DrawValues v;
    v.animation = OvGetString(args, 1);
    v.skin = OvGetString(args, 2);
    v.frame = OvGetFloat(args, 3);
    v.x = OvGetFloat(args, 4);
    v.y = OvGetFloat(args, 5);
    v.xscale = OvGetFloat(args, 6);
    v.yscale = OvGetFloat(args, 7);
    v.angle = OvGetFloat(args, 8);
    v.colour = (unsigned int)OvGetInt32(args, 9);
    v.alpha = OvGetFloat(args, 10);
    return v;
}

void F_SkeletonDraw(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 11);
    SetReal(result, -1);
    CSprite* sprite = SkeletonSprite(a.get(), 0);
    if (sprite == nullptr) return;
    const DrawValues v = ReadDrawValues(a.get());
    // Self's own skeleton sprite is drawn with (and changes) self's animation.
    CInstance* owner = self != nullptr && self->i_spriteindex == OvGetInt32(a.get(), 0) ? self : nullptr;
    sprite->i_pSkeleton->Draw(v.animation, v.skin, v.frame, v.x, v.y, v.xscale, v.yscale, v.angle, v.colour,
                              v.alpha, owner);
}

void F_SkeletonDrawTime(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 11);
    SetReal(result, -1);
    CSprite* sprite = SkeletonSprite(a.get(), 0);
    if (sprite == nullptr) return;
    const DrawValues v = ReadDrawValues(a.get());
    sprite->i_pSkeleton->DrawTime(v.animation, v.skin, v.frame, v.x, v.y, v.xscale, v.yscale, v.angle,
                                  v.colour, v.alpha);
}

void F_SkeletonDrawInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 11);
    SetReal(result, -1);
    const int id = OvGetInt32(a.get(), 0);
    CInstance* inst = id >= 0 ? Instance_Find(id) : nullptr;
    if (inst == nullptr) {
        rel_csol.Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* skeleton = inst->SkeletonAnimation();
    if (skeleton == nullptr) {
        rel_csol.Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    CSprite* sprite = Sprite_Data(inst->i_spriteindex);
    if (sprite == nullptr || sprite->i_kind != SPRITE_KIND_SKELETON || sprite->i_pSkeleton == nullptr) return;
    const DrawValues v = ReadDrawValues(a.get());
    sprite->i_pSkeleton->DrawFrame(skeleton, v.animation, v.skin, v.frame, v.x, v.y, v.xscale, v.yscale,
                                   v.angle, v.colour, v.alpha);
}

void F_SkeletonDrawCollision(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 9);
    SetReal(result, -1);
    CSprite* sprite = SkeletonSprite(a.get(), 0);
    if (sprite == nullptr) return;
    const RValue* p = a.get();
    const char* animation = OvGetString(p, 1);
    const float frame = OvGetFloat(p, 2);
    const float x = OvGetFloat(p, 3);
    const float y = OvGetFloat(p, 4);
    const float xscale = OvGetFloat(p, 5);
    const float yscale = OvGetFloat(p, 6);
    const float angle = OvGetFloat(p, 7);
    const unsigned int colour = (unsigned int)OvGetInt32(p, 8);
    sprite->i_pSkeleton->DrawCollision(animation, frame, x, y, xscale, yscale, angle, colour, sprite);
}

void F_DrawEnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    g_SpinePerSlotBlendmodes = OvGetBool(a.get(), 0);
    SetReal(result, -1);
}

void F_DrawGetEnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_SpinePerSlotBlendmodes ? 1 : 0);
}

} // namespace

void RegisterSkeletonBuiltins() {
    // Names holding "colour" are registered under both spellings.
    static const BuiltinRow kRows[] = {
        {"skeleton_animation_set", F_SkeletonSetAnimation, 1},
        {"skeleton_animation_set_ext", F_SkeletonSetAnimationExt, 2},
        {"skeleton_animation_get", F_SkeletonGetAnimation, 0},
        {"skeleton_animation_get_ext", F_SkeletonGetAnimation, 1},
        {"skeleton_animation_mix", F_SkeletonAnimationMix, 3},
        {"skeleton_animation_clear", F_SkeletonClearAnimation, 1},
        {"skeleton_animation_get_duration", F_SkeletonGetDuration, 1},
        {"skeleton_animation_get_frames", F_SkeletonGetFrames, 1},
        {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1},
        {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2},
        {"skeleton_animation_get_position", F_SkeletonAnimationGetPosition, 1},
        {"skeleton_animation_set_position", F_SkeletonAnimationSetPosition, 2},
        {"skeleton_animation_is_looping", F_SkeletonAnimationIsLooping, 1},
        {"skeleton_animation_is_finished", F_SkeletonAnimationIsFinished, 1},
        {"skeleton_animation_get_event_frames", F_SkeletonAnimationGetEventFrames, 2},
        {"skeleton_skin_set", F_SkeletonSetSkin, 2},
        {"skeleton_skin_get", F_SkeletonGetSkin, 2},
        {"skeleton_skin_create", F_SkeletonCreateSkinFromSkins, 2},
        {"skeleton_attachment_set", F_SkeletonSetAttachment, 2},
        {"skeleton_attachment_get", F_SkeletonGetAttachment, 2},
        {"skeleton_attachment_create", F_SkeletonCreateAttachment, 8},
        {"skeleton_attachment_create_colour", F_SkeletonCreateAttachmentCol, 10},
        {"skeleton_attachment_replace", F_SkeletonReplaceAttachment, 8},
        {"skeleton_attachment_replace_colour", F_SkeletonReplaceAttachmentCol, 10},
        {"skeleton_attachment_destroy", F_SkeletonDestroyAttachment, 1},
        {"skeleton_attachment_exists", F_SkeletonAttachmentExists, 1},
        {"skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3},
        {"skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1},
        {"skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1},
        {"skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1},
        {"skeleton_bone_data_get", F_SkeletonBone<&CSkeletonInstance::GetBoneData>, 2},
        {"skeleton_bone_data_set", F_SkeletonBone<&CSkeletonInstance::SetBoneData>, 2},
        {"skeleton_bone_state_get", F_SkeletonBone<&CSkeletonInstance::GetBoneState>, 2},
        {"skeleton_bone_state_set", F_SkeletonBone<&CSkeletonInstance::SetBoneState>, 2},
        {"skeleton_collision_draw_set", F_SkeletonSetDrawCollision, 1},
        {"skeleton_get_minmax", F_SkeletonGetMinmax, 0},
        {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0},
        {"skeleton_get_bounds", F_SkeletonGetBounds, 1},
        {"skeleton_find_slot", F_SkeletonFindSlot, 3},
        {"skeleton_animation_list", F_SkeletonAnimationList, 2},
        {"skeleton_skin_list", F_SkeletonSkinList, 2},
        {"skeleton_bone_list", F_SkeletonBoneList, 2},
        {"skeleton_slot_list", F_SkeletonSlotList, 2},
        {"skeleton_slot_data", F_SkeletonSlotData, 2},
        {"draw_skeleton", F_SkeletonDraw, 11},
        {"draw_skeleton_time", F_SkeletonDrawTime, 11},
        {"draw_skeleton_instance", F_SkeletonDrawInstance, 11},
        {"draw_skeleton_collision", F_SkeletonDrawCollision, 9},
        {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendmodes, 1},
        {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendmodes, 0},
    };
    Function_AddRows(kRows, true);
}
