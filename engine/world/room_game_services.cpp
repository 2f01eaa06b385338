// Defaults of the room and game services: each reports its first call and
// does nothing.
#include "engine/world/room_game_services.h"

#include "engine/support/stub_log.h"

namespace {

OV_DEFAULT_VOID(DefaultGotoRoom, "RoomGame.gotoRoom", int)
OV_DEFAULT_VOID(DefaultPreviousRoom, "RoomGame.previousRoom")
OV_DEFAULT_VOID(DefaultNextRoom, "RoomGame.nextRoom")
OV_DEFAULT_VOID(DefaultCurrentRoom, "RoomGame.currentRoom")
OV_DEFAULT_VOID(DefaultEndGame, "RoomGame.endGame")
OV_DEFAULT_VOID(DefaultRestartGame, "RoomGame.restartGame")
OV_DEFAULT_VOID(DefaultSaveGameFile, "RoomGame.saveGameFile", const char*)
OV_DEFAULT_VOID(DefaultLoadGameFile, "RoomGame.loadGameFile", const char*)

bool DefaultInEndGame() {
    StubDefault("RoomGame.inEndGame");
    return false;
}
bool DefaultSaveGameBuffer(int) {
    StubDefault("RoomGame.saveGameBuffer");
    return false;
}
bool DefaultLoadGameBuffer(int) {
    StubDefault("RoomGame.loadGameBuffer");
    return false;
}
bool DefaultInRollbackMultiplayer() {
    StubDefault("RoomGame.inRollbackMultiplayer");
    return false;
}

#define OV_ROOM_GAME_SERVICES(X)                                                                             \
    X(gotoRoom, DefaultGotoRoom)                                                                             \
    X(previousRoom, DefaultPreviousRoom)                                                                     \
    X(nextRoom, DefaultNextRoom)                                                                             \
    X(currentRoom, DefaultCurrentRoom)                                                                       \
    X(endGame, DefaultEndGame)                                                                               \
    X(restartGame, DefaultRestartGame)                                                                       \
    X(inEndGame, DefaultInEndGame)                                                                           \
    X(saveGameFile, DefaultSaveGameFile)                                                                     \
    X(saveGameBuffer, DefaultSaveGameBuffer)                                                                 \
    X(loadGameFile, DefaultLoadGameFile)                                                                     \
    X(loadGameBuffer, DefaultLoadGameBuffer)                                                                 \
    X(inRollbackMultiplayer, DefaultInRollbackMultiplayer)

} // namespace

OV_DEFINE_SERVICES(RoomGame, "roomGame", OV_ROOM_GAME_SERVICES)

void RoomGameServices_Reset() {
    RoomGameServices_Restore();
}
