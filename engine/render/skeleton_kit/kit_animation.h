// Animations of the skeletal-animation kit (timelines of keyed values with
// linear, stepped or bezier curves) and the animation state that plays them
// on tracks with loops, queued entries and crossfade mixes.
//
// Timeline frames. Every timeline has framesCount keys; frames holds, per
// key, its time (seconds) followed by its values:
//   rotate: time, angle          translate, scale, shear: time, x, y
//   color: time, r, g, b, a      twoColor: time, r, g, b, a, r2, g2, b2
//   attachment, drawOrder, event: time only (the values live in
//   attachmentNames / drawOrders / events)
// Curve of key i (towards key i + 1), for curve timelines: curves holds
// framesCount - 1 blocks of SP_CURVE_SAMPLES floats; block[0] is the kind
// (0 linear, 1 stepped, 2 bezier) and for bezier the rest holds sampled
// (x, y) pairs of the curve between (0,0) and (1,1).
//
// Time may run backwards: spAnimationState_update with a negative delta
// moves every track's time back. Event keys fire during
// spAnimationState_update: going forwards, the keys in (old time, new time]
// (and a key at the start time on an entry's first update); going
// backwards, the keys in [new time, old time), latest first. A looping
// entry wraps these ranges around its loop.
//
// Callers: skeleton instances. Main thread only.
#pragma once

#include "engine/render/skeleton_kit/kit_skeleton.h"

enum spTimelineType {
    SP_TIMELINE_ROTATE,
    SP_TIMELINE_TRANSLATE,
    SP_TIMELINE_SCALE,
    SP_TIMELINE_SHEAR,
    SP_TIMELINE_ATTACHMENT,
    SP_TIMELINE_COLOR,
    SP_TIMELINE_DEFORM, // not built (never made by the reader)
    SP_TIMELINE_EVENT,
    SP_TIMELINE_DRAWORDER,
    SP_TIMELINE_IKCONSTRAINT,        // not built
    SP_TIMELINE_TRANSFORMCONSTRAINT, // not built
    SP_TIMELINE_PATHCONSTRAINTPOSITION,
    SP_TIMELINE_PATHCONSTRAINTSPACING,
    SP_TIMELINE_PATHCONSTRAINTMIX,
    SP_TIMELINE_TWOCOLOR,
};

// How a timeline's value combines with the current pose.
enum spMixBlend {
    SP_MIX_BLEND_SETUP,   // setup pose, mixed towards the timeline
    SP_MIX_BLEND_FIRST,   // first track: as setup, from the setup pose
    SP_MIX_BLEND_REPLACE, // current pose, mixed towards the timeline
    SP_MIX_BLEND_ADD,     // timeline added to the current pose
};

enum spMixDirection {
    SP_MIX_DIRECTION_IN,
    SP_MIX_DIRECTION_OUT,
};

constexpr int SP_CURVE_LINEAR = 0, SP_CURVE_STEPPED = 1, SP_CURVE_BEZIER = 2;
constexpr int SP_BEZIER_SEGMENTS = 10, SP_CURVE_SAMPLES = SP_BEZIER_SEGMENTS * 2 - 1;

// Values stored per key after its time (see the frame layout above).
int spTimelineType_getValuesPerKey(spTimelineType type);

struct spTimeline {
    spTimelineType type;
    int framesCount;
    float* frames; // framesCount * (1 + values per key)
};

// Curve timelines: rotate, translate, scale, shear, color, twoColor.
struct spCurveTimeline : spTimeline {
    float* curves;
};
void spCurveTimeline_setLinear(spCurveTimeline* self, int frameIndex);
void spCurveTimeline_setStepped(spCurveTimeline* self, int frameIndex);
// Bezier through (0,0), (cx1,cy1), (cx2,cy2), (1,1), x being time.
void spCurveTimeline_setCurve(spCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2,
                              float cy2);
// The eased fraction in [0, 1] for a linear fraction percent of key i.
float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int frameIndex, float percent);

// Bone timelines (rotate, translate, scale, shear).
struct spBoneTimeline : spCurveTimeline {
    int boneIndex;
};
// Slot colour timelines (color; twoColor also keys the dark colour).
struct spColorTimeline : spCurveTimeline {
    int slotIndex;
};
struct spAttachmentTimeline : spTimeline {
    int slotIndex;
    const char** attachmentNames; // per key, owned; null entry: empty slot
};
struct spEventTimeline : spTimeline {
    spEvent** events; // per key, owned, in time order
};
struct spDrawOrderTimeline : spTimeline {
    const int** drawOrders; // per key: slotsCount slot indices, or null for the setup order
    int slotsCount;
};
void spTimeline_dispose(spTimeline* self);

struct spAnimation {
    const char* name; // owned
    int timelinesCount;
    spTimeline** timelines;
    float duration;
};
spAnimation* spAnimation_create(const char* name, int timelinesCount);
void spAnimation_dispose(spAnimation* self);
// Poses the skeleton from the timelines at time (seconds, wrapped by
// duration when loop). When events is not null, the event keys passed from
// lastTime to time (rules above, lastTime < 0 counting as the start) are
// appended to events and *eventsCount is increased; events must have room
// for every key of the animation's event timelines.
void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount, float alpha, spMixBlend blend,
                       spMixDirection direction);

struct spAnimationState;
struct spTrackEntry;

typedef void (*spAnimationStateListener)(spAnimationState* state, spEventType type, spTrackEntry* entry,
                                         spEvent* event);

// Default and per-pair mix durations (seconds) between animations.
struct spAnimationStateData {
    spSkeletonData* skeletonData;
    float defaultMix;
    void* entries; // internal table of (from, to, duration)
};
spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* self);
void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to,
                                 float duration);
// The duration set for (from, to), else defaultMix.
float spAnimationStateData_getMix(spAnimationStateData* self, spAnimation* from, spAnimation* to);
// Visits every pair set with setMix/setMixByName, in the order first set.
int spAnimationStateData_getMixCount(const spAnimationStateData* self);
int spAnimationStateData_getMixAt(const spAnimationStateData* self, int index, spAnimation** from,
                                  spAnimation** to, float* duration);

// One animation playing (or queued) on a track.
struct spTrackEntry {
    spAnimation* animation;
    spTrackEntry* next;       // queued after this one
    spTrackEntry* mixingFrom; // fading out while this one fades in
    spTrackEntry* mixingTo;
    spAnimationStateListener listener; // per-entry listener, or null
    int trackIndex;
    int loop;
    int holdPrevious;
    float eventThreshold, attachmentThreshold, drawOrderThreshold;
    float animationStart, animationEnd, animationLast, nextAnimationLast;
    float delay, trackTime, trackLast, nextTrackLast, trackEnd, timeScale;
    float alpha, mixTime, mixDuration, interruptAlpha, totalAlpha;
    spMixBlend mixBlend;
    void* rendererObject;
    void* userData;
    int updated; // 0 until the entry's first update (a key at its start time then fires)
};
// The time within the animation (track time wrapped by loops).
float spTrackEntry_getAnimationTime(const spTrackEntry* self);

struct spAnimationState {
    spAnimationStateData* data; // not owned
    int tracksCount;
    spTrackEntry** tracks; // tracksCount slots, null for an empty track
    spAnimationStateListener listener;
    float timeScale;
    void* rendererObject;
    void* userData;
    void* internal; // pending notifications
};
spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* self);
// Advances every track by delta seconds (negative: backwards), moves on to
// queued entries, advances mixes; fires start/interrupt/end/complete/
// dispose notifications and the event keys passed, through the entry's
// listener and then the state's.
void spAnimationState_update(spAnimationState* self, float delta);
// Poses the skeleton from every track, lowest first, mixing as needed.
// Returns 0 when no track was applied.
int spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton);
void spAnimationState_clearTracks(spAnimationState* self);
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex);
// Replaces the track's entries with a new one; the current entry is mixed
// out over the data's mix duration (when it is itself still mixing in, the
// new entry mixes from that mixing pose; four entries deep at most, older
// ones end at once). Null when the animation name is unknown.
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* name,
                                                  int loop);
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation,
                                            int loop);
// Queues an entry after the track's last; delay <= 0 starts it when the
// previous one completes, less the mix duration.
spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* self, int trackIndex, const char* name,
                                                  int loop, float delay);
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation,
                                            int loop, float delay);
// Mixes the track out to the setup pose over mixDuration seconds.
spTrackEntry* spAnimationState_setEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration);
spTrackEntry* spAnimationState_addEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration,
                                                 float delay);
void spAnimationState_setEmptyAnimations(spAnimationState* self, float mixDuration);
// The entry now on the track, or null.
spTrackEntry* spAnimationState_getCurrent(spAnimationState* self, int trackIndex);
