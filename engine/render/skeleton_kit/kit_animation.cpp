// Animations, timelines and the animation state of the skeletal-animation kit.
#include "engine/render/skeleton_kit/kit_animation.h"

void spCurveTimeline_setLinear(spCurveTimeline*, int) {}
void spCurveTimeline_setStepped(spCurveTimeline*, int) {}
void spCurveTimeline_setCurve(spCurveTimeline*, int, float, float, float, float) {}
float spCurveTimeline_getCurvePercent(const spCurveTimeline*, int, float percent) {
    return percent;
}
void spTimeline_dispose(spTimeline*) {}
spAnimation* spAnimation_create(const char*, int) {
    return nullptr;
}
void spAnimation_dispose(spAnimation*) {}
void spAnimation_apply(const spAnimation*, spSkeleton*, float, float, int, spEvent**, int*, float, spMixBlend,
                       spMixDirection) {}
spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    auto* self = static_cast<spAnimationStateData*>(_spCalloc(1, sizeof(spAnimationStateData)));
    self->skeletonData = skeletonData;
    return self;
}
void spAnimationStateData_dispose(spAnimationStateData* self) {
    _spFree(self);
}
void spAnimationStateData_setMixByName(spAnimationStateData*, const char*, const char*, float) {}
void spAnimationStateData_setMix(spAnimationStateData*, spAnimation*, spAnimation*, float) {}
float spAnimationStateData_getMix(spAnimationStateData* self, spAnimation*, spAnimation*) {
    return self->defaultMix;
}
int spAnimationStateData_getMixCount(const spAnimationStateData*) {
    return 0;
}
int spAnimationStateData_getMixAt(const spAnimationStateData*, int, spAnimation**, spAnimation**, float*) {
    return 0;
}
float spTrackEntry_getAnimationTime(const spTrackEntry*) {
    return 0;
}
spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    auto* self = static_cast<spAnimationState*>(_spCalloc(1, sizeof(spAnimationState)));
    self->data = data;
    self->timeScale = 1;
    return self;
}
void spAnimationState_dispose(spAnimationState* self) {
    _spFree(self);
}
void spAnimationState_update(spAnimationState*, float) {}
int spAnimationState_apply(spAnimationState*, spSkeleton*) {
    return 0;
}
void spAnimationState_clearTracks(spAnimationState*) {}
void spAnimationState_clearTrack(spAnimationState*, int) {}
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState*, int, const char*, int) {
    return nullptr;
}
spTrackEntry* spAnimationState_setAnimation(spAnimationState*, int, spAnimation*, int) {
    return nullptr;
}
spTrackEntry* spAnimationState_addAnimationByName(spAnimationState*, int, const char*, int, float) {
    return nullptr;
}
spTrackEntry* spAnimationState_addAnimation(spAnimationState*, int, spAnimation*, int, float) {
    return nullptr;
}
spTrackEntry* spAnimationState_setEmptyAnimation(spAnimationState*, int, float) {
    return nullptr;
}
spTrackEntry* spAnimationState_addEmptyAnimation(spAnimationState*, int, float, float) {
    return nullptr;
}
void spAnimationState_setEmptyAnimations(spAnimationState*, float) {}
spTrackEntry* spAnimationState_getCurrent(spAnimationState*, int) {
    return nullptr;
}
