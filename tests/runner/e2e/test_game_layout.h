// The layout shared by the end-to-end test and its game module: object,
// room, layer, script and code-row numbers.
#pragma once

namespace e2e {

// The older-format two-room game.
enum Object { kObjControl, kObjPersistent, kObjSpawn, kObjControlB, kObjectCount };
enum Room { kRoomA, kRoomB };

// The current-format game: one room with named layers; its director runs the
// script-side features and ends the game, and -exit names the follow-on game.
enum LayerObject { kObjDirector, kObjMarker, kLayerObjectCount };
enum FollowOnObject { kObjFollowOn, kFollowOnObjectCount };
constexpr int kDirectorId = 100001;
constexpr int kMarkerId = 100002;
constexpr int kFollowOnId = 100001;
constexpr int kInstancesLayerId = 10; // "Instances", holds the director
constexpr int kAboveLayerId = 11;     // "Above", holds the marker
constexpr int kBackgroundLayerId = 12;
constexpr int kLayerGameSpeed = 1000;   // header game speed (the game timer's rate)
constexpr int kFollowOnGameSpeed = 500; // the follow-on game's
constexpr int kLayerRoomSpeed = 30;     // room speed, not used for pacing in this mode

// The save games: one room with one instance; the saver's create event
// writes the save file, the loader's (a second run) reads it back.
enum SaveObject { kObjSaver, kObjLoader, kSaveObjectCount };
constexpr const char* kSaveFileName = "e2e_save.dat";

// The tile-probe game: one room with a "Platform_Tiles" tile-map layer of
// kProbeColumns x kProbeRows cells of kProbeTileSize-pixel tiles from tile
// set 0, and the probe object that reads and writes it as the game does.
enum TileProbeObject { kObjTileProbe, kTileProbeObjectCount };
constexpr int kProbeColumns = 20;
constexpr int kProbeRows = 10;
constexpr int kProbeTileSize = 16;
constexpr int kProbeTileCount = 8;

enum Code {
    kCodeControlCreate,
    kCodeControlBeginStep,
    kCodeControlStep,
    kCodeControlEndStep,
    kCodeControlAlarm0,
    kCodeControlAlarm1,
    kCodeControlDraw,
    kCodeRoomStart,
    kCodeRoomEnd,
    kCodeControlGameStart,
    kCodeGameEnd,
    kCodeSpawnStep,
    kCodePersistentCreate,
    kCodePersistentStep,
    kCodeTimelineMoment,
    kCodeControlBCreate,
    kCodeControlBStep,
    // The current-format games.
    kCodeDirectorCreate,
    kCodeDirectorGameStart,
    kCodeDirectorRoomStart,
    kCodeDirectorBeginStep,
    kCodeDirectorStep,
    kCodeDirectorGameEnd,
    kCodeMarkerCreate,
    kCodeFollowOnCreate,
    kCodeFollowOnStep,
    kCodeFollowOnGameEnd,
    kCodeSaverCreate,
    kCodeLoaderCreate,
    kCodeScriptPair,     // constructor script "Pair"(first, second)
    kCodeScriptOnLater,  // callback of "call_later"
    kCodeScriptOnSource, // callback of the game time source
    kCodeTileProbeCreate,
    kCodeCount
};

} // namespace e2e
