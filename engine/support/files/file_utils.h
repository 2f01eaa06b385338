// Path splitting, directory creation and removal, file existence across the
// save area and the bundle, the per-process temporary folder and the
// environment.
//
// A path delimiter is "/" or "\"; delimiters are searched from the end of the
// text by UTF-8 characters. Every routine that returns text returns a new copy
// from the memory manager; the caller frees it with MemoryManager::Free.
// Any thread may call the path, existence and environment routines;
// File_TempFile draws from the script random generator and is main-thread only.
#pragma once

// The text after the last delimiter, or the whole path when it has none.
char* ExtractFileName(const char* path);
// The extension of the last name of the path, from its last "." (dot
// included), or an empty text when that name has no dot.
char* ExtractFileExt(const char* path);
// The text before the last delimiter (with it when keepDelimiter is set); an
// empty text when the path has none or the part would be empty.
char* ExtractFilePath(const char* path, bool keepDelimiter);
// The whole path: paths have no drive part on this platform.
char* ExtractFileDrive(const char* path);

// True when 1 <= index < length and the byte at index is a delimiter
// (index 0 never is).
bool IsPathDelimiter(const char* text, int index);
// Removes one trailing delimiter in place from a text of at least 2
// characters; returns the text.
char* ExcludeTrailingPathDelimiter(char* text);

// Creates a directory and its missing parents (mode 0775, less the umask);
// one trailing delimiter is ignored and the caller's text is not changed.
// True when the directory exists afterwards; false for null or empty paths
// and when the path or one of its parents cannot be created.
bool ForceDirectories(const char* path);
// Deletes a directory with everything in it; errors are ignored.
void DestroyDir(const char* path);

// True when the name exists in the save area, else in the bundle.
bool FileExists(const char* name);

// A copy of this process's temporary folder (no trailing delimiter), created
// on first use under $TMPDIR or /tmp; null when it cannot be created.
char* File_TempDir();
// A copy of "<temporary folder>/<number below 100000><ext>" naming no existing
// entry. A null ext asserts ("ext != NULL") and counts as "". Null when there
// is no temporary folder or no free name is found.
char* File_TempFile(const char* ext);

// Running other programs is not supported: both answer 0.
int File_ShellExecute(const char* file, const char* parameters, const char* directory);
int File_Execute(const char* file, const char* parameters, const char* directory, bool wait);
// The temporary folder is made on demand: CreateTempDir answers true and
// MakeTempDir does nothing.
bool CreateTempDir();
void MakeTempDir();
// Removes the temporary folder with its contents; the next File_TempDir makes
// a new one.
void DestroyTempDir();
void INITIALIZE_Support_File();
// Shutdown: removes the temporary folder.
void FINALIZE_Support_File();

// A copy of an environment variable's value, or null when it is not set.
char* EnvironmentGetVariable(const char* name);
