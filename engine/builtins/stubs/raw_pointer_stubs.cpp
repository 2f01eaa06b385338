// Stand-in for the pointer helpers (raw_pointer.h) until the OS builtins
// exist: positions come from the per-device window positions, and the GUI
// transform is the identity (reported once through stub_log.h).
#include "engine/builtins/raw_pointer.h"

#include "engine/graphics/display_state.h"
#include "engine/support/stub_log.h"

int GetRawMouseX(int device) {
    return device >= 0 && device < 10 ? g_MousePosX[device] : 0;
}

int GetRawMouseY(int device) {
    return device >= 0 && device < 10 ? g_MousePosY[device] : 0;
}

void ConvertRawToGUI(float x, float y, float& guiX, float& guiY) {
    StubCall("ConvertRawToGUI");
    guiX = x;
    guiY = y;
}
