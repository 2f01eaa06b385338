// Raising and showing script errors: OvError and its peers, the error window
// text and the shown-error state.
#include "engine/script/code/ov_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/script/object/object_base.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/script_services.h"
#include "engine/script/vm/vm_exec.h"

bool g_fSuppressErrors = false;
bool Code_Error_Occured = false;
RefString* Display_Error_Message = nullptr;
bool Display_Error_Occurred = false;
bool aborterror = false;
RefString* Code_Error_String = nullptr;
int g_ReturnCode = 0;
bool option_aborterrors = false;
bool option_displayerrors = true;
bool g_fNoErrorWindow = false;
bool g_fErrorsThrow = false;
Code_Error ErrorForm;

int32_t Current_Event_Type = 0;
int32_t Current_Event_Number = 0;
int32_t Current_Action_Index = 0;
int32_t Current_Room = 0;
bool g_ShaderVorP = false;
const char* g_ShaderErrorName = "";
int32_t New_Room = -1;

static char* s_lastMessage = nullptr;

static constexpr int kMessageSize = 1024;

// Kept before the report is assembled, so Error_LastMessage answers what was
// raised. Called by Error_Show_Action.
void Error_RememberMessage(const char* message);
void Error_RememberMessage(const char* message) {
    MemoryManager::Free(s_lastMessage);
    s_lastMessage = OvStrDup(message);
}

void OvError(const char* format, ...) {
    if (g_fSuppressErrors) {
        Code_Error_Occured = true;
        return;
    }
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (!g_fSuppressErrors) Error_Show_Action(message, true, false);
}

void OvErrorC(const char* text) {
    OvError("%s", text ? text : "");
}

void VMError(VMExec* exec, const char* format, ...) {
    Code_Error_Occured = true;
    if (g_fSuppressErrors) {
        if (exec != nullptr) VM_StopExec(exec);
        return;
    }
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Error_Show_Action(message, true, false);
    g_ScriptServices.programExit(-1);
}

void Ovprintf(const char* format, ...) {
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    dbg_csol.Output("%s", text);
}

char* ovitoa(int value, char* buffer, int radix) {
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char digits[40];
    int n = 0;
    // Work in the unsigned magnitude so INT_MIN has a value to divide.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix];
        magnitude /= radix;
    } while (magnitude != 0);
    char* out = buffer;
    if (value < 0) *out++ = '-';
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
    return buffer;
}

// --- showing ------------------------------------------------------------------

int Code_Error::Show() {
    g_ScriptServices.showMessage(m_text ? m_text : "");
    return 1;
}

void Code_Error::SetText(const char* text) {
    MemoryManager::Free(m_text);
    m_text = OvStrDup(text);
}

// Appends text to out (size bytes), keeping it terminated and cut to fit.
static void AppendCut(char* out, size_t size, const char* text, size_t len) {
    size_t used = strlen(out);
    if (used + 1 >= size) return;
    size_t room = size - 1 - used;
    if (len > room) len = room;
    memcpy(out + used, text, len);
    out[used + len] = '\0';
}

bool ShowForm(const char* text, bool canContinue) {
    if (text == nullptr) text = "";
    // Leaving full screen is a no-op on this host.
    size_t size = 2 * strlen(text) + 256;
    char* out = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    out[0] = '\0';
    static const char kRule[] = "\r\n___________________________________________\r\n";
    AppendCut(out, size, kRule, sizeof kRule - 1);
    const char* line = text;
    const char* p = text;
    while (*p != '\0') {
        if (*p == '\r' || *p == '\n') {
            AppendCut(out, size, line, static_cast<size_t>(p - line));
            AppendCut(out, size, "\r\n", 2);
            ++p;
            // One more line end right after ends the same line: CR LF, LF CR, or a doubled end.
            if (*p == '\r' || *p == '\n') ++p;
            line = p;
        } else if (*p == '\t') {
            AppendCut(out, size, line, static_cast<size_t>(p - line));
            AppendCut(out, size, "       ", 7);
            line = ++p;
        } else {
            ++p;
        }
    }
    AppendCut(out, size, line, strlen(line));
    ErrorForm.SetText(out);
    ErrorForm.m_canContinue = canContinue;
    MemoryManager::Free(out);

    if (g_ScriptServices.debuggerIsConnected()) {
        g_ScriptServices.debuggerStopOnError(ErrorForm.m_text);
        return false;
    }
    return ErrorForm.Show() == 1;
}

void Error_Show(const char* text, bool abort) {
    if (aborterror) return;
    if (text == nullptr) text = "";
    if (option_aborterrors) abort = true;
    if (!g_fNoErrorWindow && option_displayerrors) {
        if (abort)
            ShowForm(text, false);
        else
            abort = ShowForm(text, true);
    }
    g_ScriptServices.ioClear();

    LOCK_RVALUE_MUTEX();
    RefString* old = Display_Error_Message;
    Display_Error_Message = RefString::Create(text, false);
    if (old != nullptr) old->dec();
    UNLOCK_RVALUE_MUTEX();

    if (!g_fSuppressErrors) rel_csol.Output("ERROR!!! :: %s\n", text);
    Display_Error_Occurred = true;
    if (abort) {
        aborterror = true;
        New_Room = -400;
        // Terminate() is an empty stub on this host: the frame loop ends the
        // game through the room change.
    }
}

const char* Error_LastMessage() {
    return s_lastMessage ? s_lastMessage : "";
}

const char* Error_LastShown() {
    return (Display_Error_Message && Display_Error_Message->get()) ? Display_Error_Message->get() : "";
}
