// Animations, timelines and the animation state of the skeletal-animation kit.
//
// Design notes. Event keys fire from spAnimationState_update (the engine
// steps the state by frame differences and wants the keys it passed, in
// either direction), never from apply. Notifications are queued while the
// state changes and delivered at the end of the public call, so a listener
// may call back into the state; entries are freed only after their dispose
// notification. A new animation set while a mix runs mixes from the mixing
// pose; the chain of entries mixed from is kept a few entries deep.
#include "engine/render/skeleton_kit/kit_animation.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

int Stride(spTimelineType type) {
    return 1 + spTimelineType_getValuesPerKey(type);
}

// Positive remainder: a looping time in [0, duration).
float WrapTime(float time, float duration) {
    float t = std::fmod(time, duration);
    return t < 0 ? t + duration : t;
}

// Index of the last key whose time is <= time (keys are in time order);
// the caller has checked time >= the first key's time.
int KeyAt(const spTimeline* t, float time) {
    const int stride = Stride(t->type);
    int lo = 0, hi = t->framesCount - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (t->frames[mid * stride] <= time)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The values of a curve timeline at time (time >= first key), eased.
void CurveValues(const spCurveTimeline* t, float time, float* out) {
    const int n = spTimelineType_getValuesPerKey(t->type), stride = n + 1;
    int i = KeyAt(t, time);
    const float* k = t->frames + i * stride;
    if (i == t->framesCount - 1) {
        for (int v = 0; v < n; ++v)
            out[v] = k[1 + v];
        return;
    }
    const float* next = k + stride;
    float span = next[0] - k[0];
    float linear = span > 0 ? (time - k[0]) / span : 1;
    float p = spCurveTimeline_getCurvePercent(t, i, linear);
    for (int v = 0; v < n; ++v)
        out[v] = k[1 + v] + (next[1 + v] - k[1 + v]) * p;
}

float NormaliseAngle(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180)
        degrees -= 360;
    else if (degrees < -180)
        degrees += 360;
    return degrees;
}

// Mixes a bone value that the timeline keys as an offset from the setup
// value (rotate, translate, shear).
float MixOffset(float current, float setup, float offset, float alpha, spMixBlend blend) {
    switch (blend) {
    case SP_MIX_BLEND_SETUP:
        return setup + offset * alpha;
    case SP_MIX_BLEND_FIRST:
    case SP_MIX_BLEND_REPLACE:
        return current + (setup + offset - current) * alpha;
    case SP_MIX_BLEND_ADD:
        return current + offset * alpha;
    }
    return current;
}

void ApplyRotate(const spBoneTimeline* t, spSkeleton* sk, float time, float alpha, spMixBlend blend) {
    spBone* bone = sk->bones[t->boneIndex];
    float setup = bone->data->rotation;
    if (time < t->frames[0]) {
        if (blend == SP_MIX_BLEND_SETUP)
            bone->rotation = setup;
        else if (blend == SP_MIX_BLEND_FIRST)
            bone->rotation += NormaliseAngle(setup - bone->rotation) * alpha;
        return;
    }
    // Between keys the angle takes the short way round.
    const int i = KeyAt(t, time);
    const float* k = t->frames + i * 2;
    float r = k[1];
    if (i < t->framesCount - 1) {
        float span = k[2] - k[0];
        float p = spCurveTimeline_getCurvePercent(t, i, span > 0 ? (time - k[0]) / span : 1);
        r = k[1] + NormaliseAngle(k[3] - k[1]) * p;
    }
    switch (blend) {
    case SP_MIX_BLEND_SETUP:
        bone->rotation = setup + NormaliseAngle(r) * alpha;
        break;
    case SP_MIX_BLEND_FIRST:
    case SP_MIX_BLEND_REPLACE:
        bone->rotation += NormaliseAngle(setup + r - bone->rotation) * alpha;
        break;
    case SP_MIX_BLEND_ADD:
        bone->rotation += r * alpha;
        break;
    }
}

void ApplyBonePair(const spBoneTimeline* t, spSkeleton* sk, float time, float alpha, spMixBlend blend) {
    spBone* bone = sk->bones[t->boneIndex];
    const spBoneData* d = bone->data;
    float *px, *py, sx, sy;
    switch (t->type) {
    case SP_TIMELINE_TRANSLATE:
        px = &bone->x, py = &bone->y, sx = d->x, sy = d->y;
        break;
    case SP_TIMELINE_SCALE:
        px = &bone->scaleX, py = &bone->scaleY, sx = d->scaleX, sy = d->scaleY;
        break;
    default:
        px = &bone->shearX, py = &bone->shearY, sx = d->shearX, sy = d->shearY;
        break;
    }
    if (time < t->frames[0]) {
        if (blend == SP_MIX_BLEND_SETUP)
            *px = sx, *py = sy;
        else if (blend == SP_MIX_BLEND_FIRST)
            *px += (sx - *px) * alpha, *py += (sy - *py) * alpha;
        return;
    }
    float v[2];
    CurveValues(t, time, v);
    if (t->type == SP_TIMELINE_SCALE) {
        // Scale keys multiply the setup scale.
        float x = v[0] * sx, y = v[1] * sy;
        switch (blend) {
        case SP_MIX_BLEND_SETUP:
            *px = sx + (x - sx) * alpha, *py = sy + (y - sy) * alpha;
            break;
        case SP_MIX_BLEND_FIRST:
        case SP_MIX_BLEND_REPLACE:
            *px += (x - *px) * alpha, *py += (y - *py) * alpha;
            break;
        case SP_MIX_BLEND_ADD:
            *px += (x - sx) * alpha, *py += (y - sy) * alpha;
            break;
        }
        return;
    }
    *px = MixOffset(*px, sx, v[0], alpha, blend);
    *py = MixOffset(*py, sy, v[1], alpha, blend);
}

void MixColor(spColor* c, const spColor& setup, const float* v, float alpha, spMixBlend blend) {
    spColor target{v[0], v[1], v[2], v[3]};
    if (alpha == 1) {
        *c = target;
        return;
    }
    if (blend == SP_MIX_BLEND_SETUP) *c = setup;
    c->r += (target.r - c->r) * alpha;
    c->g += (target.g - c->g) * alpha;
    c->b += (target.b - c->b) * alpha;
    c->a += (target.a - c->a) * alpha;
}

void ApplyColor(const spColorTimeline* t, spSkeleton* sk, float time, float alpha, spMixBlend blend) {
    spSlot* slot = sk->slots[t->slotIndex];
    const spSlotData* d = slot->data;
    bool two = t->type == SP_TIMELINE_TWOCOLOR;
    if (time < t->frames[0]) {
        float setup[4] = {d->color.r, d->color.g, d->color.b, d->color.a};
        if (blend == SP_MIX_BLEND_SETUP)
            slot->color = d->color;
        else if (blend == SP_MIX_BLEND_FIRST)
            MixColor(&slot->color, d->color, setup, alpha, blend);
        if (two && slot->darkColor && d->darkColor && blend <= SP_MIX_BLEND_FIRST)
            *slot->darkColor = *d->darkColor;
        return;
    }
    float v[7];
    CurveValues(t, time, v);
    MixColor(&slot->color, d->color, v, alpha, blend);
    if (two && slot->darkColor) {
        float dark[4] = {v[4], v[5], v[6], 1};
        spColor setupDark = d->darkColor ? *d->darkColor : spColor{0, 0, 0, 1};
        MixColor(slot->darkColor, setupDark, dark, alpha, blend);
    }
}

void SetAttachmentByName(spSkeleton* sk, spSlot* slot, const char* name) {
    spSlot_setAttachment(slot,
                         name ? spSkeleton_getAttachmentForSlotIndex(sk, slot->data->index, name) : nullptr);
}

void ApplyAttachment(const spAttachmentTimeline* t, spSkeleton* sk, float time, spMixBlend blend,
                     spMixDirection direction) {
    spSlot* slot = sk->slots[t->slotIndex];
    if (direction == SP_MIX_DIRECTION_OUT || time < t->frames[0]) {
        if (blend == SP_MIX_BLEND_SETUP || blend == SP_MIX_BLEND_FIRST)
            SetAttachmentByName(sk, slot, slot->data->attachmentName);
        return;
    }
    SetAttachmentByName(sk, slot, t->attachmentNames[KeyAt(t, time)]);
}

void SetupDrawOrder(spSkeleton* sk) {
    for (int i = 0; i < sk->slotsCount; ++i)
        sk->drawOrder[i] = sk->slots[i];
}

void ApplyDrawOrder(const spDrawOrderTimeline* t, spSkeleton* sk, float time, spMixBlend blend,
                    spMixDirection direction) {
    if (direction == SP_MIX_DIRECTION_OUT || time < t->frames[0]) {
        if (blend == SP_MIX_BLEND_SETUP || blend == SP_MIX_BLEND_FIRST) SetupDrawOrder(sk);
        return;
    }
    const int* order = t->drawOrders[KeyAt(t, time)];
    if (!order || t->slotsCount != sk->slotsCount) {
        SetupDrawOrder(sk);
        return;
    }
    for (int i = 0; i < sk->slotsCount; ++i)
        sk->drawOrder[i] = sk->slots[order[i]];
}

// Appends the keys of one event timeline with lo <= time <= hi (bounds
// included as asked), in time order or latest first.
void CollectRange(const spEventTimeline* t, float lo, bool loIn, float hi, bool hiIn, bool backwards,
                  spEvent** out, int* count) {
    const int n = t->framesCount;
    for (int j = 0; j < n; ++j) {
        int i = backwards ? n - 1 - j : j;
        float k = t->frames[i];
        if ((k > lo || (loIn && k == lo)) && (k < hi || (hiIn && k == hi))) out[(*count)++] = t->events[i];
    }
}

// Event keys passed from lastTime to time (rules in kit_animation.h).
void CollectEvents(const spEventTimeline* t, float lastTime, float time, bool first, bool loop,
                   float duration, spEvent** out, int* count) {
    if (lastTime == time && !first) return;
    bool backwards = time < lastTime;
    if (!loop || duration <= 0) {
        if (backwards)
            CollectRange(t, time, true, lastTime, false, true, out, count);
        else
            CollectRange(t, lastTime, first, time, true, false, out, count);
        return;
    }
    if (std::fabs(time - lastTime) >= duration) {
        CollectRange(t, 0, true, duration, true, backwards, out, count); // a whole loop or more
        return;
    }
    float a = WrapTime(lastTime, duration), b = WrapTime(time, duration);
    if (!backwards) {
        if (a <= b && !(a == b && !first)) {
            CollectRange(t, a, first, b, true, false, out, count);
        } else {
            CollectRange(t, a, first, duration, true, false, out, count);
            CollectRange(t, 0, true, b, true, false, out, count);
        }
    } else if (b <= a) {
        CollectRange(t, b, true, a, false, true, out, count);
    } else {
        CollectRange(t, 0, true, a, false, true, out, count);
        CollectRange(t, b, true, duration, true, true, out, count);
    }
}

void ApplyTimeline(const spTimeline* t, spSkeleton* sk, float time, float alpha, spMixBlend blend,
                   spMixDirection direction) {
    if (t->framesCount <= 0) return;
    switch (t->type) {
    case SP_TIMELINE_ROTATE:
        ApplyRotate(static_cast<const spBoneTimeline*>(t), sk, time, alpha, blend);
        break;
    case SP_TIMELINE_TRANSLATE:
    case SP_TIMELINE_SCALE:
    case SP_TIMELINE_SHEAR:
        ApplyBonePair(static_cast<const spBoneTimeline*>(t), sk, time, alpha, blend);
        break;
    case SP_TIMELINE_COLOR:
    case SP_TIMELINE_TWOCOLOR:
        ApplyColor(static_cast<const spColorTimeline*>(t), sk, time, alpha, blend);
        break;
    case SP_TIMELINE_ATTACHMENT:
        ApplyAttachment(static_cast<const spAttachmentTimeline*>(t), sk, time, blend, direction);
        break;
    case SP_TIMELINE_DRAWORDER:
        ApplyDrawOrder(static_cast<const spDrawOrderTimeline*>(t), sk, time, blend, direction);
        break;
    default:
        break;
    }
}

// The animation time of a raw time.
float AnimationTime(const spAnimation* a, float time, bool loop) {
    if (loop && a->duration > 0) return WrapTime(time, a->duration);
    return time;
}

} // namespace

// ---------------------------------------------------------------------------
// Curves and timelines

int spTimelineType_getValuesPerKey(spTimelineType type) {
    switch (type) {
    case SP_TIMELINE_ROTATE:
        return 1;
    case SP_TIMELINE_TRANSLATE:
    case SP_TIMELINE_SCALE:
    case SP_TIMELINE_SHEAR:
        return 2;
    case SP_TIMELINE_COLOR:
        return 4;
    case SP_TIMELINE_TWOCOLOR:
        return 7;
    default:
        return 0;
    }
}

void spCurveTimeline_setLinear(spCurveTimeline* self, int frameIndex) {
    self->curves[frameIndex * SP_CURVE_SAMPLES] = SP_CURVE_LINEAR;
}

void spCurveTimeline_setStepped(spCurveTimeline* self, int frameIndex) {
    self->curves[frameIndex * SP_CURVE_SAMPLES] = SP_CURVE_STEPPED;
}

void spCurveTimeline_setCurve(spCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2,
                              float cy2) {
    // Samples the cubic through (0,0), (cx1,cy1), (cx2,cy2), (1,1) at
    // SP_BEZIER_SEGMENTS - 1 inner parameter steps.
    float* c = self->curves + frameIndex * SP_CURVE_SAMPLES;
    c[0] = SP_CURVE_BEZIER;
    for (int i = 1; i < SP_BEZIER_SEGMENTS; ++i) {
        float t = static_cast<float>(i) / SP_BEZIER_SEGMENTS, u = 1 - t;
        float w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        c[i * 2 - 1] = w1 * cx1 + w2 * cx2 + w3;
        c[i * 2] = w1 * cy1 + w2 * cy2 + w3;
    }
}

float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int frameIndex, float percent) {
    percent = percent < 0 ? 0 : (percent > 1 ? 1 : percent);
    const float* c = self->curves + frameIndex * SP_CURVE_SAMPLES;
    if (c[0] == SP_CURVE_LINEAR) return percent;
    if (c[0] == SP_CURVE_STEPPED) return 0;
    float px = 0, py = 0;
    for (int i = 1; i < SP_BEZIER_SEGMENTS; ++i) {
        float x = c[i * 2 - 1], y = c[i * 2];
        if (x >= percent) {
            return x > px ? py + (y - py) * (percent - px) / (x - px) : y;
        }
        px = x, py = y;
    }
    return 1 - px < 1e-6f ? 1 : py + (1 - py) * (percent - px) / (1 - px);
}

void spTimeline_dispose(spTimeline* self) {
    if (!self) return;
    switch (self->type) {
    case SP_TIMELINE_ATTACHMENT: {
        auto* t = static_cast<spAttachmentTimeline*>(self);
        for (int i = 0; i < t->framesCount; ++i)
            _spFree(const_cast<char*>(t->attachmentNames[i]));
        _spFree(t->attachmentNames);
        break;
    }
    case SP_TIMELINE_EVENT: {
        auto* t = static_cast<spEventTimeline*>(self);
        for (int i = 0; i < t->framesCount; ++i)
            spEvent_dispose(t->events[i]);
        _spFree(t->events);
        break;
    }
    case SP_TIMELINE_DRAWORDER: {
        auto* t = static_cast<spDrawOrderTimeline*>(self);
        for (int i = 0; i < t->framesCount; ++i)
            _spFree(const_cast<int*>(t->drawOrders[i]));
        _spFree(t->drawOrders);
        break;
    }
    default:
        _spFree(static_cast<spCurveTimeline*>(self)->curves);
        break;
    }
    _spFree(self->frames);
    _spFree(self);
}

// ---------------------------------------------------------------------------
// Animations

spAnimation* spAnimation_create(const char* name, int timelinesCount) {
    auto* a = static_cast<spAnimation*>(_spCalloc(1, sizeof(spAnimation)));
    a->name = _spStrdup(name ? name : "");
    a->timelinesCount = timelinesCount > 0 ? timelinesCount : 0;
    a->timelines =
        static_cast<spTimeline**>(_spCalloc(static_cast<size_t>(a->timelinesCount), sizeof(spTimeline*)));
    return a;
}

void spAnimation_dispose(spAnimation* self) {
    if (!self) return;
    for (int i = 0; i < self->timelinesCount; ++i)
        spTimeline_dispose(self->timelines[i]);
    _spFree(self->timelines);
    _spFree(const_cast<char*>(self->name));
    _spFree(self);
}

void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount, float alpha, spMixBlend blend,
                       spMixDirection direction) {
    float t = AnimationTime(self, time, loop);
    for (int i = 0; i < self->timelinesCount; ++i) {
        const spTimeline* tl = self->timelines[i];
        if (tl->type == SP_TIMELINE_EVENT) {
            if (events && tl->framesCount > 0)
                CollectEvents(static_cast<const spEventTimeline*>(tl), lastTime < 0 ? 0 : lastTime, time,
                              lastTime < 0, loop, self->duration, events, eventsCount);
            continue;
        }
        ApplyTimeline(tl, skeleton, t, alpha, blend, direction);
    }
}

// ---------------------------------------------------------------------------
// Mix durations

namespace {

struct MixEntry {
    spAnimation* from;
    spAnimation* to;
    float duration;
};
using MixTable = std::vector<MixEntry>;

MixTable& Mixes(const spAnimationStateData* self) {
    return *static_cast<MixTable*>(self->entries);
}

} // namespace

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    auto* self = static_cast<spAnimationStateData*>(_spCalloc(1, sizeof(spAnimationStateData)));
    self->skeletonData = skeletonData;
    self->entries = new MixTable();
    return self;
}

void spAnimationStateData_dispose(spAnimationStateData* self) {
    if (!self) return;
    delete &Mixes(self);
    _spFree(self);
}

void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration) {
    if (!self->skeletonData || !fromName || !toName) return;
    spAnimation* from = spSkeletonData_findAnimation(self->skeletonData, fromName);
    spAnimation* to = spSkeletonData_findAnimation(self->skeletonData, toName);
    if (from && to) spAnimationStateData_setMix(self, from, to, duration);
}

void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to,
                                 float duration) {
    for (MixEntry& e : Mixes(self))
        if (e.from == from && e.to == to) {
            e.duration = duration;
            return;
        }
    Mixes(self).push_back({from, to, duration});
}

float spAnimationStateData_getMix(spAnimationStateData* self, spAnimation* from, spAnimation* to) {
    for (const MixEntry& e : Mixes(self))
        if (e.from == from && e.to == to) return e.duration;
    return self->defaultMix;
}

int spAnimationStateData_getMixCount(const spAnimationStateData* self) {
    return static_cast<int>(Mixes(self).size());
}

int spAnimationStateData_getMixAt(const spAnimationStateData* self, int index, spAnimation** from,
                                  spAnimation** to, float* duration) {
    const MixTable& m = Mixes(self);
    if (index < 0 || index >= static_cast<int>(m.size())) return 0;
    *from = m[static_cast<size_t>(index)].from;
    *to = m[static_cast<size_t>(index)].to;
    *duration = m[static_cast<size_t>(index)].duration;
    return 1;
}

// ---------------------------------------------------------------------------
// Animation state

namespace {

// The animation of empty entries: no timelines, no duration.
spAnimation s_emptyAnimation = {"<empty>", 0, nullptr, 0};

struct Notification {
    spEventType type;
    spTrackEntry* entry;
    spEvent* event;
};

struct StateInternal {
    std::vector<Notification> queue;
    bool draining = false;
    std::vector<spEvent*> events; // scratch for collected event keys
};

StateInternal& Internal(spAnimationState* s) {
    return *static_cast<StateInternal*>(s->internal);
}

void Queue(spAnimationState* s, spEventType type, spTrackEntry* entry, spEvent* event = nullptr) {
    Internal(s).queue.push_back({type, entry, event});
}

// Delivers queued notifications (those that listeners add too); entries
// are freed after their dispose notification.
void Drain(spAnimationState* s) {
    StateInternal& in = Internal(s);
    if (in.draining) return;
    in.draining = true;
    for (size_t i = 0; i < in.queue.size(); ++i) {
        Notification n = in.queue[i];
        if (n.entry->listener) n.entry->listener(s, n.type, n.entry, n.event);
        if (s->listener) s->listener(s, n.type, n.entry, n.event);
        if (n.type == SP_ANIMATION_DISPOSE) _spFree(n.entry);
    }
    in.queue.clear();
    in.draining = false;
}

// Ends an entry (and whatever it still mixes from).
void EndEntry(spAnimationState* s, spTrackEntry* e) {
    while (e) {
        spTrackEntry* from = e->mixingFrom;
        Queue(s, SP_ANIMATION_END, e);
        Queue(s, SP_ANIMATION_DISPOSE, e);
        e = from;
    }
}

void DisposeQueued(spAnimationState* s, spTrackEntry* e) {
    for (spTrackEntry* next = e->next; next;) {
        spTrackEntry* after = next->next;
        Queue(s, SP_ANIMATION_DISPOSE, next);
        next = after;
    }
    e->next = nullptr;
}

void EnsureTrack(spAnimationState* s, int index) {
    if (index < s->tracksCount) return;
    int n = index + 1;
    s->tracks =
        static_cast<spTrackEntry**>(_spRealloc(s->tracks, sizeof(spTrackEntry*) * static_cast<size_t>(n)));
    for (int i = s->tracksCount; i < n; ++i)
        s->tracks[i] = nullptr;
    s->tracksCount = n;
}

spTrackEntry* NewEntry(spAnimationState* s, int track, spAnimation* animation, int loop, spTrackEntry* last) {
    auto* e = static_cast<spTrackEntry*>(_spCalloc(1, sizeof(spTrackEntry)));
    e->animation = animation;
    e->trackIndex = track;
    e->loop = loop;
    e->animationEnd = animation->duration;
    e->animationLast = e->nextAnimationLast = -1;
    e->trackLast = e->nextTrackLast = -1;
    e->trackEnd = FLT_MAX;
    e->timeScale = 1;
    e->alpha = e->interruptAlpha = e->totalAlpha = 1;
    e->mixDuration = last ? spAnimationStateData_getMix(s->data, last->animation, animation) : 0;
    e->mixBlend = SP_MIX_BLEND_REPLACE;
    return e;
}

// Entries a track may still be mixing from (older ones end at once).
constexpr int kMaxMixDepth = 4;

// The fraction of the way from an entry's mixingFrom to the entry.
float MixOf(const spTrackEntry* to) {
    if (to->mixDuration <= 0) return 1;
    float m = to->mixTime / to->mixDuration;
    return m > 1 ? 1 : m;
}

// Advances the entries a track mixes from by the state's delta, each at its
// own time scale; the mix time runs with the state. An old entry goes once a pose
// has been applied at the full mix (apply marks it with totalAlpha 0), so
// the last apply of a mix still fades out what only the old entry keyed.
void UpdateMixingFrom(spAnimationState* s, spTrackEntry* to, float delta) {
    spTrackEntry* from = to->mixingFrom;
    if (from->mixingFrom) UpdateMixingFrom(s, from, delta);
    from->trackTime += delta * from->timeScale;
    to->mixTime += std::fabs(delta);
    if (to->mixTime >= to->mixDuration && from->totalAlpha == 0) {
        to->mixingFrom = nullptr;
        from->mixingTo = nullptr;
        EndEntry(s, from);
    }
}

// Makes entry current on its track, mixing from what was there.
void SetCurrent(spAnimationState* s, int track, spTrackEntry* entry, bool interrupt) {
    spTrackEntry* from = s->tracks[track];
    s->tracks[track] = entry;
    if (from) {
        if (interrupt) Queue(s, SP_ANIMATION_INTERRUPT, from);
        // Interrupted mixes go on under the new one, a few entries deep.
        spTrackEntry* keep = from;
        for (int depth = 1; keep->mixingFrom && depth < kMaxMixDepth; ++depth)
            keep = keep->mixingFrom;
        EndEntry(s, keep->mixingFrom);
        keep->mixingFrom = nullptr;
        from->mixingTo = entry;
        entry->mixingFrom = from;
        entry->mixTime = 0;
    }
    Queue(s, SP_ANIMATION_START, entry);
}

// Fires the event keys an entry passed and its completion.
void FireEvents(spAnimationState* s, spTrackEntry* e, float lastTime, float time) {
    const spAnimation* a = e->animation;
    StateInternal& in = Internal(s);
    for (int i = 0; i < a->timelinesCount; ++i) {
        const spTimeline* t = a->timelines[i];
        if (t->type != SP_TIMELINE_EVENT || t->framesCount <= 0) continue;
        in.events.resize(static_cast<size_t>(t->framesCount) * 2);
        int count = 0;
        CollectEvents(static_cast<const spEventTimeline*>(t), lastTime, time, !e->updated, e->loop,
                      a->duration, in.events.data(), &count);
        for (int k = 0; k < count; ++k)
            Queue(s, SP_ANIMATION_EVENT, e, in.events[static_cast<size_t>(k)]);
    }
    float d = a->duration;
    if (d > 0 && time > lastTime) {
        bool complete = e->loop ? std::floor(time / d) > std::floor(lastTime / d) : lastTime < d && time >= d;
        if (complete) Queue(s, SP_ANIMATION_COMPLETE, e);
    }
}

} // namespace

float spTrackEntry_getAnimationTime(const spTrackEntry* self) {
    float t = self->animationStart + self->trackTime;
    float d = self->animationEnd - self->animationStart;
    if (self->loop) return d > 0 ? self->animationStart + WrapTime(self->trackTime, d) : self->animationStart;
    return t < self->animationStart ? self->animationStart
                                    : (t > self->animationEnd ? self->animationEnd : t);
}

spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    auto* self = static_cast<spAnimationState*>(_spCalloc(1, sizeof(spAnimationState)));
    self->data = data;
    self->timeScale = 1;
    self->internal = new StateInternal();
    return self;
}

void spAnimationState_dispose(spAnimationState* self) {
    if (!self) return;
    // Entries are freed without notifications: the owner is going away.
    for (int i = 0; i < self->tracksCount; ++i) {
        for (spTrackEntry* e = self->tracks[i]; e;) {
            spTrackEntry* from = e->mixingFrom;
            for (spTrackEntry* n = e->next; n;) {
                spTrackEntry* after = n->next;
                _spFree(n);
                n = after;
            }
            _spFree(e);
            e = from;
        }
    }
    for (const Notification& n : Internal(self).queue)
        if (n.type == SP_ANIMATION_DISPOSE) _spFree(n.entry);
    delete &Internal(self);
    _spFree(self->tracks);
    _spFree(self);
}

void spAnimationState_update(spAnimationState* self, float delta) {
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* cur = self->tracks[i];
        if (!cur) continue;
        float d = delta * cur->timeScale;
        if (cur->delay > 0) {
            cur->delay -= d;
            if (cur->delay > 0) continue;
            d = -cur->delay;
            cur->delay = 0;
        }
        float last = cur->trackTime;
        spTrackEntry* next = cur->next;
        if (next && d >= 0 && last + d >= next->delay) {
            // The queued entry starts; the rest of the step is its own.
            float over = last + d - next->delay;
            cur->trackTime = next->delay;
            FireEvents(self, cur, last, cur->trackTime);
            cur->updated = 1;
            cur->next = nullptr;
            next->delay = 0;
            SetCurrent(self, i, next, true);
            next->trackTime = over * next->timeScale;
            FireEvents(self, next, 0, next->trackTime);
            next->updated = 1;
            continue;
        }
        cur->trackTime += d;
        FireEvents(self, cur, last, cur->trackTime);
        cur->updated = 1;
        if (cur->mixingFrom) UpdateMixingFrom(self, cur, delta);
        if (cur->trackTime >= cur->trackEnd && !cur->mixingFrom && !cur->next) {
            self->tracks[i] = nullptr;
            EndEntry(self, cur);
        }
    }
    Drain(self);
}

namespace {

// True when the animation keys the same property as timeline t.
bool KeysSameProperty(const spAnimation* a, const spTimeline* t) {
    for (int i = 0; i < a->timelinesCount; ++i) {
        const spTimeline* o = a->timelines[i];
        if (o->type != t->type) continue;
        switch (t->type) {
        case SP_TIMELINE_ROTATE:
        case SP_TIMELINE_TRANSLATE:
        case SP_TIMELINE_SCALE:
        case SP_TIMELINE_SHEAR:
            if (static_cast<const spBoneTimeline*>(o)->boneIndex ==
                static_cast<const spBoneTimeline*>(t)->boneIndex)
                return true;
            break;
        case SP_TIMELINE_COLOR:
        case SP_TIMELINE_TWOCOLOR:
            if (static_cast<const spColorTimeline*>(o)->slotIndex ==
                static_cast<const spColorTimeline*>(t)->slotIndex)
                return true;
            break;
        case SP_TIMELINE_ATTACHMENT:
            if (static_cast<const spAttachmentTimeline*>(o)->slotIndex ==
                static_cast<const spAttachmentTimeline*>(t)->slotIndex)
                return true;
            break;
        default:
            return true;
        }
    }
    return false;
}

// Applies the entry a track mixes from. Properties the new entry keys too
// are posed fully (the new entry then blends from them by the mix
// fraction); the others fade back to the setup pose.
void ApplyMixingFrom(spTrackEntry* to, spSkeleton* skeleton, spMixBlend blend) {
    spTrackEntry* from = to->mixingFrom;
    const float mix = MixOf(to);
    // An entry that is itself mixing poses over the pose of its own chain.
    float fromAlpha = 1;
    spMixBlend fromBlend = blend;
    if (from->mixingFrom) {
        ApplyMixingFrom(from, skeleton, blend);
        fromAlpha = MixOf(from);
        if (fromBlend == SP_MIX_BLEND_FIRST) fromBlend = SP_MIX_BLEND_REPLACE;
    }
    const spAnimation* a = from->animation;
    float t = AnimationTime(a, spTrackEntry_getAnimationTime(from), from->loop);
    for (int i = 0; i < a->timelinesCount; ++i) {
        const spTimeline* tl = a->timelines[i];
        if (tl->type == SP_TIMELINE_EVENT) continue;
        bool shared = KeysSameProperty(to->animation, tl);
        if (tl->type == SP_TIMELINE_ATTACHMENT || tl->type == SP_TIMELINE_DRAWORDER) {
            // Discrete changes: the old entry's hold until the threshold.
            float threshold =
                tl->type == SP_TIMELINE_ATTACHMENT ? from->attachmentThreshold : from->drawOrderThreshold;
            if (!shared && mix < threshold) ApplyTimeline(tl, skeleton, t, 1, blend, SP_MIX_DIRECTION_IN);
            continue;
        }
        if (shared)
            ApplyTimeline(tl, skeleton, t, fromAlpha, fromBlend, SP_MIX_DIRECTION_OUT);
        else if (fromBlend == SP_MIX_BLEND_FIRST || fromBlend == SP_MIX_BLEND_SETUP)
            ApplyTimeline(tl, skeleton, t, (1 - mix) * from->alpha, SP_MIX_BLEND_SETUP, SP_MIX_DIRECTION_OUT);
        else
            ApplyTimeline(tl, skeleton, t, (1 - mix) * fromAlpha * from->alpha, fromBlend,
                          SP_MIX_DIRECTION_OUT);
    }
    if (mix >= 1) from->totalAlpha = 0;
}

} // namespace

int spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton) {
    int applied = 0;
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* cur = self->tracks[i];
        if (!cur || cur->delay > 0) continue;
        applied = 1;
        spMixBlend blend = i == 0 ? SP_MIX_BLEND_FIRST : cur->mixBlend;
        float alpha = cur->alpha;
        if (cur->mixingFrom) {
            ApplyMixingFrom(cur, skeleton, blend);
            alpha *= MixOf(cur);
            if (blend == SP_MIX_BLEND_FIRST) blend = SP_MIX_BLEND_REPLACE;
        }
        const spAnimation* a = cur->animation;
        float t = spTrackEntry_getAnimationTime(cur);
        for (int k = 0; k < a->timelinesCount; ++k)
            ApplyTimeline(a->timelines[k], skeleton, t, alpha, blend, SP_MIX_DIRECTION_IN);
    }
    Drain(self);
    return applied;
}

void spAnimationState_clearTracks(spAnimationState* self) {
    for (int i = 0; i < self->tracksCount; ++i)
        spAnimationState_clearTrack(self, i);
}

void spAnimationState_clearTrack(spAnimationState* self, int trackIndex) {
    if (trackIndex < 0 || trackIndex >= self->tracksCount) return;
    spTrackEntry* cur = self->tracks[trackIndex];
    if (!cur) return;
    self->tracks[trackIndex] = nullptr;
    DisposeQueued(self, cur);
    EndEntry(self, cur);
    Drain(self);
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* name,
                                                  int loop) {
    spAnimation* a =
        self->data->skeletonData ? spSkeletonData_findAnimation(self->data->skeletonData, name) : nullptr;
    return a ? spAnimationState_setAnimation(self, trackIndex, a, loop) : nullptr;
}

spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation,
                                            int loop) {
    if (trackIndex < 0 || !animation) return nullptr;
    EnsureTrack(self, trackIndex);
    spTrackEntry* cur = self->tracks[trackIndex];
    bool interrupt = true;
    if (cur) {
        DisposeQueued(self, cur);
        if (!cur->updated) {
            // Never shown: drop it and mix from what it was mixing from.
            self->tracks[trackIndex] = cur->mixingFrom;
            if (cur->mixingFrom) cur->mixingFrom->mixingTo = nullptr;
            cur->mixingFrom = nullptr;
            Queue(self, SP_ANIMATION_INTERRUPT, cur);
            EndEntry(self, cur);
            cur = self->tracks[trackIndex];
            interrupt = false;
        }
    }
    spTrackEntry* entry = NewEntry(self, trackIndex, animation, loop, cur);
    SetCurrent(self, trackIndex, entry, interrupt);
    Drain(self);
    return entry;
}

spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* self, int trackIndex, const char* name,
                                                  int loop, float delay) {
    spAnimation* a =
        self->data->skeletonData ? spSkeletonData_findAnimation(self->data->skeletonData, name) : nullptr;
    return a ? spAnimationState_addAnimation(self, trackIndex, a, loop, delay) : nullptr;
}

spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation,
                                            int loop, float delay) {
    if (trackIndex < 0 || !animation) return nullptr;
    EnsureTrack(self, trackIndex);
    spTrackEntry* last = self->tracks[trackIndex];
    while (last && last->next)
        last = last->next;
    spTrackEntry* entry = NewEntry(self, trackIndex, animation, loop, last);
    if (!last) {
        SetCurrent(self, trackIndex, entry, true);
        entry->delay = delay > 0 ? delay : 0;
    } else {
        last->next = entry;
        if (delay <= 0) {
            // Start when the previous entry completes, less the mix.
            float d = last->animationEnd - last->animationStart;
            if (d > 0) {
                delay +=
                    last->loop ? d * (1 + std::floor(last->trackTime / d)) : std::fmax(d, last->trackTime);
                delay -= entry->mixDuration;
            } else {
                delay = last->trackTime;
            }
        }
        entry->delay = delay < 0 ? 0 : delay;
    }
    Drain(self);
    return entry;
}

// An empty entry mixes out over mixDuration and then ends its track.
static spTrackEntry* MixOutOver(spTrackEntry* e, float mixDuration) {
    if (e) e->mixDuration = e->trackEnd = mixDuration;
    return e;
}

spTrackEntry* spAnimationState_setEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration) {
    return MixOutOver(spAnimationState_setAnimation(self, trackIndex, &s_emptyAnimation, 0), mixDuration);
}

spTrackEntry* spAnimationState_addEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration,
                                                 float delay) {
    return MixOutOver(spAnimationState_addAnimation(self, trackIndex, &s_emptyAnimation, 0, delay),
                      mixDuration);
}

void spAnimationState_setEmptyAnimations(spAnimationState* self, float mixDuration) {
    for (int i = 0; i < self->tracksCount; ++i)
        if (self->tracks[i]) spAnimationState_setEmptyAnimation(self, i, mixDuration);
}

spTrackEntry* spAnimationState_getCurrent(spAnimationState* self, int trackIndex) {
    return trackIndex >= 0 && trackIndex < self->tracksCount ? self->tracks[trackIndex] : nullptr;
}
