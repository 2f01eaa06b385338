// The ini builtins: scripts read and write one ini file at a time (IniFile,
// ini_file.h). Opening another ini, or "ini_close", closes the open one: its
// text is built and, when it changed and has a file name, written to the save
// area. Numbers are read and written in the C notation ("." decimal point)
// whatever the process locale. Main thread only.
#pragma once

// Appends the twelve ini rows (InitFileFunctions).
void InitIniFunctions();

// Fast paths for compiled code, same work with plain arguments.
void OvFRL_ini_open(const char* name);
void OvFRL_ini_open_from_string(const char* text);
// The ini text in a new block from the memory manager (the caller frees it),
// or null when no ini was open.
char* OvFRL_ini_close();
// The default after "Trying to read from undefined INI file" when none is open.
double OvFRL_ini_read_real(const char* section, const char* key, double def);
void OvFRL_ini_write_real(const char* section, const char* key, double value);
