// Stand-in for the touch-gesture recogniser's release (input_events.h) until
// the recogniser exists: it accepts its call and reports it (stub_log.h).
#include "engine/runner/frame/input_events.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(CleanGestures)
