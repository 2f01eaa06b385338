// Stand-ins for what the OS services read of the application delegate and
// its window until the application layer provides them: the application's
// version and identifier texts, the main SDL window and the monitor
// description. The definitions are weak, so the application's own replace them.
#pragma once

struct SDL_Window;

// The application's version and identifier texts ("" here).
extern const char* g_pBundleVersion;
extern const char* g_pBundleID;
// The main window (null here).
SDL_Window* GetWindow();
// The monitor description as a new C text (malloc), or null (here: null).
char* GetMonitorInfo();
