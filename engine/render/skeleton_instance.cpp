// One instance's skeleton animation: set-up, copies, animation tracks,
// posing and the relay of animation events.
#include "engine/render/skeleton_instance.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/sprite/sprite.h"
#include "engine/render/render_services.h"
#include "engine/render/skeleton_skin.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/options.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/threads/timing.h"

namespace {

// Other events of an instance's object: posing, and a kit event while posing.
constexpr int kEventOther = 7;
constexpr int kEventAnimationUpdate = 58;
constexpr int kEventAnimationEvent = 59;

// a wrapped into [0, b); a unchanged when b is 0 or below.
float fwrap(float a, float b) {
    if (b <= 0.0f) return a;
    return std::fmod(std::fmod(a, b) + b, b);
}

// The whole rate: frame positions and frame counts of animations by name.
int WholeRate() {
    return (int)SkeletonTimerRate();
}

} // namespace

float SkeletonTimerRate() {
    if (g_isTarsel) return (float)g_GameTimer.GetFPS();
    return Run_Room != nullptr ? (float)Run_Room->m_speed : 30.0f;
}

float SkeletonPosingRate(CSprite* sprite) {
    if (g_isTarsel && sprite != nullptr && sprite->i_playbackSpeedType != 1) return sprite->i_playbackSpeed;
    return SkeletonTimerRate();
}

void _spAnimationCallback(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event) {
    auto* self = static_cast<CSkeletonInstance*>(state->rendererObject);
    if (self != nullptr) self->EventCallback(entry != nullptr ? entry->trackIndex : 0, type, event, 0);
}

// ---------------------------------------------------------------------------
// Life

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite) {
    if (sprite != nullptr && sprite->m_pSkeletonData != nullptr) SetupSkeletonData(sprite->m_pSkeletonData);
}

CSkeletonInstance::CSkeletonInstance(CSkeletonInstance* source) {
    SetupSkeletonData(source->m_skeletonData);
    if (source->m_state != nullptr)
        for (int t = 0; t < source->m_state->tracksCount; ++t)
            SelectAnimationExt(source->GetAnimation(t), t, true, nullptr);
    if (source->m_pCustomSkin != nullptr)
        SelectSkin(source->m_pCustomSkin);
    else
        SelectSkin(source->GetSkin());
    for (int i = 0; i < source->m_numAttachments; ++i)
        CloneAttachment(source->m_ppAttachments[i], source->m_ppAtlases[i]);
    if (m_skeletonData != nullptr && source->m_skeleton != nullptr)
        for (int i = 0; i < m_skeletonData->slotsCount; ++i) {
            const char* slotName = m_skeletonData->slots[i]->name;
            spSlot* slot = spSkeleton_findSlot(source->m_skeleton, slotName);
            if (slot != nullptr && slot->attachment != nullptr)
                SetAttachment(slotName, slot->attachment->name, false);
        }
    if (m_stateData != nullptr && source->m_stateData != nullptr) {
        const int mixes = spAnimationStateData_getMixCount(source->m_stateData);
        for (int i = 0; i < mixes; ++i) {
            spAnimation* from = nullptr;
            spAnimation* to = nullptr;
            float duration = 0.0f;
            if (spAnimationStateData_getMixAt(source->m_stateData, i, &from, &to, &duration))
                spAnimationStateData_setMix(m_stateData, from, to, duration);
        }
    }
    m_drawCollision = source->m_drawCollision;
    if (m_skeleton != nullptr && source->m_skeleton != nullptr) {
        const spSkeleton* s = source->m_skeleton;
        // A different x makes the posing below see a change.
        m_skeleton->x = -s->x;
        SetAnimationTransform(source->m_framePosition, s->x, s->y, s->root->scaleX, s->root->scaleY,
                              source->m_lastAngle, nullptr, nullptr);
    }
    m_lastDirection = 0;
    m_force = false;
}

CSkeletonInstance::~CSkeletonInstance() {
    ReleaseCustomSkin();
    if (m_state != nullptr) {
        spAnimationState_dispose(m_state);
        spAnimationStateData_dispose(m_stateData);
    }
    if (m_skeleton != nullptr) {
        spSkeletonBounds_dispose(m_bounds);
        spSkeleton_dispose(m_skeleton);
    }
    for (int i = 0; i < m_numAttachments; ++i) {
        spAtlas_dispose(m_ppAtlases[i]);
        spAttachment_dispose(m_ppAttachments[i]);
    }
    _spFree(m_ppAttachments);
    _spFree(m_ppAtlases);
}

void CSkeletonInstance::SetupSkeletonData(spSkeletonData* data) {
    m_skeletonData = data;
    m_skeleton = spSkeleton_create(data);
    if (m_skeleton == nullptr) return;
    m_stateData = spAnimationStateData_create(data);
    m_state = spAnimationState_create(m_stateData);
    m_state->listener = _spAnimationCallback;
    m_state->rendererObject = this;
    if (data->animationsCount > 0) SelectAnimationExt(nullptr, 0, true, nullptr);
    SelectSkin(static_cast<const char*>(nullptr));
    m_bounds = spSkeletonBounds_create();
}

// ---------------------------------------------------------------------------
// Animations and tracks

spTrackEntry* CSkeletonInstance::Track(int track) const {
    if (m_state == nullptr || track < 0 || track >= m_state->tracksCount) return nullptr;
    spTrackEntry* entry = m_state->tracks[track];
    return entry != nullptr && entry->animation != nullptr ? entry : nullptr;
}

bool CSkeletonInstance::SelectAnimation(const char* name, bool loop, CInstance* inst) {
    return SelectAnimationExt(name, 0, loop, inst);
}

bool CSkeletonInstance::SelectAnimationExt(const char* name, int track, bool loop, CInstance* inst) {
    // A negative track has no slot in the state.
    if (m_skeletonData == nullptr || m_state == nullptr || track < 0) return false;
    spAnimation* animation = nullptr;
    if (name == nullptr) {
        if (track != 0 || m_skeletonData->animationsCount == 0) return false;
        animation = m_skeletonData->animations[0];
    } else {
        animation = spSkeletonData_findAnimation(m_skeletonData, name);
    }
    if (animation == nullptr) return false;
    spTrackEntry* current = spAnimationState_getCurrent(m_state, track);
    if (current != nullptr && current->animation != nullptr &&
        spAnimationStateData_getMix(m_stateData, current->animation, animation) == 0.0f) {
        spAnimationState_setEmptyAnimation(m_state, track, 0.0f);
        // The change takes effect without the instance animating.
        if (inst != nullptr && inst->i_imagespeed == 0.0f) spAnimationState_update(m_state, 0.001f);
    }
    spTrackEntry* entry = spAnimationState_setAnimation(m_state, track, animation, loop ? 1 : 0);
    if (track != 0 || entry == nullptr) return false;
    if (entry->mixDuration == 0.0f) {
        m_framePosition = 0.0f;
        m_force = true;
    }
    m_currAnimation = animation;
    return entry->mixDuration != 0.0f;
}

void CSkeletonInstance::ClearAnimation(int track) {
    if (m_state != nullptr && track >= 0 && track < m_state->tracksCount)
        spAnimationState_clearTrack(m_state, track);
}

void CSkeletonInstance::SetAnimationMix(const char* from, const char* to, float duration) {
    if (m_stateData != nullptr) spAnimationStateData_setMixByName(m_stateData, from, to, duration);
}

const char* CSkeletonInstance::GetAnimation(int track) const {
    spTrackEntry* entry = Track(track);
    return entry != nullptr ? entry->animation->name : "";
}

float CSkeletonInstance::GetDuration(const char* name) const {
    spAnimation* animation =
        m_skeletonData != nullptr ? spSkeletonData_findAnimation(m_skeletonData, name) : nullptr;
    if (animation == nullptr) {
        rel_csol.Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0.0f;
    }
    return animation->duration;
}

int CSkeletonInstance::GetFrames(const char* name) const {
    spAnimation* animation =
        m_skeletonData != nullptr ? spSkeletonData_findAnimation(m_skeletonData, name) : nullptr;
    if (animation == nullptr) {
        rel_csol.Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0;
    }
    return (int)((float)WholeRate() * animation->duration + 0.5f);
}

float CSkeletonInstance::FrameCount(CSprite* sprite, int track) const {
    spTrackEntry* entry = Track(track);
    return entry != nullptr ? SkeletonPosingRate(sprite) * entry->animation->duration : 0.0f;
}

float CSkeletonInstance::ImageIndex(int track) const {
    spTrackEntry* entry = Track(track);
    const float w = (float)WholeRate();
    if (entry == nullptr || w < 1.0f) return 0.0f;
    return fwrap(entry->trackTime * w, w * entry->animation->duration);
}

float CSkeletonInstance::SetImageIndex(int track, float frame) {
    spTrackEntry* entry = Track(track);
    const float w = (float)WholeRate();
    if (entry == nullptr || w <= 0.0f) return frame;
    const float time = fwrap(frame, entry->animation->duration * w) / w;
    entry->trackTime = time;
    m_force = true;
    return time;
}

bool CSkeletonInstance::Looping(int track) const {
    spTrackEntry* entry = Track(track);
    return entry != nullptr && entry->loop != 0;
}

bool CSkeletonInstance::Finished(int track) const {
    spTrackEntry* entry = Track(track);
    return entry != nullptr && entry->loop == 0 && entry->trackTime >= entry->animation->duration;
}

float* CSkeletonInstance::GetAnimationEventFrames(const char* animationName, const char* eventName,
                                                  int& count) const {
    count = 0;
    const char* shown = animationName != nullptr ? animationName : "";
    spAnimation* animation =
        m_skeletonData != nullptr ? spSkeletonData_findAnimation(m_skeletonData, animationName) : nullptr;
    if (animation == nullptr) {
        rel_csol.Output("WARNING: Could not find animation \"%s\"\n", shown);
        return nullptr;
    }
    if (animation->timelinesCount <= 0 || animation->timelines == nullptr) {
        rel_csol.Output("WARNING: Animation \"%s\" has no timelines\n", shown);
        return nullptr;
    }
    const spEventTimeline* events = nullptr;
    for (int i = 0; i < animation->timelinesCount && events == nullptr; ++i)
        if (animation->timelines[i]->type == SP_TIMELINE_EVENT)
            events = static_cast<const spEventTimeline*>(animation->timelines[i]);
    if (events == nullptr) {
        rel_csol.Output("WARNING: Could not find any events in animation \"%s\"\n", shown);
        return nullptr;
    }
    const float rate = SkeletonTimerRate();
    float* frames = new float[events->framesCount > 0 ? events->framesCount : 1];
    for (int i = 0; i < events->framesCount; ++i) {
        const spEvent* event = events->events[i];
        if (event != nullptr && event->data != nullptr && eventName != nullptr &&
            std::strcmp(event->data->name, eventName) == 0)
            frames[count++] = event->time * rate;
    }
    if (count == 0) {
        rel_csol.Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
                        eventName != nullptr ? eventName : "", shown);
        delete[] frames;
        return nullptr;
    }
    return frames;
}

// ---------------------------------------------------------------------------
// Posing

void CSkeletonInstance::SetAnimationTransform(float frame, float x, float y, float xscale, float yscale,
                                              float angle, CInstance* inst, CSprite* sprite) {
    if (m_skeleton == nullptr) return;
    if ((xscale < 0.0f) != (yscale < 0.0f)) angle = -angle;
    const bool unchanged = !m_force && frame == m_framePosition && x == m_skeleton->x && y == m_skeleton->y &&
                           xscale == m_skeleton->scaleX && yscale == m_skeleton->scaleY &&
                           angle == m_lastAngle;
    if (unchanged) {
        if (inst == nullptr) return;
        Perform_Event(inst, inst, kEventOther, kEventAnimationUpdate);
    } else {
        if (sprite == nullptr && inst != nullptr) sprite = Sprite_Data(inst->i_spriteindex);
        const float n = FrameCount(sprite, 0);
        if (n > 0.0f) {
            float v = fwrap(frame, n);
            float w = fwrap(m_framePosition, n);
            if (m_force || v != w) {
                int direction = 0;
                if (std::fabs(v - w) < n / 2.0f) direction = v > w ? 1 : (v < w ? -1 : 0);
                if (m_lastDirection > 0 && w > v)
                    v += n; // forward across the loop's end
                else if (m_lastDirection < 0 && w < v)
                    w += n; // backward across the loop's start
                if (w - v >= n - 1.0f) v += n;
                m_lastDirection = direction;
                const float duration = m_currAnimation != nullptr ? m_currAnimation->duration : 0.0f;
                spAnimationState_update(m_state, (v - w) / n * duration);
            }
        } else if (m_force) {
            spAnimationState_update(m_state, 1.0f);
        }
        spAnimationState_apply(m_state, m_skeleton);
        m_framePosition = frame;
        m_skeleton->x = x;
        m_skeleton->y = y;
        m_skeleton->scaleX = xscale;
        m_skeleton->scaleY = yscale;
        m_lastAngle = angle;
        m_force = false;
        if (inst != nullptr) Perform_Event(inst, inst, kEventOther, kEventAnimationUpdate);
    }
    // The angle turns the whole pose about the skeleton's position without
    // being stored in the bones.
    spBone* root = m_skeleton->root;
    if (root == nullptr) return;
    const float rotation = root->rotation;
    root->rotation += angle;
    spSkeleton_updateWorldTransform(m_skeleton);
    spSkeletonBounds_update(m_bounds, m_skeleton, 1);
    root->rotation = rotation;
}

void CSkeletonInstance::SetAnimationTransformTime(float time, float x, float y, float xscale, float yscale,
                                                  float angle) {
    spTrackEntry* entry = Track(0);
    float frame = 0.0f;
    if (entry != nullptr && m_currAnimation != nullptr && m_currAnimation->duration > 0.0f) {
        const float count = SkeletonTimerRate() * entry->animation->duration;
        frame = std::floor(time / m_currAnimation->duration * count + 0.5f);
    }
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
}

void CSkeletonInstance::EventCallback(int track, spEventType type, spEvent* event, int) {
    if (type != SP_ANIMATION_EVENT || event == nullptr || event->data == nullptr) return;
    CInstance* inst = CSkeletonSprite::ms_drawInstance;
    if (inst == nullptr) return;
    const spEventData* data = event->data;
    const char* text = event->stringValue != nullptr && event->stringValue[0] != '\0' ? event->stringValue
                       : data->stringValue != nullptr                                 ? data->stringValue
                                                                                      : "";
    const int map = CreateDsMap(5, "name", 0.0, data->name != nullptr ? data->name : "", "track",
                                (double)track, nullptr, "integer", (double)event->intValue, nullptr, "float",
                                (double)event->floatValue, nullptr, "string", 0.0, text);
    g_RenderServices.setEventData(map);
    Perform_Event(inst, inst, kEventOther, kEventAnimationEvent);
    const int stored = g_RenderServices.eventData();
    if (stored >= 0) {
        DS_AutoMutex lock;
        DsDestroyMapAt(stored);
        g_RenderServices.setEventData(-1);
    }
}
