// The dialog layer: the dialog request records, their queue, the answers of
// the host's panels and the result maps of the asynchronous dialog event.
#include "engine/world/input_query.h"

#include <cstdlib>
#include <cstring>

#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/dialog_requests.h"
#include "engine/world/world_services.h"

DIALOG_REQ_CONTEXT* g_pFirstDialog = nullptr;

namespace {

void WipeAndFree(char* text) {
    if (text == nullptr) return;
    explicit_bzero(text, strlen(text));
    MemoryManager::Free(text);
}

// The finished record's result text ("" when none).
const char* ResultText(const HTTP_REQ_CONTEXT* record) {
    return record->m_pBuffer != nullptr ? reinterpret_cast<const char*>(record->m_pBuffer) : "";
}

// Takes the dialog out of the queue and shows the next oldest.
int Finish(HTTP_REQ_CONTEXT* record) {
    DIALOG_REQ_CONTEXT* dialog = static_cast<DIALOG_REQ_CONTEXT*>(record);
    for (DIALOG_REQ_CONTEXT** link = &g_pFirstDialog; *link != nullptr; link = &(*link)->m_pNextDialog) {
        if (*link == dialog) {
            *link = dialog->m_pNextDialog;
            break;
        }
    }
    dialog->m_pNextDialog = nullptr;
    DIALOG_REQ_CONTEXT::Kick();
    return kDialogEvent;
}

int InputDialogASync(HTTP_REQ_CONTEXT* record, void*, int* map) {
    const char* text = ResultText(record);
    *map = CreateDsMap(4, "id", (double)record->m_id, (const char*)nullptr, "result", 0.0, text, "value",
                       atof(text), (const char*)nullptr, "status", (double)record->m_httpStatus,
                       (const char*)nullptr);
    return Finish(record);
}

int QuestionDialogASync(HTTP_REQ_CONTEXT* record, void*, int* map) {
    const bool yes = record->m_httpStatus == 1;
    *map = CreateDsMap(4, "id", (double)record->m_id, (const char*)nullptr, "result", 0.0, yes ? "1" : "0",
                       "value", yes ? 1.0 : 0.0, (const char*)nullptr, "status", yes ? 1.0 : 0.0,
                       (const char*)nullptr);
    return Finish(record);
}

int MessageDialogASync(HTTP_REQ_CONTEXT* record, void*, int* map) {
    *map = CreateDsMap(2, "id", (double)record->m_id, (const char*)nullptr, "status",
                       (double)record->m_httpStatus, (const char*)nullptr);
    return Finish(record);
}

int LoginDialogASync(HTTP_REQ_CONTEXT* record, void*, int* map) {
    const char* user = ResultText(record);
    const size_t userLength = strlen(user);
    // The password follows the user name's terminator inside the buffer.
    const char* password = "";
    if (record->m_pBuffer != nullptr && (int64_t)userLength + 1 < (int64_t)record->m_bufferSize)
        password = user + userLength + 1;
    *map = CreateDsMap(4, "id", (double)record->m_id, (const char*)nullptr, "username", 0.0, user, "password",
                       0.0, password, "status", (double)record->m_httpStatus, (const char*)nullptr);
    return Finish(record);
}

HttpProcessFn ProcessOf(int kind) {
    switch (kind) {
    case kDialogInput:
        return InputDialogASync;
    case kDialogQuestion:
        return QuestionDialogASync;
    case kDialogLogin:
        return LoginDialogASync;
    default:
        return MessageDialogASync;
    }
}

int Queue(int kind, const char* caption, const char* message, const char* text) {
    const bool wasEmpty = g_pFirstDialog == nullptr;
    DIALOG_REQ_CONTEXT* dialog = new DIALOG_REQ_CONTEXT(kind, caption, message, text);
    const int id = dialog->m_id;
    if (wasEmpty) DIALOG_REQ_CONTEXT::Kick();
    return id;
}

// The pending dialog with that id; "HttpMutex" held by the caller.
DIALOG_REQ_CONTEXT* PendingDialog(int id) {
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r != nullptr; r = r->m_pNext) {
        if (r->m_id != id || r->m_status == HTTP_STATUS_FINISHED) continue;
        if (DIALOG_REQ_CONTEXT* d = dynamic_cast<DIALOG_REQ_CONTEXT*>(r)) return d;
    }
    return nullptr;
}

// Records the result; the text (length bytes with its terminator) is taken over.
void Record(DIALOG_REQ_CONTEXT* dialog, int status, char* text, int length) {
    MemoryManager::Free(dialog->m_pBuffer);
    dialog->m_pBuffer = reinterpret_cast<unsigned char*>(text);
    dialog->m_bufferSize = text != nullptr ? length : 0;
    dialog->m_sizeDownloaded = dialog->m_bufferSize;
    dialog->m_httpStatus = status;
    dialog->m_status = HTTP_STATUS_FINISHED;
}

} // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int kind, const char* caption, const char* message, const char* text)
    : HTTP_REQ_CONTEXT(nullptr, 0, ProcessOf(kind), nullptr, nullptr, false), m_pCaption(OvStrDup(caption)),
      m_pMessage(OvStrDup(message)), m_pDefault(OvStrDup(text)), m_kind(kind), m_pNextDialog(g_pFirstDialog) {
    g_pFirstDialog = this;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    for (DIALOG_REQ_CONTEXT** link = &g_pFirstDialog; *link != nullptr; link = &(*link)->m_pNextDialog) {
        if (*link == this) {
            *link = m_pNextDialog;
            break;
        }
    }
    MemoryManager::Free(m_pCaption);
    MemoryManager::Free(m_pMessage);
    // A login's fields and answer hold a password: no copy stays in freed memory.
    if (m_kind == kDialogLogin) {
        WipeAndFree(m_pDefault);
        if (m_pBuffer != nullptr) explicit_bzero(m_pBuffer, (size_t)m_bufferSize);
    } else {
        MemoryManager::Free(m_pDefault);
    }
}

int DIALOG_REQ_CONTEXT::AddInputDialog(const char* caption, const char* message, const char* text) {
    return Queue(kDialogInput, caption, message, text);
}
int DIALOG_REQ_CONTEXT::AddQuestionDialog(const char* caption, const char* message) {
    return Queue(kDialogQuestion, caption, message, nullptr);
}
int DIALOG_REQ_CONTEXT::AddMessageDialog(const char* caption, const char* message) {
    return Queue(kDialogMessage, caption, message, nullptr);
}
int DIALOG_REQ_CONTEXT::AddLoginDialog(const char* user, const char* password) {
    return Queue(kDialogLogin, user, nullptr, password);
}

void DIALOG_REQ_CONTEXT::Kick() {
    DIALOG_REQ_CONTEXT* oldest = g_pFirstDialog;
    if (oldest == nullptr) return;
    while (oldest->m_pNextDialog != nullptr)
        oldest = oldest->m_pNextDialog;
    const int id = oldest->m_id;
    switch (oldest->m_kind) {
    case kDialogInput:
        g_WorldServices.inputDialogAsync(oldest->m_pCaption, oldest->m_pMessage, oldest->m_pDefault, id);
        break;
    case kDialogQuestion:
        g_WorldServices.questionDialogAsync(oldest->m_pCaption, oldest->m_pMessage, id);
        break;
    case kDialogMessage:
        g_WorldServices.showMessage(oldest->m_pCaption, oldest->m_pMessage, id);
        break;
    default:
        g_WorldServices.loginDialogAsync(oldest->m_pCaption, oldest->m_pDefault, id);
        break;
    }
}

int InputQuery::InputAsync(const char* caption, const char* message, const char* text) {
    return DIALOG_REQ_CONTEXT::AddInputDialog(caption, message, text);
}
int InputQuery::QuestionAsync(const char* caption, const char* message) {
    return DIALOG_REQ_CONTEXT::AddQuestionDialog(caption, message);
}
int InputQuery::ShowMessageASync(const char* caption, const char* message) {
    return DIALOG_REQ_CONTEXT::AddMessageDialog(caption, message);
}
int InputQuery::LoginASync(const char* user, const char* password) {
    return DIALOG_REQ_CONTEXT::AddLoginDialog(user, password);
}

void InputQuery::SetResult(int id, int status, char* text) {
    HttpRequestsLock lock;
    DIALOG_REQ_CONTEXT* dialog = PendingDialog(id);
    if (dialog == nullptr) {
        MemoryManager::Free(text);
        return;
    }
    Record(dialog, status, text, text != nullptr ? (int)strlen(text) + 1 : 0);
}

void InputQuery::SetUserNamePassword(int id, int userLength, char* text) {
    HttpRequestsLock lock;
    DIALOG_REQ_CONTEXT* dialog = PendingDialog(id);
    if (dialog == nullptr) {
        WipeAndFree(text);
        return;
    }
    const int length = text != nullptr ? (int)strlen(text) : 0;
    // The length comes from the panel: kept within the text it describes.
    int n = userLength < 0 ? 0 : userLength;
    if (n > length) n = length;
    if (text != nullptr && n < length) text[n] = '\0';
    Record(dialog, n > 0 ? n + 1 : 0, text, length + 1);
}

void InputQueryHandleReturn(const char* text) {
    const int id = g_WorldServices.shownDialog();
    if (id < 0) return;
    const char* answer = text != nullptr ? text : "";
    InputQuery::SetResult(id, answer[0] != '\0' ? 1 : 0, OvStrDup(answer));
    g_WorldServices.setShownDialog(-1);
}

void InputQueryQuestionHandleReturn(bool answer) {
    const int id = g_WorldServices.shownDialog();
    if (id < 0) return;
    InputQuery::SetResult(id, answer ? 1 : 0, OvStrDup(answer ? "1" : "0"));
    g_WorldServices.setShownDialog(-1);
}
