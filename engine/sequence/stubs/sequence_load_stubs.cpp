// Stand-ins for the timeline, animation-curve and sequence readers
// (sequence_load.h) until they are loaded: each accepts its call and reports
// it (stub_log.h).
#include "engine/sequence/sequence_load.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(TimeLine_Init)
OV_STUB_READER(TimeLine_Load)
OV_STUB_BOOL(TimeLine_Prepare)
OV_STUB_VOID(TimeLine_Quit)
OV_STUB_READER(AnimCurve_Load)
OV_STUB_READER(Sequence_Load)
OV_STUB_BOOL(Sequence_Prepare)
