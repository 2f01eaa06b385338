// The sequence manager as the room drawing reaches it: sequences and
// sequence instances by id, and the evaluation of a sequence layer element
// for the frame. Today a least form: the tables hold what their callers add
// (not owned), and the evaluation, which builds each instance's evaluation
// tree and the instances its instance tracks create, is a stand-in
// (stubs/sequence_manager_stubs.cpp). Main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/sequence/sequence.h"

class CLayerSequenceElement;

// What a sequence instance made for one instance-track key.
struct CSeqTrackInstanceInfo {
    int32_t m_instanceID = -1;
};

class CSequenceInstance {
public:
    int32_t m_id = -1;
    int32_t m_sequenceIndex = -1;
    float m_headPosition = 0.0f;
    float m_lastHeadPosition = 0.0f;
    float m_headDirection = 1.0f;
    TrackEvalNode* m_evalTreeRoot = nullptr; // not owned

    // The instance made under a drawing path (the pointers of the sequences,
    // tracks, keys and key data walked, outermost first): recorded by the
    // evaluation, found by the drawing. Null when none was recorded.
    void RecordInstance(const void* const* path, int count, int instanceID);
    const CSeqTrackInstanceInfo* FindInstanceInfo(const void* const* path, int count) const;

private:
    std::vector<std::pair<std::vector<const void*>, CSeqTrackInstanceInfo>> m_instances;
};

class CSequenceManager {
public:
    // The sequence or instance of an id; null when none.
    CSequence* GetSequenceFromID(int id) const;
    CSequenceInstance* GetInstanceFromID(int id) const;
    // Brings the element's sequence instance up to date for the frame
    // (without advancing it when drawOnly).
    void EvaluateLayerSequenceElement(CLayerSequenceElement* element, bool drawOnly);

    // Adds to the tables (not owned) and returns the id.
    int AddSequence(CSequence* sequence);
    int AddInstance(CSequenceInstance* instance);
    // Forgets every sequence and instance.
    void Clear();

private:
    std::vector<CSequence*> m_sequences;
    std::vector<CSequenceInstance*> m_instances;
};

extern CSequenceManager g_SequenceManager;
