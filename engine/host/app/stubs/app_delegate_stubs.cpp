// Stand-ins for the delegate's parts whose owners are not built yet: the
// package download mode (the work of states 0 to 4) and the in-view message
// window. Without the download mode there is no game to run: the step says
// so on the release console and ends the application through the shutdown
// state. The message window draws nothing. Each reports its call (stub_log.h).
#include "engine/host/app/app_delegate.h"

#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/support/stub_log.h"

void Mac_RunnerAppDelegate::performDownloadStep() {
    StubCall("performDownloadStep");
    const char* file = g_pGameName != nullptr ? g_pGameName : "game.ios";
    if (engineState == 3)
        rel_csol.Output("Cannot expand the game package \"%s\": package expansion is not available\n", file);
    else
        rel_csol.Output("Game file \"%s\" not found (the package download is not available)\n", file);
    enterState(12);
}

void Mac_RunnerAppDelegate::updateRenderMessageWindow() {
    StubCall("updateRenderMessageWindow");
}
