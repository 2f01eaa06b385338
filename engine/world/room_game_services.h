// What the room and game builtins and the instance destroy need of the
// runner's driving side: the room and game commands, the game-state save and
// load, and whether a rollback session runs. The driving side's installer
// (RunnerFrame_InstallServices) fills every entry; the defaults do nothing.
// Main thread only.
#pragma once

#include "engine/support/services.h"

struct RoomGameServices {
    // Command_GotoRoom, Command_PreviousRoom, Command_NextRoom,
    // Command_CurrentRoom, Command_EndGame and Command_RestartGame.
    void (*gotoRoom)(int room);
    void (*previousRoom)();
    void (*nextRoom)();
    void (*currentRoom)();
    void (*endGame)();
    void (*restartGame)();
    // g_InEndGame: the game-end scripts are running (default false).
    bool (*inEndGame)();
    // Command_SaveGame and Command_LoadGame, by file name and by buffer.
    void (*saveGameFile)(const char* name);
    bool (*saveGameBuffer)(int buffer);
    void (*loadGameFile)(const char* name);
    bool (*loadGameBuffer)(int buffer);
    // GetInRollbackMultiplayer (default false).
    bool (*inRollbackMultiplayer)();
};

extern RoomGameServices g_RoomGameServices;

// Every entry back to its default (the installer starts from it).
void RoomGameServices_Reset();
void RoomGameServices_List(ServiceEntryList& list);
