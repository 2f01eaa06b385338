// Stand-ins for the host's set-up from "options.ini" and the loader
// (host_setup.h) until the platform layer takes them over (ShowMessage is the
// error window's, dialogs/message_windows.cpp). The tap-to-click
// option keeps the least state the loader writes, so that what it hands over
// can be checked; the rest accept their call and report it (stub_log.h). The
// game's name and copyright are the window's (window.cpp).
#include "engine/host/app/host_setup.h"

#include "engine/builtins/ini_file.h"
#include "engine/support/stub_log.h"

int g_IO_ClickOnTap = 0;

void IO_Setup(IniFile* ini) {
    StubCall("IO_Setup");
    g_IO_ClickOnTap = ini != nullptr ? ini->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0) : 0;
}
void LoadSave::SetUp(IniFile*) {}
void RestrictOrientation(bool, bool, bool, bool) {
    StubCall("RestrictOrientation");
}
