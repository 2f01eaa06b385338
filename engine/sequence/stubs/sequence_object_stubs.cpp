// Stand-ins for the sequence object model (sequence_instances.h) until
// sequences and their instances are collected objects with events: no object
// values, no destroy event; each call is reported (stub_log.h).
#include "engine/sequence/sequence_instances.h"
#include "engine/support/stub_log.h"

OvObjectBase* Sequence_GetObject(int) {
    StubCall("Sequence_GetObject");
    return nullptr;
}

OvObjectBase* SequenceInstance_GetObject(const CSequenceInstance*) {
    StubCall("SequenceInstance_GetObject");
    return nullptr;
}

void SequenceInstance_RunDestroyEvent(CSequenceInstance*) {
    StubCall("CSequenceInstance::DestroyEvent");
}
