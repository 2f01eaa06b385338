// The mouse-button tests behind the mouse builtins: button 1 to 5 tests that
// button of the device (held, pressed this step, released this step) and
// answers 0 or 1; -1 (any) answers 1 when any of them does; 0 (none) answers 1
// when none does; other values answer 0. The host's device-mouse builtins
// call them with the script's device, the plain mouse builtins with device 0.
// Main thread.
#pragma once

class CInstance;
struct RValue;

void F_CheckMouseButton_Common(RValue& result, CInstance* self, CInstance* other, int button, int device);
void F_CheckMouseButtonPressed_Common(RValue& result, CInstance* self, CInstance* other, int button,
                                      int device);
void F_CheckMouseButtonReleased_Common(RValue& result, CInstance* self, CInstance* other, int button,
                                       int device);
