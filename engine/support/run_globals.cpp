// Runner state shared with the support floor.
#include "engine/support/run_globals.h"

int32_t g_GlobalGameFrame = 0;
int32_t Current_Object = -1;
bool DebugMode = false;
bool g_fHeadless = false;
bool g_DebugMode = true;
char* g_pWorkingDirectory = nullptr;
bool option_disablesandbox = false;
bool g_fDownloadedGame = false;
