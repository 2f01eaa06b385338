// The layout shared by the end-to-end test and its game module: object,
// room and code-row numbers.
#pragma once

namespace e2e {

enum Object { kObjControl, kObjPersistent, kObjSpawn, kObjControlB, kObjectCount };
enum Room { kRoomA, kRoomB };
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
    kCodeCount
};

} // namespace e2e
