// Save-area and bundle file layer: prefixes, path helpers, name mapping and
// whole-file I/O.
#include "engine/support/files/load_save.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/support/console.h"
#include "engine/support/files/file_utils.h"
#include "engine/support/files/file_whitelist.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/run_globals.h"
#include "engine/support/support_services.h"

char g_FilePathBuffer[kLoadSavePathSize];
char g_SaveGamePathBuffer[kLoadSavePathSize];
std::atomic<bool> g_InitFilePathBuffer{false};
char g_pBundlePath[kLoadSavePathSize];

namespace {

constexpr size_t kPathMax = PATH_MAX;

// Both prefixes are computed together on first use; the lock keeps loader
// threads that ask at the same time from computing them twice.
std::mutex s_prefixLock;
std::string s_gameFile; // set by LoadSave_SetGameFile; empty for none

std::once_flag s_exeOnce;

const char* SystemError(int err, char* buf, size_t size) {
    // GNU strerror_r: thread-safe, may return a static text instead of buf.
    return strerror_r(err, buf, size);
}

// Resolves "." and ".." without touching the file system; a trailing "/" goes
// (the root stays "/").
std::string Standardised(const std::string& path) {
    std::string out = std::filesystem::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string AsFolder(const std::string& path) {
    std::string out = Standardised(path);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

void CopyPrefix(char* dst, const std::string& src) {
    // A prefix that does not fit leaves the buffer empty, which makes every
    // mapping refuse its name instead of producing a wrong path.
    if (src.size() < (size_t)kLoadSavePathSize)
        std::memcpy(dst, src.c_str(), src.size() + 1);
    else
        dst[0] = '\0';
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string CurrentFolder() {
    char buf[kPathMax];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

std::string WithSlashes(const char* text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

void ComputePrefixes() {
    CopyPrefix(g_SaveGamePathBuffer, AsFolder(pathForDataFile()));
    std::string game = s_gameFile.empty() ? std::string(GetExeName()) : WithSlashes(s_gameFile.c_str());
    // A relative game file lives below the current folder.
    if (game.empty() || game[0] != '/') game = CurrentFolder() + "/" + game;
    CopyPrefix(g_FilePathBuffer, AsFolder(game.substr(0, game.rfind('/') + 1)));
}

void EnsurePrefixes() {
    if (g_InitFilePathBuffer.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(s_prefixLock);
    if (g_InitFilePathBuffer.load(std::memory_order_relaxed)) return;
    ComputePrefixes();
    g_InitFilePathBuffer.store(true, std::memory_order_release);
}

// True when path is folder or lies below it. The comparison ends at a
// separator, so "/save/velmora2" is not inside "/save/velmora".
bool InsideFolder(const std::string& path, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || path.empty()) return false;
    if (folder == "/") return path[0] == '/';
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// What follows folder and its separator in a path InsideFolder accepted.
std::string RestAfter(const std::string& path, const std::string& folder) {
    size_t n = folder.size();
    while (n > 1 && folder[n - 1] == '/')
        --n;
    if (n == 1 && folder[0] == '/') n = 0;
    return path.size() > n ? path.substr(n + 1) : std::string();
}

// The folder relative names are taken from, ending in "/": the working
// directory once the game has one, the bundle before that.
std::string RelativeBase() {
    if (g_pWorkingDirectory != nullptr && g_pWorkingDirectory[0] == '/')
        return AsFolder(WithSlashes(g_pWorkingDirectory));
    return GetFilePrePend();
}

std::string FullPath(const char* name) {
    std::string s = WithSlashes(name);
    if (s.empty() || s[0] != '/') s = RelativeBase() + s;
    return Standardised(s);
}

// Bundle names are stored lower-case with "_" for blanks.
std::string Lowered(std::string s) {
    for (char& c : s) {
        if (c == ' ')
            c = '_';
        else if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return s;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// folder + the lower-cased rest. An absolute name that names an existing
// entry exactly so is kept: the folder's files may carry capitals on a
// case-sensitive file system (the game file itself, say).
std::string BundlePlace(const std::string& folder, const std::string& rest, const std::string& full,
                        bool absolute) {
    std::string exact = folder + rest;
    if (absolute && Standardised(exact) == full && PathExists(full)) return full;
    return folder + Lowered(rest);
}

// Where a save-side name goes ("" when refused); full is its full path.
std::string SavePlace(const char* /*name*/, const std::string& full, const std::string& save) {
    std::string base = RelativeBase();
    // The save area is tested first: it may itself lie in the working
    // directory, and its names must not be moved a second time.
    if (InsideFolder(full, save)) return save + RestAfter(full, save);
    if (InsideFolder(full, base)) return save + RestAfter(full, base);
    if (option_disablesandbox || IsFilenameInWhiteList(g_pSaveWhitelist, full.c_str())) return full;
    return "";
}

// Where a bundle-side name goes ("" when refused).
std::string BundleMapping(const char* name, const std::string& full, const std::string& bundle) {
    std::string base = RelativeBase(), cwd = AsFolder(CurrentFolder());
    bool absolute = WithSlashes(name).rfind('/', 0) == 0;
    // The bundle is tested first, so that only the part below its own folder
    // is lower-cased, wherever the current folder lies.
    if (InsideFolder(full, bundle)) return BundlePlace(bundle, RestAfter(full, bundle), full, absolute);
    if (cwd != "/" && InsideFolder(full, cwd)) {
        const std::string& folder = InsideFolder(bundle, cwd) ? cwd : bundle;
        return BundlePlace(folder, RestAfter(full, cwd), full, absolute);
    }
    if (InsideFolder(full, base)) return BundlePlace(bundle, RestAfter(full, base), full, absolute);
    if (option_disablesandbox || IsFilenameInWhiteList(g_pLoadWhitelist, full.c_str())) return full;
    return "";
}

// The frame of both mappings. A result that does not fit in len bytes is
// refused whole rather than cut into another path.
int MapName(char* out, int len, const char* name, const char* prefix,
            std::string (*place)(const char*, const std::string&, const std::string&)) {
    if (out == nullptr || len <= 0) return -1;
    out[0] = '\0';
    if (name == nullptr) return -1;
    if (prefix[0] == '\0') return 0;
    std::string result = place(name, FullPath(name), prefix);
    if (result.size() < (size_t)len) std::memcpy(out, result.c_str(), result.size() + 1);
    return 0;
}

bool WriteAll(int fd, const void* data, int len) {
    const char* p = static_cast<const char*>(data);
    size_t left = (size_t)len;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= (size_t)n;
    }
    return true;
}

// The save area's own folder with every symbolic link of its path resolved
// (no trailing '/'); "" when it does not exist.
std::string SaveAreaRealFolder(const char* prefix) {
    char buf[kPathMax];
    return prefix[0] && realpath(prefix, buf) ? std::string(buf) : std::string();
}

// Where a mapped save-area path really leads: the longest part of it that
// exists is resolved (every symbolic link in it, the final name included
// unless keepFinal), the rest is kept as it is. "" when that leaves the save
// area or runs into a broken link, so a link cannot carry a read or a write
// (or the folders a write creates) out of the save area.
std::string ResolveInSaveArea(const char* path, const std::string& root, bool keepFinal) {
    if (root.empty() || path == nullptr || path[0] != '/') return "";
    std::string head = path, tail;
    if (keepFinal) {
        size_t slash = head.rfind('/');
        tail = head.substr(slash);
        head.resize(slash > 0 ? slash : 1);
    }
    for (;;) {
        struct stat st;
        if (lstat(head.c_str(), &st) == 0) {
            char buf[kPathMax];
            if (realpath(head.c_str(), buf) == nullptr) return "";
            std::string real = std::string(buf) + tail;
            return InsideFolder(real, root) ? real : "";
        }
        size_t slash = head.rfind('/');
        if (errno != ENOENT || slash == std::string::npos || slash == 0) return "";
        tail = head.substr(slash) + tail;
        head.resize(slash);
    }
}

// A save-side name mapped, and resolved when it lies in the save area; path
// is "" when it cannot be used (with a line on rel_csol when a link refused
// it). A name outside (allowed by the sandbox switch or the save whitelist)
// is used as mapped; inside says which of the two it is.
struct SavePath {
    std::string path;
    bool inside = true;
};
SavePath SaveAreaPath(const char* name, bool keepFinal) {
    char mapped[kLoadSavePathSize];
    LoadSave::_GetSaveFileName(mapped, sizeof mapped, name);
    if (!mapped[0]) return {};
    if (!InsideFolder(mapped, GetSavePrePend())) return {mapped, false};
    std::string root = SaveAreaRealFolder(GetSavePrePend());
    if (root.empty()) return {};
    std::string real = ResolveInSaveArea(mapped, root, keepFinal);
    if (real.empty()) rel_csol.Output("%s: a symbolic link leads outside the save area, refused\n", mapped);
    return {real, true};
}

// A replacing write goes through the sibling "<path>.<pid>.<n>~", renamed over
// the path when complete. A write killed half-way leaves it behind; only
// names of exactly this form are the writer's own.
std::string WriteTemporaryName(const std::string& path, unsigned counter) {
    return path + "." + std::to_string(getpid()) + "." + std::to_string(counter) + "~";
}

bool AllDigits(const std::string& s, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The writing process of a temporary of `base` named entry; 0 when entry is not one.
long WriteTemporaryOwner(const std::string& base, const std::string& entry) {
    if (entry.size() <= base.size() + 1 || entry.compare(0, base.size(), base) != 0 ||
        entry[base.size()] != '.' || entry.back() != '~')
        return 0;
    size_t pid = base.size() + 1, dot = entry.find('.', pid), end = entry.size() - 1;
    if (dot == std::string::npos || !AllDigits(entry, pid, dot) || !AllDigits(entry, dot + 1, end) ||
        dot - pid > 9)
        return 0;
    return std::strtol(entry.c_str() + pid, nullptr, 10);
}

} // namespace

std::string pathForDataFile() {
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.local/share";
    std::string folder = Standardised(base + "/velmora");
    if (!ForceDirectories(folder.c_str()))
        rel_csol.Output("Cannot create the save area %s\n", folder.c_str());
    return folder;
}

const char* GetSavePrePend() {
    EnsurePrefixes();
    return g_SaveGamePathBuffer;
}

const char* GetFilePrePend() {
    EnsurePrefixes();
    return g_FilePathBuffer;
}

void LoadSave_SetGameFile(const char* path) {
    std::lock_guard<std::mutex> lock(s_prefixLock);
    s_gameFile = path ? path : "";
    g_InitFilePathBuffer.store(false, std::memory_order_release);
}

void LoadSave_ResetPrefixes() {
    std::lock_guard<std::mutex> lock(s_prefixLock);
    g_InitFilePathBuffer.store(false, std::memory_order_release);
}

void GetFullPathName(const char* name, char* out, int len) {
    if (out == nullptr || len <= 0) return;
    std::string full = name != nullptr ? FullPath(name) : std::string();
    size_t n = std::min(full.size(), (size_t)len - 1);
    std::memcpy(out, full.data(), n);
    out[n] = '\0';
}

char* GetCurrentDir() {
    std::string cwd = CurrentFolder();
    char* out = static_cast<char*>(OV_ALLOC(cwd.size() + 1));
    std::memcpy(out, cwd.c_str(), cwd.size() + 1);
    return out;
}

bool DirectoryExists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void iDeleteDirectory(const char* path) {
    if (!path || !path[0]) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

const char* GetExeName() {
    std::call_once(s_exeOnce, [] {
        ssize_t n = readlink("/proc/self/exe", g_pBundlePath, sizeof g_pBundlePath - 1);
        g_pBundlePath[n > 0 ? n : 0] = '\0';
    });
    return g_pBundlePath;
}

namespace LoadSave {

int _GetSaveFileName(char* out, int len, const char* name) {
    return MapName(out, len, name, GetSavePrePend(), SavePlace);
}

int _GetBundleFileName(char* out, int len, const char* name) {
    return MapName(out, len, name, GetFilePrePend(), BundleMapping);
}

bool SaveFileExists(const char* name) {
    return PathExists(SaveAreaPath(name, false).path);
}

bool BundleFileExists(const char* name) {
    char path[kLoadSavePathSize];
    _GetBundleFileName(path, sizeof path, name);
    return PathExists(path);
}

bool _FileExists(const char* path) {
    return path != nullptr && PathExists(path);
}

namespace {

// Reads a whole file; followLinks false refuses a symbolic link as the final name.
unsigned char* ReadWholeFile(const char* path, unsigned* len, bool followLinks) {
    if (len) *len = 0;
    if (!path) return nullptr;
    // Opened without blocking, so that a FIFO without a writer cannot hold the
    // caller; only a regular file has a length to read whole.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    int err = fd < 0 ? errno : 0;
    FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && f == nullptr) {
        err = errno;
        close(fd);
    }
    struct stat st;
    const char* why = nullptr;
    if (f != nullptr) {
        if (fstat(fileno(f), &st) != 0)
            err = errno;
        else if (S_ISDIR(st.st_mode))
            err = EISDIR;
        else if (!S_ISREG(st.st_mode))
            why = "is not a regular file";
    }
    if (err || why) {
        if (f) std::fclose(f);
        char buf[256];
        rel_csol.Output("_ReadFile : %s %s\n", path, why ? why : SystemError(err, buf, sizeof buf));
        rel_csol.Output("filename is %s\n", path);
        return nullptr;
    }
    std::setvbuf(f, nullptr, _IOFBF, 32 * 1024);
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (length < 0 || length > kReadFileLimit) {
        // A size taken from the file is never allocated unchecked.
        if (length < 0)
            rel_csol.Output("_ReadFile : %s cannot tell the file's length\n", path);
        else
            rel_csol.Output("_ReadFile : %s is too large (%ld bytes, at most %lld are read)\n", path, length,
                            kReadFileLimit);
        rel_csol.Output("filename is %s\n", path);
        std::fclose(f);
        return nullptr;
    }
    unsigned char* data = static_cast<unsigned char*>(OV_ALLOC((size_t)length + 1));
    if (!data) {
        std::fclose(f);
        return nullptr;
    }
    size_t got = 0;
    while (got < (size_t)length) {
        size_t n = std::fread(data + got, 1, (size_t)length - got, f);
        if (n < (size_t)length - got) rel_csol.Output("read underflow detected\n");
        if (n == 0) break;
        got += n;
    }
    std::fclose(f);
    // A file that shrank while being read reports what was actually read.
    data[got] = '\0';
    if (len) *len = (unsigned)got;
    return data;
}

} // namespace

unsigned char* _ReadFile(const char* path, unsigned* len) {
    return ReadWholeFile(path, len, true);
}

unsigned char* ReadSaveFile(const char* name, unsigned* len) {
    if (len) *len = 0;
    SavePath save = SaveAreaPath(name, false);
    return save.path.empty() ? nullptr : ReadWholeFile(save.path.c_str(), len, !save.inside);
}

unsigned char* ReadBundleFile(const char* name, unsigned* len) {
    if (len) *len = 0;
    if (name == nullptr) return nullptr;
    char bundlePath[kLoadSavePathSize], savePath[kLoadSavePathSize];
    _GetBundleFileName(bundlePath, sizeof bundlePath, name);
    _GetSaveFileName(savePath, sizeof savePath, name);
    // The name as given is read only when the mapping rules accept it, so a
    // game cannot reach arbitrary files through this route; one that only the
    // save area accepts is read under the save area's rules for links.
    if (PathExists(name)) {
        if (bundlePath[0]) return _ReadFile(name, len);
        if (savePath[0]) return ReadSaveFile(name, len);
    }
    return bundlePath[0] ? _ReadFile(bundlePath, len) : nullptr;
}

unsigned char* ReadSaveOrBundleFile(const char* name, unsigned* len) {
    if (len) *len = 0;
    if (SaveFileExists(name)) return ReadSaveFile(name, len);
    if (BundleFileExists(name)) return ReadBundleFile(name, len);
    return nullptr;
}

bool ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, long arg) {
    if (name == nullptr || callback == nullptr) return false;
    unsigned len = 0;
    unsigned char* data = ReadBundleFile(name, &len);
    callback(data, len, arg);
    return true;
}

namespace {

// A regular (or new) file is written to a sibling temporary and renamed over
// the old one, so a failed write leaves the previous content intact. Anything
// else (a device; a symbolic link's target when followLinks) is written in
// place; with followLinks false a symbolic link is refused.
bool WritePath(const char* path, const void* data, int len, bool followLinks) {
    if (!path || !path[0] || len < 0 || (!data && len > 0)) return false;
    char buf[256];
    struct stat st;
    bool exists = lstat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            rel_csol.Output("_WriteFile %s: %s\n", path, SystemError(errno, buf, sizeof buf));
            return false;
        }
        bool ok = WriteAll(fd, data, len);
        ok = (close(fd) == 0) && ok;
        return ok;
    }
    static std::atomic<unsigned> s_counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = WriteTemporaryName(path, s_counter++);
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        rel_csol.Output("_WriteFile %s: %s\n", path, SystemError(errno, buf, sizeof buf));
        return false;
    }
    if (exists) fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, data, len);
    int err = ok ? 0 : errno;
    if (close(fd) != 0 && ok) ok = false, err = errno;
    if (ok && rename(tmp.c_str(), path) != 0) ok = false, err = errno;
    if (!ok) {
        unlink(tmp.c_str());
        rel_csol.Output("_WriteFile %s: %s\n", path, SystemError(err ? err : EIO, buf, sizeof buf));
    }
    return ok;
}

} // namespace

bool _WriteFile(const char* path, const void* data, int len) {
    return WritePath(path, data, len, true);
}

bool WriteFile(const char* name, const void* data, int len) {
    SavePath save = SaveAreaPath(name, false);
    if (save.path.empty()) return false;
    char* folder = ExtractFilePath(save.path.c_str(), false);
    if (folder && folder[0]) ForceDirectories(folder);
    OV_FREE(folder);
    return WritePath(save.path.c_str(), data, len, !save.inside);
}

bool RemoveSaveFile(const char* name) {
    // A link itself may go; a link among the folders may not lead the removal out.
    std::string path = SaveAreaPath(name, true).path;
    return !path.empty() && std::remove(path.c_str()) == 0;
}

void RemoveStaleWriteTemporaries(const char* name) {
    // Beside the file the writes go to, as WriteFile resolves it; only in the
    // save area, where the layer's own writes go.
    SavePath save = SaveAreaPath(name, false);
    if (!save.inside) return;
    const std::string& path = save.path;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    std::string folder = path.substr(0, slash), base = path.substr(slash + 1);
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return;
    while (struct dirent* e = readdir(dir)) {
        std::string entry = e->d_name;
        long pid = WriteTemporaryOwner(base, entry);
        // A temporary of a process still running may be a write under way.
        if (pid <= 0 || pid == (long)getpid() || kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlinkat(dirfd(dir), e->d_name, 0) == 0)
            rel_csol.Output("Removed %s/%s, left by an unfinished write\n", folder.c_str(), e->d_name);
    }
    closedir(dir);
}

int _ExpandCompressedFile(const char* destDir, const char* zipPath, char* names, int stride, int maxNames) {
    return g_SupportServices.expandCompressedFile(zipPath, destDir, maxNames, stride, names);
}

} // namespace LoadSave

int OSX_GetSaveFileName(char* out, int len, const char* name) {
    return LoadSave::_GetSaveFileName(out, len, name);
}

int OSX_ExpandCompressedFile(const char* destDir, const char* zipPath, char* names, int stride,
                             int maxNames) {
    return LoadSave::_ExpandCompressedFile(destDir, zipPath, names, stride, maxNames);
}
