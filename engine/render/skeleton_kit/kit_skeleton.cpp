// Skeleton data, bones, slots and skeletons of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_skeleton.h"

#include <cmath>
#include <cstring>

#include "engine/render/skeleton_kit/kit_animation.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegRad = kPi / 180.0f;
constexpr float kRadDeg = 180.0f / kPi;

int s_yDown = 0;

float CosDeg(float degrees) {
    return std::cos(degrees * kDegRad);
}
float SinDeg(float degrees) {
    return std::sin(degrees * kDegRad);
}

template <typename T> int IndexByName(T* const* items, int count, const char* name) {
    if (!name) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(items[i]->name, name) == 0) return i;
    return -1;
}

// Names of bones and slots live in their data.
template <typename T> int IndexByDataName(T* const* items, int count, const char* name) {
    if (!name) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(items[i]->data->name, name) == 0) return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Skeleton data

void spSkeletonData_dispose(spSkeletonData* self) {
    if (!self) return;
    for (int i = 0; i < self->bonesCount; ++i) {
        _spFree(const_cast<char*>(self->bones[i]->name));
        _spFree(self->bones[i]);
    }
    for (int i = 0; i < self->slotsCount; ++i) {
        spSlotData* s = self->slots[i];
        _spFree(const_cast<char*>(s->name));
        _spFree(const_cast<char*>(s->attachmentName));
        _spFree(s->darkColor);
        _spFree(s);
    }
    for (int i = 0; i < self->skinsCount; ++i)
        spSkin_dispose(self->skins[i]);
    for (int i = 0; i < self->eventsCount; ++i)
        spEventData_dispose(self->events[i]);
    for (int i = 0; i < self->animationsCount; ++i)
        spAnimation_dispose(self->animations[i]);
    _spFree(self->bones);
    _spFree(self->slots);
    _spFree(self->skins);
    _spFree(self->events);
    _spFree(self->animations);
    _spFree(const_cast<char*>(self->version));
    _spFree(const_cast<char*>(self->hash));
    _spFree(self);
}

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* name) {
    int i = IndexByName(self->bones, self->bonesCount, name);
    return i < 0 ? nullptr : self->bones[i];
}
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* name) {
    return IndexByName(self->bones, self->bonesCount, name);
}
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* name) {
    int i = IndexByName(self->slots, self->slotsCount, name);
    return i < 0 ? nullptr : self->slots[i];
}
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* name) {
    return IndexByName(self->slots, self->slotsCount, name);
}
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* name) {
    int i = IndexByName(self->skins, self->skinsCount, name);
    return i < 0 ? nullptr : self->skins[i];
}
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* name) {
    int i = IndexByName(self->events, self->eventsCount, name);
    return i < 0 ? nullptr : self->events[i];
}
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* name) {
    int i = IndexByName(self->animations, self->animationsCount, name);
    return i < 0 ? nullptr : self->animations[i];
}

// ---------------------------------------------------------------------------
// Bones

void spBone_setYDown(int yDown) {
    s_yDown = yDown;
}
int spBone_isYDown() {
    return s_yDown;
}

void spBone_setToSetupPose(spBone* self) {
    const spBoneData* d = self->data;
    self->x = d->x;
    self->y = d->y;
    self->rotation = d->rotation;
    self->scaleX = d->scaleX;
    self->scaleY = d->scaleY;
    self->shearX = d->shearX;
    self->shearY = d->shearY;
}

void spBone_updateWorldTransform(spBone* self) {
    spBone_updateWorldTransformWith(self, self->x, self->y, self->rotation, self->scaleX, self->scaleY,
                                    self->shearX, self->shearY);
}

void spBone_updateWorldTransformWith(spBone* self, float x, float y, float rotation, float scaleX,
                                     float scaleY, float shearX, float shearY) {
    self->ax = x;
    self->ay = y;
    self->arotation = rotation;
    self->ascaleX = scaleX;
    self->ascaleY = scaleY;
    self->ashearX = shearX;
    self->ashearY = shearY;
    self->appliedValid = 1;

    const spSkeleton* skeleton = self->skeleton;
    float sx = skeleton->scaleX;
    float sy = s_yDown ? -skeleton->scaleY : skeleton->scaleY;
    const spBone* parent = self->parent;

    // Local matrix: x axis turned by rotation + shearX, y axis by
    // rotation + 90 + shearY, scaled. With equal shears the y axis is the x
    // axis turned a right angle, which saves two trigonometric calls.
    float rx = rotation + shearX;
    float cr = CosDeg(rx), sr = SinDeg(rx);
    float la = cr * scaleX, lc = sr * scaleX, lb, ld;
    if (shearX == shearY) {
        lb = -sr * scaleY;
        ld = cr * scaleY;
    } else {
        float ry = rotation + 90 + shearY;
        lb = CosDeg(ry) * scaleY;
        ld = SinDeg(ry) * scaleY;
    }

    if (!parent) {
        self->a = la * sx;
        self->b = lb * sx;
        self->c = lc * sy;
        self->d = ld * sy;
        self->worldX = x * sx + skeleton->x;
        self->worldY = y * sy + skeleton->y;
        return;
    }

    float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    self->worldX = pa * x + pb * y + parent->worldX;
    self->worldY = pc * x + pd * y + parent->worldY;

    switch (self->data->transformMode) {
    case SP_TRANSFORMMODE_NORMAL:
        self->a = pa * la + pb * lc;
        self->b = pa * lb + pb * ld;
        self->c = pc * la + pd * lc;
        self->d = pc * lb + pd * ld;
        return;
    case SP_TRANSFORMMODE_ONLYTRANSLATION:
        self->a = la;
        self->b = lb;
        self->c = lc;
        self->d = ld;
        break;
    case SP_TRANSFORMMODE_NOROTATIONORREFLECTION: {
        // Keep the parent's scale along its own axes but none of its
        // rotation: an orthogonal, unreflected parent frame with the parent's
        // x axis length and its area, and local angles measured from the
        // skeleton's x axis.
        float qa = pa / sx, qc = pc / sy;
        float s = qa * qa + qc * qc, prx;
        float qb, qd;
        if (s > 0.0001f) {
            s = std::fabs(pa * pd / (sx * sy) - pb * pc / (sx * sy)) / s;
            qb = qc * s;
            qd = qa * s;
            prx = std::atan2(qc, qa) * kRadDeg;
        } else {
            qa = 0;
            qc = 0;
            qb = pb / sx;
            qd = pd / sy;
            prx = 90 - std::atan2(qd, qb) * kRadDeg;
        }
        float rxa = rotation + shearX - prx, rya = rotation + shearY - prx + 90;
        float na = CosDeg(rxa) * scaleX, nb = CosDeg(rya) * scaleY;
        float nc = SinDeg(rxa) * scaleX, nd = SinDeg(rya) * scaleY;
        self->a = qa * na - qb * nc;
        self->b = qa * nb - qb * nd;
        self->c = qc * na + qd * nc;
        self->d = qc * nb + qd * nd;
        break;
    }
    case SP_TRANSFORMMODE_NOSCALE:
    case SP_TRANSFORMMODE_NOSCALEORREFLECTION: {
        // Keep the parent's rotation but none of its scale: the direction
        // the parent gives the bone's rotation, normalised, and its
        // perpendicular (flipped when the parent reflects and reflection is
        // inherited).
        float cr = CosDeg(rotation), sr = SinDeg(rotation);
        float za = (pa * cr + pb * sr) / sx;
        float zc = (pc * cr + pd * sr) / sy;
        float len = std::sqrt(za * za + zc * zc);
        if (len > 0.00001f) {
            za /= len;
            zc /= len;
        }
        float s = std::sqrt(za * za + zc * zc);
        bool parentReflects = pa * pd - pb * pc < 0;
        bool skeletonReflects = (sx < 0) != (sy < 0);
        if (self->data->transformMode == SP_TRANSFORMMODE_NOSCALE && parentReflects != skeletonReflects)
            s = -s;
        float r = kPi / 2 + std::atan2(zc, za);
        float zb = std::cos(r) * s, zd = std::sin(r) * s;
        float ma = CosDeg(shearX) * scaleX, mb = CosDeg(90 + shearY) * scaleY;
        float mc = SinDeg(shearX) * scaleX, md = SinDeg(90 + shearY) * scaleY;
        self->a = za * ma + zb * mc;
        self->b = za * mb + zb * md;
        self->c = zc * ma + zd * mc;
        self->d = zc * mb + zd * md;
        break;
    }
    }
    // The modes above left the skeleton's own scale out; put it back.
    self->a *= sx;
    self->b *= sx;
    self->c *= sy;
    self->d *= sy;
}

float spBone_getWorldRotationX(spBone* self) {
    return std::atan2(self->c, self->a) * kRadDeg;
}
float spBone_getWorldRotationY(spBone* self) {
    return std::atan2(self->d, self->b) * kRadDeg;
}
float spBone_getWorldScaleX(spBone* self) {
    return std::sqrt(self->a * self->a + self->c * self->c);
}
float spBone_getWorldScaleY(spBone* self) {
    return std::sqrt(self->b * self->b + self->d * self->d);
}

void spBone_worldToLocal(spBone* self, float worldX, float worldY, float* localX, float* localY) {
    float det = self->a * self->d - self->b * self->c;
    float x = worldX - self->worldX, y = worldY - self->worldY;
    if (det == 0) {
        // A collapsed bone maps everything onto a line; give its origin.
        *localX = 0;
        *localY = 0;
        return;
    }
    float inv = 1 / det;
    *localX = (x * self->d - y * self->b) * inv;
    *localY = (y * self->a - x * self->c) * inv;
}

void spBone_localToWorld(spBone* self, float localX, float localY, float* worldX, float* worldY) {
    *worldX = localX * self->a + localY * self->b + self->worldX;
    *worldY = localX * self->c + localY * self->d + self->worldY;
}

float spBone_worldToLocalRotation(spBone* self, float worldRotation) {
    float s = SinDeg(worldRotation), c = CosDeg(worldRotation);
    return std::atan2(self->a * s - self->c * c, self->d * c - self->b * s) * kRadDeg + self->rotation -
           self->shearX;
}

float spBone_localToWorldRotation(spBone* self, float localRotation) {
    localRotation -= self->rotation - self->shearX;
    float s = SinDeg(localRotation), c = CosDeg(localRotation);
    return std::atan2(c * self->c + s * self->d, c * self->a + s * self->b) * kRadDeg;
}

// ---------------------------------------------------------------------------
// Slots

void spSlot_setAttachment(spSlot* self, spAttachment* attachment) {
    if (self->attachment == attachment) return;
    self->attachment = attachment;
    self->attachmentTime = self->bone->skeleton->time;
}

float spSlot_getAttachmentTime(const spSlot* self) {
    return self->bone->skeleton->time - self->attachmentTime;
}

void spSlot_setToSetupPose(spSlot* self) {
    self->color = self->data->color;
    if (self->darkColor && self->data->darkColor) *self->darkColor = *self->data->darkColor;
    if (!self->data->attachmentName) {
        spSlot_setAttachment(self, nullptr);
        return;
    }
    self->attachment = nullptr;
    spSlot_setAttachment(self, spSkeleton_getAttachmentForSlotIndex(self->bone->skeleton, self->data->index,
                                                                    self->data->attachmentName));
}

// ---------------------------------------------------------------------------
// Skeletons

spSkeleton* spSkeleton_create(spSkeletonData* data) {
    if (!data) return nullptr;
    spSkeleton* self = static_cast<spSkeleton*>(_spCalloc(1, sizeof(spSkeleton)));
    self->data = data;
    self->bonesCount = data->bonesCount;
    self->bones = static_cast<spBone**>(_spCalloc(static_cast<size_t>(data->bonesCount), sizeof(spBone*)));
    for (int i = 0; i < data->bonesCount; ++i) {
        spBoneData* bd = data->bones[i];
        spBone* bone = static_cast<spBone*>(_spCalloc(1, sizeof(spBone)));
        bone->data = bd;
        bone->skeleton = self;
        bone->parent = bd->parent ? self->bones[bd->parent->index] : nullptr;
        if (bone->parent) ++bone->parent->childrenCount;
        self->bones[i] = bone;
    }
    for (int i = 0; i < data->bonesCount; ++i) {
        spBone* bone = self->bones[i];
        if (bone->childrenCount)
            bone->children =
                static_cast<spBone**>(_spCalloc(static_cast<size_t>(bone->childrenCount), sizeof(spBone*)));
        bone->childrenCount = 0;
    }
    for (int i = 0; i < data->bonesCount; ++i) {
        spBone* bone = self->bones[i];
        if (bone->parent) bone->parent->children[bone->parent->childrenCount++] = bone;
    }
    self->root = data->bonesCount > 0 ? self->bones[0] : nullptr;

    self->slotsCount = data->slotsCount;
    self->slots = static_cast<spSlot**>(_spCalloc(static_cast<size_t>(data->slotsCount), sizeof(spSlot*)));
    self->drawOrder =
        static_cast<spSlot**>(_spCalloc(static_cast<size_t>(data->slotsCount), sizeof(spSlot*)));
    for (int i = 0; i < data->slotsCount; ++i) {
        spSlotData* sd = data->slots[i];
        spSlot* slot = static_cast<spSlot*>(_spCalloc(1, sizeof(spSlot)));
        slot->data = sd;
        slot->bone = self->bones[sd->boneData->index];
        if (sd->darkColor) slot->darkColor = spColor_create();
        self->slots[i] = slot;
        self->drawOrder[i] = slot;
    }
    spColor_setFromFloats(&self->color, 1, 1, 1, 1);
    self->scaleX = self->scaleY = 1;
    spSkeleton_setToSetupPose(self);
    return self;
}

void spSkeleton_dispose(spSkeleton* self) {
    if (!self) return;
    for (int i = 0; i < self->bonesCount; ++i) {
        _spFree(self->bones[i]->children);
        _spFree(self->bones[i]);
    }
    for (int i = 0; i < self->slotsCount; ++i) {
        _spFree(self->slots[i]->darkColor);
        _spFree(self->slots[i]->deform);
        _spFree(self->slots[i]);
    }
    _spFree(self->bones);
    _spFree(self->slots);
    _spFree(self->drawOrder);
    _spFree(self);
}

void spSkeleton_updateWorldTransform(const spSkeleton* self) {
    // Bones are stored parents first, so one pass in order suffices.
    for (int i = 0; i < self->bonesCount; ++i)
        spBone_updateWorldTransform(self->bones[i]);
}

void spSkeleton_setToSetupPose(const spSkeleton* self) {
    spSkeleton_setBonesToSetupPose(self);
    spSkeleton_setSlotsToSetupPose(self);
}

void spSkeleton_setBonesToSetupPose(const spSkeleton* self) {
    for (int i = 0; i < self->bonesCount; ++i)
        spBone_setToSetupPose(self->bones[i]);
}

void spSkeleton_setSlotsToSetupPose(const spSkeleton* self) {
    for (int i = 0; i < self->slotsCount; ++i) {
        self->drawOrder[i] = self->slots[i];
        spSlot_setToSetupPose(self->slots[i]);
    }
}

spBone* spSkeleton_findBone(const spSkeleton* self, const char* name) {
    int i = IndexByDataName(self->bones, self->bonesCount, name);
    return i < 0 ? nullptr : self->bones[i];
}
int spSkeleton_findBoneIndex(const spSkeleton* self, const char* name) {
    return IndexByDataName(self->bones, self->bonesCount, name);
}
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* name) {
    int i = IndexByDataName(self->slots, self->slotsCount, name);
    return i < 0 ? nullptr : self->slots[i];
}
int spSkeleton_findSlotIndex(const spSkeleton* self, const char* name) {
    return IndexByDataName(self->slots, self->slotsCount, name);
}

void spSkeleton_setSkin(spSkeleton* self, spSkin* skin) {
    if (skin == self->skin) return;
    if (skin) {
        if (self->skin) {
            spSkin_attachAll(skin, self, self->skin);
        } else {
            for (int i = 0; i < self->slotsCount; ++i) {
                spSlot* slot = self->slots[i];
                if (!slot->data->attachmentName) continue;
                if (spAttachment* a = spSkin_getAttachment(skin, i, slot->data->attachmentName))
                    spSlot_setAttachment(slot, a);
            }
        }
    }
    self->skin = skin;
}

int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName) {
    if (!skinName) {
        spSkeleton_setSkin(self, nullptr);
        return 1;
    }
    spSkin* skin = spSkeletonData_findSkin(self->data, skinName);
    if (!skin) return 0;
    spSkeleton_setSkin(self, skin);
    return 1;
}

spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName,
                                                  const char* attachmentName) {
    return spSkeleton_getAttachmentForSlotIndex(self, spSkeletonData_findSlotIndex(self->data, slotName),
                                                attachmentName);
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex,
                                                   const char* attachmentName) {
    if (slotIndex < 0 || !attachmentName) return nullptr;
    if (self->skin)
        if (spAttachment* a = spSkin_getAttachment(self->skin, slotIndex, attachmentName)) return a;
    if (self->data->defaultSkin)
        return spSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
    return nullptr;
}

int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* attachmentName) {
    int index = spSkeleton_findSlotIndex(self, slotName);
    if (index < 0) return 0;
    spSlot* slot = self->slots[index];
    if (!attachmentName) {
        spSlot_setAttachment(slot, nullptr);
        return 1;
    }
    spAttachment* a = spSkeleton_getAttachmentForSlotIndex(self, index, attachmentName);
    if (!a) return 0;
    spSlot_setAttachment(slot, a);
    return 1;
}

void spSkeleton_update(spSkeleton* self, float deltaTime) {
    self->time += deltaTime;
}
