// Runner state read by the built-in variables, and the room change request.
#include "engine/runner/frame/run_state.h"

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
int32_t g_EventDataMap = -1;
int32_t g_IAPDataMap = -1;
int64_t g_DeltaTime = 0;
int32_t g_RoomCount = 0;
