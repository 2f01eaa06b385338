// The sequence subsystem's installer and reset.
#include "engine/sequence/sequence_lifecycle.h"

#include "engine/render/render_services.h"

#include "engine/graphics/graphics_services.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instances.h"
#include "engine/sequence/sequence_load.h"
#include "engine/sequence/timeline.h"

namespace {

// A sprite's sequence stands in no table. Sequences are not collected
// objects yet, so the sprite that carries one deletes it.
CSequence* SpriteSequenceLoad(const unsigned char* record, size_t size, const unsigned char* base, size_t,
                              float* xOrigin, float* yOrigin) {
    auto* sequence = new CSequence();
    LoadSequence(sequence, record, size, base);
    if (xOrigin != nullptr) *xOrigin = sequence->m_xorigin;
    if (yOrigin != nullptr) *yOrigin = sequence->m_yorigin;
    return sequence;
}
void SpriteSequenceRelease(CSequence* sequence) {
    delete sequence;
}

// The room layers' sequence instances (runner_data_services.h).
int CreateSequenceInstance(int sequenceIndex, float headPosition, float speedScale) {
    CSequenceInstance* instance = SequenceInstance_Create(sequenceIndex, headPosition, speedScale);
    return instance != nullptr ? instance->m_id : -1;
}

// The first sprite-frames track of the tracks (depth first), or null.
const CSequenceBaseTrack* FindFrameTrack(const CSequenceBaseTrack* track) {
    for (; track != nullptr; track = track->m_pNext) {
        if (track->m_type == SEQUENCE_TRACK_SPRITE_FRAMES) return track;
        if (const CSequenceBaseTrack* inner = FindFrameTrack(track->m_pChildren)) return inner;
    }
    return nullptr;
}

int SpriteSequenceFrames(const CSequence* sequence, float* speed, int* speedType, SpriteFrameKey* keys,
                         int max) {
    *speed = sequence->m_playbackSpeed;
    *speedType = sequence->m_playbackSpeedType;
    const CSequenceBaseTrack* track = FindFrameTrack(sequence->m_pTracks);
    if (track == nullptr) return -1;
    int n = 0;
    for (const CSequenceKeyframe& key : track->getKeyframes()) {
        if (n < max)
            keys[n] = {key.m_key, key.m_length, key.Data() != nullptr ? (int)key.Data()->m_index : -1};
        ++n;
    }
    return n;
}

} // namespace

void Sequence_InstallServices() {
    g_RenderServices.spriteSequenceFrames = SpriteSequenceFrames;
    g_GraphicsServices.spriteSequenceLoad = SpriteSequenceLoad;
    g_GraphicsServices.spriteSequenceRelease = SpriteSequenceRelease;
    g_RunnerDataServices.createSequenceInstance = CreateSequenceInstance;
    g_RunnerDataServices.freeSequenceInstance = SequenceInstance_Free;
}

void Sequence_Reset() {
    TimeLine_Free();
    SequenceTables_Reset();
}
