// Virtual keys: GUI rectangles that act as keyboard keys or mouse buttons
// while a touch contact (here the mouse, record 0 of g_InputEvents) is inside
// them. The input layer makes and frees the table (IO_Init,
// IO_Quit); each input poll folds the keys into the engine's input state
// (ProcessVirtualKeys); room end deletes them all
// (g_RunnerFrameServices.deleteVirtualKeys); saved game states carry the
// whole table (VirtualKeys_Serialise / VirtualKeys_DeSerialise). Main thread
// only.
#pragma once

#include <cstdint>

class IBuffer;

// One slot, 44 bytes, the same fields in saved game states.
//   flags   0x1 in use and active, 0x2 shown; 0 = free slot
//   index   the slot's own position, set when the table is made
//   left, top, right (left + width, exclusive), bottom (exclusive), width,
//   height: GUI coordinates
//   reserved  written as 0, saved and loaded
//   key     engine key code the key presses (1..255); 0 = a mouse button
//   button  mouse button 1..5 of device 0 when key is 0
// A key code outside 1..255, or a button outside 1..5 on a key with code 0,
// presses nothing.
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

constexpr int16_t kVirtualKeyActive = 0x1;
constexpr int16_t kVirtualKeyShown = 0x2;

// The table (g_NumSoftwareKeys slots, null before start-up).
extern SVirtualKeyDef* g_pVirtualKeys;
extern int32_t g_NumSoftwareKeys;
// Bit j: slot j was touched at the previous poll. 32 bits: only slots 0..31
// ever act; later slots are drawn when shown but press nothing.
extern int32_t g_LastVirtualKeys;

// Makes the table of count free slots, each with its own index (any previous
// table is freed first). VirtualKeys_Free frees it: no table, no slots, no
// touched keys.
void VirtualKeys_Create(int count);
void VirtualKeys_Free();

// The first free slot (flags 0), or null when none is free or there is no table.
SVirtualKeyDef* AllocateVirtualKey();
// Frees a slot (flags := 0); the index form only for 0 <= index < g_NumSoftwareKeys.
void FreeVirtualKey(SVirtualKeyDef* slot);
void FreeVirtualKey(int index);
// Frees every slot (room end).
void DeleteAllVirtualKeys();

// Once per input poll, after the host input was copied: every active touch
// contact is taken into GUI coordinates (g_ScreenToGUITransform) and tested
// against the active keys, then consumed (its state becomes 0). A key whose
// touch begins reads as pressed in that step, as held from the next step on
// while the touch stays, and as released in the step after it ends; the
// flags are or-ed into what the keyboard and mouse set in the same poll.
void ProcessVirtualKeys();

// Draws the shown keys after the step, inside the frame's drawing (the host's
// IO_Render calls it): opaque white rectangles in the debug-draw bracket, one
// triangle-list reservation of 6 vertices a key, GUI edges mapped onto the
// application surface's place in the window. Nothing when no key is shown.
void VirtualKeys_Render();

// The table in and out of a saved game state:
//   s32 852 (marker), s32 slot count, then per slot s16 flags, s16 index,
//   s32 left, top, right, bottom, width, height, reserved[0], reserved[1],
//   key, button (44 bytes a slot; 128 slots make 5,640 bytes).
// DeSerialise answers false and leaves the table as it was when the marker is
// not 852, when the count is negative or above the slots the table was made
// with, or when the buffer ends before the last slot; otherwise the count
// becomes g_NumSoftwareKeys and the slots are replaced.
void VirtualKeys_Serialise(IBuffer* buffer);
bool VirtualKeys_DeSerialise(IBuffer* buffer);
