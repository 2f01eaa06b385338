// Save-area and bundle file layer: prefixes, name mapping and whole-file I/O.
#include "engine/support/files/load_save.h"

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
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr size_t kPathMax = PATH_MAX;

// Both prefixes are computed together on first use; the lock keeps loader
// threads that ask at the same time from computing them twice.
std::mutex s_prefixLock;
std::atomic<bool> s_prefixesReady{false};
char s_savePrefix[kPathMax];   // the save-area folder with a trailing '/'
char s_bundlePrefix[kPathMax]; // the game file's folder with a trailing '/'
std::string s_gameFile;        // set by LoadSave_SetGameFile; empty for none

std::once_flag s_exeOnce;
char s_exePath[kPathMax];

const char* SystemError(int err, char* buf, size_t size) {
    // GNU strerror_r: thread-safe, may return a static text instead of buf.
    return strerror_r(err, buf, size);
}

// Lexically resolves "." and ".." and ends the result with '/'.
std::string NormalizedFolder(const std::string& path) {
    std::string out = std::filesystem::path(path).lexically_normal().string();
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

void CopyPrefix(char* dst, const std::string& src) {
    // A prefix that does not fit leaves the buffer empty, which makes every
    // mapping refuse its name instead of producing a wrong path.
    if (src.size() < kPathMax)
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

void ComputePrefixes() {
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.local/share";
    std::string save = NormalizedFolder(base + "/velmora");
    if (!ForceDirectories(save.c_str())) rel_csol.Output("Cannot create the save area %s\n", save.c_str());
    CopyPrefix(s_savePrefix, save);

    std::string game = s_gameFile.empty() ? std::string(GetExeName()) : s_gameFile;
    for (char& c : game)
        if (c == '\\') c = '/';
    // A relative game file lives below the current folder.
    if (game.empty() || game[0] != '/') game = CurrentFolder() + "/" + game;
    CopyPrefix(s_bundlePrefix, NormalizedFolder(game.substr(0, game.rfind('/') + 1)));
}

void EnsurePrefixes() {
    if (s_prefixesReady.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(s_prefixLock);
    if (s_prefixesReady.load(std::memory_order_relaxed)) return;
    ComputePrefixes();
    s_prefixesReady.store(true, std::memory_order_release);
}

bool Inside(const std::string& full, const char* prefix) {
    size_t n = std::strlen(prefix);
    return full.compare(0, n, prefix) == 0 || full + "/" == prefix;
}

// Maps a name below prefix: relative names are joined to it (bundle names
// lower-cased with blanks as '_'), absolute ones must already lie inside it.
// Anything that lands outside, or does not fit in size bytes, gives "".
int MapName(char* out, int size, const char* name, const char* prefix, bool bundle) {
    if (!out || size <= 0) return -1;
    out[0] = '\0';
    if (!name) return -1;
    if (!prefix[0]) return 0;
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    std::string full;
    if (!s.empty() && s[0] == '/') {
        full = std::filesystem::path(s).lexically_normal().string();
    } else {
        if (bundle) {
            for (char& c : s) {
                if (c == ' ')
                    c = '_';
                else if (c >= 'A' && c <= 'Z')
                    c = (char)(c - 'A' + 'a');
            }
        }
        full = std::filesystem::path(std::string(prefix) + s).lexically_normal().string();
    }
    if (!Inside(full, prefix) || full.size() >= (size_t)size) return 0;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return 0;
}

bool PathExists(const char* path) {
    struct stat st;
    return path && path[0] && stat(path, &st) == 0;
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

bool InsideFolder(const std::string& path, const std::string& folder) {
    if (folder == "/") return path[0] == '/';
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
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

// A save-area name mapped and resolved; "" when it cannot be used (with a
// line on rel_csol when a link refused it).
std::string SaveAreaPath(const char* name, bool keepFinal) {
    char mapped[kPathMax];
    LoadSave::_GetSaveFileName(mapped, sizeof mapped, name);
    std::string root = SaveAreaRealFolder(GetSavePrePend());
    if (!mapped[0] || root.empty()) return "";
    std::string real = ResolveInSaveArea(mapped, root, keepFinal);
    if (real.empty()) rel_csol.Output("%s: a symbolic link leads outside the save area, refused\n", mapped);
    return real;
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

const char* GetSavePrePend() {
    EnsurePrefixes();
    return s_savePrefix;
}

const char* GetFilePrePend() {
    EnsurePrefixes();
    return s_bundlePrefix;
}

void LoadSave_SetGameFile(const char* path) {
    std::lock_guard<std::mutex> lock(s_prefixLock);
    s_gameFile = path ? path : "";
    s_prefixesReady.store(false, std::memory_order_release);
}

void LoadSave_ResetPrefixes() {
    std::lock_guard<std::mutex> lock(s_prefixLock);
    s_prefixesReady.store(false, std::memory_order_release);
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
        ssize_t n = readlink("/proc/self/exe", s_exePath, sizeof s_exePath - 1);
        s_exePath[n > 0 ? n : 0] = '\0';
    });
    return s_exePath;
}

namespace LoadSave {

int _GetSaveFileName(char* out, int size, const char* name) {
    return MapName(out, size, name, GetSavePrePend(), false);
}

int _GetBundleFileName(char* out, int size, const char* name) {
    return MapName(out, size, name, GetFilePrePend(), true);
}

bool SaveFileExists(const char* name) {
    std::string path = SaveAreaPath(name, false);
    return !path.empty() && PathExists(path.c_str());
}

bool BundleFileExists(const char* name) {
    char path[kPathMax];
    _GetBundleFileName(path, sizeof path, name);
    return PathExists(path);
}

bool _FileExists(const char* path) {
    return PathExists(path);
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
    if (length < 0 || (unsigned long)length >= 0xFFFFFFFFul) {
        rel_csol.Output("_ReadFile : %s cannot tell the file's length\n", path);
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
    std::string path = SaveAreaPath(name, false);
    return path.empty() ? nullptr : ReadWholeFile(path.c_str(), len, false);
}

unsigned char* ReadBundleFile(const char* name, unsigned* len) {
    if (len) *len = 0;
    char bundlePath[kPathMax], savePath[kPathMax];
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
    std::string path = SaveAreaPath(name, false);
    if (path.empty()) return false;
    char* folder = ExtractFilePath(path.c_str(), false);
    if (folder && folder[0]) ForceDirectories(folder);
    OV_FREE(folder);
    return WritePath(path.c_str(), data, len, false);
}

bool RemoveSaveFile(const char* name) {
    // A link itself may go; a link among the folders may not lead the removal out.
    std::string path = SaveAreaPath(name, true);
    return !path.empty() && std::remove(path.c_str()) == 0;
}

void RemoveStaleWriteTemporaries(const char* name) {
    // Beside the file the writes go to, as WriteFile resolves it.
    std::string path = SaveAreaPath(name, false);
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

} // namespace LoadSave
