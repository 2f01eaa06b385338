// The graphics subsystem's services table, installer and reset.
#include "engine/graphics/graphics_lifecycle.h"

#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/camera/camera.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/text_draw.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/sprite/nine_slice.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/texture/texture_load_manager.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/graphics/texture_entries.h"
#include "engine/graphics/views.h"
#include "engine/graphics/world_transform.h"
#include "engine/support/stub_log.h"
#include "engine/graphics/window_glue.h"

namespace {

OV_DEFAULT_VOID(DefaultInvalidateFrozenVBs, "InvalidateFrozenVBs")
OV_DEFAULT_VOID(DefaultGraphicsResetM, "GraphicsResetM")
OV_DEFAULT_VOID(DefaultTextureDebugReady, "TextureDebugReady", Texture*)
OV_DEFAULT_VOID(DefaultTextureDebugFlushed, "TextureDebugFlushed", Texture*)
bool DefaultUploadPVRTTexture(int, int, const void*, size_t) {
    StubDefault("GLUploadPVRTTexture");
    return false;
}
int DefaultSkeletonAtlasPageCount(CSkeletonSprite*) {
    StubDefault("CSkeletonSprite::GetAtlasPageCount");
    return 0;
}
int DefaultSkeletonAtlasTextureID(CSkeletonSprite*, int) {
    StubDefault("CSkeletonSprite::GetAtlasTextureID");
    return -1;
}

void DefaultSkeletonSetAllocators(void* (*)(size_t, const char*, int), void (*)(void*),
                                  void* (*)(void*, size_t)) {
    StubDefault("_spSetDebugMalloc");
}
OV_DEFAULT_VOID(DefaultSkeletonSlotsAtWorldPos, "CSkeletonSprite::GetSlotsAtWorldPos", CSkeletonSprite*,
                CInstance*, float, float, float, float, float, float, float, float, CDS_List*)
CSkeletonSprite* DefaultSkeletonFromData(const unsigned char*, size_t, int, int, int, int, int) {
    StubDefault("CSkeletonSprite::CSkeletonSprite");
    return nullptr;
}
CSkeletonSprite* DefaultSkeletonFromDataTextures(const unsigned char*, size_t, int, int, int) {
    StubDefault("CSkeletonSprite::CSkeletonSprite");
    return nullptr;
}
bool DefaultSkeletonHasData(CSkeletonSprite*) {
    StubDefault("CSkeletonSprite::HasData");
    return false;
}
OV_DEFAULT_VOID(DefaultSkeletonDelete, "CSkeletonSprite::~CSkeletonSprite", CSkeletonSprite*)
char* DefaultSkeletonLastError(size_t* capacity) {
    static char buffer[1024];
    StubDefault("g_pLastSpineError");
    if (capacity != nullptr) *capacity = sizeof buffer;
    return buffer;
}
void DefaultSkeletonDraw(CSkeletonSprite*, float, float, float, float, float, float, unsigned int, float) {
    StubDefault("CSkeletonSprite::Draw");
}
CInstance** DefaultSkeletonDrawInstance() {
    static CInstance* none = nullptr;
    return &none;
}
float DefaultSkeletonFrameCount(CSkeletonInstance*, CSprite*, int) {
    StubDefault("CSkeletonInstance::FrameCount");
    return 0.0f;
}
float DefaultSkeletonFirstAnimationDuration(CSkeletonSprite*) {
    StubDefault("CSkeletonSprite::FirstAnimationDuration");
    return 0.0f;
}
CSequence* DefaultSpriteSequenceLoad(const unsigned char*, size_t, const unsigned char*, size_t, float*,
                                     float*) {
    StubDefault("LoadSequence");
    return nullptr;
}
OV_DEFAULT_VOID(DefaultSpriteSequenceRelease, "CSequence::~CSequence", CSequence*)

OV_DEFAULT_VOID(DefaultRequestGraphicsReset, "g_DoReset")
OV_DEFAULT_VOID(DefaultWindowCenter, "Window_Center")
OV_DEFAULT_VOID(DefaultSetWindowPosition, "SetWindowPosition", int, int)
OV_DEFAULT_VOID(DefaultSetWindowSize, "SetWindowSize", int, int)
OV_DEFAULT_VOID(DefaultHideMouseCursor, "HideMouseCursor")
OV_DEFAULT_VOID(DefaultShowMouseCursor, "ShowMouseCursor")
OV_DEFAULT_VOID(DefaultPropagateGameName, "PropagateGameName", const char*)
OV_DEFAULT_VOID(DefaultAudioDrawDebug, "OvAudioDrawDebug")
OV_DEFAULT_VOID(DefaultAudioSyncDrawDebug, "OggAudioSyncDrawDebug")

int DefaultSetMousePosition(int, int) {
    StubDefault("SetMousePosition");
    return 0;
}
bool DefaultMouseButtonReleased(int, int) {
    StubDefault("IO_Button_Released");
    return false;
}
bool DefaultRunPaused() {
    StubDefault("Run_Paused");
    return false;
}
int DefaultGetWindowX() {
    StubDefault("GetWindowX");
    return 0;
}
int DefaultGetWindowY() {
    StubDefault("GetWindowY");
    return 0;
}
bool DefaultFontExists(int) {
    StubDefault("Font_Exists");
    return false;
}
CFontFr* DefaultFontData(int) {
    StubDefault("Font_Data");
    return nullptr;
}
int DefaultDisplayGetVisibleRects(double** out, double, double, double, double) {
    StubDefault("Display_Get_Visible_Rects");
    if (out != nullptr) *out = nullptr;
    return 0;
}

void DefaultUpdateCamera(float x, float y, float w, float h, float angle, CCamera* camera) {
    StubDefault("UpdateCamera");
    if (camera == nullptr) return;
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(w);
    camera->SetViewHeight(h);
    camera->SetViewAngle(angle);
    camera->BuildView();
    camera->ApplyMatrices();
}
void DefaultUpdateDefaultCamera(float x, float y, float w, float h, float angle) {
    StubDefault("UpdateDefaultCamera");
    g_GraphicsServices.updateCamera(x, y, w, h, angle, g_CM.GetCamera(g_DefaultCameraID));
    g_CM.SetActiveCamera(g_DefaultCameraID);
}
void DefaultHttpGet(const char*, int, int (*)(HTTP_REQ_CONTEXT*, void*, int*), void (*)(HTTP_REQ_CONTEXT*),
                    void*) {
    StubDefault("LoadSave::HTTP_Get");
}
GraphicsHttpResponse DefaultHttpResponse(HTTP_REQ_CONTEXT*) {
    StubDefault("HTTP_REQ_CONTEXT");
    return {};
}
OV_DEFAULT_VOID(DefaultMarkInstancesAsDirty, "MarkInstancesAsDirty", int)
CSkeletonSprite* DefaultSkeletonFromFile(const char*) {
    StubDefault("CSkeletonSprite::CSkeletonSprite");
    return nullptr;
}
OV_DEFAULT_VOID(DefaultSetGuiView, "SetGuiView")
bool DefaultPathDraw(int, float, float, bool) {
    StubDefault("CPath::Draw");
    return false;
}
bool DefaultInGUIZone() {
    StubDefault("g_InGUI_Zone");
    return false;
}

#define OV_GRAPHICS_SERVICES(X)                                                                              \
    X(invalidateFrozenVBs, DefaultInvalidateFrozenVBs)                                                       \
    X(graphicsResetM, DefaultGraphicsResetM)                                                                 \
    X(textureDebugReady, DefaultTextureDebugReady)                                                           \
    X(textureDebugFlushed, DefaultTextureDebugFlushed)                                                       \
    X(uploadPVRTTexture, DefaultUploadPVRTTexture)                                                           \
    X(skeletonAtlasPageCount, DefaultSkeletonAtlasPageCount)                                                 \
    X(skeletonAtlasTextureID, DefaultSkeletonAtlasTextureID)                                                 \
    X(skeletonSetAllocators, DefaultSkeletonSetAllocators)                                                   \
    X(skeletonFromData, DefaultSkeletonFromData)                                                             \
    X(skeletonFromDataTextures, DefaultSkeletonFromDataTextures)                                             \
    X(skeletonHasData, DefaultSkeletonHasData)                                                               \
    X(skeletonDelete, DefaultSkeletonDelete)                                                                 \
    X(skeletonLastError, DefaultSkeletonLastError)                                                           \
    X(skeletonDraw, DefaultSkeletonDraw)                                                                     \
    X(skeletonDrawInstance, DefaultSkeletonDrawInstance)                                                     \
    X(skeletonFrameCount, DefaultSkeletonFrameCount)                                                         \
    X(skeletonFirstAnimationDuration, DefaultSkeletonFirstAnimationDuration)                                 \
    X(skeletonSlotsAtWorldPos, DefaultSkeletonSlotsAtWorldPos)                                               \
    X(spriteSequenceLoad, DefaultSpriteSequenceLoad)                                                         \
    X(spriteSequenceRelease, DefaultSpriteSequenceRelease)                                                   \
    X(requestGraphicsReset, DefaultRequestGraphicsReset)                                                     \
    X(setMousePosition, DefaultSetMousePosition)                                                             \
    X(windowCenter, DefaultWindowCenter)                                                                     \
    X(setWindowPosition, DefaultSetWindowPosition)                                                           \
    X(setWindowSize, DefaultSetWindowSize)                                                                   \
    X(getWindowX, DefaultGetWindowX)                                                                         \
    X(getWindowY, DefaultGetWindowY)                                                                         \
    X(displayGetVisibleRects, DefaultDisplayGetVisibleRects)                                                 \
    X(hideMouseCursor, DefaultHideMouseCursor)                                                               \
    X(showMouseCursor, DefaultShowMouseCursor)                                                               \
    X(propagateGameName, DefaultPropagateGameName)                                                           \
    X(mouseButtonReleased, DefaultMouseButtonReleased)                                                       \
    X(runPaused, DefaultRunPaused)                                                                           \
    X(audioDrawDebug, DefaultAudioDrawDebug)                                                                 \
    X(audioSyncDrawDebug, DefaultAudioSyncDrawDebug)                                                         \
    X(updateCamera, DefaultUpdateCamera)                                                                     \
    X(updateDefaultCamera, DefaultUpdateDefaultCamera)                                                       \
    X(setGuiView, DefaultSetGuiView)                                                                         \
    X(inGUIZone, DefaultInGUIZone)                                                                           \
    X(fontExists, DefaultFontExists)                                                                         \
    X(fontData, DefaultFontData)                                                                             \
    X(httpGet, DefaultHttpGet)                                                                               \
    X(httpResponse, DefaultHttpResponse)                                                                     \
    X(markInstancesAsDirty, DefaultMarkInstancesAsDirty)                                                     \
    X(skeletonFromFile, DefaultSkeletonFromFile)                                                             \
    X(pathDraw, DefaultPathDraw)

} // namespace

OV_DEFINE_SERVICES(Graphics, "graphics", OV_GRAPHICS_SERVICES)

void Graphics_InstallServices() {
    GraphicsServices_Restore();
    g_RunnerDataServices.spriteExists = Sprite_Exists;
    g_RunnerDataServices.spriteSize = [](int index, int* width, int* height) {
        const CSprite* sprite = Sprite_Data(index);
        if (sprite == nullptr) return false;
        *width = sprite->i_width;
        *height = sprite->i_height;
        return true;
    };
}

void Graphics_Reset() {
    CameraManager_Reset();
    Sprite_FreeAll();
    NineSlice_Reset();
    CSprite::ms_ignoreCull = false;
    Surfaces_Reset();
    TextureSlots_Reset();
    TextureLoadManager_Reset();
    TextureGroupInfo_Free();
    EmbeddedImages_Free();
    g_ApplicationWidth = 0;
    g_ApplicationHeight = 0;
    // Formats first: their shutdown flushes the batcher.
    VertexFormats_Reset();
    VertexBatcher_Reset();
    g_States = RenderStateManager();
    KeptRenderStates_Reset();
    Textures_Reset();
    RenderTargets_Reset();
    BuiltinShaders_Reset();
    ShaderManager_Reset();
    Matrices_Reset();
    RenderTargets_Reset();
    Device_Reset();
    g_SupportVBOs = true;
    g_DeviceWidth = g_ClientWidth = 0;
    g_DeviceHeight = g_ClientHeight = 0;
    g_DisplayWidth = 1024;
    g_DisplayHeight = 768;
    GLApi_UseNone();
    WindowGlue_Reset();
    DrawPrimitives_Reset();
    TextDraw_Reset();
    WorldTransform_Reset();
    Views_Reset();
    g_CM.Clean();
    TextureEntries_Reset();
    RomDisk::ms_pRomDiskBase = nullptr;
    RomDisk::ms_nRomDiskSize = 0;
    ImageDecoders_Reset();
    GraphicsPerf_Reset();
}
