// Stand-in for the GUI transform (gui_transform.h) and the GUI settings that
// the graphics core's GUI conversion reads (graphics/views.h) until the GUI
// settings and the room drawing exist: the identity, the GUI the size of the
// device and no offsets, which is what the default settings give.
#include "engine/runner/frame/gui_transform.h"

#include <cstdint>

ovMatrix g_ScreenToGUITransform = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

int32_t g_GUI_Width = -1, g_GUI_Height = -1;
int32_t g_DisplayOffsetX = 0, g_DisplayOffsetY = 0;
