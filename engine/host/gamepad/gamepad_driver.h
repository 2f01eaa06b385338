// The gamepad driver: up to four game controllers read through SDL's game
// controller API into the slots 0..3 of the gamepad table (gamepad.h), and
// the translation of the script's gamepad constants into pad codes.
//
// Callers: the input layer starts the driver (IO_Init; the first input
// poll starts it when start-up has not), polls it once per step
// (IO_Start_Step) and shuts it down (IO_Quit); the gamepad builtins
// translate their constants before every query. Main thread only.
//
// Every slot holds a pad of 26 buttons and 4 axes. Controllers are taken in
// SDL's device order: device i feeds slot i, so a controller that goes away
// shifts the following ones down by one slot at the next poll. A device SDL
// knows no controller mapping for connects as "Unrecognised Controller" and
// reads as all zeros. When SDL's joystick support cannot start, the four slots
// exist and stay disconnected.
//
// Buttons of a controller (value: 0 to 1; pressed: 1 while pressed, else 0):
//   0 A   1 B   2 X   3 Y   4 left shoulder   5 right shoulder   6 start
//   7..10 d-pad up, down, left, right        11..14 A, B, X, Y pressed
//   15, 16 left, right shoulder pressed      17..20 d-pad up..right pressed
//   21, 22 left, right trigger               23 right stick   24 left stick
//   25 back
// Axes: 0 left x, 1 left y, 2 right x, 3 right y, -1..1, up negative.
#pragma once

#include <cstdint>
#include <string>

constexpr int kGamepadSlots = 4;
constexpr int kGamepadButtons = 26;
constexpr int kGamepadAxes = 4;

// Per slot: 0 no usable controller, 1 standard profile (21 buttons, no
// axes), 2 extended profile (every SDL game controller).
extern int32_t g_PadType[kGamepadSlots];
// The values handed to FrGamePad::Update by the last poll of a controller.
extern float g_ButtonStates[kGamepadButtons];
extern float g_AxisStates[kGamepadAxes];

// Starts SDL's game-controller support and makes four disconnected pads in
// slots 0..3 (count 4); logs "GamepadInitM". Nothing when already started.
void GamepadInitM();
// Closes the controllers, destroys every pad of the table, sets the count to
// 0 and logs "GamepadQuitM"; SDL's game-controller support stops.
void GamepadQuitM();
// One driver poll (UpdateIOSControllers); starts the driver first when it
// has not been started.
void GamepadUpdateM();
// Connects, disconnects and feeds slots 0..3 from SDL's devices.
void UpdateIOSControllers();
// SDL's own game-controller mapping database for this platform as mapping
// text: one mapping string per line, in SDL's order; empty when SDL's
// game-controller support cannot start. The built-in mappings of the gamepad
// builtins.
std::string GamepadBuiltinMappingText();
bool GamepadSupportedM();
void GamepadReportFailureM();

// Script constant -> pad code for the button and axis queries. Values below
// 0x8000 are pad codes already and pass unchanged; others go through the
// tables below.
int TranslateGamepadButtonM(int pad, int constant);
int TranslateGamepadAxisM(int pad, int constant);
// Constants 32769..32784 (face buttons 1-4, shoulders, triggers, select,
// start, stick presses, d-pad) to button codes; -1 for a pad outside 0..3,
// a slot of type 0, a trigger of a standard-profile slot or any other
// constant.
int TranslateIOSGamepadButton(int pad, int constant);
// Constants 32785..32788 (left stick x, y, right stick x, y) to axes 0..3
// for an extended-profile slot; -1 otherwise.
int TranslateIOSGamepadAxis(int pad, int constant);

// Back to the start (tests): the driver stopped, its pads destroyed without
// events, the count 0; logs nothing.
void Gamepad_Reset();
