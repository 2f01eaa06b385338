// Script errors and exceptions: OvError raises a runtime error. Once the game's
// data is loaded it throws OvFRLException carrying the error struct (message,
// long message, script, line, stack of compiled bodies) so that a script's try
// block can catch it; before that, and for callers that ask not to throw, the
// report is shown directly (Error_Show). OvCatchFRLException is the last
// handler of an exception nothing caught. TErrStreamConsole is the in-memory
// console reports are assembled in.
//
// Main thread only. Display_Error_Message is replaced under g_rvalueMutex.
//
// Error struct (class "OvFRLException", prototype class "[[OvFRLException]]"):
//   "message"     string  the error text as written
//   "longMessage" string  headline, then the interpreter position when known
//   "script"      string  innermost compiled body, else the interpreted code, else "unknown"
//   "line"        number  source line of interpreted code, else 0
//   "stacktrace"  array of strings, innermost body first ("%s (line %d)", or the
//                 name alone for a negative line); the number 0 when no body runs
#pragma once

#include <cstdint>

#include "engine/support/console.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"

class CInstance;
class OvRValue;
struct SOvStackTrace;
struct VMExec;

// The thrown script exception: one value, the thrown value or the error struct.
struct OvFRLException {
    // Makes the error struct. Each stack line is a memory-manager text; it is
    // freed once copied and its slot set to null. self and other are the
    // running code's (not kept).
    OvFRLException(CInstance* self, CInstance* other, const char* message, const char* longMessage,
                   const char* script, int line, char** stackLines, int stackCount);
    // Holds a copy of the value (copy rule); the script throw statement uses it.
    explicit OvFRLException(const RValue& value);
    OvFRLException(const OvFRLException& other);
    OvFRLException& operator=(const OvFRLException&) = delete;
    ~OvFRLException();

    // The message: "message" of an error struct, the text of a thrown string,
    // else "". Valid while the exception lives.
    const char* Message() const;

    RValue m_value;
};

// Raises a runtime error. While errors are suppressed only sets Code_Error_Occured;
// otherwise formats into 1024 bytes (cut) and runs Error_Show_Action(message, true, false).
void OvError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// OvError with a fixed text (never used as a format).
void OvErrorC(const char* text);
// Interpreter error: sets Code_Error_Occured; while suppressed stops the run
// (VM_StopExec) and returns; otherwise shows or throws the report and, when
// that returns, ends the program with exit code -1.
void VMError(VMExec* exec, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into 1024 bytes (cut) and writes the text to the debug console.
void Ovprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes value in radix 2..36 into buffer (lower-case digits, '-' for
// negatives); any other radix gives the empty text. Returns buffer.
char* ovitoa(int value, char* buffer, int radix);

// Assembles the report and throws it (game data loaded and noThrow false),
// otherwise shows it with Error_Show(long message, abort).
void Error_Show_Action(const char* message, bool abort, bool noThrow);
// Shows an error text: the error window (unless headless or not displaying),
// clears the input state (IO_Clear), keeps the last error message, writes
// "ERROR!!! :: <text>" on the release console, and ends the game when
// aborting. Nothing once aborterror is set.
void Error_Show(const char* text, bool abort);
// Lays the text out for the error window and shows it; true when the game is to end.
bool ShowForm(const char* text, bool canContinue);

// The last handler of an uncaught exception: the game's unhandled-exception
// handler decides the exit code when one is set (errors are then suppressed);
// otherwise the text is shown (with abort) and the code is 1. g_ReturnCode is
// set and the program exits through g_ScriptServices.programExit.
[[noreturn]] void OvCatchFRLException(const OvFRLException& exception);
// Last handler for a native exception: writes a heading and the script call
// stack to the release console, then rethrows the exception being handled.
[[noreturn]] void OvCatchUnhandledCPUException();

// Records a compile error of source text at a position (see Code_Report_Error
// in the source for the text); only the first error of a run is kept.
class CCode;
void Code_Report_Error(CCode* code, int position, const char* message);

// The error window object: its text and whether the game may go on.
struct Code_Error {
    char* m_text = nullptr; // memory-manager copy, owned
    bool m_canContinue = false;
    // Does nothing (the runner calls it at start-up).
    void Create() {}
    // Shows the text in the host's modal message and answers 1 (end the game).
    int Show();
    // Replaces the text with a copy.
    void SetText(const char* text);
};
extern Code_Error ErrorForm;

// In-memory console: a growing zero-terminated text, 102400 bytes at first.
struct TErrStreamConsole : tagIConsole {
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void Create(const char*, bool) override {}
    // Formats into a shared 16384-byte buffer (cut) and appends it; when text
    // length + new length + 2 reaches the capacity, the capacity first grows
    // by the new length + 1024. Not safe on two threads at once.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const char* Text() const { return m_text; }

    uint32_t m_capacity;
    char* m_text;
};

// --- state ---------------------------------------------------------------------
extern bool g_fSuppressErrors;           // errors only set Code_Error_Occured
extern bool Code_Error_Occured;          // an error was raised in the running code
extern RefString* Display_Error_Message; // last error text shown (null before the first)
extern bool Display_Error_Occurred;
extern bool aborterror;              // the game is ending because of an error
extern RefString* Code_Error_String; // last compile-error text (null before the first)
extern int g_ReturnCode;             // the program's exit code
extern bool option_aborterrors;      // every shown error ends the game
extern bool option_displayerrors;    // show errors in the error window
extern bool g_fNoErrorWindow;        // never open the error window ("-headless")

// True once the game's data is loaded: from then on errors throw.
// The variable-name tables set it when they are built; tests may set it.
extern bool g_fErrorsThrow;

// The message of the last error raised (as written, before assembly), or "".
const char* Error_LastMessage();
// The text of Display_Error_Message, or "".
const char* Error_LastShown();

// Forgets the shared error-struct prototype, so the next error struct makes a
// new one; called when every script object is freed (shutdown, tests).
void Error_ForgetPrototype();

// The game's unhandled-exception handler value (set by its script builtin);
// unset when none.
extern RValue g_unhandledException;

// --- event context read by the report (set by event dispatch and its peers) -----
// Event type: an object event type, 100000 a timeline moment, -1 shader
// compilation, -2 room creation code.
extern int32_t Current_Event_Type;
extern int32_t Current_Event_Number;
extern int32_t Current_Action_Index;
extern int32_t Current_Room;
extern bool g_ShaderVorP; // true: fragment shader
extern const char* g_ShaderErrorName;
// Pending room change; an aborting error makes it -400 (end the game).
extern int32_t New_Room;

// The compiled bodies' stack-trace head (the link record's field); defaults to
// the engine's own head.
extern SOvStackTrace** g_ppOvStackTrace;

// What the interpreter's current run tells a report
// (VM_ErrorContext); the interpreter checks its
// record marker itself.
struct OvInterpreterErrorContext {
    CInstance* self;
    CInstance* other;
    bool hasBytecode;       // the run has a bytecode buffer
    int line;               // debug line (0 without bytecode)
    const char* scriptName; // debug script name, or null
    const char* codeName;   // the code object's name
    const char* sourceLine; // source text of the line, or null
};
