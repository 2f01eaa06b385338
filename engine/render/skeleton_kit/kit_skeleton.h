// Skeletons of the skeletal-animation kit: the shared skeleton data read
// from the JSON (bones, slots, skins, events, animations) and the posable
// skeleton made from it (bones with local and world transforms, slots with
// colour and attachment, the draw order).
//
// World transform of a bone: the 2x2 matrix (a b; c d) and worldX, worldY
// map bone space to skeleton space. With y-down (spBone_setYDown(1)) the
// kit's y axis points down, as the engine's does: rotations turn the other
// way on screen and the root's y is negated.
//
// Callers: skeleton sprites and instances. Main thread only.
#pragma once

#include "engine/render/skeleton_kit/kit_skin.h"

struct spAnimation;

struct spBoneData {
    int index;
    const char* name; // owned
    spBoneData* parent;
    float length;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    spTransformMode transformMode;
    int skinRequired;
};

struct spSlotData {
    int index;
    const char* name; // owned
    spBoneData* boneData;
    const char* attachmentName; // setup-pose attachment, owned, or null
    spColor color;
    spColor* darkColor; // owned, or null when the slot has no tint black
    spBlendMode blendMode;
};

struct spSkeletonData {
    const char* version; // not read from the JSON: null
    const char* hash;    // owned, or null
    float x, y, width, height;
    int bonesCount;
    spBoneData** bones; // parents before children
    int slotsCount;
    spSlotData** slots; // setup draw order
    int skinsCount;
    spSkin** skins;
    spSkin* defaultSkin; // one of skins, or null
    int eventsCount;
    spEventData** events;
    int animationsCount;
    spAnimation** animations;
};
void spSkeletonData_dispose(spSkeletonData* self);
spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* name);
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* name);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* name);
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* name);
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* name);
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* name);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* name);

struct spSkeleton;

// A posed bone: local values (x .. shearY), the applied local values that
// the world transform was computed from (ax .. ashearY), and the world
// transform.
struct spBone {
    spBoneData* data;
    spSkeleton* skeleton;
    spBone* parent;
    int childrenCount;
    spBone** children;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    float ax, ay, arotation, ascaleX, ascaleY, ashearX, ashearY;
    int appliedValid;
    float a, b, worldX;
    float c, d, worldY;
};
// Sets and reads the kit-wide y-down mode (0 at start).
void spBone_setYDown(int yDown);
int spBone_isYDown();
void spBone_setToSetupPose(spBone* self);
// World transform from the bone's local values.
void spBone_updateWorldTransform(spBone* self);
void spBone_updateWorldTransformWith(spBone* self, float x, float y, float rotation, float scaleX,
                                     float scaleY, float shearX, float shearY);
// World rotation of the bone's x and y axes, in degrees.
float spBone_getWorldRotationX(spBone* self);
float spBone_getWorldRotationY(spBone* self);
// Length of the bone's world x and y axes.
float spBone_getWorldScaleX(spBone* self);
float spBone_getWorldScaleY(spBone* self);
// Converts a skeleton-space point to this bone's space and back.
void spBone_worldToLocal(spBone* self, float worldX, float worldY, float* localX, float* localY);
void spBone_localToWorld(spBone* self, float localX, float localY, float* worldX, float* worldY);
// Converts a rotation in degrees between skeleton space and bone space.
float spBone_worldToLocalRotation(spBone* self, float worldRotation);
float spBone_localToWorldRotation(spBone* self, float localRotation);

struct spSlot {
    spSlotData* data;
    spBone* bone;
    spColor color;
    spColor* darkColor; // owned, or null when the slot data has none
    spAttachment* attachment;
    float attachmentTime; // skeleton time when the attachment was set
    int deformCount;
    float* deform; // not used by this kit (always empty)
};
// Shows an attachment (or nothing); no-op when it is already shown.
void spSlot_setAttachment(spSlot* self, spAttachment* attachment);
float spSlot_getAttachmentTime(const spSlot* self);
// Setup colour, dark colour and setup attachment (from the skeleton's skin,
// then the data's default skin).
void spSlot_setToSetupPose(spSlot* self);

struct spSkeleton {
    spSkeletonData* data;
    int bonesCount;
    spBone** bones;
    spBone* root;
    int slotsCount;
    spSlot** slots;
    spSlot** drawOrder; // slotsCount entries
    spSkin* skin;       // not owned, or null
    spColor color;
    float time;
    float scaleX, scaleY;
    float x, y;
};
// A skeleton in its setup pose (world transforms not yet computed); null
// when data is null.
spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* self);
// World transforms of every bone, parents first, at (x, y) with scaleX,
// scaleY applied to the root.
void spSkeleton_updateWorldTransform(const spSkeleton* self);
void spSkeleton_setToSetupPose(const spSkeleton* self);
void spSkeleton_setBonesToSetupPose(const spSkeleton* self);
// Setup draw order, then every slot to its setup pose.
void spSkeleton_setSlotsToSetupPose(const spSkeleton* self);
spBone* spSkeleton_findBone(const spSkeleton* self, const char* name);
int spSkeleton_findBoneIndex(const spSkeleton* self, const char* name);
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* name);
int spSkeleton_findSlotIndex(const spSkeleton* self, const char* name);
// Changes the skin. From no skin, each slot shows its setup attachment of
// the new skin; from another skin, slots showing an attachment of the old
// skin show the new skin's of the same name (spSkin_attachAll).
void spSkeleton_setSkin(spSkeleton* self, spSkin* skin);
// By name (null: no skin); 0 when the data has no such skin.
int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName);
// The attachment of that slot and name in the skin, then the default skin.
spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName,
                                                  const char* attachmentName);
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex,
                                                   const char* attachmentName);
// Shows the named attachment in the named slot (null: empties it); 0 when
// the slot or the attachment is missing.
int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* attachmentName);
void spSkeleton_update(spSkeleton* self, float deltaTime);
