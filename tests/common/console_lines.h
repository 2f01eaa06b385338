// The console lines a test saw: CaptureConsole starts a fresh record of every
// line of both consoles, StopConsoleCapture ends it. Header-only.
#pragma once

#include <string>
#include <vector>

#include "engine/support/console.h"

namespace testsupport {

inline std::vector<std::string>& ConsoleLines() {
    static std::vector<std::string> lines;
    return lines;
}
inline void CaptureConsole() {
    ConsoleLines().clear();
    g_pConsoleListener = [](bool, const char* text) { ConsoleLines().emplace_back(text); };
}
inline void StopConsoleCapture() {
    g_pConsoleListener = nullptr;
}
// Whether a recorded line starts with start.
inline bool Logged(const std::string& start) {
    for (const std::string& line : ConsoleLines())
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

} // namespace testsupport
