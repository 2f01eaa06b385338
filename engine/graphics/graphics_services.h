// The services table of the graphics core: what the device needs of the
// rendering builtins, and what the device and the window glue need of the
// runner's frame loop and of the host, which lie above it. The graphics
// installer puts the defaults back; the owners' installers fill their
// entries. Main thread only.
#pragma once

#include <cstddef>

#include "engine/support/services.h"

class CDS_List;
class CInstance;
class CSequence;
class CSkeletonInstance;
class CCamera;
class CFontFr;
class CSprite;
class CSkeletonSprite;
class CSprite;
struct Texture;
struct HTTP_REQ_CONTEXT;

// What a delivered HTTP request record holds (GraphicsServices::httpResponse).
struct GraphicsHttpResponse {
    const char* url;           // the final URL, or null
    int httpStatus;            // the HTTP status
    const unsigned char* data; // the response bytes, or null
    int length;                // bytes at data
    void* userData;            // the data the request was started with
};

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
    // CSkeletonSprite::GetSlotsAtWorldPos: adds to list the slots of the
    // skeleton posed at frame with the instance's transform that lie under
    // room point (px, py). Default: nothing added.
    void (*skeletonSlotsAtWorldPos)(CSkeletonSprite* skeleton, CInstance* inst, float frame, float x, float y,
                                    float xscale, float yscale, float angle, float px, float py,
                                    CDS_List* list);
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
    // What the performance overlay reads of the layers above: IO_Button_Released
    // (a mouse button of a device released this step; default false),
    // Run_Paused (the frame loop is paused, no timing bars; default false),
    // OvAudioDrawDebug and OggAudioSyncDrawDebug (the audio and sync-group
    // debug displays drawn with the overlay's printer; default nothing).
    bool (*mouseButtonReleased)(int button, int device);
    bool (*runPaused)();
    void (*audioDrawDebug)();
    void (*audioSyncDrawDebug)();

    // The room drawing's camera and GUI functions the surface stack calls.
    // UpdateCamera points a camera at a room rectangle and angle (degrees)
    // and applies it, nothing for null; UpdateDefaultCamera does that to the
    // default camera (g_DefaultCameraID) and makes it the active camera.
    // Defaults: the rectangle and angle are stored, the camera's view built
    // and applied. SetGuiView prepares drawing the GUI layer (default:
    // nothing); InGUIZone answers whether the GUI draw events run
    // (g_InGUI_Zone; default false).
    void (*updateCamera)(float x, float y, float w, float h, float angle, CCamera* camera);
    void (*updateDefaultCamera)(float x, float y, float w, float h, float angle);
    void (*setGuiView)();
    bool (*inGUIZone)();

    // The font table of the rendering builtins: Font_Exists (the index is in
    // range and its slot used) and Font_Data (the font, null out of range),
    // for text drawing's font choice. Default: no fonts.
    bool (*fontExists)(int index);
    CFontFr* (*fontData)(int index);

    // What run-time sprites need of the host's HTTP requests and of the
    // sprite builtins. LoadSave::HTTP_Get starts a GET whose record, once a
    // later asynchronous phase delivers it, calls process (with userData)
    // and then cleanup; default: nothing is started (no event follows, the
    // clean-up never runs). httpResponse reads a delivered record; default:
    // all zero.
    void (*httpGet)(const char* url, int unused, int (*process)(HTTP_REQ_CONTEXT*, void*, int*),
                    void (*cleanup)(HTTP_REQ_CONTEXT*), void* userData);
    GraphicsHttpResponse (*httpResponse)(HTTP_REQ_CONTEXT* record);
    // MarkInstancesAsDirty: marks the collision entries of the current room's
    // instances dirty after the sprite's frames changed. Default: nothing.
    void (*markInstancesAsDirty)(int sprite);
    // CSkeletonSprite(path): a skeleton sprite from a ".json" file and its
    // ".atlas" file in the save area or the bundle; it may lack data
    // (skeletonHasData). Default: null.
    CSkeletonSprite* (*skeletonFromFile)(const char* path);
    // CPath::Draw of the path with that index, moved to start at (x, y)
    // unless absolute; false when the index names no path. Default: no paths.
    bool (*pathDraw)(int path, float x, float y, bool absolute);
};
extern GraphicsServices g_GraphicsServices;

// Adds the table's entries to list (start-up checks).
void GraphicsServices_List(ServiceEntryList& list);
