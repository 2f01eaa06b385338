// CSequence: a sequence asset as sprites, instances and the sequence drawing
// read it: its tracks, their keyframes and the keys' data, and the evaluation
// tree (TrackEvalNode) that the drawing walks beside the tracks. The sequence
// subsystem owns playback. Main thread only.
//
// Track kinds (CSequenceBaseTrack::m_type):
//   1 graphic   2 audio   3 real   4 colour   5 bool   6 string   7 sequence
//   8 clip mask   9 clip-mask mask   10 clip-mask subject   11 group
//   13 sprite frames   14 instance   17 text
// Kinds 3 to 6 and disabled tracks have no evaluation node; every other
// track has one, in track order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/support/containers/matrix.h"

enum : int32_t {
    eSTT_Graphic = 1,
    eSTT_Audio = 2,
    eSTT_Real = 3,
    eSTT_Colour = 4,
    eSTT_Bool = 5,
    eSTT_String = 6,
    eSTT_Sequence = 7,
    eSTT_ClipMask = 8,
    eSTT_ClipMask_Mask = 9,
    eSTT_ClipMask_Subject = 10,
    eSTT_Group = 11,
    eSTT_SpriteFrames = 13,
    eSTT_Instance = 14,
    eSTT_Text = 17,
};
// Track type whose keyframes give a sprite's frames.
constexpr int SEQUENCE_TRACK_SPRITE_FRAMES = eSTT_SpriteFrames;

// One channel's value of a key. m_index by track kind: graphic the sprite,
// sequence the sequence id, sprite frames the image index, instance the
// object index. Text keys use the text fields.
struct CSequenceKeyData {
    int32_t m_index = -1;
    const char* m_pText = nullptr; // not owned
    bool m_wrap = false;
    int32_t m_alignment = 0;
    int32_t m_font = -1;
};

struct CSequenceKeyframe {
    CSequenceKeyframe(float key = 0.0f, float length = 0.0f, bool stretch = false,
                      std::vector<CSequenceKeyData> channels = {})
        : m_key(key), m_length(length), m_stretch(stretch), m_channels(std::move(channels)) {}

    float m_key;            // start, in sequence frames
    float m_length;         // duration, in sequence frames
    bool m_stretch = false; // lasts until the next key (the last one: without end)
    // The used channel slots, in slot order; the key's data is the first.
    std::vector<CSequenceKeyData> m_channels;

    const CSequenceKeyData* Data() const { return m_channels.empty() ? nullptr : &m_channels[0]; }
};

class CSequenceBaseTrack {
public:
    int getKeyframeCount() const { return (int)m_keyframes.size(); }
    // The keyframe store: keys in position order.
    const std::vector<CSequenceKeyframe>& getKeyframes() const { return m_keyframes; }
    bool enabled() const { return m_enabled; }
    bool visible() const { return m_visible; }

    int32_t m_type = 0;
    std::vector<CSequenceKeyframe> m_keyframes;
    CSequenceBaseTrack* m_pNext = nullptr;     // next sibling, not owned
    CSequenceBaseTrack* m_pChildren = nullptr; // first child, not owned
    bool m_enabled = true;
    bool m_visible = true;
};

class CSequence {
public:
    CSequenceBaseTrack* m_pTracks = nullptr; // first track, not owned
    float m_xorigin = 0.0f;                  // origin of the sequence's canvas
    float m_yorigin = 0.0f;
    float m_length = 0.0f;           // in sequence frames
    float m_playbackSpeed = 60.0f;   // sequence frames per second or per game frame
    int32_t m_playbackSpeedType = 0; // 0 frames per second, otherwise per game frame
};

// Presence bits of TrackEvalNode::m_hasValue and m_textHasValue.
constexpr uint8_t EVAL_HAS_IMAGESPEED = 1u << 2;
constexpr uint8_t EVAL_HAS_IMAGEINDEX = 1u << 3;
constexpr uint32_t EVAL_HAS_FRAMESIZE = 1u << 20;
constexpr uint32_t EVAL_HAS_CHARACTERSPACING = 1u << 21;
constexpr uint32_t EVAL_HAS_LINESPACING = 1u << 22;
constexpr uint32_t EVAL_HAS_PARAGRAPHSPACING = 1u << 23;

// One track's evaluated values for the frame. Siblings and children follow
// the tracks that have nodes; the links are not owned.
struct TrackEvalNode {
    ovMatrix matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; // local transform
    float colourmultiply[4] = {1, 1, 1, 1};                               // red, green, blue, alpha
    float colouradd[4] = {0, 0, 0, 0};
    float imageindex = 0.0f;
    float imagespeed = 1.0f;
    float spriteFramePosition = -1.0f; // kept for image-speed driven graphics; < 0 none
    float frameSizeX = 0.0f, frameSizeY = 0.0f;
    float characterSpacing = 0.0f, lineSpacing = 0.0f, paragraphSpacing = 0.0f;
    uint8_t m_hasValue = 0;
    uint32_t m_textHasValue = 0;
    TrackEvalNode* m_pNext = nullptr;
    TrackEvalNode* m_pChildren = nullptr;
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
