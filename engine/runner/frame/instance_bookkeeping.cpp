// Instance bookkeeping between the event phases of a step.
#include "engine/runner/frame/instance_bookkeeping.h"

#include <cmath>

#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/active_walk.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/layers/layer_update.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/value_compare.h"
#include "engine/sequence/sequence.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

CParticleDepthChangeList g_ParticleDepthChange = {nullptr, 0, 0};

namespace {

constexpr int OTHER_ANIMATION_END = 7;
constexpr int OTHER_END_OF_PATH = 8;

// The sequence that drives the instance's sprite, or null.
CSequence* InstanceSequence(CInstance* inst) {
    CSprite* sprite = Sprite_Data(inst->i_spriteindex);
    return sprite != nullptr ? sprite->i_pSequence : nullptr;
}

void AnimationEnd(CInstance* inst) {
    // When no object has the event, dispatching it to an instance finds
    // nothing and changes nothing: most instances wrap every step.
    if (inst->m_kind == OBJECT_KIND_INSTANCE && !Object_AnyHasEvent(EVENT_OTHER, OTHER_ANIMATION_END)) return;
    Perform_Event(inst, inst, EVENT_OTHER, OTHER_ANIMATION_END);
}

} // namespace

void CParticleDepthChangeList::AddUnique(int32_t id) {
    for (int i = 0; i < m_count; ++i)
        if (m_pItems[i] == id) return;
    if (m_count == m_capacity) {
        int capacity = m_capacity == 0 ? 32 : m_capacity * 2;
        m_pItems = static_cast<int32_t*>(
            MemoryManager::ReAlloc(m_pItems, sizeof(int32_t) * (size_t)capacity, __FILE__, __LINE__, false));
        m_capacity = capacity;
    }
    m_pItems[m_count++] = id;
}

void CParticleDepthChangeList::Free() {
    MemoryManager::Free(m_pItems);
    m_pItems = nullptr;
    m_count = 0;
    m_capacity = 0;
}

// ---------------------------------------------------------------------------
// Pending changes

void ProcessActivateDeactiveLists() {
    if (Run_Room != nullptr) Run_Room->UpdateActive();
    g_InstanceActivateDeactive.Clear();
}

void ChangeInstanceTypes() {
    // Relinking runs no script, so the list cannot grow under the walk.
    for (int i = 0; i < g_InstanceChangeArray.m_count; ++i) {
        CInstance* inst = g_InstanceChangeArray.m_pItems[i];
        inst->RelinkObjectTypes();
        inst->m_Instflags &= ~INSTFLAG_OBJECT_CHANGED;
    }
    g_InstanceChangeArray.Clear();
}

void ChangeInstanceDepths() {
    CRoom* room = Run_Room;
    CInstanceChangeList& list = g_InstanceChangeDepth;
    if (room != nullptr && g_isTarsel) {
        for (int i = 0; i < list.m_count; ++i)
            CLayerManager::ChangeInstanceDepth(room, list.m_pItems[i]);
    } else if (room != nullptr) {
        // Unlink all first so each re-insertion sorts against the instances
        // whose depth did not change. Only instances actually taken out of
        // the active list go back in: a listed instance that is not in it
        // (deactivated, or already gone) must not be linked in twice.
        list.ReleaseMarks(); // the loop below drops entries
        int unlinked = 0;
        for (int i = 0; i < list.m_count; ++i) {
            CInstance* inst = list.m_pItems[i];
            if ((inst->m_Instflags & INSTFLAG_DEACTIVATED) != 0 || !Room_UnlinkActive(room, inst)) continue;
            list.m_pItems[unlinked++] = inst;
        }
        for (int i = 0; i < unlinked; ++i)
            Room_InsertActiveSorted(room, list.m_pItems[i]);
    }
    list.Clear();
}

void ChangeParticleDepths() {
    for (int i = 0; i < g_ParticleDepthChange.m_count; ++i)
        g_RunnerFrameServices.particleSystemChangeDepth(g_ParticleDepthChange.m_pItems[i]);
    g_ParticleDepthChange.Clear();
}

void UpdateActiveLists() {
    if (g_InstanceActivateDeactive.m_count > 0) ProcessActivateDeactiveLists();
    if (g_InstanceChangeArray.m_count > 0) ChangeInstanceTypes();
    if (g_InstanceChangeDepth.m_count > 0) ChangeInstanceDepths();
    if (g_ParticleDepthChange.m_count > 0) ChangeParticleDepths();
    g_RunnerFrameServices.audioSubTick();
}

// ---------------------------------------------------------------------------
// Animation

float ConvertImageIndexToSequencePos(CInstance* inst, float imageIndex) {
    const CSequenceBaseTrack* track = Sequence_SpriteFramesTrack(InstanceSequence(inst));
    const int n = (int)inst->GetImageNumber();
    // Without frames there is no loop to place the index in.
    if (track == nullptr || n <= 0) return imageIndex;
    const int k = track->getKeyframeCount();
    const CSequenceKeyframe& last = track->m_keyframes[(size_t)k - 1];
    const int loopLength = (int)(last.m_key + last.m_length);

    const float t = imageIndex / (float)n;
    float whole = std::trunc(t);
    if (t < 0.0f && t != whole) whole -= 1.0f;
    const float f = t - whole;
    const float e = (float)k * f;
    int j = (int)e;
    float r = e - (float)j;
    if ((double)r + g_FRLMathEpsilon >= 1.0) {
        ++j;
        r = 0.0f;
    }
    if (j < 0) j = 0;
    if (j > k - 1) j = k - 1;
    const CSequenceKeyframe& key = track->m_keyframes[(size_t)j];
    return whole * (float)loopLength + key.m_key + r * key.m_length;
}

void SetNewSequencePosition(CInstance* inst, float position, bool jump) {
    CSequence* seq = InstanceSequence(inst);
    if (seq == nullptr) return;
    const RunnerDataServices& anim = g_RunnerDataServices;

    inst->i_lastSequencePos = inst->i_sequencePos;
    float pos = position;
    float d = inst->i_sequenceDir * inst->i_imagespeed;
    const float dBefore = d;
    anim.handleSequenceWrapping(seq, &pos, &d);
    // The wrap rule only moves the head when it ran past an end of the
    // sequence: that is what finishing a pass means.
    const bool finished = pos != position || d != dBefore;
    if (d * dBefore < 0.0f) inst->i_sequenceDir = -inst->i_sequenceDir;
    inst->i_sequencePos = pos;

    int frame = -1;
    if (anim.spriteFrameAt(seq, pos, &frame) && frame >= 0) inst->i_imageindex = (float)frame;

    float speed = 0.0f;
    int kind = 0;
    if (!jump && g_RunnerFrameServices.sequencePlayback(seq, &speed, &kind) && speed != 0.0f &&
        g_RunnerFrameServices.sequenceHasMessages(seq) && Run_Room != nullptr) {
        if (CLayerInstanceElement** el = Run_Room->m_instanceElementMap.Find(inst->i_id))
            anim.handleSpriteMessageEvents(seq, (*el)->m_id, g_GameTimer.GetFPS(), speed, d,
                                           inst->i_lastSequencePos, pos);
    }
    if (finished) AnimationEnd(inst);
}

void Instance_Animate(CInstance* inst) {
    CSprite* sprite = g_isTarsel ? Sprite_Data(inst->i_spriteindex) : nullptr;
    if (sprite != nullptr && sprite->i_pSequence != nullptr) {
        CSequence* seq = sprite->i_pSequence;
        int frame = -1;
        // An image index that no longer matches the head was set by script:
        // move the head to the frame it names.
        if (g_RunnerDataServices.spriteFrameAt(seq, inst->i_sequencePos, &frame) &&
            std::fabs((double)inst->i_imageindex - (double)frame) > g_FRLMathEpsilon &&
            Sequence_SpriteFramesTrack(seq) != nullptr)
            SetNewSequencePosition(inst, ConvertImageIndexToSequencePos(inst, inst->i_imageindex), true);

        float speed = 0.0f;
        int kind = 0;
        if (!g_RunnerFrameServices.sequencePlayback(seq, &speed, &kind)) return;
        if (kind == 0) {
            const double fps = g_GameTimer.GetFPS();
            if (fps <= 0.0) return;
            speed = (float)(speed / fps);
        }
        SetNewSequencePosition(inst, inst->i_sequencePos + inst->i_sequenceDir * inst->i_imagespeed * speed,
                               false);
        return;
    }

    float speed = 1.0f;
    int kind = 1;
    // Without the sprite's playback facts the sprite advances a frame per
    // game frame, as in the older mode.
    if (sprite != nullptr && g_RunnerDataServices.spritePlayback(inst->i_spriteindex, &speed, &kind)) {
        if (kind == 1) {
            inst->i_imageindex += inst->i_imagespeed * speed;
        } else {
            const double fps = g_GameTimer.GetFPS();
            if (fps != 0.0) inst->i_imageindex += (float)(speed / fps) * inst->i_imagespeed;
        }
    } else {
        inst->i_imageindex += inst->i_imagespeed;
    }

    const float n = inst->GetImageNumber();
    if (inst->i_imageindex >= n) {
        inst->i_imageindex -= n;
        AnimationEnd(inst);
    } else if (inst->i_imageindex < 0.0f) {
        inst->i_imageindex += n;
        AnimationEnd(inst);
    }
}

// ---------------------------------------------------------------------------
// Movement

bool HandleInstanceMovement(bool anyOnPath) {
    CRoom* room = Run_Room;
    if (room == nullptr) return false;
    if (room->m_pPhysicsWorld != nullptr) {
        const float rate = g_isTarsel ? (float)g_GameTimer.GetFPS() : (float)room->m_speed;
        g_RunnerFrameServices.physicsWorldUpdate(room->m_pPhysicsWorld, rate, anyOnPath);
        return true;
    }
    // Instances made by end-of-path events carry a later stamp and get no
    // end-of-path event of their own in this phase.
    const int64_t stamp = CInstance::ms_CurrentCreateCounter++;
    Room_ForEachActive(room, [stamp](CInstance* inst) {
        // The three steps below would leave such an instance exactly as it is.
        if (!inst->CanMove()) return;
        inst->Adapt_Speed();
        if (inst->Adapt_Path() && inst->m_CreateCounter <= stamp)
            Perform_Event(inst, inst, EVENT_OTHER, OTHER_END_OF_PATH);
        inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
    });
    return false;
}

void InstanceBookkeeping_Reset() {
    g_ParticleDepthChange.Free();
}
