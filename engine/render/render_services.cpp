// The rendering builtins' services table and its defaults.
#include "engine/render/render_services.h"

#include "engine/support/stub_log.h"

namespace {

OV_DEFAULT_VOID(DefaultSetDrawAutomatic, "Draw_Automatic", bool)
OV_DEFAULT_VOID(DefaultSetSleepTiming, "g_UseSleepTiming", bool)
OV_DEFAULT_VOID(DefaultRequestApplicationSize, "g_NewApplicationSize", int, int)
OV_DEFAULT_VOID(DefaultDebugAddTag, "Debug_AddTag", int, const char*)
OV_DEFAULT_VOID(DefaultDisplaySetMouse, "DisplaySetMouse", int, int)
OV_DEFAULT_VOID(DefaultSetEventData, "g_EventDataMap", int)

bool DefaultSleepTiming() {
    StubDefault("g_UseSleepTiming");
    return false;
}
float DefaultDisplayRefresh() {
    StubDefault("g_DisplayRefresh");
    return 60.0f;
}
int DefaultCurrentView() {
    StubDefault("Current_View");
    return 0;
}
int DefaultDisplayMouseX() {
    StubDefault("DisplayGetMouseX");
    return 0;
}
int DefaultDisplayMouseY() {
    StubDefault("DisplayGetMouseY");
    return 0;
}

int DefaultEventData() {
    StubDefault("g_EventDataMap");
    return -1;
}

int DefaultSpriteSequenceFrames(const CSequence*, float* speed, int* speedType, SpriteFrameKey*, int) {
    StubDefault("spriteSequenceFrames");
    *speed = -1.0f;
    *speedType = -1;
    return -1;
}

} // namespace

#define OV_RENDER_SERVICES(X)                                                                                \
    X(setDrawAutomatic, DefaultSetDrawAutomatic)                                                             \
    X(setSleepTiming, DefaultSetSleepTiming)                                                                 \
    X(sleepTiming, DefaultSleepTiming)                                                                       \
    X(displayRefresh, DefaultDisplayRefresh)                                                                 \
    X(requestApplicationSize, DefaultRequestApplicationSize)                                                 \
    X(currentView, DefaultCurrentView)                                                                       \
    X(debugAddTag, DefaultDebugAddTag)                                                                       \
    X(displayMouseX, DefaultDisplayMouseX)                                                                   \
    X(displayMouseY, DefaultDisplayMouseY)                                                                   \
    X(displaySetMouse, DefaultDisplaySetMouse)                                                               \
    X(spriteSequenceFrames, DefaultSpriteSequenceFrames)                                                     \
    X(eventData, DefaultEventData)                                                                           \
    X(setEventData, DefaultSetEventData)

OV_DEFINE_SERVICES(Render, "render", OV_RENDER_SERVICES)

void RenderServices_Reset() {
    RenderServices_Restore();
}
