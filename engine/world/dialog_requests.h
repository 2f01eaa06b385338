// The request record of one asynchronous dialog: an entry of the host's
// request list (http_request.h), so that its result reaches the scripts in
// the asynchronous phase, and of the dialog queue (newest first; the oldest
// is the one on screen). Main thread.
#pragma once

#include <cstdint>

#include "engine/host/http/http_request.h"

constexpr int kDialogInput = 0;
constexpr int kDialogQuestion = 1;
constexpr int kDialogMessage = 2;
constexpr int kDialogLogin = 3;
// The asynchronous event a finished dialog raises.
constexpr int kDialogEvent = 63;

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // A waiting record of that kind with copies of the texts (null: none),
    // put at the head of the dialog queue; for a login, caption holds the
    // user name and text the password.
    DIALOG_REQ_CONTEXT(int kind, const char* caption, const char* message, const char* text);
    // Leaves the queue; frees the texts (a login's wiped first).
    ~DIALOG_REQ_CONTEXT() override;

    // Queue a dialog, showing it when the queue was empty; answer its id.
    static int AddInputDialog(const char* caption, const char* message, const char* text);
    static int AddQuestionDialog(const char* caption, const char* message);
    static int AddMessageDialog(const char* caption, const char* message);
    static int AddLoginDialog(const char* user, const char* password);
    // Shows the oldest pending dialog through the host; nothing when none.
    static void Kick();

    char* m_pCaption = nullptr;
    char* m_pMessage = nullptr;
    char* m_pDefault = nullptr;
    int32_t m_kind;
    DIALOG_REQ_CONTEXT* m_pNextDialog = nullptr;
};

// The dialog queue, newest first.
extern DIALOG_REQ_CONTEXT* g_pFirstDialog;
