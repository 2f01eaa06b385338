// The GUI transform: the GUI layer's coordinate space laid over the window.
// Main thread only.
#pragma once

#include "engine/support/containers/matrix.h"

// From window pixels to GUI coordinates (row vectors: gx = x * m[0] +
// y * m[4] + m[12], gy = x * m[1] + y * m[5] + m[13]). Read by the virtual
// keys' hit test.
extern ovMatrix g_ScreenToGUITransform;
