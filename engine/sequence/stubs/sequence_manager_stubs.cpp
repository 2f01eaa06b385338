// Stand-in for the evaluation of a sequence layer element
// (sequence_manager.h) until sequences are played: the instance's evaluation
// tree stays as it was made, and the call is reported (stub_log.h).
#include "engine/sequence/sequence_manager.h"
#include "engine/support/stub_log.h"

void CSequenceManager::EvaluateLayerSequenceElement(CLayerSequenceElement*, bool) {
    StubCall("CSequenceManager::EvaluateLayerSequenceElement");
}
