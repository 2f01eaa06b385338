// The collector builtins: switching the collector, asking for a collection,
// its per-frame marking budget and the statistics of its last collection.
//
// Registered by InitMiscFunctions (only for data files of the current format),
// with these argument counts:
//   gc_collect 0, gc_enable 1, gc_is_enabled 0, gc_get_stats 0,
//   gc_target_frame_time 1, gc_get_target_frame_time 1 (reads none)
//
// They only read and write the collector's settings and scheduler state
// (gc_collector.h); the collection itself runs at the frame's collector step.
// Main thread only.
#pragma once

class CInstance;
struct RValue;

// gc_collect(): the next collector step runs even while the collector is off
// and collects generation 3. Result untouched (undefined).
void F_GCCollect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// gc_enable(on): stores the bool (OvGetBool) in the collection switch.
void F_GCEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// gc_is_enabled(): the number 1 while the switch is on, else 0.
void F_GCIsEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// gc_get_stats(): a new generic struct with, in this order, the numbers
// "objects_touched", "objects_collected", "traversal_time" (of the last
// collected generation when a collection step ran this frame, else 0),
// "collection_time", "gc_frame", "generation_collected", "num_generations" (5)
// and "num_objects_in_generation", a new array of 5 numbers: live objects per
// generation.
void F_GCGetStats(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// gc_target_frame_time(t): stores the int64 marking budget in microseconds;
// a negative t stores 0.
void F_GCTargetFrameTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// gc_get_target_frame_time(): the stored budget as an int64.
void F_GCGetTargetFrameTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
