// The keyboard and mouse phases of the update: keyboard, key-press and
// key-release events from the keys of the input state, mouse button, global
// button, enter/leave and wheel events from the buttons and the mouse
// position. Both read the state that the input step of the same frame
// prepared (io_state.h) and use the dispatch pattern (event_phases.h).
// Main thread only.
#pragma once

// Keyboard phase: for codes 8..255 in order, keyboard event (type 5) while
// down or pressed, key-press event (9) when pressed, key-release event (10)
// when released; then events 1 ("any key") of each type when some key (or a
// special key) was in that state, else events 0 ("no key").
void HandleKeyboard();
// One dispatch pass of keyboard / key-press / key-release event `key`.
void HandleKey(int key);
void HandleKeyPress(int key);
void HandleKeyRelease(int key);

// Mouse phase; nothing at all while the main window is not visible
// (g_pMainWindow null or hidden). The gesture step (g_RunnerFrameServices.handleGestures, newer runner
// mode, only when some object has a gesture event), then the held and pressed
// blocks (older mode: held first; newer mode: pressed first), the released
// block, mouse enter and leave, and the wheel events.
void HandleMouse();
// Mouse event `number` on the instances under the mouse (precise collision
// test at the phase's mouse position).
void HandleButton(int number);
// Mouse event `number` on every instance whose object has it.
void HandleMouseGlobal(int number);
// The same operation under its legacy name.
void HandleJoy(int number);
// Updates every mouse-over state (objects with enter, then with leave events;
// once per instance per step), then performs mouse enter (6, 10) on
// instances that came under the mouse and mouse leave (6, 11) on those that
// left it. A new instance starts as not under the mouse (state 2).
void HandleEnter();

