// Script exceptions of the bytecode machine and error objects: the throw,
// try and finish builtins, the state of a throw in progress, the handler of
// exceptions nothing catches, and the error structs the engine throws
// (ReferenceError and its siblings).
//
// A throw records the value in g_exceptionVar and runs UnwindExceptionStack.
// The walk across the interpreter's runs belongs to the interpreter, which
// VM_UnwindException (vm/vm_exec.h); when no run is current no
// bytecode handler exists and the exception leaves at once: the struct of a
// script exception is thrown as OvFRLException, any other value is reported
// as "Unable to find a handler for exception ...".
//
// Error struct (NativeErrorCall): class "Error", the kind's prototype global
// (null in this system), own values "message", "name" and "callstack"
// (strings, flags 0), and value 0 (flags 6) a holder struct whose
// "constructor" (flags 6) is the error struct.
//
// Main thread only: the globals describe the one bytecode machine.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"

class CInstance;
class OvRValue;
struct VMExec;

// --- state of a throw -------------------------------------------------------------
extern RValue g_exceptionVar;            // the value being thrown (the number 0 at first)
extern bool g_fThrownExceptionUnwinding; // set by every throw, cleared when a catch block ends
extern bool g_fDoExceptionUnwind;        // the runs must unwind (the run loops clear it)
extern uint8_t* g_pExceptionSP;          // stack position the catching run resumes at
extern VMExec* g_caughtExec;             // the run that catches
extern RValue* g_caughtArg;              // argument array of the catching frame
extern int32_t g_caughtArgCount;         // its argument count (-1 when none)

// One entered try, linked from the call-frame record of the interpreter.
struct STryRecord {
    STryRecord* previous; // the enclosing try of the same frame
    CInstance* self;      // the run's self and other when the try was entered
    CInstance* other;
    int32_t stackOffset;     // from the run's stack base to just above the hook's arguments
    int32_t catchOffset;     // byte offset of the catch block, -1 when none
    int32_t finallyOffset;   // byte offset of the finally block, -1 when none
    int32_t argCount;        // the run's argument count at the try
    int32_t argumentsOffset; // the run's argument array - stack base at the try
};

// --- builtins -------------------------------------------------------------------------
// "@@try_hook@@" (catch offset, finally offset): a try record on the current
// frame of the running bytecode; nothing without one.
void F_JSTryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@try_unhook@@": pops the current frame's try record (restoring the run's
// self and other); nothing without one.
void F_JSTryUnHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@throw@@" (value): throws the value.
void F_JSThrow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@finish_catch@@": ends the throw.
void F_JSFinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@finish_finally@@": when a throw is still in progress, carries it to the
// next handler; the result is then a copy of the thrown value.
void F_JSFinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "exception_unhandled_handler" (handler): sets the handler of exceptions
// nothing catches (a method, a function id, or undefined for none) and
// answers the previous one. Reports "argument needs to be callable",
// "unhandled type for JS_IsCallable %d" and "attempting to call invalid
// function with script index %d". The handler is kept as a global root.
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Throws value (copied, references taken): the run loops call it when an
// OvFRLException reaches a run that has a handler.
void OvThrow(const OvRValue& value);
// Carries the throw in g_exceptionVar to the nearest bytecode handler, or,
// when there is none, out as described above. The OvFRLException and the
// reports leave through here (they throw while errors throw).
void UnwindExceptionStack();

// --- error objects ---------------------------------------------------------------------
// result (not released) becomes an error struct of that name and prototype;
// the message is argument 0's text when argc > 0, else "".
void NativeErrorCall(const char* name, OvObjectBase* prototype, RValue& result, CInstance* self,
                     CInstance* other, int argc, RValue* args);
// Throw a new ReferenceError, SyntaxError or RangeError struct with the message.
void JSThrowReferenceError(const char* message);
void JSThrowSyntaxError(const char* message);
void JSThrowRangeError(const char* message);
// A script error with the message (no error struct).
void JSThrowTypeError(const char* message);
// Error structs of each kind from the arguments (not registered as builtins).
void F_JSReferenceErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSSyntaxErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSRangeErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSTypeErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSURIErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Throws the ReferenceError "unimplemented function" (not registered).
void JS_Global_unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Forgets the throw in progress and the unhandled-exception handler (tests, restart).
void Exception_Reset();

// The interpreter's side (vm/vm_exec.h): VM_TryHook pushes a try record on
// the current run's frame (args: the hook's argument address, from which the
// record's stack offset is taken) and VM_TryUnhook pops it again;
// VM_UnwindException walks the runs from the current one for a try record with
// a handler and points the catching run at it (setting g_fDoExceptionUnwind,
// g_pExceptionSP, g_caughtExec, g_caughtArg and g_caughtArgCount), true when
// one was found; when none is found the run state is as before and
// g_fDoExceptionUnwind is false.
