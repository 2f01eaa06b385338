// The save-area and bundle file layer, the engine's only way to files: maps
// every file name the game uses to the save area (read and write,
// $XDG_DATA_HOME/velmora) or the bundle (the game file's folder, read only),
// reads and writes whole files, and holds the host's path helpers (the two
// prefixes, full paths, the current folder, the executable, folders). The
// in-memory file handles of the script file builtins are in ov_file.h, the
// whitelists in file_whitelist.h.
//
// Threads: the main thread, plus the loader threads (textures, audio groups)
// for the mapping and the whole-file reads, which keep their state on the
// stack. The prefixes are computed once under a lock.
#pragma once

#include <atomic>
#include <string>

// Every path buffer of the layer holds this many bytes, the NUL included.
constexpr int kLoadSavePathSize = 2048;

// The bundle prefix and the save prefix (each ending in "/"), computed
// together on the first request and kept until LoadSave_ResetPrefixes or
// LoadSave_SetGameFile; read them through GetFilePrePend / GetSavePrePend. A
// folder whose path does not fit leaves its prefix "", which refuses every
// name mapped there.
extern char g_FilePathBuffer[kLoadSavePathSize];
extern char g_SaveGamePathBuffer[kLoadSavePathSize];
// True once both prefixes are computed.
extern std::atomic<bool> g_InitFilePathBuffer;
// The executable's path, filled by the first GetExeName.
extern char g_pBundlePath[kLoadSavePathSize];

// The largest file _ReadFile reads (1 GiB) and the largest in-memory file
// (ov_file.h): a bigger one is refused with a message instead of taking that
// much memory.
constexpr long long kReadFileLimit = 1LL << 30;

// Called with the bytes of a file (null when it could not be read; the
// callee takes them over and frees them with MemoryManager::Free), their
// length and the caller's argument.
using LoadSaveReadCallback = void (*)(unsigned char* data, unsigned len, long arg);

namespace LoadSave {

// Write the name mapped into the save area / the bundle into out (len bytes,
// always terminated). 0, or -1 for a null name or no buffer (out becomes "").
// "\" counts as "/"; "." and ".." are resolved. A relative name is taken below
// the working directory (g_pWorkingDirectory, run_globals.h), or below the
// bundle prefix before the game sets one.
//   save area: a name already in the save area stays as it is; one in the
//     working directory moves to the same place below the save prefix (so a
//     relative name keeps its spelling there).
//   bundle: a name in the bundle keeps the prefix and has the rest lower-cased
//     (ASCII) with blanks as "_" (an absolute name that exists as spelled is
//     kept as spelled). A name in the current folder (unless that is "/") is
//     lower-cased below it the same way, and moved below the bundle prefix when
//     the bundle does not lie in the current folder; one in the working
//     directory moves below the bundle prefix.
// Any other name stays as it is when the game turned the sandbox off
// (option_disablesandbox) or the save / load whitelist matches it; otherwise,
// and when the result does not fit in len bytes, out is "" (and 0): every
// operation then fails as for a missing file.
int _GetSaveFileName(char* out, int len, const char* name);
int _GetBundleFileName(char* out, int len, const char* name);

// True when the mapped name exists (any kind of entry).
bool SaveFileExists(const char* name);
bool BundleFileExists(const char* name);

// The whole file in a new buffer from the memory manager, one byte longer
// than the file and NUL-terminated; the caller frees it. Null when missing,
// refused, larger than kReadFileLimit, not a regular file (a FIFO, a device, a
// folder: never waited on) or unreadable: _ReadFile then logs "_ReadFile :
// <path> <reason>" and "filename is <path>" on rel_csol. The length is stored
// through len when len is not null (0 on failure). ReadBundleFile reads the
// name as given when that file exists and one of the mappings accepts the
// name, else the mapped bundle file.
//
// Save-area names: symbolic links inside the save area are followed (the
// save area's own path may hold links too), but a name whose links lead
// outside it, or end in a broken link, is refused by every Save... operation
// here (a line on rel_csol), so reads, writes, the folders a write creates
// and removals stay inside.
unsigned char* ReadSaveFile(const char* name, unsigned* len);
unsigned char* ReadBundleFile(const char* name, unsigned* len);
unsigned char* _ReadFile(const char* path, unsigned* len);
// The save-area copy when the save area has the file, else the bundle's
// (the order in which the game's files are looked up); null when neither has it.
unsigned char* ReadSaveOrBundleFile(const char* name, unsigned* len);
// Reads the bundle file at once and calls callback(bytes or null, length, arg)
// before returning. False, and no call, for a null name or callback.
bool ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, long arg);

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

// Expands the zip archive zipPath into destDir of the save area
// (Command_Unzip of the runner, through g_SupportServices): the number of
// entries, 0 when the archive cannot be opened. The first maxNames entry
// names go to names at a stride of `stride` bytes.
int _ExpandCompressedFile(const char* destDir, const char* zipPath, char* names, int stride, int maxNames);

} // namespace LoadSave

// C names of the mapping and the expansion for native extensions.
extern "C" int OSX_GetSaveFileName(char* out, int len, const char* name);
extern "C" int OSX_ExpandCompressedFile(const char* destDir, const char* zipPath, char* names, int stride,
                                        int maxNames);

// The save-area folder, $XDG_DATA_HOME/velmora (a relative XDG_DATA_HOME is
// ignored: ~/.local/share/velmora), created with its parents when missing
// (a line on rel_csol when that fails). No trailing "/".
std::string pathForDataFile();
// The save prefix (pathForDataFile() and "/"). Created when missing.
const char* GetSavePrePend();
// The bundle prefix: the game file's folder and "/" (a relative game file is
// taken below the current folder; without one, the executable's folder).
const char* GetFilePrePend();
// Sets the game file whose folder is the bundle; null resets to the executable's folder.
void LoadSave_SetGameFile(const char* path);
// Recomputes both prefixes on the next request (the environment may have changed).
void LoadSave_ResetPrefixes();
// The absolute, standardised form of name into out (len bytes, cut to len - 1
// and always terminated; nothing for len <= 0): a relative name is taken below
// the working directory (the bundle prefix before there is one), "\" counts
// as "/", "." and ".." are resolved and a trailing "/" goes. A null name gives "".
void GetFullPathName(const char* name, char* out, int len);
// The process's current folder as a new text from the memory manager (the
// caller frees it); "/" when it cannot be read.
char* GetCurrentDir();
// True when the path exists and is a directory.
bool DirectoryExists(const char* path);
// Removes the path with everything in it; errors are ignored, null does nothing.
void iDeleteDirectory(const char* path);
// The executable's path (g_pBundlePath).
const char* GetExeName();
