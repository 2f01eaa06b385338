// CSequence: a sequence asset as sprites and instances read it: its tracks
// and their keyframes. The sequence subsystem owns playback. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// Track type whose keyframes give a sprite's frames.
constexpr int SEQUENCE_TRACK_SPRITE_FRAMES = 13;

struct CSequenceKeyframe {
    float m_key;    // start, in sequence frames
    float m_length; // duration, in sequence frames
};

class CSequenceBaseTrack {
public:
    int getKeyframeCount() const { return (int)m_keyframes.size(); }

    int32_t m_type = 0;
    std::vector<CSequenceKeyframe> m_keyframes;
    CSequenceBaseTrack* m_pNext = nullptr;
};

class CSequence {
public:
    CSequenceBaseTrack* m_pTracks = nullptr; // first track, not owned
    float m_xorigin = 0.0f;                  // origin of the sequence's canvas
    float m_yorigin = 0.0f;
    float m_length = 0.0f; // in sequence frames
};

// The first track of a sequence when it is a sprite-frames track with at
// least one keyframe, else null.
inline CSequenceBaseTrack* Sequence_SpriteFramesTrack(const CSequence* sequence) {
    if (sequence == nullptr) return nullptr;
    CSequenceBaseTrack* track = sequence->m_pTracks;
    if (track == nullptr || track->m_type != SEQUENCE_TRACK_SPRITE_FRAMES || track->getKeyframeCount() == 0)
        return nullptr;
    return track;
}
