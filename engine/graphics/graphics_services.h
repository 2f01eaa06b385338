// The services table of the graphics core: what the device needs of the
// rendering builtins, and what the device and the window glue need of the
// runner's frame loop and of the host, which lie above it. The graphics
// installer puts the defaults back; the owners' installers fill their
// entries. Main thread only.
#pragma once

#include <cstddef>

#include "engine/support/services.h"

class CFontFr;
class CSkeletonSprite;
struct Texture;

struct GraphicsServices {
    // InvalidateFrozenVBs: destroys the GPU copy of every frozen script
    // vertex buffer (the end of graphics). Default: nothing.
    void (*invalidateFrozenVBs)();
    // GraphicsResetM: the host's half of a device reset. Default: nothing.
    void (*graphicsResetM)();
    // TextureDebugReady / TextureDebugFlushed: the texture debug messages of
    // a texture that became resident / was flushed, called only while
    // g_TextureDebugMessages is not 0. Default: nothing.
    void (*textureDebugReady)(Texture* texture);
    void (*textureDebugFlushed)(Texture* texture);
    // GLUploadPVRTTexture: decodes a "PVR!" file of width x height and
    // uploads it to the bound GL texture; false when it cannot. Default:
    // false, nothing uploaded.
    bool (*uploadPVRTTexture)(int width, int height, const void* file, size_t fileSize);
    // The atlas pages of a skeleton sprite's skeleton: how many, and the
    // texture id of page i (CSkeletonSprite::GetAtlasTextureID). Default: no
    // pages.
    int (*skeletonAtlasPageCount)(CSkeletonSprite* skeleton);
    int (*skeletonAtlasTextureID)(CSkeletonSprite* skeleton, int page);
    // Asks the frame loop for a full graphics reset at the start of the next
    // frame (g_DoReset = 1). Default: nothing.
    void (*requestGraphicsReset)();
    // The host's window functions. SetMousePosition warps the cursor to a
    // window position (1 when it did; default 0); Window_Center,
    // SetWindowPosition and SetWindowSize place the window; GetWindowX and
    // GetWindowY read its place (default 0); Display_Get_Visible_Rects gives
    // one record per display in a new C-allocated array (default: no
    // displays, *out null); HideMouseCursor and ShowMouseCursor;
    // PropagateGameName sets the displayed game name. Defaults do nothing.
    int (*setMousePosition)(int x, int y);
    void (*windowCenter)();
    void (*setWindowPosition)(int x, int y);
    void (*setWindowSize)(int w, int h);
    int (*getWindowX)();
    int (*getWindowY)();
    int (*displayGetVisibleRects)(double** out, double left, double top, double right, double bottom);
    void (*hideMouseCursor)();
    void (*showMouseCursor)();
    void (*propagateGameName)(const char* text);
    // The font table of the rendering builtins: Font_Exists (the index is in
    // range and its slot used) and Font_Data (the font, null out of range),
    // for text drawing's font choice. Default: no fonts.
    bool (*fontExists)(int index);
    CFontFr* (*fontData)(int index);
};
extern GraphicsServices g_GraphicsServices;

// Adds the table's entries to list (start-up checks).
void GraphicsServices_List(ServiceEntryList& list);
