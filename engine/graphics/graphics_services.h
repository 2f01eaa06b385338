// The services table of the graphics core: what the device needs of the
// rendering builtins and of the host, which lie above it. The graphics
// installer puts the defaults back; the owners' installers fill their
// entries. Main thread only.
#pragma once

#include "engine/support/services.h"

struct GraphicsServices {
    // InvalidateFrozenVBs: destroys the GPU copy of every frozen script
    // vertex buffer (the end of graphics). Default: nothing.
    void (*invalidateFrozenVBs)();
    // GraphicsResetM: the host's half of a device reset. Default: nothing.
    void (*graphicsResetM)();
};
extern GraphicsServices g_GraphicsServices;

// Adds the table's entries to list (start-up checks).
void GraphicsServices_List(ServiceEntryList& list);
