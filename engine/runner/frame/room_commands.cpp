// Room and game commands, unzip, and the run globals.
#include "engine/runner/frame/room_commands.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <cstring>

#include "engine/graphics/display_state.h"
#include "engine/graphics/graphics_start.h"
#include "engine/support/files/load_save.h"
#include "engine/runner/load/code_chunks.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/runner/frame/run_state.h"
#include "engine/script/code/builtin_globals.h"
#include "engine/script/code/code.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/runner/frame/runner_frame_services.h"

bool Run_Exit = false;
bool Secure_Mode = false;
int32_t Cursor_Subimage = 0;
bool Draw_Automatic = true;
bool g_Application_Surface_Autodraw = true;
int32_t g_NewApplicationWidth = -1;
int32_t g_NewApplicationHeight = -1;
bool g_NewApplicationSize = false;
void* g_CurrViewSurfaceTexture = nullptr;
int32_t g_MouseTimer = -1;
bool g_InEndGame = false;
bool g_DebuggerRestartingGame = false;
UnzipLimits g_UnzipLimits = {kUnzipMaxEntries, kUnzipMaxEntryBytes, kUnzipMaxTotalBytes};

namespace {

void DropCaption(RefString*& caption) {
    if (caption != nullptr) caption->dec();
    caption = nullptr;
}

void ResetApplicationSurfaceGlobals() {
    g_ApplicationSurface = kNoApplicationSurface;
    g_ApplicationWidth = -1;
    g_ApplicationHeight = -1;
    g_Application_Surface_Autodraw = true;
    g_NewApplicationWidth = -1;
    g_NewApplicationHeight = -1;
    g_NewApplicationSize = false;
    g_CurrViewSurfaceTexture = nullptr;
    g_MouseTimer = -1;
}

// The common part of every room request.
void RequestRoom(int room) {
    if (New_Room == -100 || New_Room == -400) {
        dbg_csol.Output("Unable to change room when exiting the game\n");
        return;
    }
    Transition_Kind = 0;
    if (!Room_Exists(room)) {
        // Stopped before raising, so no missing room stays pending when the
        // error is thrown.
        New_Room = -400;
        OvError("Unexisting room number: %d", room);
        return;
    }
    New_Room = room;
}

// --- unzip ---------------------------------------------------------------------
// An entry name that would leave the destination folder: absolute (also in
// the drive-letter form) or holding a ".." component ('\' counts as '/').
bool UnsafeEntryName(const char* name) {
    if (name[0] == '/' || name[0] == '\\') return true;
    if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') return true;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
            if (*p == '\0') return false;
            part = p + 1;
        }
    }
}

// Reads the whole entry into a new buffer (size bytes); null, with a line on
// dbg_csol, when the entry cannot be opened or yields fewer bytes.
unsigned char* ReadEntry(zip_t* archive, zip_int64_t index, zip_uint64_t size, const char* name) {
    zip_file_t* file = zip_fopen_index(archive, (zip_uint64_t)index, 0);
    if (file == nullptr) {
        dbg_csol.Output("UNZIP: Unable to open entry %s\n", name);
        return nullptr;
    }
    auto* bytes = static_cast<unsigned char*>(OV_ALLOC(size));
    zip_uint64_t done = 0;
    while (done < size) {
        zip_int64_t n = zip_fread(file, bytes + done, size - done);
        if (n <= 0) break;
        done += (zip_uint64_t)n;
    }
    zip_fclose(file);
    if (done < size) {
        // A short entry is not written: it would leave a truncated file.
        dbg_csol.Output("read underflow detected\n");
        OV_FREE(bytes);
        return nullptr;
    }
    return bytes;
}

// Applies the Unix mode that the entry's external attributes carry to the
// file as the save-area layer placed it.
void ApplyEntryMode(zip_t* archive, zip_int64_t index, const char* path) {
    uint32_t attributes = 0;
    if (zipEntryGetExternalAttr(archive, index, 0, &attributes) != 0) return;
    mode_t mode = (attributes >> 16) & 0777;
    if (mode == 0) return;
    char mapped[1024];
    LoadSave::_GetSaveFileName(mapped, sizeof mapped, path);
    if (mapped[0] != '\0') chmod(mapped, mode);
}

} // namespace

void INITIALIZE_Run_Global() {
    Run_Running = false;
    Run_Paused = false;
    Run_Exit = false;
    Transition_Kind = 0;
    Score = 0;
    Score_ShowCaption = true;
    Score_ShowCaptionSet = false;
    DropCaption(Score_Caption);
    Lives = -1;
    Lives_ShowCaption = false;
    DropCaption(Lives_Caption);
    Health = 100.0;
    Health_ShowCaption = false;
    DropCaption(Health_Caption);
    Health_Caption = RefString::Create("Health: ", false);
    Current_View = 0;
    Secure_Mode = false;
    Cursor_Sprite = -1;
    Cursor_Subimage = 0;
    Draw_Automatic = true;
    Game_Id = 0;
    ResetApplicationSurfaceGlobals();
}

void FINALIZE_Run_Global() {
    DropCaption(Score_Caption);
    DropCaption(Lives_Caption);
    DropCaption(Health_Caption);
    OvStrFree(g_pGameName);
    g_pGameName = nullptr;
    OV_FREE(g_pWorkingDirectory);
    g_pWorkingDirectory = nullptr;
    Game_Id = 0;
    memset(Game_GUID, 0, sizeof Game_GUID);
    ResetApplicationSurfaceGlobals();
    g_pGlobal = nullptr;
    g_pGCObjectContainer = nullptr;
    DoFullGC();
    OvObjectBase::FreeAll();
}

void Command_GotoRoom(int room, int) {
    RequestRoom(room);
}

void Command_PreviousRoom(int) {
    if (Current_Room == Room_First()) {
        New_Room = -400;
        OvError("Moving to previous room before the first room.");
        return;
    }
    RequestRoom(Room_Previous(Current_Room));
}

void Command_NextRoom(int) {
    if (Current_Room == Room_Last()) {
        New_Room = -400;
        OvError("Moving to next room after the last room.");
        return;
    }
    RequestRoom(Room_Next(Current_Room));
}

void Command_CurrentRoom(int) {
    RequestRoom(Current_Room);
}

void Command_EndGame() {
    if (g_DebuggerRestartingGame) return;
    g_InEndGame = true;
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
    for (int i = 0; i < g_numGameEndScripts; ++i) {
        CCode code(g_pGameEndScripts[i], false);
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        Code_Execute(global, global, &code, &result, 0);
        FREE_RValue(&result);
    }
    g_numGameEndScripts = -1;
    g_InEndGame = false;
    New_Room = -100;
}

void Command_RestartGame() {
    New_Room = -200;
#ifdef NDEBUG
    if (g_isTarsel) g_RunnerFrameServices.debugAddTag("Game restarted");
#endif
}

void Run_Room_Set(CRoom* room) {
    Run_Room = room;
}

int Command_Unzip(const char* archive, const char* folder, int maxNames, int stride, char* names) {
    int error = 0;
    zip_t* zip = archive != nullptr ? zip_open(archive, 0, &error) : nullptr;
    if (zip == nullptr) {
        dbg_csol.Output("Unable to open %s for decompression\n", archive != nullptr ? archive : "(null)");
        return 0;
    }
    zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || count > g_UnzipLimits.maxEntries) {
        dbg_csol.Output("UNZIP: %s has %lld entries, more than %lld: not extracted\n", archive,
                        (long long)count, (long long)g_UnzipLimits.maxEntries);
        zip_discard(zip);
        return 0;
    }
    int64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, (zip_uint64_t)i, ZIP_FL_UNCHANGED);
        if (name == nullptr) continue;
        if (i < maxNames && names != nullptr && stride > 0)
            snprintf(names + (size_t)i * (size_t)stride, (size_t)stride, "%s/%s", folder, name);
        if (UnsafeEntryName(name)) {
            dbg_csol.Output("UNZIP: entry %s leaves the destination folder: skipped\n", name);
            continue;
        }
        zip_stat_t st;
        if (zip_stat_index(zip, (zip_uint64_t)i, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) continue;
        if (st.size == 0) continue;
        if (st.size > (zip_uint64_t)g_UnzipLimits.maxEntryBytes) {
            dbg_csol.Output("UNZIP: entry %s is larger than %lld bytes: skipped\n", name,
                            (long long)g_UnzipLimits.maxEntryBytes);
            continue;
        }
        if (total + (int64_t)st.size > g_UnzipLimits.maxTotalBytes) {
            dbg_csol.Output("UNZIP: %s expands to more than %lld bytes: extraction stopped\n", archive,
                            (long long)g_UnzipLimits.maxTotalBytes);
            break;
        }
        char path[1024];
        if (snprintf(path, sizeof path, "%s/%s", folder, name) >= (int)sizeof path) {
            dbg_csol.Output("UNZIP: entry path too long: %s\n", name);
            continue;
        }
        unsigned char* bytes = ReadEntry(zip, i, st.size, name);
        if (bytes == nullptr) continue;
        total += (int64_t)st.size;
        if (LoadSave::WriteFile(path, bytes, (int)st.size))
            ApplyEntryMode(zip, i, path);
        else
            dbg_csol.Output("UNZIP: Failed to write compressed file entry :o\n");
        OV_FREE(bytes);
    }
    zip_discard(zip);
    return (int)count;
}

void Unzip_ResetLimits() {
    g_UnzipLimits = {kUnzipMaxEntries, kUnzipMaxEntryBytes, kUnzipMaxTotalBytes};
}

int zipEntryGetExternalAttr(zip* archive, int64_t index, uint32_t flags, uint32_t* attr) {
    if (attr == nullptr || archive == nullptr || index < 0 || index >= zip_get_num_entries(archive, 0))
        return -1;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, (zip_uint64_t)index, flags, &system, &attributes) != 0)
        return -1;
    *attr = attributes;
    return 0;
}

struct zip_stat* zipGetDirent(zip* archive, int64_t index, uint32_t flags, struct zip_stat* out) {
    if (out == nullptr || archive == nullptr || index < 0 || index >= zip_get_num_entries(archive, 0))
        return nullptr;
    if (zip_stat_index(archive, (zip_uint64_t)index, flags, out) != 0) return nullptr;
    return out;
}
