// Runner state read by the built-in variables, and the room change request.
#include "engine/runner/run_state.h"

#include "engine/runner/console.h"
#include "engine/script/ov_error.h"

int32_t Score = 0;
int32_t Lives = -1;
double Health = 100.0;
bool Score_ShowCaption = true;
bool Score_ShowCaptionSet = false;
bool Lives_ShowCaption = false;
bool Health_ShowCaption = false;
RefString* Score_Caption = nullptr;
RefString* Lives_Caption = nullptr;
RefString* Health_Caption = nullptr;
int32_t Cursor_Sprite = -1;
int32_t Transition_Kind = 0;
int32_t Current_View = 0;
uint8_t g_GameHeaderFlags = 0;
float g_curRoomFPS = 0.0f;
int32_t g_EventDataMap = -1;
int32_t g_IAPDataMap = -1;
int64_t g_DeltaTime = 0;
int32_t g_RoomCount = 0;

namespace {
void DropCaption(RefString*& caption) {
    if (caption != nullptr) caption->dec();
    caption = nullptr;
}
} // namespace

void INITIALIZE_Run_Global() {
    Score = 0;
    Score_ShowCaption = true;
    Score_ShowCaptionSet = false;
    Lives = -1;
    Lives_ShowCaption = false;
    Health = 100.0;
    Health_ShowCaption = false;
    DropCaption(Score_Caption);
    DropCaption(Lives_Caption);
    DropCaption(Health_Caption);
    Health_Caption = RefString::Create("Health: ", false);
    Transition_Kind = 0;
    Current_View = 0;
    Cursor_Sprite = -1;
    Game_Id = 0;
}

void Command_GotoRoom(int room, int transition) {
    (void)transition;
    if (New_Room == -100 || New_Room == -400) {
        rel_csol.Output("Unable to change room when exiting the game\n");
        return;
    }
    Transition_Kind = 0;
    if (room < 0 || room >= g_RoomCount) {
        New_Room = -400;
        OvError("Unexisting room number: %d", room);
        return;
    }
    New_Room = room;
}
