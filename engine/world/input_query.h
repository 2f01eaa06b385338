// The dialog layer: asynchronous dialogs queued as request records and shown
// one at a time by the host's panels (world_services.h), oldest first; the
// panels' answers come back through the calls below and reach the scripts as
// the asynchronous dialog event (63) with a map of results. Main thread,
// except SetResult and SetUserNamePassword, which take "HttpMutex".
#pragma once

namespace InputQuery {
// Queue a dialog and answer its request id: a text input (caption, message,
// default text), a question, a message, a login (user name and password as
// the fields' start). The first queued dialog is shown at once.
int InputAsync(const char* caption, const char* message, const char* text);
int QuestionAsync(const char* caption, const char* message);
int ShowMessageASync(const char* caption, const char* message);
int LoginASync(const char* user, const char* password);

// Request id finished with status and text; the text (from the memory
// manager, may be null) is taken over. Nothing when no pending dialog has
// the id.
void SetResult(int id, int status, char* text);
// A login request finished: text is the user name, "#" and the password (from
// the memory manager, taken over); userLength is the user name's length in
// bytes (0 for an empty name or a cancelled login, with an empty text), kept
// within the text. The status becomes userLength + 1, or 0 without a name.
void SetUserNamePassword(int id, int userLength, char* text);
} // namespace InputQuery

// The text-input panel closed with text (empty when cancelled): the visible
// dialog's result, status 1 for a non-empty text.
void InputQueryHandleReturn(const char* text);
// The question panel closed: true for OK ("1", status 1), false for No.
void InputQueryQuestionHandleReturn(bool answer);
