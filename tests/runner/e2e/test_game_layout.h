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

// The collision game: one room of 16 x 16 masked sprites in three rows. A
// mover runs into a resting target and stops there; a pusher runs into a
// solid wall; a victim lies under two hunters and destroys itself in its
// first collision event. The mover's end step ends the game.
enum CollisionObject {
    kObjMover,
    kObjTarget,
    kObjPusher,
    kObjWall,
    kObjVictim,
    kObjHunter,
    kCollisionObjectCount
};
constexpr int kMoverId = 100001;
constexpr int kTargetId = 100002;
constexpr int kPusherId = 100003;
constexpr int kWallId = 100004;
constexpr int kVictimId = 100005;
constexpr int kHunterIds[] = {100006, 100007};
constexpr int kCollisionSteps = 8;
constexpr int kCollisionSpeed = 4;

// The snapshot games: one object table for both runs. The first run's room
// holds the snapshot saver and a companion; the saver changes the game at
// step kSnapSaveStep, saves to kSnapFileName and ends. The second run's room
// holds the loader, which queues the load in its create event; the restored
// saver logs what it finds, and the loader (still there when the load is
// refused) logs the room it kept.
enum SnapObject { kObjSnapSaver, kObjSnapCompanion, kObjSnapLoader, kSnapObjectCount };
constexpr const char* kSnapFileName = "e2e_snapshot.sav";
constexpr int kSnapSaveStep = 2;
constexpr int kSnapSaverId = 100001;
constexpr int kSnapCompanionId = 100002;
constexpr int kSnapLoaderId = 100003;

// The touch game: a current-format game paced at kTouchGameSpeed whose one
// instance has the global gesture events and logs each with its map; it ends
// after kTouchSteps steps. The input comes from a "-playback" record file.
enum TouchObject { kObjToucher, kTouchObjectCount };
constexpr int kToucherId = 100001;
constexpr int kTouchGameSpeed = 60;
constexpr int kTouchSteps = 40;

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
    // The collision game.
    kCodeMoverCreate,
    kCodeMoverBeginStep,
    kCodeMoverEndStep,
    kCodeCollisionLog,    // any collision event: logs it
    kCodeMoverHitsTarget, // logs and stops the mover
    kCodePusherCreate,
    kCodeVictimHit, // logs and destroys the victim
    // The snapshot games.
    kCodeSnapSaverStep,
    kCodeSnapLoaderCreate,
    kCodeSnapLoaderStep,
    kCodeToucherGesture,
    kCodeToucherStep,
    kCodeCount
};

} // namespace e2e
