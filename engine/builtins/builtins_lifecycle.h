// The builtins subsystem as the program starts and ends it: its services
// installer and reset, and the module shutdowns that Quit calls and that have
// no other home yet. Main thread.
#pragma once

// Fills the entries of the lower services tables that the builtins provide:
// the globals' function-name fallback and the JSON writer's value conversion
// (the resource lookup and the extension calls wait for their owners).
void Builtins_InstallServices();
// Back to the start values (tests): every data structure and buffer freed
// (pending asynchronous transfers dropped), dates in
// local time, the random seed guard off.
void Builtins_Reset();

// Shutdown of the platform ("Ovkin") builtins and of the file builtins, and
// the release of every byte buffer.
void QuitOvkinFunctions();
void FINALIZE_Function_File();
void FreeAllBuffers();
