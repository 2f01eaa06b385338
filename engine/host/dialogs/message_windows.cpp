// The error window, the question, text-input and login panels over SDL's
// message boxes and the in-view window, and the debug window's actions.
#include "engine/host/dialogs/message_windows.h"

#include <SDL.h>

#include <cstring>

#include "engine/graphics/window_glue.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/app/host_setup.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/run_globals.h"
#include "engine/support/threads/timing.h"
#include "engine/world/input_query.h"

int g_idDialog = -1;

namespace {

// The request the error window was opened for by showMessage (-1: an
// engine message, which answers no request).
int s_errorWindowRequest = -1;
bool s_questionVisible = false;
LoginPanel s_loginPanel;

const char* Text(const char* text) {
    return text != nullptr ? text : "";
}

const char* Caption() {
    return g_pWindowCaption != nullptr ? g_pWindowCaption : "";
}

} // namespace

bool Dialogs_CanShow() {
    return !g_fHeadless && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// --- SDL message boxes ------------------------------------------------------------

std::vector<SDL_MessageBoxButtonData> MessageBoxButtons(const char* const* labels, int count) {
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int slot = 0; slot < count; ++slot)
        if (labels[slot] != nullptr && labels[slot][0] != '\0') buttons.push_back({0, slot, labels[slot]});
    if (!buttons.empty()) {
        buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    return buttons;
}

int ShowMessageBox(uint32_t flags, const char* title, const char* text, const char* const* labels,
                   int count) {
    std::vector<SDL_MessageBoxButtonData> buttons = MessageBoxButtons(labels, count);
    if (buttons.empty()) return -1;
    if (!Dialogs_CanShow()) return buttons.front().buttonid;
    const SDL_MessageBoxData data = {flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                     GetWindow(),
                                     Text(title),
                                     Text(text),
                                     (int)buttons.size(),
                                     buttons.data(),
                                     nullptr};
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        rel_csol.Output("Cannot show a message box: %s\n", SDL_GetError());
        return buttons.front().buttonid;
    }
    return chosen >= 0 ? chosen : buttons.back().buttonid;
}

// --- the error window -------------------------------------------------------------

void errorWindowOpenWithMessage(const char* title, const char* text, bool) {
    // SDL's boxes are all modal: the sheet waits for its OK as well.
    static const char* const kOk[] = {"OK"};
    if (!Dialogs_CanShow())
        rel_csol.Output("%s%s%s\n", Text(title), title != nullptr && title[0] != '\0' ? ": " : "",
                        Text(text));
    else
        ShowMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, kOk, 1);
    errorWindowOKClicked();
}

void errorWindowOKClicked() {
    const int request = s_errorWindowRequest;
    s_errorWindowRequest = -1;
    if (request < 0) return;
    InputQuery::SetResult(request, 1, OvStrDup("OK"));
    if (g_idDialog == request) g_idDialog = -1;
}

void ShowMessage(const char* text) {
    rel_csol.Output("Farolt: %s\n", Text(text));
    // The log line above is the headless form.
    if (Dialogs_CanShow()) errorWindowOpenWithMessage(Caption(), text, true);
}

void showMessage(const char* title, const char* text, int id) {
    g_idDialog = id;
    s_errorWindowRequest = id;
    errorWindowOpenWithMessage(title, text, false);
}

// --- the question and text-input panels ---------------------------------------------

void DisplayQuestionView(const char* label) {
    static const char* const kButtons[] = {"OK", "No"};
    if (!Dialogs_CanShow()) rel_csol.Output("Question: %s (answered OK)\n", Text(label));
    s_questionVisible = true;
    const int slot = ShowMessageBox(SDL_MESSAGEBOX_INFORMATION, Caption(), label, kButtons, 2);
    s_questionVisible = false;
    InputQueryQuestionHandleReturn(slot == 0);
}

bool QuestionQueryVisible() {
    return s_questionVisible;
}

void DisplayMessageView(const char*, const char* label, const char* text) {
    if (macRunnerDelegate != nullptr) {
        macRunnerDelegate->openInputPanel(label, text);
        return;
    }
    rel_csol.Output("Get string: %s (answered \"%s\")\n", Text(label), Text(text));
    InputQueryHandleReturn(Text(text));
}

bool InputQueryVisible() {
    return macRunnerDelegate != nullptr && macRunnerDelegate->windowMessage.active &&
           macRunnerDelegate->windowMessage.answersInput;
}

void inputDialogAsync(const char* caption, const char* message, const char* text, int id) {
    g_idDialog = id;
    DisplayMessageView(caption, message, text);
}

void questionDialogAsync(const char*, const char* message, int id) {
    g_idDialog = id;
    DisplayQuestionView(message);
}

int ShownDialog() {
    return g_idDialog;
}

void SetShownDialog(int id) {
    g_idDialog = id;
}

void SleepThread() {
    Timing_Sleep(10000, false);
}

// --- the login panel ----------------------------------------------------------------

std::string LoginAnswerText(const std::string& user, const std::string& password) {
    return user + "#" + password;
}

void LoginPanel::setPassword(const char* text) {
    explicit_bzero(textPassword.data(), textPassword.size());
    textPassword = Text(text);
}

void LoginPanel::clear() {
    // The password is a secret: its bytes do not stay behind in freed memory.
    explicit_bzero(textPassword.data(), textPassword.size());
    explicit_bzero(textUsername.data(), textUsername.size());
    textPassword.clear();
    textUsername.clear();
}

void LoginPanel::pressOK() {
    if (g_idDialog >= 0) {
        std::string answer = LoginAnswerText(textUsername, textPassword);
        const int length = (int)textUsername.size();
        char* copy = OvStrDup(answer.c_str());
        explicit_bzero(answer.data(), answer.size());
        InputQuery::SetUserNamePassword(g_idDialog, length, copy);
        g_idDialog = -1;
    }
    clear();
}

void LoginPanel::pressCancel() {
    if (g_idDialog >= 0) {
        InputQuery::SetUserNamePassword(g_idDialog, 0, OvStrDup(""));
        g_idDialog = -1;
    }
    clear();
}

void loginDialogAsync(const char* user, const char* password, int id) {
    g_idDialog = id;
    s_loginPanel.setUsername(user);
    s_loginPanel.setPassword(password);
    rel_csol.Output("Login dialog %d (user \"%s\"): there is no login panel here, cancelled\n", id,
                    s_loginPanel.textUsername.c_str());
    s_loginPanel.pressCancel();
}

// --- the debug window's actions -----------------------------------------------------

void Mac_RunnerAppDelegate::debugWindowRun() {
    Run_Paused = false;
}

void Mac_RunnerAppDelegate::debugWindowPause() {
    if (!windowMessage.active) Run_Paused = true;
}

void Mac_RunnerAppDelegate::debugWindowSingleStep() {
    if (windowMessage.active) return;
    Run_Paused = true;
    singleStep = true;
}

void Mac_RunnerAppDelegate::debugWindowSingleStop() {
    if (engineState != 12 && engineState != 13) enterState(12);
}

void MessageWindows_Reset() {
    g_idDialog = -1;
    s_errorWindowRequest = -1;
    s_questionVisible = false;
    s_loginPanel.clear();
}
