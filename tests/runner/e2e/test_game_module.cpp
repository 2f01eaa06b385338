// A game module for the end-to-end test: every compiled event writes one
// line "E2E <event> <object> ..." on the release console, and a few events
// drive the game (alarms, a spawned instance, room changes, restart, end).
// The current-format games' code works as compiled game code does: variables
// and builtins through the module's tables, bound by name at load, builtins
// called by id, a constructor script run through "@@NewFRLObject@@".
// Built only into velmora_testgame (VELMORA_TESTGAME); the test suite's glob
// also sees this file, which is then empty.
#ifdef VELMORA_TESTGAME

#include "tests/runner/e2e/test_game_layout.h"

#include "engine/host/input/io_state.h"
#include "engine/support/console.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/sequence/timeline.h"

#include <initializer_list>

namespace {

using namespace e2e;

const char* ObjectName(int index) {
    switch (index) {
    case kObjControl:
        return "control";
    case kObjPersistent:
        return "persistent";
    case kObjSpawn:
        return "spawn";
    case kObjControlB:
        return "controlB";
    }
    return "?";
}

void Log(const char* event, CInstance* self) {
    rel_csol.Output("E2E %s %s %d\n", event, ObjectName(self->i_objectindex), self->i_id);
}

int g_beginSteps = 0; // begin steps of the control object in this game
int g_roomBSteps = 0; // steps of room B's control object in this visit
bool g_restarted = false;
int g_timeline = -1;

void Control_Create(CInstance* self, CInstance*) {
    Log("create", self);
    g_beginSteps = 0;
}
void Control_BeginStep(CInstance* self, CInstance*) {
    ++g_beginSteps;
    rel_csol.Output("E2E begin_step control %d step=%d\n", self->i_id, g_beginSteps);
    if (g_beginSteps == 3) Command_GotoRoom(kRoomB, 0);
}
void Control_Step(CInstance* self, CInstance*) {
    Log("step", self);
    if (g_beginSteps == 1) {
        self->SetTimer(0, 1);
        self->SetTimer(1, 0);
        Run_Room->AddInstance(0.0f, 0.0f, kObjSpawn);
    }
}
void Control_EndStep(CInstance* self, CInstance*) {
    Log("end_step", self);
}
void Control_Alarm0(CInstance* self, CInstance*) {
    Log("alarm0", self);
}
void Control_Alarm1(CInstance* self, CInstance*) {
    Log("alarm1", self);
}
void Control_Draw(CInstance* self, CInstance*) {
    Log("draw", self);
}
void Any_RoomStart(CInstance* self, CInstance*) {
    Log("room_start", self);
}
void Any_RoomEnd(CInstance* self, CInstance*) {
    Log("room_end", self);
}
void Control_GameStart(CInstance* self, CInstance*) {
    Log("game_start", self);
    // A timeline with one moment at step 1, run by the control object.
    if (g_timeline < 0) {
        g_timeline = TimeLine_Add("tl_e2e");
        CEvent* moment = new CEvent();
        moment->m_pCode = new CCode(kCodeTimelineMoment, false);
        TimeLine_Data(g_timeline)->AddEvent(1, moment);
    }
    CPathAndTimeline* record = self->GetPathRecord();
    record->i_timelineindex = g_timeline;
    record->i_timelineposition = 0.0f;
    record->i_timelineprevposition = 0.0f;
    record->i_timelinespeed = 1.0f;
    self->m_Instflags |= 0x800;
}
void Any_GameEnd(CInstance* self, CInstance*) {
    Log("game_end", self);
}
void Spawn_Step(CInstance* self, CInstance*) {
    Log("step", self);
}
void Persistent_Create(CInstance* self, CInstance*) {
    Log("create", self);
}
void Persistent_Step(CInstance* self, CInstance*) {
    Log("step", self);
    // Input replayed from a frame-record file shows here.
    if (IO_Key_Pressed('A')) rel_csol.Output("E2E key_pressed A io_frame=%d\n", g_IOFrameCount);
}
void TimelineMoment(CInstance* self, CInstance*) {
    Log("timeline", self);
}
void ControlB_Create(CInstance* self, CInstance*) {
    Log("create", self);
    g_roomBSteps = 0;
}
void ControlB_Step(CInstance* self, CInstance*) {
    Log("step", self);
    ++g_roomBSteps;
    if (!g_restarted && g_roomBSteps == 2) {
        g_restarted = true;
        Command_RestartGame();
    } else if (g_restarted && g_roomBSteps == 1) {
        Command_EndGame();
    }
}

// --- the current-format games -----------------------------------------------------
// The variable table: the module's own names first (their count is both the
// global and the instance count), then the built-in variables it reads.
OvVariableRecord g_varPair{"pair", -1};
OvVariableRecord g_varFirst{"first", -1};
OvVariableRecord g_varSecond{"second", -1};
OvVariableRecord g_varLayer{"layer", -1};
OvVariableRecord g_varRoomSpeed{"room_speed", -1};
OvVariableRecord* g_vars[] = {&g_varPair, &g_varFirst, &g_varSecond, &g_varLayer, &g_varRoomSpeed, nullptr};
constexpr int kOwnVariables = 3;

// The builtin-id table.
OvVariableRecord g_fnNew{"@@NewFRLObject@@", -1};
OvVariableRecord g_fnMethod{"method", -1};
OvVariableRecord g_fnCallLater{"call_later", -1};
OvVariableRecord g_fnSourceCreate{"time_source_create", -1};
OvVariableRecord g_fnSourceStart{"time_source_start", -1};
OvVariableRecord g_fnGcEnable{"gc_enable", -1};
OvVariableRecord g_fnGcTargetTime{"gc_target_frame_time", -1};
OvVariableRecord g_fnGcGetTargetTime{"gc_get_target_frame_time", -1};
OvVariableRecord g_fnGcCollect{"gc_collect", -1};
OvVariableRecord g_fnGcStats{"gc_get_stats", -1};
OvVariableRecord g_fnStructGet{"variable_struct_get", -1};
OvVariableRecord* g_funcs[] = {&g_fnNew,         &g_fnMethod,   &g_fnCallLater,    &g_fnSourceCreate,
                               &g_fnSourceStart, &g_fnGcEnable, &g_fnGcTargetTime, &g_fnGcGetTargetTime,
                               &g_fnGcCollect,   &g_fnGcStats,  &g_fnStructGet,    nullptr};

// Script records of the script rows: the script's id once bound.
OvVariableRecord g_scriptPair{"frl_Script_Pair", 100000 + kCodeScriptPair};
OvVariableRecord g_scriptOnLater{"frl_Script_OnLater", 100000 + kCodeScriptOnLater};
OvVariableRecord g_scriptOnSource{"frl_Script_OnSource", 100000 + kCodeScriptOnSource};

constexpr int kUnitsFrames = 1; // time_source_units_frames

// Calls the builtin a record names by its bound id.
OvRValue CallBuiltin(CInstance* self, const OvVariableRecord& fn, std::initializer_list<OvRValue*> args) {
    OvRValue result;
    OvRValue* argv[8] = {};
    int argc = 0;
    for (OvRValue* a : args)
        argv[argc++] = a;
    OvFRL_CallLegacyFunction(self, self, result, argc, fn.id, argv);
    return result;
}

OvRValue Text(const char* text) {
    OvRValue v;
    OvCreateString(&v, text);
    return v;
}

double Number(const RValue& v) {
    return REAL_RValue_Ex(&v);
}

// A built-in variable of the running instance, and a global built-in.
OvRValue OwnBuiltin(CInstance* self, const OvVariableRecord& var) {
    OvRValue v;
    Variable_GetValue_Direct(reinterpret_cast<OvObjectBase*>(self), var.id, ARRAY_INDEX_NO_INDEX, &v, false,
                             false);
    return v;
}
OvRValue GlobalBuiltin(CInstance* self, const OvVariableRecord& var) {
    OvRValue v;
    Variable_GetBuiltIn_Direct(reinterpret_cast<OvObjectBase*>(self), var.id, ARRAY_INDEX_NO_INDEX, &v);
    return v;
}

// Writes an own user variable of an object (a struct or the global object).
void Store(OvObjectBase* obj, const OvVariableRecord& var, const OvRValue& value) {
    OvContextStackScope onStack(obj);
    *static_cast<OvRValue*>(obj->GetOvVarRefL(var.id)) = value;
}

// new Pair(first, second); logs what the struct holds, read back both by
// name through a builtin and through its slot.
OvRValue NewPair(CInstance* self, const char* who, int first, int second) {
    OvRValue ctor(g_scriptPair.id), a(first), b(second);
    OvRValue pair = CallBuiltin(self, g_fnNew, {&ctor, &a, &b});
    OvRValue name = Text("first");
    OvRValue byName = CallBuiltin(self, g_fnStructGet, {&pair, &name});
    OvRValue bySlot;
    OvFRL_Variable_GetValue(pair, g_varSecond.id, ARRAY_INDEX_NO_INDEX, &bySlot, false, false);
    rel_csol.Output("E2E %s pair first=%g second=%g\n", who, Number(byName), Number(bySlot));
    return pair;
}

int g_directorSteps = 0;

void Director_Create(CInstance* self, CInstance*) {
    g_directorSteps = 0;
    rel_csol.Output("E2E create director %d layer=%g\n", self->i_id, Number(OwnBuiltin(self, g_varLayer)));
}
void Marker_Create(CInstance* self, CInstance*) {
    rel_csol.Output("E2E create marker %d layer=%g\n", self->i_id, Number(OwnBuiltin(self, g_varLayer)));
}
void Director_GameStart(CInstance* self, CInstance*) {
    rel_csol.Output("E2E game_start director room_speed=%g\n", Number(GlobalBuiltin(self, g_varRoomSpeed)));
    // Collection on (a headless run starts with it off) with a marking budget.
    OvRValue on(true), budget(250);
    CallBuiltin(self, g_fnGcEnable, {&on});
    CallBuiltin(self, g_fnGcTargetTime, {&budget});
    rel_csol.Output("E2E gc target=%g\n", Number(CallBuiltin(self, g_fnGcGetTargetTime, {})));
    // global.pair = new Pair(3, 4)
    Store(g_pGlobal, g_varPair, NewPair(self, "director", 3, 4));
}
void Director_RoomStart(CInstance*, CInstance*) {
    rel_csol.Output("E2E room_start director\n");
}
void Director_BeginStep(CInstance*, CInstance*) {
    ++g_directorSteps;
    rel_csol.Output("E2E begin_step director step=%d\n", g_directorSteps);
}
void Director_Step(CInstance* self, CInstance*) {
    rel_csol.Output("E2E step director step=%d\n", g_directorSteps);
    if (g_directorSteps == 1) {
        // call_later(2, time_source_units_frames, method(undefined, OnLater))
        OvRValue none, script(g_scriptOnLater.id);
        InitUndefined(none);
        OvRValue callback = CallBuiltin(self, g_fnMethod, {&none, &script});
        OvRValue period(2), units(kUnitsFrames);
        CallBuiltin(self, g_fnCallLater, {&period, &units, &callback});
        // A game time source calling OnSource every frame, twice.
        OvRValue parent(1), every(1), onSource(g_scriptOnSource.id), reps(2);
        OvRValue args;
        InitArray(args, ARRAY_RefAlloc());
        OvRValue source =
            CallBuiltin(self, g_fnSourceCreate, {&parent, &every, &units, &onSource, &args, &reps});
        CallBuiltin(self, g_fnSourceStart, {&source});
    } else if (g_directorSteps == 2) {
        CallBuiltin(self, g_fnGcCollect, {});
    } else if (g_directorSteps == 4) {
        // The struct held by the global variable lived through the collections.
        OvRValue pair;
        OvFRL_Variable_GetValue(-5, g_varPair.id, ARRAY_INDEX_NO_INDEX, &pair, false, false);
        OvRValue name = Text("first");
        OvRValue stats = CallBuiltin(self, g_fnGcStats, {});
        OvRValue frame = Text("gc_frame");
        rel_csol.Output("E2E kept pair first=%g collections=%g\n",
                        Number(CallBuiltin(self, g_fnStructGet, {&pair, &name})),
                        Number(CallBuiltin(self, g_fnStructGet, {&stats, &frame})));
        Command_EndGame();
    }
}
void Director_GameEnd(CInstance*, CInstance*) {
    rel_csol.Output("E2E game_end director\n");
}

// The follow-on game: its own header, scripts in another order (the module's
// records are bound again), one step, then the end.
void FollowOn_Create(CInstance* self, CInstance*) {
    rel_csol.Output("E2E create follow_on %d layer=%g room_speed=%g\n", self->i_id,
                    Number(OwnBuiltin(self, g_varLayer)), Number(GlobalBuiltin(self, g_varRoomSpeed)));
    NewPair(self, "follow_on", 5, 6);
}
void FollowOn_Step(CInstance*, CInstance*) {
    rel_csol.Output("E2E step follow_on\n");
    Command_EndGame();
}
void FollowOn_GameEnd(CInstance*, CInstance*) {
    rel_csol.Output("E2E game_end follow_on\n");
}

// Scripts: (self, other, result, argument count, argument pointers).
// The constructor names its struct, takes the script's static object as its
// prototype and fills its fields.
OvRValue& Script_Pair(CInstance* self, CInstance*, OvRValue& result, int argc, OvRValue** args) {
    OvObjectBase* obj = reinterpret_cast<OvObjectBase*>(self);
    OvFRL_SetObjectConstructorName(self, "Pair");
    OvFRL_SetStaticObject(self, reinterpret_cast<CInstance*>(OvFRL_GetStaticObject(g_scriptPair.id)));
    OvRValue undefined;
    InitUndefined(undefined);
    Store(obj, g_varFirst, argc > 0 ? *args[0] : undefined);
    Store(obj, g_varSecond, argc > 1 ? *args[1] : undefined);
    return result;
}
OvRValue& Script_OnLater(CInstance*, CInstance*, OvRValue& result, int, OvRValue**) {
    rel_csol.Output("E2E call_later step=%d\n", g_directorSteps);
    return result;
}
OvRValue& Script_OnSource(CInstance*, CInstance*, OvRValue& result, int, OvRValue**) {
    rel_csol.Output("E2E time_source step=%d\n", g_directorSteps);
    return result;
}

// Rows in the order of the Code enumeration: row k is code entry k.
#define ROW(index, fn)                                                                                       \
    { "frl_Object_" #fn, reinterpret_cast<OvAnyFn>(fn), nullptr }
SOvFuncRow g_rows[] = {
    ROW(kCodeControlCreate, Control_Create),
    ROW(kCodeControlBeginStep, Control_BeginStep),
    ROW(kCodeControlStep, Control_Step),
    ROW(kCodeControlEndStep, Control_EndStep),
    ROW(kCodeControlAlarm0, Control_Alarm0),
    ROW(kCodeControlAlarm1, Control_Alarm1),
    ROW(kCodeControlDraw, Control_Draw),
    ROW(kCodeRoomStart, Any_RoomStart),
    ROW(kCodeRoomEnd, Any_RoomEnd),
    ROW(kCodeControlGameStart, Control_GameStart),
    ROW(kCodeGameEnd, Any_GameEnd),
    ROW(kCodeSpawnStep, Spawn_Step),
    ROW(kCodePersistentCreate, Persistent_Create),
    ROW(kCodePersistentStep, Persistent_Step),
    ROW(kCodeTimelineMoment, TimelineMoment),
    ROW(kCodeControlBCreate, ControlB_Create),
    ROW(kCodeControlBStep, ControlB_Step),
    ROW(kCodeDirectorCreate, Director_Create),
    ROW(kCodeDirectorGameStart, Director_GameStart),
    ROW(kCodeDirectorRoomStart, Director_RoomStart),
    ROW(kCodeDirectorBeginStep, Director_BeginStep),
    ROW(kCodeDirectorStep, Director_Step),
    ROW(kCodeDirectorGameEnd, Director_GameEnd),
    ROW(kCodeMarkerCreate, Marker_Create),
    ROW(kCodeFollowOnCreate, FollowOn_Create),
    ROW(kCodeFollowOnStep, FollowOn_Step),
    ROW(kCodeFollowOnGameEnd, FollowOn_GameEnd),
    {"frl_Script_Pair", reinterpret_cast<OvAnyFn>(Script_Pair), &g_scriptPair},
    {"frl_Script_OnLater", reinterpret_cast<OvAnyFn>(Script_OnLater), &g_scriptOnLater},
    {"frl_Script_OnSource", reinterpret_cast<OvAnyFn>(Script_OnSource), &g_scriptOnSource},
};
#undef ROW
static_assert(sizeof(g_rows) / sizeof(g_rows[0]) == kCodeCount, "one row per code entry");

} // namespace

void InitLLVM(SLLVMVars* vars) {
    vars->nOvCode = kCodeCount;
    vars->pFRLFuncs = g_rows;
    vars->nGlobalVariables = kOwnVariables;
    vars->nInstanceVariables = kOwnVariables;
    vars->ppVars = g_vars;
    vars->ppFuncs = g_funcs;
}

#endif
