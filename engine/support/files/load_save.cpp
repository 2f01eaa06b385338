// Save-area and bundle file layer: prefixes, name mapping and whole-file I/O.
#include "engine/support/files/load_save.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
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
    char path[kPathMax];
    _GetSaveFileName(path, sizeof path, name);
    return PathExists(path);
}

bool BundleFileExists(const char* name) {
    char path[kPathMax];
    _GetBundleFileName(path, sizeof path, name);
    return PathExists(path);
}

bool _FileExists(const char* path) {
    return PathExists(path);
}

unsigned char* _ReadFile(const char* path, unsigned* len) {
    if (len) *len = 0;
    if (!path) return nullptr;
    // Opened without blocking, so that a FIFO without a writer cannot hold the
    // caller; only a regular file has a length to read whole.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

unsigned char* ReadSaveFile(const char* name, unsigned* len) {
    if (len) *len = 0;
    char path[kPathMax];
    _GetSaveFileName(path, sizeof path, name);
    return path[0] ? _ReadFile(path, len) : nullptr;
}

unsigned char* ReadBundleFile(const char* name, unsigned* len) {
    if (len) *len = 0;
    char bundlePath[kPathMax], savePath[kPathMax];
    _GetBundleFileName(bundlePath, sizeof bundlePath, name);
    _GetSaveFileName(savePath, sizeof savePath, name);
    // The name as given is read only when the mapping rules accept it, so a
    // game cannot reach arbitrary files through this route.
    if ((bundlePath[0] || savePath[0]) && PathExists(name)) return _ReadFile(name, len);
    return bundlePath[0] ? _ReadFile(bundlePath, len) : nullptr;
}

// A regular (or new) file is written to a sibling and renamed over the old
// one, so a failed write leaves the previous content intact. Anything else
// (a device, a symbolic link's target) is written in place.
bool _WriteFile(const char* path, const void* data, int len) {
    if (!path || !path[0] || len < 0 || (!data && len > 0)) return false;
    char buf[256];
    struct stat st;
    bool exists = lstat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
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
        tmp = std::string(path) + "." + std::to_string(getpid()) + "." + std::to_string(s_counter++) + "~";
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

bool WriteFile(const char* name, const void* data, int len) {
    char path[kPathMax];
    _GetSaveFileName(path, sizeof path, name);
    if (!path[0]) return false;
    char* folder = ExtractFilePath(path, false);
    if (folder && folder[0]) ForceDirectories(folder);
    OV_FREE(folder);
    return _WriteFile(path, data, len);
}

bool RemoveSaveFile(const char* name) {
    char path[kPathMax];
    _GetSaveFileName(path, sizeof path, name);
    return path[0] && std::remove(path) == 0;
}

} // namespace LoadSave
