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
#include "engine/runner/collision/instance_commands.h"
#include "engine/runner/frame/game_state.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/runner/frame/run_state.h"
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
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"

#include <cstdio>
#include <cstring>
#include <string>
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
// The save road's rows (the save games).
OvVariableRecord g_fnStructSet{"variable_struct_set", -1};
OvVariableRecord g_fnStringify{"json_stringify", -1};
OvVariableRecord g_fnParse{"json_parse", -1};
OvVariableRecord g_fnBase64Encode{"base64_encode", -1};
OvVariableRecord g_fnBase64Decode{"base64_decode", -1};
OvVariableRecord g_fnBufferCreate{"buffer_create", -1};
OvVariableRecord g_fnBufferWrite{"buffer_write", -1};
OvVariableRecord g_fnBufferRead{"buffer_read", -1};
OvVariableRecord g_fnBufferSave{"buffer_save", -1};
OvVariableRecord g_fnBufferLoad{"buffer_load", -1};
OvVariableRecord g_fnBufferDelete{"buffer_delete", -1};
// The tile probe's rows.
OvVariableRecord g_fnLayerGetId{"layer_get_id", -1};
OvVariableRecord g_fnLayerTilemapGetId{"layer_tilemap_get_id", -1};
OvVariableRecord g_fnTilemapGetAtPixel{"tilemap_get_at_pixel", -1};
OvVariableRecord g_fnTilemapSetAtPixel{"tilemap_set_at_pixel", -1};
OvVariableRecord g_fnTileSetIndex{"tile_set_index", -1};
OvVariableRecord* g_funcs[] = {&g_fnNew,
                               &g_fnMethod,
                               &g_fnCallLater,
                               &g_fnSourceCreate,
                               &g_fnSourceStart,
                               &g_fnGcEnable,
                               &g_fnGcTargetTime,
                               &g_fnGcGetTargetTime,
                               &g_fnGcCollect,
                               &g_fnGcStats,
                               &g_fnStructGet,
                               &g_fnStructSet,
                               &g_fnStringify,
                               &g_fnParse,
                               &g_fnBase64Encode,
                               &g_fnBase64Decode,
                               &g_fnBufferCreate,
                               &g_fnBufferWrite,
                               &g_fnBufferRead,
                               &g_fnBufferSave,
                               &g_fnBufferLoad,
                               &g_fnBufferDelete,
                               &g_fnLayerGetId,
                               &g_fnLayerTilemapGetId,
                               &g_fnTilemapGetAtPixel,
                               &g_fnTilemapSetAtPixel,
                               &g_fnTileSetIndex,
                               nullptr};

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

// --- the save games -------------------------------------------------------------------
// The save road: record structs -> json_stringify -> base64_encode ->
// buffer_write -> buffer_save, and back by buffer_load, buffer_read,
// base64_decode, json_parse. A row that is not registered, or that answers
// nothing (a stand-in), is logged as "save unavailable <row>" and the game
// ends there.
constexpr int kBufferGrow = 1;    // buffer_grow
constexpr int kBufferString = 11; // buffer_string
constexpr int64_t kBigNumber = 9007199254740993LL;

bool Unavailable(const OvVariableRecord& fn) {
    rel_csol.Output("E2E save unavailable %s\n", fn.name);
    Command_EndGame();
    return true;
}
bool Missing(std::initializer_list<const OvVariableRecord*> rows) {
    for (const OvVariableRecord* fn : rows)
        if (fn->id < 0) return Unavailable(*fn);
    return false;
}
bool IsText(const RValue& v) {
    return KindOf(v) == VALUE_STRING;
}
const char* TextOf(const RValue& v) {
    return IsText(v) && v.pRefString != nullptr && v.pRefString->get() != nullptr ? v.pRefString->get() : "";
}

void SetMember(CInstance* self, OvRValue& obj, const char* name, OvRValue value) {
    OvRValue key = Text(name);
    CallBuiltin(self, g_fnStructSet, {&obj, &key, &value});
}
OvRValue Member(CInstance* self, OvRValue& obj, const char* name) {
    OvRValue key = Text(name);
    return CallBuiltin(self, g_fnStructGet, {&obj, &key});
}
OvRValue Real(double x) {
    OvRValue v;
    InitReal(v, x);
    return v;
}
OvRValue NewArray(std::initializer_list<OvRValue> values) {
    OvRValue array;
    InitArray(array, ARRAY_RefAlloc());
    if (values.size() > 0) Array_SetLength(array.pRefArray, (int)values.size());
    int i = 0;
    for (const OvRValue& v : values)
        COPY_RValue(Array_GetEntry(array.pRefArray, i++), &v);
    return array;
}
OvRValue NewRecord(CInstance* self, const char* name, int hp, OvRValue items, double x, double y,
                   int64_t big) {
    OvRValue record;
    OvSetInstance(&record);
    OvRValue pos;
    OvSetInstance(&pos);
    SetMember(self, pos, "x", Real(x));
    SetMember(self, pos, "y", Real(y));
    SetMember(self, record, "name", Text(name));
    SetMember(self, record, "hp", OvRValue(hp));
    SetMember(self, record, "items", items);
    SetMember(self, record, "pos", pos);
    OvRValue wide;
    InitInt64(wide, big);
    SetMember(self, record, "big", wide);
    SetMember(self, record, "note", Text("line\n\"quoted\" a/b"));
    return record;
}

void Saver_Create(CInstance* self, CInstance*) {
    if (Missing({&g_fnStructSet, &g_fnStringify, &g_fnBase64Encode, &g_fnBufferCreate, &g_fnBufferWrite,
                 &g_fnBufferSave, &g_fnBufferDelete}))
        return;
    OvRValue records =
        NewArray({NewRecord(self, "hero", 42, NewArray({Text("sword"), Text("shield")}), 1.5, -2, kBigNumber),
                  NewRecord(self, "slime", 7, NewArray({}), 0, 0, -3)});
    OvRValue text = CallBuiltin(self, g_fnStringify, {&records});
    OvRValue encoded = CallBuiltin(self, g_fnBase64Encode, {&text});
    if (!IsText(encoded)) {
        Unavailable(g_fnBase64Encode);
        return;
    }
    OvRValue size(256), grow(kBufferGrow), one(1), type(kBufferString), name = Text(kSaveFileName);
    OvRValue buffer = CallBuiltin(self, g_fnBufferCreate, {&size, &grow, &one});
    CallBuiltin(self, g_fnBufferWrite, {&buffer, &type, &encoded});
    CallBuiltin(self, g_fnBufferSave, {&buffer, &name});
    CallBuiltin(self, g_fnBufferDelete, {&buffer});
    rel_csol.Output("E2E saved %s\n", TextOf(text));
    Command_EndGame();
}

void Loader_Create(CInstance* self, CInstance*) {
    if (Missing({&g_fnStructGet, &g_fnStringify, &g_fnParse, &g_fnBase64Decode, &g_fnBufferLoad,
                 &g_fnBufferRead, &g_fnBufferDelete}))
        return;
    OvRValue name = Text(kSaveFileName), type(kBufferString);
    OvRValue buffer = CallBuiltin(self, g_fnBufferLoad, {&name});
    if (KindOf(buffer) != VALUE_REAL || buffer.val < 0) {
        Unavailable(g_fnBufferLoad);
        return;
    }
    OvRValue encoded = CallBuiltin(self, g_fnBufferRead, {&buffer, &type});
    CallBuiltin(self, g_fnBufferDelete, {&buffer});
    OvRValue text = CallBuiltin(self, g_fnBase64Decode, {&encoded});
    if (!IsText(text)) {
        Unavailable(g_fnBase64Decode);
        return;
    }
    OvRValue records = CallBuiltin(self, g_fnParse, {&text});
    OvRValue again = CallBuiltin(self, g_fnStringify, {&records});
    rel_csol.Output("E2E loaded %s\n", TextOf(again));
    // The fields read back as the kinds they were written with.
    bool equal = KindOf(records) == VALUE_ARRAY && records.pRefArray->length == 2;
    if (equal) {
        OvRValue hero(*static_cast<OvRValue*>(Array_GetEntry(records.pRefArray, 0)));
        OvRValue big = Member(self, hero, "big");
        OvRValue items = Member(self, hero, "items");
        OvRValue pos = Member(self, hero, "pos");
        equal = strcmp(TextOf(Member(self, hero, "name")), "hero") == 0 &&
                Number(Member(self, hero, "hp")) == 42 && big.kind == VALUE_INT64 && big.v64 == kBigNumber &&
                KindOf(items) == VALUE_ARRAY && items.pRefArray->length == 2 &&
                strcmp(TextOf(items.pRefArray->m_Array[1]), "shield") == 0 &&
                Number(Member(self, pos, "x")) == 1.5 &&
                strcmp(TextOf(Member(self, hero, "note")), "line\n\"quoted\" a/b") == 0;
    }
    rel_csol.Output("E2E loaded equal=%d\n", equal ? 1 : 0);
    Command_EndGame();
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

// The tile probe: finds the platform layer's tile map by name as the game's
// probes do, reads a cell by pixel, writes it and reads it back.
void TileProbe_Create(CInstance* self, CInstance*) {
    OvRValue name = Text("Platform_Tiles");
    OvRValue layer = CallBuiltin(self, g_fnLayerGetId, {&name});
    OvRValue map = CallBuiltin(self, g_fnLayerTilemapGetId, {&layer});
    OvRValue x(40), y(20), outsideX(kProbeColumns * kProbeTileSize), zero(0), index(3);
    OvRValue before = CallBuiltin(self, g_fnTilemapGetAtPixel, {&map, &x, &y});
    OvRValue word = CallBuiltin(self, g_fnTileSetIndex, {&before, &index});
    OvRValue set = CallBuiltin(self, g_fnTilemapSetAtPixel, {&map, &word, &x, &y});
    OvRValue after = CallBuiltin(self, g_fnTilemapGetAtPixel, {&map, &x, &y});
    OvRValue outside = CallBuiltin(self, g_fnTilemapGetAtPixel, {&map, &outsideX, &zero});
    rel_csol.Output("E2E tiles layer=%.0f map=%.0f before=%.0f set=%.0f after=%.0f outside=%.0f\n",
                    Number(layer), Number(map), Number(before), Number(set), Number(after), Number(outside));
    Command_EndGame();
}

// --- the collision game ------------------------------------------------------------
int g_collisionSteps = 0;

void LogCollision(CInstance* self, CInstance* other) {
    rel_csol.Output("E2E collision self=%d other=%d step=%d x=%g\n", self->i_id,
                    other != nullptr ? other->i_id : -1, g_collisionSteps, self->i_x);
}
void Mover_Create(CInstance* self, CInstance*) {
    g_collisionSteps = 0;
    self->SetHspeed((float)kCollisionSpeed);
}
void Mover_BeginStep(CInstance*, CInstance*) {
    ++g_collisionSteps;
}
void Mover_EndStep(CInstance*, CInstance*) {
    if (g_collisionSteps == kCollisionSteps) Command_EndGame();
}
void Collision_Log(CInstance* self, CInstance* other) {
    LogCollision(self, other);
}
// The mover stops on the target: from then on the two overlap at rest.
void Mover_HitsTarget(CInstance* self, CInstance* other) {
    LogCollision(self, other);
    self->SetHspeed(0.0f);
}
void Pusher_Create(CInstance* self, CInstance*) {
    self->SetHspeed((float)kCollisionSpeed);
}
void Victim_Hit(CInstance* self, CInstance* other) {
    LogCollision(self, other);
    Command_Destroy(reinterpret_cast<OvObjectBase*>(self));
}

// --- the snapshot games --------------------------------------------------------------
int g_snapSteps = 0;
bool g_snapLoading = false; // the second run: a load was queued

// Logs the run state and every instance of the room, in list order.
void LogSnapState(const char* what) {
    OvRValue global;
    OvFRL_Variable_GetValue(-5, g_varFirst.id, ARRAY_INDEX_NO_INDEX, &global, false, false);
    rel_csol.Output("E2E snap %s score=%d global=%g", what, Score, Number(global));
    for (CInstance* i = Run_Room != nullptr ? Run_Room->m_pFirstActive : nullptr; i != nullptr;
         i = i->m_pNextInRoom)
        rel_csol.Output(" %d@%g,%g", i->i_id, i->i_x, i->i_y);
    rel_csol.Output("\n");
}
void SnapSaver_Step(CInstance* self, CInstance*) {
    if (g_snapLoading) {
        LogSnapState("restored");
        Command_EndGame();
        return;
    }
    if (++g_snapSteps != kSnapSaveStep) return;
    self->SetPosition(50.0f, 60.0f);
    Score = 1234;
    Store(g_pGlobal, g_varFirst, OvRValue(77));
    LogSnapState("saved");
    Command_SaveGame(kSnapFileName);
    // Changes after the save are not in the file.
    self->SetPosition(1.0f, 1.0f);
    Score = 5;
    Command_EndGame();
}
void SnapLoader_Create(CInstance*, CInstance*) {
    g_snapLoading = true;
    Score = 9;
    Store(g_pGlobal, g_varFirst, OvRValue(3));
    Command_LoadGame(kSnapFileName);
}
// Runs only while the loader's room is still the running one: the load was
// refused.
void SnapLoader_Step(CInstance*, CInstance*) {
    LogSnapState("kept");
    Command_EndGame();
}

// --- the touch game -------------------------------------------------------------------
int g_touchSteps = 0;

// One line per gesture event: its number and the map's kind-independent keys.
void Toucher_Gesture(CInstance* self, CInstance*) {
    double x = -1, y = -1, dx = 0, tapcount = 0;
    if (CDS_Map* map = GetDsMap(g_EventDataMap)) {
        map->ForEachEntry([&](MapStore& e) {
            const std::string key = OvGetString(&e.m_key, 0);
            const double value = OvGetReal(&e.m_value, 0);
            if (key == "posX") x = value;
            if (key == "posY") y = value;
            if (key == "diffX") dx = value;
            if (key == "tapcount") tapcount = value;
            return true;
        });
    }
    rel_csol.Output("E2E gesture %d self=%d step=%d x=%g y=%g dx=%g tapcount=%g\n", Current_Event_Number,
                    self->i_id, g_touchSteps, x, y, dx, tapcount);
}
void Toucher_Step(CInstance*, CInstance*) {
    if (++g_touchSteps == kTouchSteps) Command_EndGame();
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
    ROW(kCodeSaverCreate, Saver_Create),
    ROW(kCodeLoaderCreate, Loader_Create),
    {"frl_Script_Pair", reinterpret_cast<OvAnyFn>(Script_Pair), &g_scriptPair},
    {"frl_Script_OnLater", reinterpret_cast<OvAnyFn>(Script_OnLater), &g_scriptOnLater},
    {"frl_Script_OnSource", reinterpret_cast<OvAnyFn>(Script_OnSource), &g_scriptOnSource},
    ROW(kCodeTileProbeCreate, TileProbe_Create),
    ROW(kCodeMoverCreate, Mover_Create),
    ROW(kCodeMoverBeginStep, Mover_BeginStep),
    ROW(kCodeMoverEndStep, Mover_EndStep),
    ROW(kCodeCollisionLog, Collision_Log),
    ROW(kCodeMoverHitsTarget, Mover_HitsTarget),
    ROW(kCodePusherCreate, Pusher_Create),
    ROW(kCodeVictimHit, Victim_Hit),
    ROW(kCodeSnapSaverStep, SnapSaver_Step),
    ROW(kCodeSnapLoaderCreate, SnapLoader_Create),
    ROW(kCodeSnapLoaderStep, SnapLoader_Step),
    ROW(kCodeToucherGesture, Toucher_Gesture),
    ROW(kCodeToucherStep, Toucher_Step),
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
