// The pointer positions of the input devices in window pixels and the
// window-to-GUI conversion used by the touch-gesture recogniser. Main thread.
#pragma once

// The window position of device 0..9 (0 for any other device).
int GetRawMouseX(int device);
int GetRawMouseY(int device);
// A window position through the screen-to-GUI transform, not rounded.
void ConvertRawToGUI(float x, float y, float& guiX, float& guiY);
