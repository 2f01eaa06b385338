// The answers of the host's dialogs to the engine's dialog layer: the host's
// panels call these when they close, and the dialog layer turns them into
// the results of the pending dialog requests (asynchronous dialog events).
// Main thread.
#pragma once

namespace InputQuery {
// Request id finished with status and text; the text (from the memory
// manager, may be null) is taken over. Nothing when no request has the id.
void SetResult(int id, int status, char* text);
// A login request finished: text is the user name, "#" and the password (from
// the memory manager, taken over); userLength is the user name's length in
// bytes (0 for an empty name or a cancelled login, with an empty text).
void SetUserNamePassword(int id, int userLength, char* text);
} // namespace InputQuery

// The text-input panel closed with text (empty when cancelled).
void InputQueryHandleReturn(const char* text);
// The question panel closed: true for OK, false for No.
void InputQueryQuestionHandleReturn(bool answer);
