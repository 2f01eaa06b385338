// OS and graphics information, the OS version, language and region, DPI and reachability.
#include "engine/host/os/os_info.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>

#include "engine/host/app/app_delegate.h"
#include "engine/host/app/window.h"
#include "engine/host/view/gl_view.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"

char* g_pCurrentLanguageName = nullptr;
char* g_pCurrentRegionName = nullptr;

namespace {

constexpr size_t kGLStringMax = 2047;

// An OpenGL string of the view's context, or "" without one.
std::string GLString(GLenum name) {
    if (GetOglContext() == nullptr) return {};
    const GLubyte* text = glGetString(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

void ReportFailure(const char* query, int error) {
    dbg_csol.Output("GetOSSpecificJSON:: %s: %s\n", query, strerror(error));
}

std::string JsonEscaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back((char)c);
        } else if (c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out.push_back((char)c);
        }
    }
    return out;
}

void AddMember(std::string& json, const char* name, const std::string& value) {
    json += "\"";
    json += name;
    json += "\":\"";
    json += JsonEscaped(value);
    json += "\",";
}

// The value of the first "model name" line of /proc/cpuinfo.
std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    if (!in) {
        ReportFailure("/proc/cpuinfo", errno);
        return {};
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "model name") != 0) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    ReportFailure("/proc/cpuinfo model name", ENOENT);
    return {};
}

// Distinct (package, core) pairs of the online processors' topology; 0 when
// the topology cannot be read.
int PhysicalCores(long logical) {
    std::set<std::pair<std::string, std::string>> cores;
    for (long cpu = 0; cpu < logical; ++cpu) {
        std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::ifstream package(base + "physical_package_id"), core(base + "core_id");
        std::string p, c;
        if (package >> p && core >> c) cores.emplace(p, c);
    }
    return (int)cores.size();
}

} // namespace

int Os_Get_Info() {
    std::string vendor = GLString(GL_VENDOR).substr(0, kGLStringMax);
    std::string renderer = GLString(GL_RENDERER).substr(0, kGLStringMax);
    std::string version = GLString(GL_VERSION).substr(0, kGLStringMax);
    return CreateDsMap(3, "gl_vendor_string", 0.0, vendor.c_str(), "gl_renderer_string", 0.0,
                       renderer.c_str(), "gl_version_string", 0.0, version.c_str());
}

char* GetOSSpecificJSON() {
    std::string json;
    AddMember(json, "bID", g_pBundleID != nullptr ? g_pBundleID : "");
    AddMember(json, "bVer", g_pBundleVersion != nullptr ? g_pBundleVersion : "");
    AddMember(json, "cpu", CpuModel());

    long logical = sysconf(_SC_NPROCESSORS_ONLN);
    if (logical < 0) {
        ReportFailure("sysconf(_SC_NPROCESSORS_ONLN)", errno);
        logical = 0;
    }
    int physical = PhysicalCores(logical);
    if (physical == 0 && logical > 0) ReportFailure("/sys/devices/system/cpu topology", ENOENT);
    AddMember(json, "cpuN", std::to_string(physical) + "," + std::to_string(logical));

    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    unsigned long long memory = 0;
    if (pages < 0 || pageSize < 0)
        ReportFailure("sysconf(_SC_PHYS_PAGES)", errno);
    else
        memory = (unsigned long long)pages * (unsigned long long)pageSize;
    char hex[32];
    snprintf(hex, sizeof hex, "0x%016llx", memory);
    AddMember(json, "phyM", hex);

    struct utsname names {};
    if (uname(&names) != 0) ReportFailure("uname", errno);
    AddMember(json, "w64", names.machine);

    if (char* monitors = GetMonitorInfo()) {
        AddMember(json, "mon", monitors);
        free(monitors);
    }
    if (GetOglContext() != nullptr) {
        AddMember(json, "glV", GLString(GL_VENDOR));
        AddMember(json, "glR", GLString(GL_RENDERER));
        AddMember(json, "glVer", GLString(GL_VERSION));
    }
    return strdup(json.c_str());
}

uint32_t OsVersionFromRelease(const char* release) {
    unsigned parts[3] = {0, 0, 0};
    const char* p = release != nullptr ? release : "";
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        unsigned long value = strtoul(p, &end, 10);
        if (end == p) break;
        parts[i] = (unsigned)value;
        if (*end != '.') break;
        p = end + 1;
    }
    return (parts[0] << 24) | ((parts[1] << 12) & 0xFFF000u) | (parts[2] & 0xFFFu);
}

double GetVersionM() {
    struct utsname names {};
    if (uname(&names) != 0) return 0;
    return OsVersionFromRelease(names.release);
}

void LocaleParts(const char* locale, std::string* language, std::string* region) {
    std::string name = locale != nullptr ? locale : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        *language = "en";
        *region = "US";
        return;
    }
    size_t underscore = name.find('_');
    *language = name.substr(0, 2);
    *region = underscore == std::string::npos ? std::string() : name.substr(underscore + 1);
}

namespace {
void ComputeLocale() {
    if (g_pCurrentLanguageName != nullptr) return;
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            locale = value;
            break;
        }
    }
    std::string language, region;
    LocaleParts(locale, &language, &region);
    g_pCurrentLanguageName = strdup(language.c_str());
    g_pCurrentRegionName = strdup(region.c_str());
}
} // namespace

const char* GetLanguageString() {
    ComputeLocale();
    return g_pCurrentLanguageName;
}

const char* GetRegionString() {
    ComputeLocale();
    return g_pCurrentRegionName;
}

namespace {
float DisplayDpi(bool vertical) {
    SDL_Window* window = GetWindow();
    if (window == nullptr) return 0;
    int display = SDL_GetWindowDisplayIndex(window);
    float horizontalDpi = 0, verticalDpi = 0;
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &horizontalDpi, &verticalDpi) != 0) return 0;
    return vertical ? verticalDpi : horizontalDpi;
}
} // namespace

float GetDPIX() {
    return DisplayDpi(false);
}

float GetDPIY() {
    return DisplayDpi(true);
}

bool GetIsNetworkConnected(bool) {
    return NetAvailability::isInternetAvailable();
}

bool NetAvailability::isInternetAvailable() {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (struct ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr) continue;
        int family = entry->ifa_addr->sa_family;
        unsigned flags = entry->ifa_flags;
        connected = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                    !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

void OsInfo_Reset() {
    free(g_pCurrentLanguageName);
    free(g_pCurrentRegionName);
    g_pCurrentLanguageName = nullptr;
    g_pCurrentRegionName = nullptr;
}
