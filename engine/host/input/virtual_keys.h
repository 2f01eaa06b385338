// Virtual keys: screen rectangles that act as keys or mouse buttons while a
// touch contact (here the mouse, record 0 of g_InputEvents) is inside them.
// The input layer makes and frees the table; each input poll folds the keys
// into the engine's input state. Main thread only.
#pragma once

#include <cstdint>

// One slot, 44 bytes, the same fields in saved game states.
//   flags   0x1 in use and active, 0x2 shown; 0 = free slot
//   index   the slot's own position, set when the table is made
//   left, top, right (left + width, exclusive), bottom (exclusive), width,
//   height: GUI coordinates
//   reserved  written as 0, saved and loaded
//   key     engine key code the key presses (1..255); 0 = a mouse button
//   button  mouse button 1..5 of device 0 when key is 0
struct SVirtualKeyDef {
    int16_t flags;
    int16_t index;
    int32_t left, top, right, bottom;
    int32_t width, height;
    int32_t reserved[2];
    int32_t key;
    int32_t button;
};
static_assert(sizeof(SVirtualKeyDef) == 44);

// The table (g_NumSoftwareKeys slots, null before start-up).
extern SVirtualKeyDef* g_pVirtualKeys;
extern int32_t g_NumSoftwareKeys;

// Once per input poll, after the host input was copied: tests the active
// touch contacts against the active keys and presses, holds or releases them.
void ProcessVirtualKeys();
