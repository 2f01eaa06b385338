// The engine's wiring: the installers in build order, the resets in reverse
// order, and the host's own installer and reset.
#include "engine/host/engine_services.h"

#include "engine/audio/audio_lifecycle.h"
#include "engine/builtins/builtins_lifecycle.h"
#include "engine/graphics/graphics_lifecycle.h"
#include "engine/graphics/graphics_services.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/host.h"
#include "engine/host/app/host_setup.h"
#include "engine/host/gamepad/gamepad.h"
#include "engine/host/gamepad/gamepad_driver.h"
#include "engine/host/http/http_client.h"
#include "engine/host/app/vblank.h"
#include "engine/host/app/window.h"
#include "engine/host/dialogs/file_dialogs.h"
#include "engine/host/dialogs/message_windows.h"
#include "engine/host/http/http_request.h"
#include "engine/host/input/io_state.h"
#include "engine/host/input/virtual_keys.h"
#include "engine/host/view/pvrtc_decoder.h"
#include "engine/host/media/host_music.h"
#include "engine/host/media/host_sound.h"
#include "engine/host/media/video_backend.h"
#include "engine/host/media/video_playback.h"
#include "engine/host/os/clipboard.h"
#include "engine/host/os/device_id.h"
#include "engine/host/os/os_info.h"
#include "engine/net/net_lifecycle.h"
#include "engine/render/render_lifecycle.h"
#include "engine/render/render_services.h"
#include "engine/rollback/rollback_lifecycle.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/script/script_services.h"
#include "engine/sequence/sequence_lifecycle.h"
#include "engine/support/support_services.h"
#include "engine/world/room_game_services.h"
#include "engine/world/world_lifecycle.h"
#include "engine/world/world_services.h"

// The game module replaces this with its own; without one no compiled code
// exists and scripts do nothing.
__attribute__((weak)) void InitLLVM(SLLVMVars*) {}

namespace {

// The response a delivered request record holds, for run-time sprite loads.
GraphicsHttpResponse HttpResponseOf(HTTP_REQ_CONTEXT* record) {
    GraphicsHttpResponse r = {record->m_pURL, record->m_httpStatus, record->m_pBuffer, 0, record->m_pData};
    // Never more than the buffer holds.
    if (record->m_pBuffer != nullptr)
        r.length =
            record->m_sizeDownloaded < record->m_bufferSize ? record->m_sizeDownloaded : record->m_bufferSize;
    return r;
}

} // namespace

void Host_InstallServices() {
    g_ScriptServices.showMessage = ShowMessage;
    g_SupportServices.deviceId = OvUDID;
    g_ScriptServices.ioClear = IO_Clear;
    g_RunnerDataServices.initLLVM = InitLLVM;
    g_RunnerFrameServices.ioClear = IO_Clear;
    g_RunnerFrameServices.ioStartStep = IO_Start_Step;
    g_RunnerFrameServices.gamePadRestart = FrGamePad::GamePadRestart;
    g_RunnerFrameServices.deleteVirtualKeys = DeleteAllVirtualKeys;
    g_RunnerFrameServices.serialiseVirtualKeys = VirtualKeys_Serialise;
    g_RunnerFrameServices.deSerialiseVirtualKeys = VirtualKeys_DeSerialise;
    g_GraphicsServices.graphicsResetM = GraphicsResetM;
    g_GraphicsServices.uploadPVRTTexture = GLUploadPVRTTexture;
    g_GraphicsServices.setMousePosition = SetMousePosition;
    g_GraphicsServices.windowCenter = Window_Center;
    g_GraphicsServices.setWindowPosition = SetWindowPosition;
    g_GraphicsServices.setWindowSize = SetWindowSize;
    g_GraphicsServices.getWindowX = GetWindowX;
    g_GraphicsServices.getWindowY = GetWindowY;
    g_GraphicsServices.displayGetVisibleRects = Display_Get_Visible_Rects;
    g_GraphicsServices.hideMouseCursor = HideMouseCursor;
    g_GraphicsServices.showMouseCursor = ShowMouseCursor;
    g_GraphicsServices.propagateGameName = PropagateGameName;
    g_GraphicsServices.mouseButtonReleased = IO_Button_Released;
    g_RenderServices.displayMouseX = DisplayGetMouseX;
    g_RenderServices.displayMouseY = DisplayGetMouseY;
    g_RenderServices.displaySetMouse = DisplaySetMouse;
    g_GraphicsServices.httpGet = LoadSave::HTTP_Get;
    g_GraphicsServices.httpResponse = HttpResponseOf;
    g_WorldServices.inputDialogAsync = inputDialogAsync;
    g_WorldServices.questionDialogAsync = questionDialogAsync;
    g_WorldServices.showMessage = showMessage;
    g_WorldServices.loginDialogAsync = loginDialogAsync;
    g_WorldServices.shownDialog = ShownDialog;
    g_WorldServices.setShownDialog = SetShownDialog;
    g_WorldServices.getOpenFileName = OvGetOpenFileName;
    g_WorldServices.getSaveFileName = OvGetSaveFileName;
}

void Host_Reset() {
    if (g_pMainWindow != nullptr) ovDestroyWindow();
    g_fDoFirstShow = true;
    IO_Reset();
    Gamepad_Reset();
    HttpClient_Reset();
    HttpRequests_Clear();
    g_IO_ClickOnTap = 0;
    AppDelegate_Reset();
    Window_Reset();
    VBlank_Reset();
    Video_Reset();
    Video_SetBackend(nullptr);
    HostMusic_Reset();
    HostSound_SetBackend(nullptr);
    Clipboard_Reset();
    OsInfo_Reset();
}

void Engine_InstallServices() {
    Support_InstallServices();
    Script_InstallServices();
    RunnerData_InstallServices();
    Graphics_InstallServices();
    Render_InstallServices();
    World_InstallServices();
    Audio_InstallServices();
    Sequence_InstallServices();
    Builtins_InstallServices();
    Net_InstallServices();
    Rollback_InstallServices();
    RunnerFrame_InstallServices();
    Host_InstallServices();
}

ServiceEntryList Engine_ListServices() {
    ServiceEntryList list;
    SupportServices_List(list);
    ScriptServices_List(list);
    RunnerDataServices_List(list);
    RunnerFrameServices_List(list);
    GraphicsServices_List(list);
    RenderServices_List(list);
    WorldServices_List(list);
    RoomGameServices_List(list);
    return list;
}

void Engine_ResetForTests() {
    Host_Reset();
    RunnerFrame_Reset();
    Rollback_Reset();
    Net_Reset();
    Builtins_Reset();
    Sequence_Reset();
    Audio_Reset();
    World_Reset();
    Render_Reset();
    Graphics_Reset();
    RunnerData_Reset();
    Script_Reset();
    Support_Reset();
    Engine_InstallServices();
}
