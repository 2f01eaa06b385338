// Path, directory, temporary-file and environment helpers.
#include "engine/support/files/file_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "engine/support/utf8.h"
#include "engine/support/files/load_save.h"
#include "engine/support/random.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/scoped_block.h"
#include "engine/support/ov_assert.h"

static char* CopyText(const char* text, size_t len) {
    char* out = static_cast<char*>(OV_ALLOC(len + 1));
    if (!out) return nullptr;
    if (len) std::memcpy(out, text, len);
    out[len] = '\0';
    return out;
}

static char* CopyText(const char* text) {
    return text ? CopyText(text, std::strlen(text)) : CopyText("", 0);
}

static const char* LastDelimiter(const char* path) {
    return path ? utf8_strrchr(path, '/', '\\') : nullptr;
}

char* ExtractFileName(const char* path) {
    const char* d = LastDelimiter(path);
    return CopyText(d ? d + 1 : path);
}

char* ExtractFileExt(const char* path) {
    if (!path) return CopyText("");
    // Only the last name counts: a dot in a folder name is not an extension.
    const char* d = LastDelimiter(path);
    const char* name = d ? d + 1 : path;
    const char* dot = utf8_strrchr(name, '.', '.');
    return CopyText(dot ? dot : "");
}

char* ExtractFilePath(const char* path, bool keepDelimiter) {
    const char* d = LastDelimiter(path);
    if (!d) return CopyText("");
    return CopyText(path, (size_t)(d - path) + (keepDelimiter ? 1 : 0));
}

char* ExtractFileDrive(const char* path) {
    return CopyText(path);
}

static bool IsDelimiterChar(char c) {
    return c == '/' || c == '\\';
}

bool IsPathDelimiter(const char* text, int index) {
    if (!text || index < 1) return false;
    size_t len = std::strlen(text);
    return (size_t)index < len && IsDelimiterChar(text[index]);
}

char* ExcludeTrailingPathDelimiter(char* text) {
    if (!text) return text;
    size_t len = std::strlen(text);
    if (len >= 2 && IsDelimiterChar(text[len - 1])) text[len - 1] = '\0';
    return text;
}

static bool IsDirectory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on a private copy with "/" delimiters. Each parent is strictly shorter
// than its child, so the recursion ends; a parent that cannot be made fails the
// whole call rather than reporting success for a folder that does not exist.
static bool ForceDirectoriesIn(char* path) {
    ExcludeTrailingPathDelimiter(path);
    if (IsDirectory(path)) return true;
    char* d = std::strrchr(path, '/');
    if (d && d != path) {
        *d = '\0';
        bool parentOk = ForceDirectoriesIn(path);
        *d = '/';
        if (!parentOk) return false;
    }
    if (mkdir(path, 0775) == 0) return true;
    return errno == EEXIST && IsDirectory(path);
}

bool ForceDirectories(const char* path) {
    if (!path || !*path) return false;
    char* copy = CopyText(path);
    if (!copy) return false;
    for (char* p = copy; *p; ++p)
        if (*p == '\\') *p = '/';
    bool ok = ForceDirectoriesIn(copy);
    OV_FREE(copy);
    return ok;
}

void DestroyDir(const char* path) {
    iDeleteDirectory(path);
}

bool FileExists(const char* name) {
    return LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name);
}

// The per-process temporary folder; guarded because any thread may ask for it.
static std::mutex s_tempLock;
static char* s_tempDir = nullptr;

static char* MakeTempFolderUnder(const char* base) {
    if (!base || base[0] != '/') return nullptr;
    static const char kPattern[] = "/farolt-XXXXXX";
    size_t len = std::strlen(base);
    while (len > 1 && base[len - 1] == '/')
        --len;
    char* dir = static_cast<char*>(OV_ALLOC(len + sizeof kPattern));
    if (!dir) return nullptr;
    std::memcpy(dir, base, len);
    std::memcpy(dir + len, kPattern, sizeof kPattern);
    if (!mkdtemp(dir)) {
        OV_FREE(dir);
        return nullptr;
    }
    return dir;
}

char* File_TempDir() {
    std::lock_guard<std::mutex> lock(s_tempLock);
    if (!s_tempDir) {
        s_tempDir = MakeTempFolderUnder(std::getenv("TMPDIR"));
        if (!s_tempDir) s_tempDir = MakeTempFolderUnder("/tmp");
    }
    return s_tempDir ? CopyText(s_tempDir) : nullptr;
}

char* File_TempFile(const char* ext) {
    OV_ASSERT_NAMED(ext != nullptr, "ext != NULL", __FILE__, __LINE__);
    if (!ext) ext = "";
    ScopedBlock<char> dir(File_TempDir());
    OV_ASSERT_NAMED(dir.get() != nullptr, "tempdir != NULL", __FILE__, __LINE__);
    if (!dir.get()) return nullptr;
    size_t size = std::strlen(dir.get()) + std::strlen(ext) + 16;
    ScopedBlock<char> name(static_cast<char*>(OV_ALLOC(size)));
    // Every number below 100000 may be taken; give up after as many tries.
    bool found = false;
    for (int attempt = 0; name.get() && attempt < 100000 && !found; ++attempt) {
        std::snprintf(name.get(), size, "%s/%u%s", dir.get(), OvRandom(100000), ext);
        struct stat st;
        found = lstat(name.get(), &st) != 0 && errno == ENOENT;
    }
    return found ? name.release() : nullptr;
}

int File_ShellExecute(const char*, const char*, const char*) {
    return 0;
}
int File_Execute(const char*, const char*, const char*, bool) {
    return 0;
}
bool CreateTempDir() {
    return true;
}
void MakeTempDir() {}

void DestroyTempDir() {
    std::lock_guard<std::mutex> lock(s_tempLock);
    if (!s_tempDir) return;
    iDeleteDirectory(s_tempDir);
    OV_FREE(s_tempDir);
    s_tempDir = nullptr;
}

void INITIALIZE_Support_File() {}
void FINALIZE_Support_File() {
    DestroyTempDir();
}

char* EnvironmentGetVariable(const char* name) {
    if (!name) return nullptr;
    const char* value = std::getenv(name);
    return value ? CopyText(value) : nullptr;
}
