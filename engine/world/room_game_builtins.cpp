// Room and game control builtins: room requests (acted on at the frame loop's
// room-change check), the neighbours in the room order, ending, restarting,
// saving and loading the game, sleeping, and the rows that do nothing here
// (transitions, the scheduler resolution).
#include "engine/world/room_game_builtins.h"

#include "engine/runner/rooms/room_table.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/support/console.h"
#include "engine/support/threads/timing.h"
#include "engine/world/room_game_services.h"
#include "engine/world/world_builtins.h"

namespace {

// Longest sleep a script may ask for.
constexpr int kMaxSleepMilliseconds = 3000;

void F_RoomGoto(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_RoomGameServices.gotoRoom(OvGetInt32(a.get(), 0));
}
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) {
    OvFRL_room_goto_previous();
}
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) {
    OvFRL_room_goto_next();
}
void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
    OvFRL_room_restart();
}

// The neighbour of room in the room order (Room_Previous or Room_Next), -1
// for a room that does not exist or stands at the end it would step over.
void Neighbour(RValue& result, int argc, RValue* args, int end, int (*step)(int)) {
    BuiltinArgs<1> a(argc, args, 1);
    const int room = OvGetInt32(a.get(), 0);
    SetReal(result, !Room_Exists(room) || room == end ? -1.0 : step(room));
}
void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Neighbour(result, argc, args, Room_First(), Room_Previous);
}
void F_RoomNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Neighbour(result, argc, args, Room_Last(), Room_Next);
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) g_ReturnCode = OvGetInt32(args, 0);
    EndGameWithCode();
}
void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
    OvFRL_game_restart();
}
void F_GameSave(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_RoomGameServices.saveGameFile(OvGetString(a.get(), 0));
}
void F_GameLoad(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_RoomGameServices.loadGameFile(OvGetString(a.get(), 0));
}
void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_RoomGameServices.saveGameBuffer(OvGetInt32(a.get(), 0));
}
void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_RoomGameServices.loadGameBuffer(OvGetInt32(a.get(), 0));
}

void F_MinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, -1.0);
}
void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_Sleep(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    int ms = OvGetInt32(a.get(), 0);
    if (ms <= 0) return;
    if (ms > kMaxSleepMilliseconds) ms = kMaxSleepMilliseconds;
    Timing_Sleep(static_cast<int64_t>(ms) * 1000, false);
}

} // namespace

void EndGameWithCode() {
    if (g_RoomGameServices.inEndGame()) return;
    rel_csol.Output("###game_end###%d\n", g_ReturnCode);
    g_RoomGameServices.endGame();
}

void OvFRL_room_goto_previous() {
    g_RoomGameServices.previousRoom();
}
void OvFRL_room_goto_next() {
    g_RoomGameServices.nextRoom();
}
void OvFRL_room_restart() {
    g_RoomGameServices.currentRoom();
}
void OvFRL_game_restart() {
    g_RoomGameServices.restartGame();
}
void OvFRL_game_end(int argc, OvRValue** args) {
    if (argc > 0) g_ReturnCode = INT32_RValue(args[0]);
    EndGameWithCode();
}

void RegisterRoomGameBuiltins() {
    Function_Add("room_goto", F_RoomGoto, 1, false);
    Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, false);
    Function_Add("room_goto_next", F_RoomGotoNext, 0, false);
    Function_Add("room_restart", F_RoomRestart, 0, false);
    Function_Add("room_previous", F_RoomPrevious, 1, false);
    Function_Add("room_next", F_RoomNext, 1, false);
    Function_Add("game_end", F_GameEnd, -1, false);
    Function_Add("game_restart", F_GameRestart, 0, false);
    Function_Add("game_save", F_GameSave, 1, false);
    Function_Add("game_load", F_GameLoad, 1, false);
    Function_Add("game_save_buffer", F_GameSaveBuffer, 1, false);
    Function_Add("game_load_buffer", F_GameLoadBuffer, 1, false);
    Function_Add("transition_define", F_MinusOne, 2, false);
    Function_Add("transition_exists", F_MinusOne, 1, false);
    Function_Add("sleep", F_Sleep, 1, false);
    Function_Add("scheduler_resolution_set", F_Nothing, 1, false);
    Function_Add("scheduler_resolution_get", F_MinusOne, 0, false);
}
