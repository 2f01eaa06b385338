// The gamepad driver's entry points that the input layer calls: one driver
// poll per input poll, and the driver's shutdown. Main thread only.
#pragma once

// One driver poll: feeds the connected pads' slots (IO_Start_Step).
void GamepadUpdateM();
// Shuts the driver down and destroys the pads (IO_Quit).
void GamepadQuitM();
