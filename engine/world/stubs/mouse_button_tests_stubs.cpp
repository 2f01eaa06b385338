// Stand-ins for the mouse-button tests (mouse_button_tests.h) until the input
// builtins exist: each accepts its call, leaves the result as it is and
// reports the call (stub_log.h).
#include "engine/world/mouse_button_tests.h"

#include "engine/support/stub_log.h"

void F_CheckMouseButton_Common(RValue&, CInstance*, CInstance*, int, int) {
    StubCall("F_CheckMouseButton_Common");
}
void F_CheckMouseButtonPressed_Common(RValue&, CInstance*, CInstance*, int, int) {
    StubCall("F_CheckMouseButtonPressed_Common");
}
void F_CheckMouseButtonReleased_Common(RValue&, CInstance*, CInstance*, int, int) {
    StubCall("F_CheckMouseButtonReleased_Common");
}
