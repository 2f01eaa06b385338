// Gesture builtins: thresholds in seconds, inches, degrees and the tap mode.
#include "engine/runner/gestures/gesture_builtins.h"

#include "engine/runner/gestures/gestures.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ov_rvalue.h"

namespace {

// Seconds to whole microseconds (truncated) and back.
int64_t Micros(double seconds) {
    return (int64_t)(seconds * 1000000.0);
}
double Seconds(int64_t micros) {
    return (double)micros / 1000000.0;
}

template <int64_t* Setting> void SetTime(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    *Setting = Micros(OvGetReal(a.get(), 0));
}
template <float* Setting> void SetFloat(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    *Setting = OvGetFloat(a.get(), 0);
}
void SetTapCount(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_GestureUseTapCount = OvGetBool(a.get(), 0);
}
template <int64_t* Setting> void GetTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Seconds(*Setting));
}
template <float* Setting> void GetFloat(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, (double)*Setting);
}
void GetTapCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_GestureUseTapCount ? 1.0 : 0.0);
}

const BuiltinRow kRows[] = {
    {"gesture_drag_time", SetTime<&g_GestureDragTriggerTime>, 1},
    {"gesture_drag_distance", SetFloat<&g_GestureDragTriggerDistance>, 1},
    {"gesture_flick_speed", SetFloat<&g_GestureFlickTriggerSpeed>, 1},
    {"gesture_double_tap_time", SetTime<&g_GestureDoubleTapTriggerTime>, 1},
    {"gesture_double_tap_distance", SetFloat<&g_GestureDoubleTapTriggerDistance>, 1},
    {"gesture_pinch_distance", SetFloat<&g_GesturePinchTriggerDistance>, 1},
    {"gesture_pinch_angle_towards", SetFloat<&g_GesturePinchPointAngleTowardsThreshold>, 1},
    {"gesture_pinch_angle_away", SetFloat<&g_GesturePinchPointAngleAwayThreshold>, 1},
    {"gesture_rotate_time", SetTime<&g_GestureRotateTriggerTime>, 1},
    {"gesture_rotate_angle", SetFloat<&g_GestureRotateTriggerAngle>, 1},
    {"gesture_tap_count", SetTapCount, 1},
    {"gesture_get_drag_time", GetTime<&g_GestureDragTriggerTime>, 0},
    {"gesture_get_drag_distance", GetFloat<&g_GestureDragTriggerDistance>, 0},
    {"gesture_get_flick_speed", GetFloat<&g_GestureFlickTriggerSpeed>, 0},
    {"gesture_get_double_tap_time", GetTime<&g_GestureDoubleTapTriggerTime>, 0},
    {"gesture_get_double_tap_distance", GetFloat<&g_GestureDoubleTapTriggerDistance>, 0},
    {"gesture_get_pinch_distance", GetFloat<&g_GesturePinchTriggerDistance>, 0},
    {"gesture_get_pinch_angle_towards", GetFloat<&g_GesturePinchPointAngleTowardsThreshold>, 0},
    {"gesture_get_pinch_angle_away", GetFloat<&g_GesturePinchPointAngleAwayThreshold>, 0},
    {"gesture_get_rotate_time", GetTime<&g_GestureRotateTriggerTime>, 0},
    {"gesture_get_rotate_angle", GetFloat<&g_GestureRotateTriggerAngle>, 0},
    {"gesture_get_tap_count", GetTapCount, 0},
};

} // namespace

void AddGestureFunctions() {
    if (!g_isTarsel) return;
    Function_AddRows(kRows, false);
}
