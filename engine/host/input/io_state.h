// Input state as the script layer reads and sets it: mouse buttons per
// device, keys, the last typed character and the typed-text buffer. The input
// devices fill it. Main thread only.
#pragma once

// Buttons of devices 0..9; Get answers 0 outside, Set takes buttons 1..5 only.
int IO_Button_Current_Get(int device);
int IO_Button_Last_Get(int device);
void IO_Button_Current_Set(int button, int device);
void IO_Button_Last_Set(int button, int device);
// Current key (Set takes keys 0..255 only) and last key.
int IO_Key_Current_Get();
void IO_Key_Current_Set(int key);
int IO_Key_Last_Get();
void IO_Key_Last_Set(int key);
int IO_Char_Last_Get();
void IO_Char_Last_Set(int character);
// The typed-text buffer as UTF-8 (never null); Set keeps at most 1024
// characters of the text, null empties it.
const char* IO_String_Get();
void IO_String_Set(const char* text);

// --- per-step keyboard, button and wheel state ----------------------------------
// Prepared by the input step for the runner's keyboard and mouse phases
// (IO_Start_Step); pressed and released flags hold for exactly one step.
// Indexed by key code 0..255.
extern bool IO_KeyDown[256];
extern bool IO_KeyPressed[256];
extern bool IO_KeyReleased[256];
// Keys outside the 256 codes (the host's special keys): down, pressed, released.
extern bool IO_AnySpecialKeysDown;
extern bool IO_AnySpecialKeysPressed;
extern bool IO_AnySpecialKeysReleased;
// Button 1..5 of pointer device 0..9 (device 0 the mouse; 1 left, 2 right,
// 3 middle): held, pressed this step, released this step. False outside
// those ranges.
bool IO_Button_Down(int button, int device);
bool IO_Button_Pressed(int button, int device);
bool IO_Button_Released(int button, int device);
// Sets the three states of a button (ignored outside the ranges).
void IO_Button_SetState(int button, int device, bool down, bool pressed, bool released);
// Wheel moved up / down this step.
bool IO_Wheel_Up();
bool IO_Wheel_Down();
void IO_Wheel_Set(bool up, bool down);
// Clears the typed text, last key and character, current buttons, every key
// and button state and the wheel.
void IO_Clear();
