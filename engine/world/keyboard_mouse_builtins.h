// The keyboard and mouse queries that compiled code calls directly, and the
// setting of device_mouse_dbclick_enable. Main thread.
#pragma once

// keyboard_check without a builtin call: 0 asks "no key held", 1 "any key
// held", 2..255 that key; anything else is false.
bool OvFRL_keyboard_check(int key);
// keyboard_check_direct's handler; true only when it leaves a defined,
// non-zero result (never on this platform).
bool OvFRL_keyboard_check_direct(int key);

// Set by device_mouse_dbclick_enable: a double click counts as the right
// button. Kept for scripts; the host of this platform does not read it.
extern bool g_DoubleClickIsRightButton;
