// Stand-in for the GUI transform (gui_transform.h) until the GUI settings and
// the room drawing exist: the identity, which is what the default settings
// (the GUI the size of the window, no letterbox) give.
#include "engine/runner/frame/gui_transform.h"

ovMatrix g_ScreenToGUITransform = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
