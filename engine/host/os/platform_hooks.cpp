// The platform hooks that do nothing or answer a fixed value here.
#include "engine/host/os/platform_hooks.h"

#include "engine/graphics/display_state.h"

void OvPowersaveEnable(bool) {}
void OvLockOrientation(int) {}
void OvAnalyticsEvent(const char*) {}
void OvAnalyticsEventExt(const char*, int, const SKeyValueNumber*) {}
void CallExtensionFunction(...) {}
void LeaveRating(...) {}
void UpdateOvkinFunctionsM() {}
void QuitOvkinFunctionsM() {}
void InitOvkinFunctionsM() {}
void InitOvkinConstantsM() {}

int GetOrientation() {
    return 0;
}
int AdDisplayWidth(int) {
    return 0;
}
int AdDisplayHeight(int) {
    return 0;
}
int GetBrowserWidthM() {
    return g_DeviceWidth;
}
int GetBrowserHeightM() {
    return g_DeviceHeight;
}
int GetDeviceM() {
    return -1;
}
const char* GetCPUDetailsM() {
    return nullptr;
}
