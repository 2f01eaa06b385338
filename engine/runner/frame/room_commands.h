// Room and game commands: requests for a room change (a room, the previous
// or next room of the room order, the running room again), the end of the
// game after its game-end scripts, and a restart. None of them switches
// rooms: they set New_Room (-1 none, a room index, -100 end, -200 restart,
// -400 stop), which the room-change check after the step acts on. Also the
// unzip command and the run globals with their start-up values and their
// release at shutdown. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// --- run globals ---------------------------------------------------------------
// (Score, lives, health and their captions, Transition_Kind and Current_View
// live in run_state.h; Run_Running in object_base.h; Run_Paused in
// frame_loop.h; g_ApplicationWidth/Height in graphics_start.h;
// g_ApplicationSurface and kNoApplicationSurface in display_state.h.)
extern bool Run_Exit;
extern bool Secure_Mode;
extern int32_t Cursor_Subimage;
extern bool Draw_Automatic;
extern bool g_Application_Surface_Autodraw;
extern int32_t g_NewApplicationWidth;
extern int32_t g_NewApplicationHeight;
extern bool g_NewApplicationSize;
extern void* g_CurrViewSurfaceTexture;
extern int32_t g_MouseTimer;
// True while the game-end scripts run.
extern bool g_InEndGame;
// True while the remote debugger restarts the game: ending is then ignored.
extern bool g_DebuggerRestartingGame;

// Start-up values: not running, paused or exiting; transition 0; score 0
// shown in the caption; lives -1 and health 100 not shown; no score or lives
// caption and the health caption "Health: "; view 0; not secure; no cursor
// sprite (frame 0); automatic drawing; game id 0; no application surface,
// size -1 x -1, drawn automatically, no resize pending; no view surface
// texture; mouse timer -1.
void INITIALIZE_Run_Global();
// Shutdown: releases the captions, the game to load, the game name and the
// working directory; game id and GUID cleared; the application surface
// globals and the mouse timer back to their start-up values; the global
// object and the collector's root container cleared; then a full collection
// and every pooled script object freed.
void FINALIZE_Run_Global();

// --- room and game commands -------------------------------------------------------
// Requests room `room` (New_Room = room, Transition_Kind = 0). While the game
// ends or stops (New_Room -100 or -400) writes "Unable to change room when
// exiting the game\n" on dbg_csol and changes nothing. A room that does not
// exist raises "Unexisting room number: <room>"; when raising returns
// (errors suppressed) New_Room is -400. The second argument is not used.
void Command_GotoRoom(int room, int unused);
// The previous / next room of the room order. In the first (last) room
// raises "Moving to previous room before the first room." ("Moving to next
// room after the last room."); when raising returns, New_Room is -400.
void Command_PreviousRoom(int unused);
void Command_NextRoom(int unused);
// Requests the running room again.
void Command_CurrentRoom(int unused);
// Runs the game-end scripts once (with the global object as self and other,
// g_InEndGame set meanwhile) and requests the end (-100). Nothing while the
// debugger restarts the game.
void Command_EndGame();
// Requests a restart (-200), also over a pending room change or end.
void Command_RestartGame();

// Makes room the running room (Run_Room).
class CRoom;
void Run_Room_Set(CRoom* room);

// --- unzip ---------------------------------------------------------------------------
// Limits of one extraction: an archive with more entries, an entry larger
// than kUnzipMaxEntryBytes, or entries adding up to more than
// kUnzipMaxTotalBytes are refused (see Command_Unzip).
constexpr int64_t kUnzipMaxEntries = 65536;
constexpr int64_t kUnzipMaxEntryBytes = int64_t(1) << 30;
constexpr int64_t kUnzipMaxTotalBytes = int64_t(4) << 30;

// Extracts every entry of the zip archive at `archive` into `folder` through
// the save-area file layer (LoadSave::WriteFile, which makes missing
// folders), applying an entry's Unix mode bits (0777) when it carries them.
// The first maxNames entries are listed in names: "folder/name" at
// i * stride, cut to stride - 1 bytes (names may be null when maxNames is 0).
// Empty entries and folders are skipped but counted. Returns the entry count,
// 0 when the archive cannot be opened (a line on dbg_csol).
//
// Unsafe entries are skipped with a line on dbg_csol and nothing written: an
// absolute name, a name with a ".." component, a name with a NUL byte, and
// an entry larger than kUnzipMaxEntryBytes (by its header or by its data).
// An archive with more than kUnzipMaxEntries entries is refused (0, nothing
// extracted). Extraction stops when the entries written would pass
// kUnzipMaxTotalBytes. Never raises a script error.
int Command_Unzip(const char* archive, const char* folder, int maxNames, int stride, char* names);

// Limits used by Command_Unzip; tests lower them. Reset by
// Unzip_ResetLimits to the constants above.
struct UnzipLimits {
    int64_t maxEntries;
    int64_t maxEntryBytes;
    int64_t maxTotalBytes;
};
extern UnzipLimits g_UnzipLimits;
void Unzip_ResetLimits();

struct zip;
struct zip_stat;
// The external attributes of entry index (flags as libzip's); 0 with *attr
// set, -1 when the index is out of range or attr is null.
int zipEntryGetExternalAttr(zip* archive, int64_t index, uint32_t flags, uint32_t* attr);
// The entry's directory record (filled into *out, which the caller owns) or
// null when the index is out of range.
struct zip_stat* zipGetDirent(zip* archive, int64_t index, uint32_t flags, struct zip_stat* out);
