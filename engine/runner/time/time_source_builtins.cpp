// The index API over the time-source trees, the time-source builtins and
// "call_later" / "call_cancel".
#include "engine/runner/time/time_source_builtins.h"

#include <cmath>
#include <limits>

#include "engine/script/code/builtin_args.h"
#include "engine/runner/frame/builtin_families.h"
#include "engine/support/console.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"

namespace {

bool IsSource(const CTimeSource* s) {
    return s->GetType() == eTimeSourceType_Configurable || s->GetType() == eTimeSourceType_SelfDestructing;
}
bool IsStateful(const CTimeSource* s) {
    return s->GetType() == eTimeSourceType_Stateful || s->GetType() == eTimeSourceType_Configurable;
}
bool IsMarked(const CTimeSource* s) {
    return IsSource(s) && static_cast<const CConfigurableTimeSource*>(s)->IsMarkedForDestruction();
}

void ReportMissing(int id) {
    dbg_csol.Output("Error: Index %d does not correspond to an existing time source\n", id);
}

// The global tree, then the game tree; marked sources count as gone.
CTimeSource* Find(int id) {
    CTimeSource* s = g_GlobalTimeSource.FindSourceWithId(id);
    if (s == nullptr) s = g_GameTimeSource.FindSourceWithId(id);
    return s != nullptr && !IsMarked(s) ? s : nullptr;
}

CTimeSource* FindOrReport(int id) {
    CTimeSource* s = Find(id);
    if (s == nullptr) ReportMissing(id);
    return s;
}

// A source (not a root) for the getters; null, with the index message only
// when nothing was found.
CConfigurableTimeSource* FindSourceForGetter(int id) {
    CTimeSource* s = FindOrReport(id);
    return s != nullptr && IsSource(s) ? static_cast<CConfigurableTimeSource*>(s) : nullptr;
}

// A source for Stop / Reset / Reconfigure; refused on a root with `refusal`.
CConfigurableTimeSource* FindSourceOrRefuse(int id, const char* refusal) {
    CTimeSource* s = FindOrReport(id);
    if (s == nullptr) return nullptr;
    if (!IsSource(s)) {
        dbg_csol.Output("%s", refusal);
        return nullptr;
    }
    return static_cast<CConfigurableTimeSource*>(s);
}

// The game root or a source for Start / Pause / Resume.
CStatefulTimeSource* FindStateful(int id) {
    CTimeSource* s = FindOrReport(id);
    if (s == nullptr) return nullptr;
    if (!IsStateful(s)) {
        dbg_csol.Output("Error: Cannot change the state of a stateless built-in time source\n");
        return nullptr;
    }
    return static_cast<CStatefulTimeSource*>(s);
}

// Deletes a source at once, or marks it while a callback of its subtree runs.
void DestroyOrMark(CTimeSource* s, bool tree) {
    if (s->FindLockedSource() != nullptr) {
        s->MarkForDestruction(tree);
        return;
    }
    s->GetDestroyingSource()->Destroy(s);
}

} // namespace

// ---------------------------------------------------------------------------
// Index API

int TimeSource_Create(int parent, double period, eTimeSourceUnits units, RValue* callback, RValue* args,
                      long long reps, eTimeSourceExpiryType expiry) {
    CTimeSource* node = FindOrReport(parent);
    if (node == nullptr) return -1;
    CConfigurableTimeSource* source = node->AddChild(period, units, callback, args, reps, expiry);
    if (source == nullptr) {
        dbg_csol.Output("Error: Failed to create the time source\n");
        return -1;
    }
    return source->GetId();
}

void TimeSource_Destroy(int id) {
    CTimeSource* s = FindOrReport(id);
    if (s == nullptr) return;
    if (!IsSource(s)) {
        dbg_csol.Output("Error: Cannot destroy a built-in time source\n");
        return;
    }
    if (s->GetNumChildren() > 0) {
        dbg_csol.Output(
            "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n", id);
        return;
    }
    DestroyOrMark(s, false);
}

void TimeSource_DestroyTree(int id) {
    CTimeSource* s = FindOrReport(id);
    if (s != nullptr) DestroyOrMark(s, true);
}

void TimeSource_Start(int id) {
    if (CStatefulTimeSource* s = FindStateful(id)) s->Start();
}

void TimeSource_Pause(int id) {
    if (CStatefulTimeSource* s = FindStateful(id)) s->Pause();
}

void TimeSource_Resume(int id) {
    if (CStatefulTimeSource* s = FindStateful(id)) s->Resume();
}

void TimeSource_Stop(int id) {
    if (CConfigurableTimeSource* s = FindSourceOrRefuse(id, "Error: Cannot stop a built-in time source\n"))
        s->Stop();
}

void TimeSource_Reset(int id) {
    if (CConfigurableTimeSource* s = FindSourceOrRefuse(id, "Error: Cannot reset a built-in time source\n"))
        s->Reset();
}

void TimeSource_Reconfigure(int id, double period, eTimeSourceUnits units, RValue* callback, RValue* args,
                            long long reps, eTimeSourceExpiryType expiry) {
    if (CConfigurableTimeSource* s = FindSourceOrRefuse(id, "Error: Cannot reset a built-in time source\n"))
        s->Reconfigure(period, units, callback, args, reps, expiry);
}

double TimeSource_GetPeriod(int id) {
    CConfigurableTimeSource* s = FindSourceForGetter(id);
    return s != nullptr ? s->GetPeriod() : -1.0;
}

long long TimeSource_GetRepsCompleted(int id) {
    CConfigurableTimeSource* s = FindSourceForGetter(id);
    return s != nullptr ? s->GetRepsCompleted() : -1;
}

long long TimeSource_GetRepsRemaining(int id) {
    CConfigurableTimeSource* s = FindSourceForGetter(id);
    return s != nullptr ? s->GetRepsRemaining() : -1;
}

eTimeSourceUnits TimeSource_GetUnits(int id) {
    CConfigurableTimeSource* s = FindSourceForGetter(id);
    return s != nullptr ? s->GetUnits() : static_cast<eTimeSourceUnits>(-1);
}

double TimeSource_GetTimeRemaining(int id) {
    CConfigurableTimeSource* s = FindSourceForGetter(id);
    return s != nullptr ? s->GetTimeRemaining() : -1.0;
}

int TimeSource_GetParent(int id) {
    CConfigurableTimeSource* s = FindSourceForGetter(id);
    return s != nullptr && s->GetParent() != nullptr ? s->GetParent()->GetId() : -1;
}

eTimeSourceState TimeSource_GetState(int id) {
    CTimeSource* s = FindOrReport(id);
    if (s == nullptr || !IsStateful(s)) return static_cast<eTimeSourceState>(-1);
    return static_cast<CStatefulTimeSource*>(s)->GetState();
}

cOwningArrayDelete<CConfigurableTimeSource*>* TimeSource_GetChildren(int id) {
    CTimeSource* s = FindOrReport(id);
    return s != nullptr ? &s->GetChildren() : nullptr;
}

bool TimeSource_Exists(int id) {
    return Find(id) != nullptr;
}

// ---------------------------------------------------------------------------
// call_later, tempo, count

int CallLater(double period, eTimeSourceUnits units, RValue* callback, bool loop) {
    CSelfDestructingTimeSource* source = g_SDTimeSourceParent.AddChild(period, units, callback, loop);
    if (source == nullptr) {
        dbg_csol.Output("Error: Failed to create the time source\n");
        return -1;
    }
    return source->GetId();
}

void CallCancel(int id) {
    CTimeSource* s = g_SDTimeSourceParent.FindSourceWithId(id);
    if (s == nullptr) {
        ReportMissing(id);
        return;
    }
    if (s == &g_SDTimeSourceParent) {
        dbg_csol.Output("Error: Cannot destroy a built-in time source\n");
        return;
    }
    DestroyOrMark(s, false);
}

double Time_SecondsToBPM(double seconds) {
    return seconds > 0 ? 60.0 / seconds : std::numeric_limits<double>::infinity();
}

double Time_BPMToSeconds(double bpm) {
    return bpm > 0 ? 60.0 / bpm : std::numeric_limits<double>::infinity();
}

int CountTimeSources() {
    int n = 0;
    g_GlobalTimeSource.Count(n);
    g_GameTimeSource.Count(n);
    g_SDTimeSourceParent.Count(n);
    return n - 3;
}

// ---------------------------------------------------------------------------
// Builtins

namespace {

// The settings shared by "time_source_create" and "time_source_reconfigure":
// (node id, period, units, callback[, args[, reps[, expiry]]]).
struct SourceSettings {
    int id;
    double period;
    eTimeSourceUnits units;
    RValue* callback;
    RValue* args = nullptr;
    long long reps = 1;
    eTimeSourceExpiryType expiry = eTimeSourceExpiry_After;
};

// False (after the count error) for a count outside 4..7; the count is checked
// before any argument is read.
bool ReadSettings(const char* name, int argc, RValue* args, SourceSettings& out) {
    if (argc < 4 || argc > 7) {
        OvError("%s: 4-7 arguments are required", name);
        return false;
    }
    out.id = OvGetInt32(args, 0);
    out.period = OvGetReal(args, 1);
    out.units = static_cast<eTimeSourceUnits>(OvGetInt32(args, 2));
    out.callback = &args[3];
    if (argc >= 5) out.args = &args[4];
    if (argc >= 6) out.reps = OvGetInt64(args, 5);
    if (argc >= 7) out.expiry = static_cast<eTimeSourceExpiryType>(OvGetInt32(args, 6));
    return true;
}

// An answer of exactly -1 (a failure, or a count without end) reads as undefined.
void SetNumberOrUndefined(RValue& result, double value) {
    if (value == -1.0)
        InitUndefined(result);
    else
        InitReal(result, value);
}

int IdArg(int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    return OvGetInt32(a.get(), 0);
}

} // namespace

void F_TimeSourceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1);
    SourceSettings s;
    if (!ReadSettings("time_source_create", argc, args, s)) return;
    InitReal(result, TimeSource_Create(s.id, s.period, s.units, s.callback, s.args, s.reps, s.expiry));
}

void F_TimeSourceReconfigure(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    SourceSettings s;
    if (!ReadSettings("time_source_reconfigure", argc, args, s)) return;
    TimeSource_Reconfigure(s.id, s.period, s.units, s.callback, s.args, s.reps, s.expiry);
}

void F_TimeSourceDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    int id = IdArg(argc, args);
    if (BoolArgOr(argc, args, 1, false))
        TimeSource_DestroyTree(id);
    else
        TimeSource_Destroy(id);
}

void F_TimeSourceStart(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    TimeSource_Start(IdArg(argc, args));
}

void F_TimeSourceStop(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    TimeSource_Stop(IdArg(argc, args));
}

void F_TimeSourcePause(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    TimeSource_Pause(IdArg(argc, args));
}

void F_TimeSourceResume(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    TimeSource_Resume(IdArg(argc, args));
}

void F_TimeSourceReset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    TimeSource_Reset(IdArg(argc, args));
}

void F_TimeSourceGetPeriod(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumberOrUndefined(result, TimeSource_GetPeriod(IdArg(argc, args)));
}

void F_TimeSourceGetRepsCompleted(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumberOrUndefined(result, (double)TimeSource_GetRepsCompleted(IdArg(argc, args)));
}

void F_TimeSourceGetRepsRemaining(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumberOrUndefined(result, (double)TimeSource_GetRepsRemaining(IdArg(argc, args)));
}

void F_TimeSourceGetUnits(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, (double)TimeSource_GetUnits(IdArg(argc, args)));
}

void F_TimeSourceGetTimeRemaining(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumberOrUndefined(result, TimeSource_GetTimeRemaining(IdArg(argc, args)));
}

void F_TimeSourceGetState(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, (double)TimeSource_GetState(IdArg(argc, args)));
}

void F_TimeSourceGetParent(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumberOrUndefined(result, (double)TimeSource_GetParent(IdArg(argc, args)));
}

void F_TimeSourceGetChildren(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    cOwningArrayDelete<CConfigurableTimeSource*>* children = TimeSource_GetChildren(IdArg(argc, args));
    if (children == nullptr) return;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    InitArray(result, array);
    int n = static_cast<int>(children->m_length);
    if (n == 0 || !Array_SetLength(array, n)) return;
    for (int i = 0; i < n; ++i)
        InitReal(*Array_GetEntry(array, i), (double)children->m_pArray[i]->GetId());
}

void F_TimeSourceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitBool(result, TimeSource_Exists(IdArg(argc, args)));
}

void F_TimeSecondsToBPM(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InitReal(result, Time_SecondsToBPM(OvGetReal(a.get(), 0)));
}

void F_TimeBPMToSeconds(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    InitReal(result, Time_BPMToSeconds(OvGetReal(a.get(), 0)));
}

void F_CallLater(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1);
    // Without the callback there is nothing to call: refuse rather than read
    // past the arguments.
    if (argc < 3) {
        OvErrorC("call_later: at least 3 arguments are required");
        return;
    }
    double period = OvGetReal(args, 0);
    auto units = static_cast<eTimeSourceUnits>(OvGetInt32(args, 1));
    bool loop = BoolArgOr(argc, args, 3, false);
    InitReal(result, CallLater(period, units, &args[2], loop));
}

void F_CallCancel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitUndefined(result);
    CallCancel(IdArg(argc, args));
}

void InitTimeFunctions() {
    Function_Add("time_source_create", F_TimeSourceCreate, -1, false);
    Function_Add("time_source_destroy", F_TimeSourceDestroy, -1, false);
    Function_Add("time_source_start", F_TimeSourceStart, 1, false);
    Function_Add("time_source_stop", F_TimeSourceStop, 1, false);
    Function_Add("time_source_pause", F_TimeSourcePause, 1, false);
    Function_Add("time_source_resume", F_TimeSourceResume, 1, false);
    Function_Add("time_source_reset", F_TimeSourceReset, 1, false);
    Function_Add("time_source_reconfigure", F_TimeSourceReconfigure, -1, false);
    Function_Add("time_source_get_period", F_TimeSourceGetPeriod, 1, false);
    Function_Add("time_source_get_reps_completed", F_TimeSourceGetRepsCompleted, 1, false);
    Function_Add("time_source_get_reps_remaining", F_TimeSourceGetRepsRemaining, 1, false);
    Function_Add("time_source_get_units", F_TimeSourceGetUnits, 1, false);
    Function_Add("time_source_get_time_remaining", F_TimeSourceGetTimeRemaining, 1, false);
    Function_Add("time_source_get_state", F_TimeSourceGetState, 1, false);
    Function_Add("time_source_get_parent", F_TimeSourceGetParent, 1, false);
    Function_Add("time_source_get_children", F_TimeSourceGetChildren, 1, false);
    Function_Add("time_source_exists", F_TimeSourceExists, 1, false);
    Function_Add("time_seconds_to_bpm", F_TimeSecondsToBPM, 1, false);
    Function_Add("time_bpm_to_seconds", F_TimeBPMToSeconds, 1, false);
    Function_Add("call_later", F_CallLater, -1, false);
    Function_Add("call_cancel", F_CallCancel, 1, false);
}
