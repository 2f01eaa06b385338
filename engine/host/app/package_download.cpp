// The game package download mode and the expansion of zip packages.
#include "engine/host/app/package_download.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/builtins/ini_file.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/engine_services.h"
#include "engine/host/http/http_request.h"
#include "engine/host/view/gl_view.h"
#include "engine/runner/load/command_line.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/run_globals.h"
#include "engine/support/threads/timing.h"

bool g_DevDownload = false;

namespace {

constexpr char kSection[] = "defaults";
constexpr char kHostKey[] = "host_ip_address_preference";
constexpr char kPortKey[] = "host_port_preference";
constexpr char kDefaultHost[] = "127.0.0.1";
constexpr char kDefaultPort[] = "51268";
constexpr char kPackageName[] = "GameAssetsMac.zip";
constexpr int64_t kRetryFirst = 1000000;
constexpr int64_t kRetryMost = 30000000;

// The download record's user data: marks the record as the download's.
char s_downloadMark;

std::string SavePath(const char* name) {
    return std::string(GetSavePrePend()) + name;
}

std::string GameFolder() {
    return SavePath("game");
}

std::string DownloadedPackage() {
    return GameFolder() + "/" + kPackageName;
}

struct DownloadSettings {
    std::string host;
    std::string port;
};

DownloadSettings ReadSettings() {
    DownloadSettings settings;
    const std::string path = SavePath(kDownloadSettingsFile);
    if (!LoadSave::_FileExists(path.c_str())) return settings;
    unsigned length = 0;
    unsigned char* text = LoadSave::_ReadFile(path.c_str(), &length);
    if (text == nullptr) return settings;
    IniFile ini;
    ini.SetText(reinterpret_cast<const char*>(text));
    MemoryManager::Free(text);
    if (const char* v = ini.GetKey(kSection, kHostKey)) settings.host = v;
    if (const char* v = ini.GetKey(kSection, kPortKey)) settings.port = v;
    return settings;
}

void WriteSettings(const DownloadSettings& settings) {
    const std::string path = SavePath(kDownloadSettingsFile);
    const std::string text = std::string("[") + kSection + "]\n" + kHostKey + " = " + settings.host + "\n" +
                             kPortKey + " = " + settings.port + "\n";
    if (!LoadSave::WriteFile(path.c_str(), text.data(), (int)text.size()))
        rel_csol.Output("Cannot write the download settings %s\n", path.c_str());
}

// Takes the record out of the request list (it stays allocated).
void Unlink(HTTP_REQ_CONTEXT* record) {
    HttpRequestsLock lock;
    for (HTTP_REQ_CONTEXT** link = &g_pHttpHead; *link != nullptr; link = &(*link)->m_pNext) {
        if (*link != record) continue;
        *link = record->m_pNext;
        record->m_pNext = nullptr;
        return;
    }
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

void PackageDownload_ReadSwitch(int argc, char** argv) {
    g_DevDownload = false;
    for (int i = 1; i < argc && argv != nullptr; ++i)
        if (argv[i] != nullptr && strcmp(argv[i], "-devdownload") == 0) g_DevDownload = true;
}

int64_t PackageDownload_RetryDelay(int failures) {
    if (failures <= 0) return 0;
    int64_t delay = kRetryFirst;
    for (int i = 1; i < failures && delay < kRetryMost; ++i)
        delay *= 2;
    return delay < kRetryMost ? delay : kRetryMost;
}

void Mac_RunnerAppDelegate::performDownloadStep() {
    switch (engineState) {
    case 0:
        startDownload();
        break;
    case 1:
        downloadStep();
        break;
    case 2:
        rel_csol.Output("Downloaded: Expanding...\n");
        enterState(3);
        break;
    case 3:
        expandPackage();
        break;
    default: // 4: the download failed; state 0 retries after the delay
        enterState(0);
        break;
    }
}

void Mac_RunnerAppDelegate::startDownload() {
    if (!g_DevDownload) {
        rel_csol.Output(
            "Game file \"%s\" not found (the package download is off; \"-devdownload\" turns it on)\n",
            g_pGameName != nullptr ? g_pGameName : "game.ios");
        enterState(12);
        return;
    }
    if (Timing_Time() - dateStateEntered < PackageDownload_RetryDelay(downloadFailures)) return;
    DownloadSettings settings = ReadSettings();
    currentRequest = nullptr;
    if (settings.host.empty() || settings.port.empty()) {
        // The settings panel: the defaults are written and the download
        // starts with them on the next step.
        if (settings.host.empty()) settings.host = kDefaultHost;
        if (settings.port.empty()) settings.port = kDefaultPort;
        WriteSettings(settings);
        rel_csol.Output("Download settings: host %s port %s (in %s)\n", settings.host.c_str(),
                        settings.port.c_str(), SavePath(kDownloadSettingsFile).c_str());
        return;
    }
    const std::string url = "http://" + settings.host + ":" + settings.port + "/" + kPackageName;
    rel_csol.Output("Download: %s port %s\nConnecting...\n", settings.host.c_str(), settings.port.c_str());
    LoadSave::HTTP_Get(url.c_str(), 0, nullptr, nullptr, &s_downloadMark);
    // The record is the download's own: the engine's asynchronous phase
    // passes it by; downloadStep takes it out when it finishes.
    HttpRequestsLock lock;
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r != nullptr; r = r->m_pNext)
        if (r->m_pData == &s_downloadMark) {
            r->m_active = false;
            currentRequest = r;
        }
    enterState(1);
}

void Mac_RunnerAppDelegate::downloadStep() {
    HTTP_REQ_CONTEXT* record = currentRequest;
    if (record == nullptr) {
        enterState(4);
        return;
    }
    {
        HttpRequestsLock lock;
        if (record->m_status != HTTP_STATUS_FINISHED) return;
    }
    Unlink(record);
    currentRequest = nullptr;
    const int status = record->m_httpStatus;
    // Only a 2xx response carries the package; a failed transfer has logged
    // its own "Download Error" line with status 0.
    bool ok = status >= 200 && status < 300;
    if (!ok && status != 0) rel_csol.Output("Download Error : HTTP status %d\n", status);
    const std::string path = DownloadedPackage();
    if (ok && !LoadSave::WriteFile(path.c_str(), record->m_pBuffer, record->m_sizeDownloaded)) {
        rel_csol.Output("Download Error : cannot write %s\n", path.c_str());
        ok = false;
    }
    delete record;
    if (!ok) {
        ++downloadFailures;
        enterState(4);
        return;
    }
    expandingDownload = true;
    enterState(2);
}

void Mac_RunnerAppDelegate::expandPackage() {
    // A -game zip is expanded until a download replaces it.
    const std::string package =
        expandingDownload || g_pGameName == nullptr ? DownloadedPackage() : std::string(g_pGameName);
    const std::string folder = GameFolder();
    const std::string assets = folder + "/assets";
    std::error_code ec;
    std::filesystem::create_directories(assets, ec);
    rel_csol.Output("game name - %s\n", package.c_str());
    rel_csol.Output("game dir name - %s\n", folder.c_str());
    rel_csol.Output("assets dir name - %s\n", assets.c_str());
    // A game file left by an earlier package must not pass for this one's.
    const std::string game = assets + "/game.ios";
    std::filesystem::remove(game, ec);

    Engine_InstallServices(); // the expansion is the runner's (Command_Unzip)
    const bool downloaded = expandingDownload;
    expandingDownload = false;
    const char* failure = nullptr;
    if (LoadSave::_ExpandCompressedFile(folder.c_str(), package.c_str(), nullptr, 0, 0) < 1)
        failure = g_DevDownload ? "Error on Expand, will retry..." : "Error on Expand";
    else if (!IsFile(game))
        failure = g_DevDownload ? "Not an iOS package, will retry..." : "Not an iOS package";
    if (failure != nullptr) {
        rel_csol.Output("%s\n", failure);
        if (downloaded) ++downloadFailures;
        enterState(0);
        return;
    }
    g_requestedExecutableFile = game;
    OvStrFree(g_pGameName);
    g_pGameName = OvStrDup(game.c_str());
    LoadSave_ResetPrefixes();
    const std::string splash = assets + "/splash.png";
    if (glView != nullptr && IsFile(splash)) glView->setSplashFile(splash.c_str());
    g_fDownloadedGame = downloaded;
    downloadFailures = 0;
    enterState(5);
}
