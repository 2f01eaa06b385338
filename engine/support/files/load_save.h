// The save-area and bundle file layer: maps every file name the game uses to
// the save area (read and write, $XDG_DATA_HOME/velmora) or the bundle (the
// game file's folder, read only) and reads and writes whole files.
// Main thread, plus the loader threads for the whole-file reads.
#pragma once

#include <cstddef>

namespace LoadSave {
// Write the name mapped into the save area / the bundle into out (size bytes,
// always terminated). 0 on success, -1 for a null name or no buffer (out
// becomes ""). "\" counts as "/"; "." and ".." are resolved.
//   save area: a relative name keeps its spelling below GetSavePrePend();
//   bundle:    a relative name goes below GetFilePrePend() lower-cased (ASCII)
//              with blanks as "_".
// An absolute name already inside that place stays as it is. Any other
// absolute name, a ".." that leaves the place, or a result that does not fit
// in size bytes gives "" (and 0): no file operation opens it.
// Any thread may call them once the prefixes exist.
int _GetSaveFileName(char* out, int size, const char* name);
int _GetBundleFileName(char* out, int size, const char* name);

// True when the mapped name exists (any kind of entry).
bool SaveFileExists(const char* name);
bool BundleFileExists(const char* name);

// The whole file in a new buffer from the memory manager, one byte longer
// than the file and NUL-terminated; the caller frees it. Null when missing,
// refused, not a regular file (a FIFO, a device, a folder: never waited on)
// or unreadable (_ReadFile logs "_ReadFile : <path> <error>" and "filename is
// <path>" on rel_csol). The length is stored through len when
// len is not null (0 on failure). ReadBundleFile reads the name as given when
// that file exists and the mapping accepts the name, else the bundle file.
//
// Save-area names: symbolic links inside the save area are followed (the
// save area's own path may hold links too), but a name whose links lead
// outside it, or end in a broken link, is refused by every Save... operation
// here (a line on rel_csol), so reads, writes, the folders a write creates
// and removals stay inside.
unsigned char* ReadSaveFile(const char* name, unsigned* len);
unsigned char* ReadBundleFile(const char* name, unsigned* len);
unsigned char* _ReadFile(const char* path, unsigned* len);

// Writes a file into the save area (creating its folders) / to a path as given.
// True only when every byte was written. An existing regular file (for a save
// name: the file its links lead to) is replaced through the sibling temporary
// "<path>.<pid>.<n>~" renamed over it, so a failed write keeps the old content.
bool WriteFile(const char* name, const void* data, int len);
bool _WriteFile(const char* path, const void* data, int len);
bool _FileExists(const char* path);
// Removes the save-area entry (a link itself, not what it points at).
bool RemoveSaveFile(const char* name);
// Removes the temporaries that writes of this save-area name left when their
// process died half-way: regular files named exactly "<name>.<pid>.<n>~" whose
// process no longer runs. Called where a file's owner starts up.
void RemoveStaleWriteTemporaries(const char* name);
} // namespace LoadSave

// The save-area prefix, ending in '/'. Created when missing.
const char* GetSavePrePend();
// The bundle prefix (the game file's folder, a relative game file taken below
// the current folder), ending in '/'.
const char* GetFilePrePend();
// Sets the game file whose folder is the bundle; null resets to the executable's folder.
void LoadSave_SetGameFile(const char* path);
// Recomputes both prefixes on the next request (the environment may have changed).
void LoadSave_ResetPrefixes();
// The process's current folder as a new text from the memory manager (the
// caller frees it); "/" when it cannot be read.
char* GetCurrentDir();
// True when the path exists and is a directory.
bool DirectoryExists(const char* path);
// Removes the path with everything in it; errors are ignored, null does nothing.
void iDeleteDirectory(const char* path);
// The executable's path.
const char* GetExeName();
