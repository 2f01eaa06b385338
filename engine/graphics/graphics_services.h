// The services table of the graphics core: what the device needs of the
// rendering builtins, and what the device and the window glue need of the
// runner's frame loop and of the host, which lie above it. The graphics
// installer puts the defaults back; the owners' installers fill their
// entries. Main thread only.
#pragma once

#include <cstddef>

#include "engine/support/services.h"

class CInstance;
class CSequence;
class CSkeletonInstance;
class CSkeletonSprite;
class CSprite;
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
    // The skeletal kit's allocation functions (Sprite_Init installs the
    // memory manager's). Default: nothing.
    void (*skeletonSetAllocators)(void* (*allocate)(size_t size, const char* file, int line),
                                  void (*release)(void* block),
                                  void* (*reallocate)(void* block, size_t size));
    // A skeleton sprite from the data of a sprite record (size bytes at
    // data): the one-texture form (skeleton versions 0 and 1) and the form
    // with textureCount texture records (versions 2 and 3). The result may
    // lack data (skeletonHasData). Default: null.
    CSkeletonSprite* (*skeletonFromData)(const unsigned char* data, size_t size, int jsonLength,
                                         int atlasLength, int textureBytes, int width, int height);
    CSkeletonSprite* (*skeletonFromDataTextures)(const unsigned char* data, size_t size, int jsonLength,
                                                 int atlasLength, int textureCount);
    // CSkeletonSprite::HasData (false for null). Default: false.
    bool (*skeletonHasData)(CSkeletonSprite* skeleton);
    // Deletes a skeleton sprite (null allowed). Default: nothing.
    void (*skeletonDelete)(CSkeletonSprite* skeleton);
    // The kit's last-error text buffer (g_pLastSpineError) and its capacity.
    // Default: an empty buffer of the graphics core.
    char* (*skeletonLastError)(size_t* capacity);
    // What sprite drawing needs of skeletons. CSkeletonSprite::Draw: the
    // skeleton posed at frame (through the draw instance's animation when one
    // is set) and drawn (default: nothing). The address of
    // CSkeletonSprite::ms_drawInstance (default: a null pointer kept here).
    // CSkeletonInstance::FrameCount(sprite, track) of an instance's
    // animation (default 0). The duration in seconds of the skeleton data's
    // first animation (default 0).
    void (*skeletonDraw)(CSkeletonSprite* skeleton, float frame, float x, float y, float xscale, float yscale,
                         float angle, unsigned int colour, float alpha);
    CInstance** (*skeletonDrawInstance)();
    float (*skeletonFrameCount)(CSkeletonInstance* animation, CSprite* sprite, int track);
    float (*skeletonFirstAnimationDuration)(CSkeletonSprite* skeleton);
    // A sequence in no table read from the sequence record of a sprite (size
    // bytes at record; texts at base + offset); its origin into *xOrigin and
    // *yOrigin. With the collector on the sequence is a global root. Default:
    // null.
    CSequence* (*spriteSequenceLoad)(const unsigned char* record, size_t size, const unsigned char* base,
                                     size_t imageSize, float* xOrigin, float* yOrigin);
    // Lets go of a sprite's sequence: with the collector on it leaves the
    // global roots (the collector frees it), otherwise it is deleted.
    // Default: nothing.
    void (*spriteSequenceRelease)(CSequence* sequence);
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
};
extern GraphicsServices g_GraphicsServices;

// Adds the table's entries to list (start-up checks).
void GraphicsServices_List(ServiceEntryList& list);
