// The sequence subsystem's installer and reset.
#include "engine/sequence/sequence_lifecycle.h"

#include "engine/sequence/timeline.h"

void Sequence_InstallServices() {}

void Sequence_Reset() {
    TimeLine_Free();
}
