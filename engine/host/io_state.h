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
