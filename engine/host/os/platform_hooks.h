// The platform hooks other parts of the engine call that have no meaning on
// this platform: each does nothing or answers a fixed value. Main thread.
#pragma once

// One key and number pair of an extended analytics event.
struct SKeyValueNumber {
    const char* key;
    double value;
};

// Do nothing.
void OvPowersaveEnable(bool enable);
void OvLockOrientation(int orientation);
void OvAnalyticsEvent(const char* name);
void OvAnalyticsEventExt(const char* name, int count, const SKeyValueNumber* pairs);
void CallExtensionFunction(...);
void LeaveRating(...);
// This platform adds no builtins or constants of its own.
void UpdateOvkinFunctionsM();
void QuitOvkinFunctionsM();
void InitOvkinFunctionsM();
void InitOvkinConstantsM();

// 0: no orientation.
int GetOrientation();
// 0: no advertisements.
int AdDisplayWidth(int ad);
int AdDisplayHeight(int ad);
// The view's device width and height in pixels (g_DeviceWidth, g_DeviceHeight).
int GetBrowserWidthM();
int GetBrowserHeightM();
// -1: not a mobile device.
int GetDeviceM();
// Null: no processor details.
const char* GetCPUDetailsM();
