// Script error reporting, in the form values and conversions need before the
// full error struct, stack lines and error window exist.
#include "engine/script/ov_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/runner/console.h"
#include "engine/script/ref_string.h"
#include "engine/support/memory_manager.h"

bool g_fSuppressErrors = false;
bool Code_Error_Occured = false;
bool Display_Error_Occurred = false;
bool aborterror = false;
bool option_aborterrors = false;
bool option_displayerrors = true;
bool g_fNoErrorWindow = false;
bool g_fErrorsThrow = false;

static char* s_lastMessage = nullptr;

OvFRLException::OvFRLException(const RValue& value)
{
    m_value.kind = VALUE_UNSET;
    m_value.flags = 0;
    m_value.v64 = 0;
    COPY_RValue(&m_value, &value);
}

OvFRLException::OvFRLException(const OvFRLException& other) : OvFRLException(other.m_value) {}

OvFRLException::~OvFRLException() { FREE_RValue(&m_value); }

void OvError(const char* format, ...)
{
    if (g_fSuppressErrors) {
        Code_Error_Occured = true;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (!g_fSuppressErrors) Error_Show_Action(message, true, false);
}

void OvErrorC(const char* text) { OvError("%s", text ? text : ""); }

void Error_Show_Action(const char* message, bool abort, bool noThrow)
{
    Code_Error_Occured = true;
    if (!noThrow && g_fErrorsThrow) {
        RValue text;
        text.flags = 0;
        text.kind = VALUE_UNSET;
        OvSetString(&text, message ? message : "");
        OvFRLException exception(text);
        FREE_RValue(&text);
        throw exception;
    }
    Error_Show(message ? message : "", abort);
}

void Error_Show(const char* text, bool abort)
{
    if (aborterror) return;
    if (option_aborterrors) abort = true;
    MemoryManager::Free(s_lastMessage);
    s_lastMessage = OvStrDup(text);
    if (!g_fSuppressErrors) rel_csol.Output("ERROR!!! :: %s\n", text);
    Display_Error_Occurred = true;
    // Ending the game (pending room change -400) belongs to the runner, which
    // reads aborterror; nothing more happens here until it exists.
    (void)abort;
}

const char* Error_LastMessage() { return s_lastMessage ? s_lastMessage : ""; }
