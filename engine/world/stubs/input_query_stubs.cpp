// Stand-ins for the dialog layer's answers (input_query.h) until the dialog
// builtins exist: each accepts its call, frees the text it is handed and
// reports the call with its id, status or length (stub_log.h). A login's text
// is never reported: only its length in bytes.
#include "engine/world/input_query.h"

#include <cstdio>
#include <cstring>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"

void InputQuery::SetResult(int id, int status, char* text) {
    char detail[160];
    snprintf(detail, sizeof detail, "id=%d status=%d text=%.100s", id, status, text != nullptr ? text : "");
    StubCall("InputQuery::SetResult", detail);
    MemoryManager::Free(text);
}

void InputQuery::SetUserNamePassword(int id, int userLength, char* text) {
    char detail[96];
    snprintf(detail, sizeof detail, "id=%d length=%d bytes=%zu", id, userLength,
             text != nullptr ? strlen(text) : (size_t)0);
    StubCall("InputQuery::SetUserNamePassword", detail);
    MemoryManager::Free(text);
}

void InputQueryHandleReturn(const char* text) {
    StubCall("InputQueryHandleReturn", text != nullptr ? text : "");
}

void InputQueryQuestionHandleReturn(bool answer) {
    StubCall("InputQueryQuestionHandleReturn", answer ? "1" : "0");
}
