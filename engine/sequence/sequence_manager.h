// The sequence manager as the room drawing reaches it: sequences and
// sequence instances by id (the tables of sequence_instances.h), and the
// evaluation of a sequence layer element for the frame, which builds the
// instance's evaluation tree and the instances its instance tracks create; a
// stand-in (stubs/sequence_manager_stubs.cpp) until sequences play. Main
// thread only.
#pragma once

#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instances.h"

class CLayerSequenceElement;

class CSequenceManager {
public:
    // The sequence or instance of an id; null when none.
    CSequence* GetSequenceFromID(int id) const { return Sequence_Data(id); }
    CSequenceInstance* GetInstanceFromID(int id) const { return SequenceInstance_Find(id); }
    // Brings the element's sequence instance up to date for the frame
    // (without advancing it when drawOnly).
    void EvaluateLayerSequenceElement(CLayerSequenceElement* element, bool drawOnly);
};

extern CSequenceManager g_SequenceManager;
