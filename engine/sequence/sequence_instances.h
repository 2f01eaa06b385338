// The sequence table and the sequence instances that play sequences on layer
// elements: their playback fields, look-up by index, name and id, and the
// create and free operations the room layers call (installed by
// Sequence_InstallServices). Least forms: no tracks are evaluated and the
// head does not advance by itself. Main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CSequence;
struct TrackEvalNode;

// What a sequence instance made for one instance-track key.
struct CSeqTrackInstanceInfo {
    int32_t m_instanceID = -1;
};
class OvObjectBase;
struct RValue;

class CSequenceInstance {
public:
    int32_t m_id = -1;       // slot in the instance table
    int32_t m_sequence = -1; // index in the sequence table
    float m_headPosition = 0.0f;
    float m_lastHeadPosition = 0.0f; // head before the latest advance
    float m_headDirection = 1.0f;    // +1 forwards, -1 backwards
    float m_speedScale = 1.0f;
    bool m_paused = false;
    bool m_finished = false; // the head reached an end in play-once mode

    TrackEvalNode* m_evalTreeRoot = nullptr; // evaluated for the frame; not owned

    void Play() { m_paused = false; }
    void Pause() { m_paused = true; }

    // The instance made under a drawing path (the pointers of the sequences,
    // tracks, keys and key data walked, outermost first): recorded by the
    // evaluation, found by the drawing. Null when none was recorded.
    void RecordInstance(const void* const* path, int count, int instanceID);
    const CSeqTrackInstanceInfo* FindInstanceInfo(const void* const* path, int count) const;

private:
    std::vector<std::pair<std::vector<const void*>, CSeqTrackInstanceInfo>> m_instances;
};

// --- sequence table -----------------------------------------------------------------
// Adds a sequence (not owned) under a name (copied) and returns its index.
int Sequence_Add(CSequence* sequence, const char* name);
// The sequence of an index, or null.
CSequence* Sequence_Data(int index);
// The lowest index of a sequence with exactly that name, -1 when none.
int Sequence_Find(const char* name);
// The sequence a script value names: a text by name, a number by index; -1
// when it names none (a sequence object names none while sequences are no
// collected objects).
int Sequence_IndexFromValue(const RValue& value);
// The sequence's object value (object kind 8), null while sequences are no
// collected objects.
OvObjectBase* Sequence_GetObject(int index);

// --- instance table -----------------------------------------------------------------
// A new instance of an existing sequence at the head position with the
// speed scale; null when the index names no sequence.
CSequenceInstance* SequenceInstance_Create(int sequenceIndex, float headPosition, float speedScale);
// The instance of an id, or null.
CSequenceInstance* SequenceInstance_Find(int id);
// Frees the instance of an id; nothing for an unknown id.
void SequenceInstance_Free(int id);
// The instance's object value (object kind 9), null while instances are no
// collected objects.
OvObjectBase* SequenceInstance_GetObject(const CSequenceInstance* instance);
// Runs the instance's destroy event (sequence event 1).
void SequenceInstance_RunDestroyEvent(CSequenceInstance* instance);

// Forgets every sequence and frees every instance (tests, shutdown).
void SequenceTables_Reset();
