// The engine's input state: what scripts, built-in variables and the frame
// loop read of the keyboard and mouse. It changes only in the per-step input
// poll IO_Start_Step, which the frame loop runs (through
// g_RunnerFrameServices.ioStartStep) once at the start of every step, and in
// the clear and set operations below. Main thread only.
//
// Road of one key press: the view's handlers set the host arrays
// (host_input.h) at any time between frames; the poll copies them here and
// consumes the host's edges, so a press reads as pressed in exactly one step.
// The gamepad driver, the virtual keys and the input recorder then add to or
// replace what was copied.
//
// Mouse buttons: entry device * 5 + (button - 1), buttons 1 to 5 (1 left,
// 2 right, 3 middle), devices 0 to 9. Only device 0 is fed by the host;
// devices 1 to 9 exist for recorded input and stay clear otherwise.
#pragma once

#include <cstdint>

#include "engine/host/input/host_input.h"

// --- engine state (the names native extensions see) -------------------------------
extern uint8_t _IO_KeyDown[256];      // held, by engine key code
extern uint8_t _IO_KeyPressed[256];   // went down this step
extern uint8_t _IO_KeyReleased[256];  // went up this step
extern int32_t _IO_CurrentKey;        // key held now
extern int32_t _IO_LastKey;           // last key pressed
extern int32_t _IO_LastChar;          // last typed character
extern int32_t _IO_InputString[1025]; // typed text, one character an entry, 0-terminated
// Cleared, recorded and replayed; never set on this platform.
extern bool _IO_AnySpecialKeysPressed;
extern bool _IO_AnySpecialKeysReleased;
extern bool _IO_AnySpecialKeysDown;
extern uint8_t _IO_ButtonDown[50];
extern uint8_t _IO_ButtonPressed[50];
extern uint8_t _IO_ButtonReleased[50];
extern int32_t _IO_CurrentButton[10]; // per device: highest held button, 0 none
extern int32_t _IO_LastButton[10];    // per device: _IO_CurrentButton at the previous poll
extern uint8_t _IO_WheelUp[10];       // per device: wheel turned up this step
extern uint8_t _IO_WheelDown[10];
extern int32_t g_IOFrameCount; // polls since start
// The per-device mouse position g_MousePosX/Y lives with the display state
// (graphics/display_state.h), which converts it into room coordinates.

// --- life cycle and the poll ---------------------------------------------------------
// Start-up and shutdown work of the input layer. IO_InitState: the touch
// table, typed text, keys and device 0's buttons cleared, the key map back to
// the identity, the frame-record file opened when "-record" or "-playback"
// asked for it, the virtual-key table made (128 free slots), the gamepad
// driver started. IO_QuitState: the gamepad driver shut down, the
// frame-record file closed, the virtual-key table freed.
void IO_InitState();
void IO_QuitState();
// Back to the start values (tests, Host_Reset): every engine and host input
// value cleared, the key map the identity, the step count 0, no frame-record
// file and no virtual-key table. Calls no other subsystem.
void IO_Reset();
// The input poll: counts the step, clears last step's edges, then either reads
// the step from the frame-record file being played or polls the host
// (IO_UpdateM), the gamepads, the virtual keys and the input recorder; writes
// the step to the frame-record file being recorded.
void IO_Start_Step();
// The platform half of the poll: copies the host arrays into the engine state
// and consumes the host's key edges and wheel flags.
void IO_UpdateM();
// The poll's device work (IO_UpdateM, gamepads, virtual keys, recorder) with
// no edge clearing and no step count.
void IO_Update();
void IO_Init_TForm(void* form); // does nothing

// --- keyboard (codes 0..255; any other code reads false and writes nothing) --------
bool IO_Key_Down(int key);
bool IO_Key_Pressed(int key);
bool IO_Key_Released(int key);
// Clears the three engine flags of the key; a key still held reads as held
// again after the next poll, without a new press.
void IO_Key_Clear(int key);
// Last and current key, last character, the three any-special flags (engine
// and host copies) and every key flag cleared.
void IO_Key_Clear_All();
int IO_Key_Current_Get();
void IO_Key_Current_Set(int key); // 0..255 only; the next poll replaces it
int IO_Key_Last_Get();
// The engine and host last key := key, the host current key := 0.
void IO_Key_Last_Set(int key);
int IO_Char_Last_Get();
void IO_Char_Last_Set(int character); // engine and host copies
// The typed text as UTF-8, in a static buffer that the next call overwrites.
const char* IO_String_Get();
// Keeps at most 1024 characters of the UTF-8 text (null empties it), in the
// engine and host copies; typing continues after the last one.
void IO_String_Set(const char* text);
void IO_String_Clear();

// --- mouse (button 1..5, device 0..9; out of range reads false or 0, writes nothing)
bool IO_Button_Down(int button, int device);
bool IO_Button_Pressed(int button, int device);
bool IO_Button_Released(int button, int device);
void IO_Button_Clear(int button, int device);
// The device's last and current button, five buttons' flags and wheel flags cleared.
void IO_Button_Clear_All(int device);
int IO_Button_Current_Get(int device);
int IO_Button_Last_Get(int device);
void IO_Button_Current_Set(int button, int device);
void IO_Button_Last_Set(int button, int device);
bool IO_Wheel_Up(int device);
bool IO_Wheel_Down(int device);

// The whole clear after modal dialogs, at room start, after a load, on a
// pending room change, after an error is shown and for the input-clearing
// builtins: the typed text, everything IO_Key_Clear_All clears and device 0's
// buttons and wheel. The host's held keys and buttons stay, so what is still
// physically held reads as held after the next poll, but not as pressed.
void IO_Clear();

// Debug hooks: act only when the first flag is 0 and the second is not.
// ProfileFrameRequest sets g_ProfileFrameRequested; VMFlipRequest toggles
// g_fVMUse and logs the new state.
extern bool g_ProfileFrameRequested;
void ProfileFrameRequest(unsigned first, unsigned second);
void VMFlipRequest(unsigned first, unsigned second);
