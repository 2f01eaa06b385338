// A game module for the end-to-end test: every compiled event writes one
// line "E2E <event> <object> <id>" on the release console, and a few events
// drive the game (alarms, a spawned instance, room changes, restart, end).
// Built only into velmora_testgame (VELMORA_TESTGAME); the test suite's glob
// also sees this file, which is then empty.
#ifdef VELMORA_TESTGAME

#include "tests/runner/e2e/test_game_layout.h"

#include "engine/support/console.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/room_commands.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/code/ov_error.h"
#include "engine/sequence/timeline.h"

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
};
#undef ROW
static_assert(sizeof(g_rows) / sizeof(g_rows[0]) == kCodeCount, "one row per code entry");

OvVariableRecord* g_noRecords[] = {nullptr};

} // namespace

void InitLLVM(SLLVMVars* vars) {
    vars->nOvCode = kCodeCount;
    vars->pFRLFuncs = g_rows;
    vars->ppVars = g_noRecords;
    vars->ppFuncs = g_noRecords;
}

#endif
