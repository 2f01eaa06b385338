// The script face of the time-source trees (time_source.h): an index API that
// finds sources by id and applies the tree operations with checks and console
// messages, the time-source builtins, "call_later" / "call_cancel", the tempo
// conversions, and the source count for the debug listing.
//
// Lookups search the global tree, then the game tree; the "call_later" tree is
// reached only by CallCancel. A missing id, or a source marked for destruction,
// writes "Error: Index %d does not correspond to an existing time source\n" on
// dbg_csol and gives the failure result (-1, null, or false with no message
// for TimeSource_Exists). Operations refused on the roots write their own
// message. None of these raise script errors; bad settings do (validation of
// CConfigurableTimeSource::Reconfigure), and so do wrong argument counts of
// the builtins.
//
// Main thread only.
#pragma once

#include "engine/runner/time/time_source.h"

class CInstance;

// --- index API ---------------------------------------------------------------------
// A new source below the node `parent` (global root, game root or a source);
// its id, or -1 (with "Error: Failed to create the time source\n" when the
// creation itself failed).
int TimeSource_Create(int parent, double period, eTimeSourceUnits units, RValue* callback, RValue* args,
                      long long reps, eTimeSourceExpiryType expiry);
// Deletes a childless source (marks it while its callback runs). Refused for
// the roots and for sources with children.
void TimeSource_Destroy(int id);
// Deletes the node's subtree (the node too unless it is a root); marks it
// instead while a source of the subtree runs its callback.
void TimeSource_DestroyTree(int id);
// Start / Pause / Resume: the game root or a source.
void TimeSource_Start(int id);
void TimeSource_Pause(int id);
void TimeSource_Resume(int id);
// Stop / Reset / Reconfigure: sources only.
void TimeSource_Stop(int id);
void TimeSource_Reset(int id);
void TimeSource_Reconfigure(int id, double period, eTimeSourceUnits units, RValue* callback, RValue* args,
                            long long reps, eTimeSourceExpiryType expiry);
// Getters of sources; -1 for a root (no message) or a failed lookup.
double TimeSource_GetPeriod(int id);
long long TimeSource_GetRepsCompleted(int id);
long long TimeSource_GetRepsRemaining(int id);
eTimeSourceUnits TimeSource_GetUnits(int id);
double TimeSource_GetTimeRemaining(int id);
int TimeSource_GetParent(int id);
// The game root or a source; -1 otherwise.
eTimeSourceState TimeSource_GetState(int id);
// The node's children array (owned by the node), or null.
cOwningArrayDelete<CConfigurableTimeSource*>* TimeSource_GetChildren(int id);
// True for a found source that is not marked; writes nothing.
bool TimeSource_Exists(int id);

// --- call_later ------------------------------------------------------------------
// A self-deleting source on the "call_later" root, counting at once on real
// time; its id, or -1.
int CallLater(double period, eTimeSourceUnits units, RValue* callback, bool loop);
// Deletes (or, while its callback runs, marks) a source of the "call_later" tree.
void CallCancel(int id);

// 60 / x for x above 0, else positive infinity.
double Time_SecondsToBPM(double seconds);
double Time_BPMToSeconds(double bpm);
// Sources in the three trees without the roots, marked ones included.
int CountTimeSources();

// Registers the builtins below with Function_Add, in this order.
void InitTimeFunctions();

// --- builtins --------------------------------------------------------------------
void F_TimeSourceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceStart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceStop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourcePause(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceResume(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceReset(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceReconfigure(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceGetPeriod(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceGetRepsCompleted(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceGetRepsRemaining(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceGetUnits(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceGetTimeRemaining(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceGetState(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceGetParent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceGetChildren(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSourceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeSecondsToBPM(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimeBPMToSeconds(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "call_later": fewer than 3 arguments raise "call_later: at least 3 arguments are required".
void F_CallLater(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CallCancel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
