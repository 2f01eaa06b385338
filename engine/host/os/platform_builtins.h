// The builtins this platform supplies to the engine's builtin tables: the
// keyboard stubs and injected key presses, the mouse-button tests per device
// and device positions, the window and context handles, and the clipboard.
// The interaction, misc and platform families of the builtin registration
// list them under their script names:
//   keyboard_get_numlock, keyboard_set_numlock, keyboard_check_direct,
//   keyboard_virtual_show/hide/status/height   do nothing (result untouched)
//   keyboard_key_press / keyboard_key_release   FakeKeyDown / FakeKeyUp of the key
//   mouse_check_button(_pressed/_released)      the common test, device 0
//   device_mouse_check_button(_pressed/_released), Ovkin_MouseCheckButton...
//                                               the common test, (device, button)
//   device_mouse_x / _y, Ovkin_MouseX / Y       the device's room position through the views
//   window_handle, window_device                the main window / the view's GL context as pointers
//   clipboard_has_text, clipboard_get_text, clipboard_set_text   clipboard.h
// Integer arguments are read with OvGetInt32; missing ones read as undefined
// and raise the reader's error. Main thread.
#pragma once

class CInstance;
struct RValue;

#define OV_PLATFORM_BUILTIN(name)                                                                            \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
OV_PLATFORM_BUILTIN(F_KeyboardGetNumlock);
OV_PLATFORM_BUILTIN(F_KeyboardSetNumlock);
OV_PLATFORM_BUILTIN(F_CheckKeyDirect);
OV_PLATFORM_BUILTIN(F_KeyboardVirtualShow);
OV_PLATFORM_BUILTIN(F_KeyboardVirtualHide);
OV_PLATFORM_BUILTIN(F_KeyboardVirtualGetStatus);
OV_PLATFORM_BUILTIN(F_KeyboardVirtualGetHeight);
OV_PLATFORM_BUILTIN(F_KeyboardKeyPress);
OV_PLATFORM_BUILTIN(F_KeyboardKeyRelease);
OV_PLATFORM_BUILTIN(F_CheckMouseButton);
OV_PLATFORM_BUILTIN(F_CheckMouseButtonPressed);
OV_PLATFORM_BUILTIN(F_CheckMouseButtonReleased);
OV_PLATFORM_BUILTIN(F_Ovkin_MouseCheckButton);
OV_PLATFORM_BUILTIN(F_Ovkin_MouseCheckButtonPressed);
OV_PLATFORM_BUILTIN(F_Ovkin_MouseCheckButtonReleased);
OV_PLATFORM_BUILTIN(F_Ovkin_MouseX);
OV_PLATFORM_BUILTIN(F_Ovkin_MouseY);
OV_PLATFORM_BUILTIN(F_WindowHandle);
OV_PLATFORM_BUILTIN(F_WindowD3DDevice);
OV_PLATFORM_BUILTIN(F_ClipboardHasText);
OV_PLATFORM_BUILTIN(F_ClipboardGetText);
OV_PLATFORM_BUILTIN(F_ClipboardSetText);
#undef OV_PLATFORM_BUILTIN
