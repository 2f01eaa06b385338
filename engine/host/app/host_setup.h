// What the host takes from "options.ini" and the loader: the name and
// copyright it shows, the tap-to-click option, the orientation restriction
// and the modal message. Main thread.
#pragma once

class IniFile;

// Reads "CLICK_ON_TAP" of section "IPAD_OPTIONS" (default 0).
void IO_Setup(IniFile* ini);
extern int g_IO_ClickOnTap;
namespace LoadSave {
// Nothing on this platform.
void SetUp(IniFile* ini);
} // namespace LoadSave
// The game's name and copyright ("Mac" keys "DisplayName" and "Copyright",
// and the caption the game sets), of any length: one pair of enclosing double
// quotes is stripped (RemoveBeginingAndEndQuotes, window_geometry.h) and the
// text kept in DisplayedGameName / DisplayedCopyright (window.h); the name
// also titles the window (a null name there shows the program's own name).
void PropagateGameName(const char* text);
void PropagateCopyright(const char* text);
// Nothing on this platform.
void RestrictOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
// The engine's modal message: logged on the release console as
// "Farolt: <text>", then shown in the error window titled with the window
// caption, which returns at its OK (dialogs/message_windows.h; only the log
// line under "-headless" or without SDL video).
void ShowMessage(const char* text);
