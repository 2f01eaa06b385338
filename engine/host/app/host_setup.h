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
// Strip one pair of surrounding double quotes (first character a double
// quote: it and the last character go) and keep the text as the game's name /
// copyright (copies in g_pPropagatedGameName / g_pPropagatedCopyright).
void PropagateGameName(const char* text);
void PropagateCopyright(const char* text);
extern char* g_pPropagatedGameName;
extern char* g_pPropagatedCopyright;
// Nothing on this platform.
void RestrictOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
// Shows a modal message (here: logged on the release console).
void ShowMessage(const char* text);
