// The game package download mode, start-up states 0 to 4 of the delegate
// (app_delegate.h), and the expansion of a zip package (state 3), which also
// serves a zip given as the game file.
//
// When no game file is found the host downloads "GameAssetsMac.zip" from
// http://<host>:<port>/ into the save area ("game/GameAssetsMac.zip"),
// expands it into "game/" and starts the engine on "game/assets/game.ios"
// (with "game/assets/splash.png" as the splash when it is there). The mode is
// a developer's tool and is off unless the process was started with
// "-devdownload"; without it a missing game file ends the application with a
// line on the release console (and a zip package without a game file too).
//
//   state 0  waits out the retry delay after a failure; reads the host and
//            port from the settings file (writing the loopback defaults for
//            the missing ones, then trying again on the next step) and starts
//            the download -> 1
//   state 1  waits for the download; a 2xx response is written to the save
//            area -> 2; a failure or any other status -> 4
//   state 2  -> 3
//   state 3  expands the package; "game/assets/game.ios" in it -> 5, else
//            (or when nothing expands) -> 0
//   state 4  -> 0
// Failures in a row wait 1, 2, 4 ... up to 30 s before the next download.
// A downloaded game runs without what the game's own options and files could
// otherwise switch on: the sandbox stays on and no native library is loaded
// (g_fDownloadedGame, run_globals.h). The response is held in memory, so a
// package above the HTTP client's 64 MB cap fails to download.
//
// The panels of the mode are the release console here: their texts are
// logged ("Connecting...", "Downloaded: Expanding...", the error lines).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

// "-devdownload" was given: the download mode is on (false). Read from the
// process arguments by the launch (PackageDownload_ReadSwitch).
extern bool g_DevDownload;
void PackageDownload_ReadSwitch(int argc, char** argv);

// The settings file of the mode in the save area, section "defaults", keys
// "host_ip_address_preference" and "host_port_preference" (written as
// "127.0.0.1" and "51268" when missing or empty).
constexpr char kDownloadSettingsFile[] = "host_defaults.ini";

// The wait before the next download after `failures` failures in a row, in
// microseconds: 0 for none, then 1 s doubling up to 30 s.
int64_t PackageDownload_RetryDelay(int failures);
