// The package download mode against a server on the loopback interface, with
// zip packages made at test time: the download, expansion and start of the
// game it holds, a package without a game file, failed responses retried
// after a growing delay, the first run's settings, the developer switch, zip
// game files, and what a downloaded game may not do.
#include "engine/host/app/package_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/app/app_delegate.h"
#include "engine/host/engine_services.h"
#include "engine/host/http/http_client.h"
#include "engine/host/http/http_request.h"
#include "engine/runner/load/command_line.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/files/native_library.h"
#include "engine/support/run_globals.h"
#include "engine/support/threads/timing.h"
#include "tests/common/temp_save_area.h"
#include "tests/host/http/loopback_server.h"

namespace {

namespace fs = std::filesystem;
using testhttp::LoopbackServer;
using testhttp::SendAll;

int64_t g_now = 0;
std::vector<std::string> g_lines;

// A zip at path holding each named entry with a line of text.
void MakeZip(const fs::path& path, const std::vector<std::string>& entries) {
    std::string command = "python3 -c \"import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    [z.writestr(n, 'data of ' + n) for n in sys.argv[2:]]\" '" +
                          path.string() + "'";
    for (const std::string& e : entries)
        command += " '" + e + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Response(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

bool Logged(const std::string& part) {
    for (const std::string& line : g_lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

class PackageDownload : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_now = 1000000;
        Timing_SetClock([] { return g_now; });
        g_lines.clear();
        g_pConsoleListener = [](bool, const char* text) { g_lines.emplace_back(text); };
        g_fInhibitDefaultOutput = true;
        g_HostEngine = {[] {}, [] {}, [] {}, [] {}};
        macRunnerDelegate = &d_;
        g_DevDownload = true;
    }
    void TearDown() override {
        OvStrFree(g_pGameName);
        g_pGameName = nullptr;
        Engine_ResetForTests();
    }
    void WriteSettings(int port) {
        fs::create_directories(area_.SaveArea());
        std::ofstream(area_.SaveArea() + kDownloadSettingsFile)
            << "[defaults]\nhost_ip_address_preference = 127.0.0.1\nhost_port_preference = " << port << "\n";
    }
    // Starts as the launch does without a game file (download mode).
    void StartWithoutGame() {
        OvStrFree(g_pGameName);
        g_pGameName = OvStrDup((area_.Folder() / "missing.win").c_str());
        d_.startGame();
        ASSERT_EQ(d_.engineState, 0);
    }
    // Host steps (the HTTP client, then one state step) until the state is
    // `state`, for at most five seconds; the states passed, without repeats.
    std::vector<int> StepUntil(int state) {
        std::vector<int> seen{d_.engineState};
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (d_.engineState != state && std::chrono::steady_clock::now() < end) {
            HttpClient_Pump();
            d_.performGameStep();
            if (seen.back() != d_.engineState) seen.push_back(d_.engineState);
            if (d_.engineState == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return seen;
    }
    std::string Game() const { return area_.SaveArea() + "game/assets/game.ios"; }

    testsupport::TempSaveArea area_{"farolt_download"};
    Mac_RunnerAppDelegate d_;
};

TEST_F(PackageDownload, DownloadedPackageIsExpandedAndItsGameStarts) {
    const fs::path zip = area_.Folder() / "pack.zip";
    MakeZip(zip, {"assets/game.ios", "assets/splash.png", "assets/more/level.dat"});
    const std::string bytes = ReadAll(zip);
    LoopbackServer server(
        [&](int fd, const testhttp::HttpRequestSeen&) { SendAll(fd, Response(200, bytes)); });
    WriteSettings(std::stoi(server.Url("").substr(17)));
    StartWithoutGame();

    EXPECT_EQ(StepUntil(5), (std::vector<int>{0, 1, 2, 3, 5}));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/GameAssetsMac.zip");
    EXPECT_EQ(ReadAll(area_.SaveArea() + "game/GameAssetsMac.zip"), bytes);
    EXPECT_EQ(ReadAll(area_.SaveArea() + "game/assets/more/level.dat"), "data of assets/more/level.dat");
    ASSERT_NE(g_pGameName, nullptr);
    EXPECT_EQ(std::string(g_pGameName), Game());
    EXPECT_EQ(g_requestedExecutableFile, Game());
    EXPECT_FALSE(g_PackageBuild);
    EXPECT_TRUE(g_fDownloadedGame);
    EXPECT_TRUE(Logged("Connecting..."));
    EXPECT_TRUE(Logged("Downloaded: Expanding..."));
    EXPECT_EQ(g_pHttpHead, nullptr) << "the download's record is gone";
}

TEST_F(PackageDownload, PackageWithoutGameFileGoesBackToDownloading) {
    const fs::path zip = area_.Folder() / "pack.zip";
    MakeZip(zip, {"assets/other.dat"});
    const std::string bytes = ReadAll(zip);
    LoopbackServer server(
        [&](int fd, const testhttp::HttpRequestSeen&) { SendAll(fd, Response(200, bytes)); });
    WriteSettings(std::stoi(server.Url("").substr(17)));
    // A game file of an earlier package does not pass for this one's.
    fs::create_directories(area_.SaveArea() + "game/assets");
    std::ofstream(Game()) << "old";
    StartWithoutGame();

    EXPECT_EQ(StepUntil(3), (std::vector<int>{0, 1, 2, 3}));
    d_.performGameStep();
    EXPECT_EQ(d_.engineState, 0);
    EXPECT_TRUE(Logged("Not an iOS package, will retry..."));
    EXPECT_FALSE(fs::exists(Game()));
    EXPECT_EQ(d_.downloadFailures, 1);
}

TEST_F(PackageDownload, FailedResponsesAreRetriedAfterAGrowingDelay) {
    const fs::path zip = area_.Folder() / "pack.zip";
    MakeZip(zip, {"assets/game.ios"});
    const std::string bytes = ReadAll(zip);
    int served = 0;
    LoopbackServer server([&](int fd, const testhttp::HttpRequestSeen&) {
        // Two refusals (with a body that is not a package), then the package.
        SendAll(fd, ++served <= 2 ? Response(404, "not here") : Response(200, bytes));
    });
    WriteSettings(std::stoi(server.Url("").substr(17)));
    StartWithoutGame();

    for (int failure = 1; failure <= 2; ++failure) {
        SCOPED_TRACE(failure);
        EXPECT_EQ(StepUntil(4).back(), 4);
        d_.performGameStep();
        ASSERT_EQ(d_.engineState, 0);
        // No new request before the delay (1 s, then 2 s) has passed.
        const int64_t delay = PackageDownload_RetryDelay(failure);
        g_now += delay - 1;
        for (int i = 0; i < 20; ++i)
            d_.performGameStep();
        EXPECT_EQ(d_.engineState, 0);
        EXPECT_EQ(server.Requests().size(), (size_t)failure);
        g_now += 1;
        d_.performGameStep();
        EXPECT_EQ(d_.engineState, 1);
    }
    EXPECT_EQ(StepUntil(5).back(), 5);
    EXPECT_TRUE(Logged("Download Error : HTTP status 404"));
    EXPECT_EQ(d_.downloadFailures, 0);

    const int64_t s = 1000000;
    const std::vector<int64_t> delays = {0, s, 2 * s, 4 * s, 16 * s, 30 * s, 30 * s};
    const std::vector<int> failures = {0, 1, 2, 3, 5, 6, 1000};
    for (size_t i = 0; i < failures.size(); ++i)
        EXPECT_EQ(PackageDownload_RetryDelay(failures[i]), delays[i]) << failures[i];
}

TEST_F(PackageDownload, FirstRunWritesTheLoopbackDefaultsAndDownloadsOneStepLater) {
    StartWithoutGame();
    d_.performGameStep();
    EXPECT_EQ(d_.engineState, 0);
    EXPECT_EQ(ReadAll(area_.SaveArea() + kDownloadSettingsFile),
              "[defaults]\nhost_ip_address_preference = 127.0.0.1\nhost_port_preference = 51268\n");
    d_.performGameStep();
    EXPECT_EQ(d_.engineState, 1);
    ASSERT_NE(d_.currentRequest, nullptr);
    EXPECT_STREQ(d_.currentRequest->m_pURL, "http://127.0.0.1:51268/GameAssetsMac.zip");
    EXPECT_FALSE(d_.currentRequest->m_active) << "the engine's asynchronous phase leaves it alone";
}

TEST_F(PackageDownload, WithoutTheSwitchAMissingGameEndsTheApplication) {
    g_DevDownload = false;
    StartWithoutGame();
    d_.timerFunc();
    EXPECT_TRUE(d_.terminated);
    EXPECT_FALSE(d_.gameStarted);
    EXPECT_TRUE(Logged("not found (the package download is off; \"-devdownload\" turns it on)"));
    EXPECT_EQ(g_pHttpHead, nullptr);

    char program[] = "velmora", game[] = "-game", file[] = "x.win", dev[] = "-devdownload";
    char* off[] = {program, game, file};
    char* on[] = {program, dev, game, file};
    PackageDownload_ReadSwitch(3, off);
    EXPECT_FALSE(g_DevDownload);
    PackageDownload_ReadSwitch(4, on);
    EXPECT_TRUE(g_DevDownload);
}

TEST_F(PackageDownload, ZipGameFileIsExpandedWithoutDownloading) {
    g_DevDownload = false;
    struct Case {
        std::vector<std::string> entries;
        std::vector<int> states;
    };
    const Case cases[] = {
        {{"assets/game.ios"}, {3, 5}},
        {{"readme.txt"}, {3, 0, 13}}, // no game file and no download: the end (12 runs in 0's step)
    };
    for (const Case& c : cases) {
        d_ = Mac_RunnerAppDelegate{};
        g_PackageBuild = true;
        const fs::path zip = area_.Folder() / "game.zip";
        MakeZip(zip, c.entries);
        OvStrFree(g_pGameName);
        g_pGameName = OvStrDup(zip.c_str());
        d_.startGame();
        std::vector<int> states{d_.engineState};
        while (d_.engineState != 5 && !d_.terminated && states.size() < 10) {
            d_.timerFunc();
            if (states.back() != d_.engineState) states.push_back(d_.engineState);
        }
        EXPECT_EQ(states, c.states) << c.entries[0];
        EXPECT_FALSE(g_fDownloadedGame) << "a game file given on the command line is the user's own";
        fs::remove(zip);
    }
}

TEST_F(PackageDownload, DownloadedGameLoadsNoNativeLibrary) {
    g_fDownloadedGame = true;
    char path[1024];
    EXPECT_EQ(TryLoadModule("libm.so.6", path, sizeof path), nullptr);
    EXPECT_TRUE(Logged("native libraries are off for a downloaded game"));
}

} // namespace
