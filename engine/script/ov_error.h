// Script errors: OvError raises a runtime error. Once the game's data is
// loaded it throws OvFRLException; before that (and for callers that ask not
// to throw) the text is shown directly: logged as "ERROR!!! :: %s\n" on the
// release console and kept as the last error message. Main thread only.
#pragma once

#include "engine/script/rvalue.h"

// The thrown script exception: one value, the thrown value or the error struct.
struct OvFRLException {
    explicit OvFRLException(const RValue& value);
    OvFRLException(const OvFRLException& other);
    OvFRLException& operator=(const OvFRLException&) = delete;
    ~OvFRLException();
    RValue m_value;
};

// Raises a runtime error. While errors are suppressed only sets Code_Error_Occured.
void OvError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// OvError with a fixed text (never used as a format).
void OvErrorC(const char* text);

// Assembles the report and throws it (game data loaded, noThrow false) or shows it.
void Error_Show_Action(const char* message, bool abort, bool noThrow);
// Shows an error text: log line, last error message, end of game when aborting.
void Error_Show(const char* text, bool abort);

extern bool g_fSuppressErrors;     // errors only set Code_Error_Occured
extern bool Code_Error_Occured;    // an error was raised in the running code
extern bool Display_Error_Occurred;
extern bool aborterror;
extern bool option_aborterrors;
extern bool option_displayerrors;
extern bool g_fNoErrorWindow;

// The text of the last error shown (a copy owned by the error layer), or "".
const char* Error_LastMessage();

// True once the game's data is loaded: from then on errors throw.
// The variable-name tables set it when they are built; tests may set it.
extern bool g_fErrorsThrow;
