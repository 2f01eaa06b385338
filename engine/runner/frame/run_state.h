// Runner state that the script layer's built-in variables read and write:
// score, lives and health with their captions, the room order and the room
// change request, the transition and the current view, the event data maps
// of the event being dispatched and the frame's delta time. The frame loop,
// the room lifecycle and the event dispatch keep them. Main thread only.
#pragma once

#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/frame/room_commands.h"

#include <cstdint>

#include "engine/script/value/ref_string.h"

extern int32_t Score;
extern int32_t Lives;
extern double Health;
extern bool Score_ShowCaption;
extern bool Score_ShowCaptionSet;
extern bool Lives_ShowCaption;
extern bool Health_ShowCaption;
// Caption texts; each record holds one count for its variable (null: none).
extern RefString* Score_Caption;
extern RefString* Lives_Caption;
extern RefString* Health_Caption;
extern int32_t Cursor_Sprite;
extern int32_t Transition_Kind;
extern int32_t Current_View;
// Game_Id, g_pGameDisplayName and g_pGameProjectName come from the header
// chunk; g_pGameFileName from the loader.
// The first byte of the data file's header; bit 0 set for a release build.
extern uint8_t g_GameHeaderFlags;
// The data maps of the generic and purchase events being dispatched (-1 when
// none; the asynchronous event's is g_HTTP_AsyncLoad of the data-structure
// handles) and the last frame's time in microseconds.
extern int32_t g_EventDataMap;
extern int32_t g_IAPDataMap;
extern int64_t g_DeltaTime;
// Rooms of the room order: numbers 0 .. g_RoomCount - 1.
extern int32_t g_RoomCount;

// INITIALIZE_Run_Global and the room commands (Command_GotoRoom ...) are in
// room_commands.h.
// First and last room of the room order (-1 without rooms).
int Room_First();
int Room_Last();
