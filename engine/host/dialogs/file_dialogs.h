// The file open and save panels behind the script's file-name dialogs, and
// the grammar of the filters they take. The panel is the desktop's file
// chooser, "zenity --file-selection", started with an argument vector (no
// shell, host/os/host_process.h) and waited for: no game frame runs while it
// is open. Without zenity on PATH, or under "-headless" (g_fHeadless), a
// panel answers cancel at once. Main thread.
//
// Filter grammar: components separated by "|", description|patterns|
// description|patterns...; a patterns component holds patterns separated by
// ";", each usually "*." and an extension. A single component "*", "*.",
// "*.*" or ".*" puts no restriction.
#pragma once

#include <memory>
#include <string>
#include <vector>

// The chosen file's path as a new text from the memory manager, or null when
// the user cancels (or no panel can be shown). A non-null default name,
// title and directory preset the panel's name field, its title and start
// folder; a filter with extensions restricts the files offered to them.
// Logs "OvGetOpenFileName return = <path or (null)>" / "OvGetSaveFileName
// return = ..." on dbg_csol.
char* OvGetOpenFileName(const char* filter, const char* defaultName, const char* directory,
                        const char* title);
char* OvGetSaveFileName(const char* filter, const char* defaultName, const char* directory,
                        const char* title);

// The extensions a filter allows, or null for no restriction (a null filter,
// or one of the single components above). Logs the filter and each extension
// on dbg_csol.
std::unique_ptr<std::vector<std::string>> parseFilterString(const char* filter);
// Adds one patterns component's extensions: every "*." removed, the rest
// split at ";" (or taken whole).
void parse_filter_string_helper(const std::string& pattern, std::vector<std::string>& list);
