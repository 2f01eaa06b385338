// Stand-ins for the rest of the graphics start (graphics_start.h) until their
// owners exist: the application-surface size is only stored.
#include "engine/graphics/graphics_start.h"

int g_ApplicationWidth = 0;
int g_ApplicationHeight = 0;

