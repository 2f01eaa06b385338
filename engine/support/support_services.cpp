// The support floor's services table, its defaults and its reset.
#include "engine/support/support_services.h"

#include <cstring>

#include "engine/support/console.h"
#include "engine/support/containers/tag_manager.h"
#include "engine/support/files/file_whitelist.h"
#include "engine/support/files/native_library.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/run_globals.h"
#include "engine/support/stub_log.h"
#include "engine/support/threads/timing.h"
#include "engine/support/random.h"

namespace {

const char* DefaultObjectName(int32_t) {
    StubDefault("Object_Name");
    return nullptr;
}
const char* DefaultTagAssetName(int, int) {
    StubDefault("Tag_AssetName");
    return nullptr;
}
bool DefaultExtensionCall(CInstance*, CInstance*, int, int, RValue*, RValue*) {
    StubDefault("Extension_CallDLLFunction");
    return false;
}
int DefaultExpandCompressedFile(const char*, const char*, int, int, char*) {
    StubDefault("Command_Unzip");
    return 0;
}
OV_DEFAULT_VOID(DefaultDebugBufferOutput, "Debug_BufferOutput", const char*)
void DefaultDeviceId(char** out) {
    StubDefault("OvUDID");
    static const char kNone[] = "NOT YET SUPPORTED";
    *out = static_cast<char*>(MemoryManager::Alloc(sizeof kNone, __FILE__, __LINE__, false));
    if (*out != nullptr) memcpy(*out, kNone, sizeof kNone);
}

#define OV_SUPPORT_SERVICES(X)                                                                               \
    X(objectName, DefaultObjectName)                                                                         \
    X(tagAssetName, DefaultTagAssetName)                                                                     \
    X(extensionCallDLLFunction, DefaultExtensionCall)                                                        \
    X(expandCompressedFile, DefaultExpandCompressedFile)                                                     \
    X(debugBufferOutput, DefaultDebugBufferOutput)                                                           \
    X(deviceId, DefaultDeviceId)

} // namespace

OV_DEFINE_SERVICES(Support, "support", OV_SUPPORT_SERVICES)

void Support_InstallServices() {
    SupportServices_Restore();
    g_pAssertHook = OvAssertDefault;
}

void Support_Reset() {
    StubLog_Reset();
    g_pStubCallListener = nullptr;
    g_pConsoleListener = nullptr;
    g_fInhibitDefaultOutput = false;
    g_OutputDebugOutput = false;
    g_bSendDebuggerOutput = false;
    DLL_Reset();
    Whitelist_Clear();
    OV_FREE(g_pWorkingDirectory);
    g_pWorkingDirectory = nullptr;
    option_disablesandbox = false;
    g_fDownloadedGame = false;
    FINALIZE_TagManager();
    Timing_SetClock(nullptr);
    Timing_SetSleeper(nullptr);
    g_SleepMargin = 10;
    g_GameTimer = CTimingSource(0.0);
    Random_Reset();
    g_GlobalGameFrame = 0;
    Current_Object = -1;
    DebugMode = false;
    g_DebugMode = true;
}
