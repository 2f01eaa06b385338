// OpenURL: the allowed schemes, the file check and the start of the desktop's opener.
#include "engine/host/os/open_url.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/host/os/host_process.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"

namespace {

bool HasPrefix(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoded; false for a broken escape or an encoded NUL.
bool PercentDecode(const char* text, std::string* out) {
    out->clear();
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%') {
            out->push_back(*p);
            continue;
        }
        int high = HexValue(p[1]);
        int low = high < 0 ? -1 : HexValue(p[2]);
        if (low < 0 || (high == 0 && low == 0)) return false;
        out->push_back((char)(high * 16 + low));
        p += 2;
    }
    return true;
}

// The real path of folder (no trailing "/"), or "" when it does not resolve.
std::string RealFolder(const char* folder) {
    char resolved[PATH_MAX];
    if (folder == nullptr || folder[0] == '\0' || realpath(folder, resolved) == nullptr) return {};
    return resolved;
}

bool Inside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    if (folder == "/") return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The real path of a file:// URL's file when it lies in the save area or the bundle.
std::string FileTarget(const char* url) {
    std::string path;
    if (!FileURLPath(url, &path)) return {};
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return {};
    std::string real = resolved;
    if (Inside(real, RealFolder(GetSavePrePend())) || Inside(real, RealFolder(GetFilePrePend()))) return real;
    return {};
}

} // namespace

bool FileURLPath(const char* url, std::string* path) {
    if (url == nullptr || !HasPrefix(url, "file://")) return false;
    const char* rest = url + strlen("file://");
    if (HasPrefix(rest, "localhost/")) rest += strlen("localhost");
    if (rest[0] != '/') return false; // another host, or no path
    return PercentDecode(rest, path);
}

std::string OpenURL_Target(const char* url) {
    if (url == nullptr || url[0] == '\0') return {};
    if (HasPrefix(url, "http://") || HasPrefix(url, "https://") || HasPrefix(url, "mailto:")) return url;
    if (HasPrefix(url, "file://")) return FileTarget(url);
    return {};
}

void OpenURL(const char* url) {
    std::string target = OpenURL_Target(url);
    if (target.empty()) {
        dbg_csol.Output("OpenURL: refused \"%s\"\n", url != nullptr ? url : "");
        return;
    }
    if (!Host_StartProcess({"xdg-open", target})) dbg_csol.Output("OpenURL: xdg-open could not be started\n");
}
