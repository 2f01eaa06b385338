// Stand-in for the sequences' shutdown (sequence_lifecycle.h) until the
// sequence player exists: it accepts its call and reports it (stub_log.h).
#include "engine/sequence/sequence_lifecycle.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(FINALIZE_Sequence_Main)
