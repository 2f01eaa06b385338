// The keyboard's two fixed tables: SDL scancodes to the platform key codes
// (0..127, the codes a desktop keyboard's keys have on the platform this
// runtime's key numbering comes from), and platform key codes to the engine's
// key codes (the script's virtual-key numbers). Pure lookups; any thread.
//
// Engine table (256 entries): the identity, 97..122 mapped to 65..90, then
// the listed keys overwritten (A 0 -> 65, Delete 51 -> 8, ForwardDelete 117
// -> 46, Help 114 -> 45, KeypadEnter 76 -> 13, F1 122 -> 112, F11 103 -> 128,
// F12 111 -> 129, LeftArrow 123 -> 37, ...). Codes not listed keep their
// start value, so Equal 24 -> 24 and F13 105 -> 73.
//
// Modifier keys (platform codes) and their engine codes, handled apart:
//   Shift 56 -> 160, RightShift 60 -> 161      (generic 16)
//   Control 59 -> 162, RightControl 62 -> 163  (generic 17)
//   Option 58 -> 164, RightOption 61 -> 165    (generic 18)
//   Command 55 -> 92, RightCommand 54 -> 91    (no generic code)
#pragma once

// Platform key codes the view handles by name.
enum : int {
    kPlatformKeyDelete = 51, // Backspace: deletes backwards
    kPlatformKeyRightCommand = 54,
    kPlatformKeyCommand = 55,
    kPlatformKeyShift = 56,
    kPlatformKeyCapsLock = 57,
    kPlatformKeyOption = 58,
    kPlatformKeyControl = 59,
    kPlatformKeyRightShift = 60,
    kPlatformKeyRightOption = 61,
    kPlatformKeyRightControl = 62,
    kPlatformKeyFunction = 63,
};

// The platform key code of an SDL scancode, or -1 for a key the platform
// keyboard does not have.
int SDLScancodeToPlatformKey(int scancode);
// True for the modifier keys above, CapsLock and Function: they change the
// modifier flags and press no key of the engine table.
bool IsModifierPlatformKey(int platformCode);

// Fill a 256-entry table: the identity with 97..122 as 65..90 / that with
// the listed keys overwritten.
void createSimpleKeyLookUps(int* table);
void createVKeyLookUps(int* table);
// The engine code of a platform key code (the table built on first use);
// -1 outside 0..255.
int getVirtualKeyEquivalent(int code);
