// Weak stand-ins for the application delegate's texts, window and monitor description.
#include "engine/host/os/stubs/app_delegate_stubs.h"

#include "engine/support/stub_log.h"

__attribute__((weak)) const char* g_pBundleVersion = "";
__attribute__((weak)) const char* g_pBundleID = "";

__attribute__((weak)) SDL_Window* GetWindow() {
    StubCall("GetWindow");
    return nullptr;
}

__attribute__((weak)) char* GetMonitorInfo() {
    StubCall("GetMonitorInfo");
    return nullptr;
}
