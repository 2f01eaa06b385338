// The application delegate: the one record of the running application (its
// window and view, its start-up state machine and the state of the window),
// the launch, and the engine calls that drive the game (Mac_Startup, the
// second pass, Mac_Process, Mac_End).
//
// Host_Main (host.h) creates the delegate, launches it and then runs the
// step timer: every tick pumps the window's events (handleEvent), advances
// the HTTP client and calls timerFunc, which runs one step of the state
// machine (performGameStep) unless the window is minimised. States:
//
//   0..4  package download (package_download.h)   5   engine start, first pass
//   6..8  start-up pauses of 0.2, 0.2 and 3.0 s   9   engine start, second pass
//   11    running: one frame per step             12  shutdown (Mac_End)
//   13    finished: the application ends (or a follow-on game named with
//         "-exit" starts at 5)
//
// From state 10 on every step is bracketed by the view's beginRender and
// endRender (the buffers are presented at the end of each); states 6 to 9
// bracket their own renders. A quit request, the window's close and SIGINT or
// SIGTERM set state 12, so the shutdown always runs before the application
// ends. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/host/app/window_geometry.h"
#include "engine/host/dialogs/in_view_message.h"

struct SDL_Window;
union SDL_Event;
class OvGLView;
class CBackground;
class CSprite;
struct HTTP_REQ_CONTEXT;

// The process arguments as given (kept by Host_Main).
extern int g_argc;
extern char** g_argv;
// The application's version and identifier texts.
extern const char* g_pBundleVersion;
extern const char* g_pBundleID;

// The launch has passed the process arguments to the engine.
extern bool g_CommandLineProcessed;
// The main window's backing scale factor (drawable pixels per point; 1.0).
extern double g_backingScaleFactor;
// The game file as the host found it: the file name only for a zip package,
// the whole path otherwise.
extern std::string g_requestedExecutableFile;
// The game file is known at start (true); cleared for the download mode.
// While set, Mac_Startup adds "-game" with the file to the engine's arguments.
extern bool g_PackageBuild;

struct Mac_RunnerAppDelegate {
    int32_t engineState = 0;
    int64_t dateStateEntered = 0; // engine clock when the state was entered
    SDL_Window* window = nullptr; // the main window; null headless
    OvGLView* glView = nullptr;   // its content view (headless: offscreen)
    bool singleStep = false;      // run one frame although the game is paused
    // The in-view message window; its first member says message-window mode is on.
    MessageWindowRecord windowMessage;
    // The package download in progress (package_download.cpp), or null.
    HTTP_REQ_CONTEXT* currentRequest = nullptr;
    int downloadFailures = 0;       // downloads or expansions failed in a row
    bool expandingDownload = false; // state 3 expands the downloaded package, not a -game zip
    bool bHaveInternet = false;
    bool bWindowResizable = false;
    bool displayLink = false;       // the blank counter of the window's display runs
    uint32_t mainViewDisplayID = 0; // display index + 1 of that display

    // The run loop's own state.
    bool quitRequested = false; // quit, window close or signal: no follow-on game
    bool terminated = false;    // the application ends; the timer stops
    bool gameStarted = false;   // the engine's last start left the game running

    // The window's state (window.cpp).
    bool fullScreen = false; // the window is in desktop full screen
    int acceptedWidth = 0;   // content size the host last set or accepted
    int acceptedHeight = 0;

    // --- launch and the timer ---
    // Creates the main window (hidden) and its view, or the offscreen view
    // headless. False, with a line on the release console, when no window can
    // be opened.
    bool createWindowAndView();
    void destroyWindowAndView();
    // The launch: the command line, the backing scale, the save area, the
    // window's name and resizing, the network log, then startGame. False when
    // the window could not be made (the application ends).
    bool applicationDidFinishLaunching();
    void startGame();
    void setupDisplayLink();
    void windowChangedScreen();
    void timerFunc();
    void performGameStep();
    void enterState(int state);
    bool beenInStateForSecs(float seconds) const;
    void beginFrame();
    void endFrame();
    void performMessageStep();
    void honourInitialOptions() {}
    bool isMiniaturised() const;

    // --- events and termination ---
    // One SDL event: window events here, key, mouse, text and wheel events to
    // the view, quit to applicationShouldTerminate.
    void handleEvent(const SDL_Event& event);
    void windowDidResignKey();
    void windowDidBecomeKey();
    // A quit request (SDL_QUIT, SIGINT, SIGTERM) and the window's close set
    // state 12 (unless 12 or 13): the next step shuts the engine down and the
    // application ends after it. applicationShouldTerminate answers false
    // ("not now").
    bool applicationShouldTerminate();
    void windowWillClose();

    // The window's pending SDL events (and a quit signal) handled now: the
    // step timer's tick and the in-view message window's own loop.
    void pumpEvents();

    // --- the package download (package_download.cpp) ---
    // The work of states 0 to 4.
    void performDownloadStep();
    void startDownload();
    void downloadStep();
    void expandPackage();

    // --- the in-view message window and the high-score entry (in_view_message.cpp) ---
    void enterMessageWindowMode(int kind);
    void exitMessageWindowMode();
    void showMessageWindow();
    void showGetStringWindow();
    void releaseOldMessageData();
    int Message_ShowMessage(const char* text, const char* but1, const char* but2, const char* but3);
    std::string Message_GetString(const char* caption, const char* def);
    void Message_SetBackground(CBackground* background);
    void Message_SetButtonSprite(CSprite* sprite);
    // The text-input panel as an in-view text entry: opened without waiting;
    // its end answers the engine's input dialog (InputQueryHandleReturn).
    void openInputPanel(const char* label, const char* text);
    MessageWindowRect getMesageWindowRect() const;
    void messageRenderBackground(const MessageWindowRect& rect);
    void messageRenderMessage(const MessageWindowRect& rect);
    // Draws the labelled buttons; true when one of them was pressed.
    bool messageRenderButtons(const MessageWindowRect& rect);
    bool messageRenderButton(int slot, const MessageWindowRect& button);
    int messageGetButtonWidth(int buttons, int width, int spacing) const;
    int messageGetInterButtonDist(int buttons, int width) const;
    int messageGetButtonCentreX(int index, int buttons, int width) const;
    int messageGetButtonHeight() const;
    void messageRenderGetString(const MessageWindowRect& rect);
    // The text entry's keys of this frame; true when return ended it.
    bool messageUpdateGetStringChars();
    void updateRenderMessageWindow();
    void beginFrameHighScore() { beginFrame(); }
    void endFrameHighScore() { endFrame(); }
    void processHighScoreChars();

    // --- the debug window's actions (message_windows.cpp) ---
    void debugWindowRun();
    void debugWindowPause();
    void debugWindowSingleStep();
    void debugWindowSingleStop();

    // --- the window (window.cpp) ---
    void handleWindowEvent(const SDL_Event& event);
    void setWindowOptions();
    void toggleFullScreen();
    void safeToggleFullScreen();
    bool useOldSchoolFullScreenSwitching() const;
    void windowWillEnterFullScreen();
    void windowDidEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    // The user or the window system resized the content to (w, h): the
    // resize limits apply (windowWillResize) and the view follows.
    void windowDidResize(int w, int h);
    void mainWindowResized();
    void setContentSize();
    void updateRoomSize();
    void hideMouseCursor();
    void showMouseCursor();
    void mouseEntered();
    void mouseExited();
    void updateMousePos();
    void propagateGameName(const char* name);
    void propagateCopyright(const char* text);
    // The content view's size (0 x 0 without a view).
    OvSize contentSize() const;
};

// The delegate of the running application (null before the launch).
extern Mac_RunnerAppDelegate* macRunnerDelegate;
// The delegate's main window (null headless or before launch); the
// window-handle builtin uses it.
SDL_Window* GetWindow();

// The engine calls the state machine makes; the program's own by default.
// Tests replace them to drive the states without an engine.
struct HostEngineCalls {
    void (*startup)();    // state 5: Mac_Startup
    void (*beginToEnd)(); // state 9: BeginToEnd (second pass)
    void (*process)();    // state 11: Mac_Process
    void (*end)();        // state 12: Mac_End
};
extern HostEngineCalls g_HostEngine;

// State 5: the engine's start and first pass. The engine's arguments are the
// process arguments (after the program) with "-game" and the game file when
// g_PackageBuild is set, and "-debugoutput" and "-output" with their files
// when set ("CommandLine: ..." is logged); a kept g_pCommandLine (a follow-on
// game) is parsed instead and freed. Then the memory manager, the parse,
// Init and, when Init succeeded, the first pass of BeginToEnd.
void Mac_Startup();
// State 11: one frame.
void Mac_Process();
// State 12: the shutdown of Host_EndEngine, when the engine was started since
// the last Mac_End (a quit during the download mode has nothing to end).
void Mac_End();

// Back to the start values (tests): no delegate, the default engine calls,
// the globals above at their start values.
void AppDelegate_Reset();
