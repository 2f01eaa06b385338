// The engine's dialogs as the host shows them: the error window (the
// engine's error and plain messages and the asynchronous message dialog),
// the question panel, the text-input panel and the login panel, their
// answers to the engine's dialog layer (world/input_query.h), and the debug
// window's actions (the delegate's, app_delegate.h).
//
// SDL's message boxes show the error window (one button, "OK") and the
// question panel ("OK" and "No"); they are modal, so each call returns once
// the player has answered (closing the box answers its last button). The
// text-input panel is the in-view text entry (in_view_message.h), drawn into
// the game view while the game waits. There is no login panel: a login
// request is cancelled at once, logged without its password. Under
// "-headless", or while SDL video is not running, nothing is shown and
// nothing waits: each window is answered at once with its first button (the
// error window and the question OK, the text-input panel its default text)
// and its text is logged on rel_csol. The debug window is not shown (there is
// no menu to open it); its actions are the delegate's.
//
// Main thread only: the engine's dialog layer and error reporter call these.
#pragma once

#include <SDL_messagebox.h>

#include <string>
#include <vector>

// The id of the asynchronous dialog request that the visible panel answers,
// -1 when none. The dialog layer sets it for input and question dialogs,
// showMessage and loginDialogAsync for theirs; their answers put back -1.
extern int g_idDialog;

// Windows can be shown: not headless, and SDL video runs.
bool Dialogs_CanShow();

// The text-input panel: the in-view text entry with label as its message and
// text as its default; its end answers InputQueryHandleReturn. The caption is
// not used.
void DisplayMessageView(const char* caption, const char* label, const char* text);
// The text-input panel is up.
bool InputQueryVisible();
// The question panel with label; answers InputQueryQuestionHandleReturn
// (true for OK) before it returns.
void DisplayQuestionView(const char* label);
// The question panel is up (only while DisplayQuestionView waits).
bool QuestionQueryVisible();
// A login dialog for request id with the user name and password as the
// fields' start: there is no login panel, so it is cancelled at once (empty
// text, length 0; g_idDialog back to -1).
void loginDialogAsync(const char* user, const char* password, int id);
// The asynchronous message dialog for request id: the error window titled
// title with text; its OK answers the request with status 1 and "OK".
void showMessage(const char* title, const char* text, int id);
// The text-input panel (DisplayMessageView) and the question panel
// (DisplayQuestionView) for request id, which becomes g_idDialog first.
void inputDialogAsync(const char* caption, const char* message, const char* text, int id);
void questionDialogAsync(const char* caption, const char* message, int id);
// g_idDialog, read and set (the dialog layer's services).
int ShownDialog();
void SetShownDialog(int id);
// Sleeps the calling thread for 0.01 s.
void SleepThread();

// The error window: text under title, modal or not (both wait for OK here);
// logged instead when windows cannot be shown. Its OK (errorWindowOKClicked)
// answers the request the window was opened for by showMessage, if any.
void errorWindowOpenWithMessage(const char* title, const char* text, bool modal);
void errorWindowOKClicked();

// The login panel's fields and buttons. OK (while g_idDialog is 0 or more)
// passes the user name, "#" and the password with the user name's length in
// bytes to InputQuery::SetUserNamePassword; Cancel passes an empty text with
// length 0. Both put g_idDialog back to -1 and wipe both fields; with no
// request pending they only wipe the fields.
struct LoginPanel {
    std::string textUsername;
    std::string textPassword;

    LoginPanel() = default;
    ~LoginPanel() { clear(); }
    LoginPanel(const LoginPanel&) = delete;
    LoginPanel& operator=(const LoginPanel&) = delete;

    void setUsername(const char* text) { textUsername = text != nullptr ? text : ""; }
    void setPassword(const char* text);
    void pressOK();
    void pressCancel();
    // Overwrites both fields' bytes, then empties them.
    void clear();
};

// The login answer's text: the user name, "#", the password.
std::string LoginAnswerText(const std::string& user, const std::string& password);

// The buttons of an SDL message box for a panel's button slots: one for each
// slot with a non-empty label, in slot order, its id the slot's number; the
// first is the return key's default, the last the escape key's (one button is
// both).
std::vector<SDL_MessageBoxButtonData> MessageBoxButtons(const char* const* labels, int count);
// Shows an SDL message box (flags as SDL's, plus left-to-right buttons) over
// the main window and answers the slot of the button chosen: the escape
// default when the box was closed without one, the return default when it
// could not be shown (or windows cannot be shown at all).
int ShowMessageBox(uint32_t flags, const char* title, const char* text, const char* const* labels, int count);

// Back to the start values (tests): no request, no panel up.
void MessageWindows_Reset();
