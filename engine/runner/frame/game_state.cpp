// The game-state snapshot: save, the load queue and the load (layout in
// game_state.h).
#include "engine/runner/frame/game_state.h"

#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/camera/camera_manager.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/value/save_stream.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr int kFileSaveSize = 131072;
constexpr const char* kIgnored = "WARNING: Load game being ignored due to load game already queued\n";
constexpr const char* kNoBuffer = "WARNING: No buffer available for %d\n";
constexpr const char* kDamaged = "Save game is damaged (%s)\n";

// The queued load: the buffer's index and the buffer it named when queued, so
// that a buffer the script freed (or whose slot it reused) since is not read.
int s_queuedIndex = -1;
IBuffer* s_queuedBuffer = nullptr;
int s_fileLoadIndex = -1;

// Top-level fields 2 to 18, read before any is applied.
struct RunGlobals {
    int32_t gameId = 0;
    int32_t currentRoom = 0;
    int32_t newRoom = -1;
    int32_t transition = 0;
    int32_t score = 0;
    bool scoreShown = false;
    bool scoreSet = false;
    std::string scoreCaption;
    int32_t lives = 0;
    bool livesShown = false;
    std::string livesCaption;
    double health = 0.0;
    bool healthShown = false;
    std::string healthCaption;
    int32_t cursorSprite = -1;
    int32_t cursorImage = 0;
    bool drawAutomatic = true;
};

std::string TakeText(SnapshotReader& in) {
    char* text = in.Str();
    std::string s = text != nullptr ? text : "";
    OvStrFree(text);
    return s;
}

const char* CaptionText(const RefString* caption) {
    return caption != nullptr && caption->m_thing != nullptr ? caption->m_thing : "";
}

void SetCaption(RefString*& caption, const std::string& text) {
    if (caption != nullptr) caption->dec();
    caption = RefString::Create(text.c_str(), false);
}

// Reads the version and fields 2 to 18; false for another version or a
// record cut short.
bool ReadRunGlobals(IBuffer* buffer, RunGlobals& g) {
    SnapshotReader in(buffer);
    if (in.S32() != kGameStateVersion || !in.ok()) return false;
    g.gameId = in.S32();
    g.currentRoom = in.S32();
    g.newRoom = in.S32();
    g.transition = in.S32();
    g.score = in.S32();
    g.scoreShown = in.Bool();
    g.scoreSet = in.Bool();
    g.scoreCaption = TakeText(in);
    g.lives = in.S32();
    g.livesShown = in.Bool();
    g.livesCaption = TakeText(in);
    g.health = in.F64();
    g.healthShown = in.Bool();
    g.healthCaption = TakeText(in);
    g.cursorSprite = in.S32();
    g.cursorImage = in.S32();
    g.drawAutomatic = in.Bool();
    return in.ok();
}

void ApplyRunGlobals(const RunGlobals& g) {
    Game_Id = g.gameId;
    Current_Room = g.currentRoom;
    New_Room = g.newRoom;
    Transition_Kind = g.transition;
    Score = g.score;
    Score_ShowCaption = g.scoreShown;
    Score_ShowCaptionSet = g.scoreSet;
    SetCaption(Score_Caption, g.scoreCaption);
    Lives = g.lives;
    Lives_ShowCaption = g.livesShown;
    SetCaption(Lives_Caption, g.livesCaption);
    Health = g.health;
    Health_ShowCaption = g.healthShown;
    SetCaption(Health_Caption, g.healthCaption);
    Cursor_Sprite = g.cursorSprite;
    Cursor_Subimage = g.cursorImage;
    Draw_Automatic = g.drawAutomatic;
}

void WriteRunGlobals(SnapshotWriter& out) {
    out.S32(kGameStateVersion);
    out.S32(Game_Id);
    out.S32(Current_Room);
    out.S32(New_Room);
    out.S32(Transition_Kind);
    out.S32(Score);
    out.Bool(Score_ShowCaption);
    out.Bool(Score_ShowCaptionSet);
    out.Str(CaptionText(Score_Caption));
    out.S32(Lives);
    out.Bool(Lives_ShowCaption);
    out.Str(CaptionText(Lives_Caption));
    out.F64(Health);
    out.Bool(Health_ShowCaption);
    out.Str(CaptionText(Health_Caption));
    out.S32(Cursor_Sprite);
    out.S32(Cursor_Subimage);
    out.Bool(Draw_Automatic);
}

void DebugTag(const char* tag) {
    if (g_isTarsel && g_DebugBuild == 0) g_RunnerFrameServices.debugAddTag(tag);
}

// Rooms read from a snapshot, owned here until they replace the running
// rooms; dropped without running any event when the load fails.
class LoadedRooms {
public:
    LoadedRooms() = default;
    LoadedRooms(const LoadedRooms&) = delete;
    LoadedRooms& operator=(const LoadedRooms&) = delete;
    ~LoadedRooms() {
        for (CRoom* room : m_rooms)
            Discard(room);
    }
    std::vector<CRoom*>& rooms() { return m_rooms; }
    // Hands the rooms over; nothing is discarded afterwards.
    std::vector<CRoom*> Take() { return std::move(m_rooms); }

    // An unregistered room: its instances leave without events (they are in
    // no object list, id table or layer), then the room goes.
    static void Discard(CRoom* room) {
        if (room == nullptr) return;
        room->ClearInstances();
        room->ClearDeactiveInstances();
        delete room;
    }

private:
    std::vector<CRoom*> m_rooms;
};

// The queued buffer leaves the queue, and a file load's buffer is released,
// however the load ends (a script error raised by a reader included).
struct QueueRelease {
    ~QueueRelease() {
        s_queuedIndex = -1;
        s_queuedBuffer = nullptr;
        if (s_fileLoadIndex != -1) {
            FreeIBuffer(s_fileLoadIndex);
            s_fileLoadIndex = -1;
        }
    }
};

// Everything a snapshot holds, read and checked without touching the game.
struct Snapshot {
    RunGlobals run;
    int globalsAt = 0;
    int camerasAt = 0;
    int virtualKeysAt = 0;
    int32_t maxId = 0;
    int32_t maxTileId = 0;
    LoadedRooms rooms;
};

bool ReadSnapshot(IBuffer* buffer, Snapshot& s) {
    if (!ReadRunGlobals(buffer, s.run)) {
        dbg_csol.Output(kDamaged, "version or run state");
        return false;
    }
    // A refused section is reported here rather than raised: the load
    // answers false and the game runs on as it was.
    const char* error = "";
    s.globalsAt = buffer->GetCursor();
    if (!Variable_Global_Check(buffer, &error)) {
        dbg_csol.Output("%s\n", error);
        return false;
    }
    s.camerasAt = buffer->GetCursor();
    if (!CCameraManager::Check(buffer, &error)) {
        dbg_csol.Output("%s\n", error);
        return false;
    }

    SnapshotReader in(buffer);
    // Every slot takes at least its present flag.
    const int32_t count = in.Count(4);
    s.maxId = in.S32();
    s.maxTileId = in.S32();
    const int32_t savedTileId = Room_Get_maxtileid();
    for (int32_t i = 0; in.ok() && i < count; ++i) {
        if (!in.Bool()) {
            s.rooms.rooms().push_back(nullptr);
            continue;
        }
        CRoom* room = new CRoom();
        s.rooms.rooms().push_back(room);
        if (!room->DeSerialise(buffer, false)) in.Fail();
    }
    Room_Set_maxtileid(savedTileId);
    if (!in.ok()) {
        dbg_csol.Output(kDamaged, "rooms");
        return false;
    }
    s.virtualKeysAt = buffer->GetCursor();
    return true;
}

// Step 7 of the load: the current room's instances join the id table, the
// collision tree and their layers, and its layers' runtime data is built.
void RegisterCurrentRoom(CRoom* room) {
    room->RegisterInstances();
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
            CLayerManager::BuildElementRuntimeData(room, layer, e);
    for (CInstance* inst = room->m_pFirstActive; inst != nullptr; inst = inst->m_pNextInRoom)
        CollisionInsert(inst);
    RebuildTree(true);
}

// Replaces the running game by the snapshot (which has been read whole).
void ApplySnapshot(Snapshot& s) {
    ApplyRunGlobals(s.run);

    // Steps 4 to 6: the current room's instances go, then every running room.
    if (Run_Room != nullptr) {
        Run_Room->ClearInstances();
        Run_Room->ClearDeactiveInstances();
    }
    Object_ClearAllInstanceInfo();
    Instance_IDTable()->Clear();
    Room_Set_maxid(s.maxId);
    Room_Set_maxtileid(s.maxTileId);
    std::vector<CRoom*> rooms = s.rooms.Take();
    RoomLifecycle_ReplaceRunningRooms(rooms.data(), rooms.size());

    Run_Room = Current_Room >= 0 && (uint64_t)Current_Room < Run_Room_List.m_length
                   ? Run_Room_List.m_pArray[Current_Room]
                   : nullptr;
    g_RunnerFrameServices.drawRoomSetSize();
    if (Run_Room != nullptr) RegisterCurrentRoom(Run_Room);
}

} // namespace

// --- save ------------------------------------------------------------------------------

bool Command_SaveGame(int index) {
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) return false;
    SnapshotWriter out(buffer);
    WriteRunGlobals(out);
    Variable_Global_Serialise(buffer);
    g_CM.Serialize(buffer);
    out.S32((int32_t)Run_Room_List.m_length);
    out.S32(Room_Get_maxid());
    out.S32(Room_Get_maxtileid());
    for (uint64_t i = 0; i < Run_Room_List.m_length; ++i) {
        CRoom* room = Run_Room_List.m_pArray[i];
        out.Bool(room != nullptr);
        if (room != nullptr && !room->Serialise(buffer)) return false;
    }
    g_RunnerFrameServices.serialiseVirtualKeys(buffer);
    DebugTag("Save game");
    return true;
}

void Command_SaveGame(const char* name) {
    const int index = CreateBuffer(kFileSaveSize, eBuffer_Format_Grow, 1);
    if (index < 0) return;
    // The buffer goes however the save ends (a script error included).
    struct Release {
        int index;
        ~Release() { FreeIBuffer(index); }
    } release{index};
    if (!Command_SaveGame(index)) return;
    IBuffer* buffer = GetIBuffer(index);
    if (!LoadSave::WriteFile(name, buffer->GetData(), buffer->GetCursor()))
        dbg_csol.Output("WARNING: Game save failed, %s not written\n", name != nullptr ? name : "");
}

// --- the load queue ----------------------------------------------------------------------

namespace {

bool Queue(int index) {
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        dbg_csol.Output(kNoBuffer, index);
        return false;
    }
    s_queuedIndex = index;
    s_queuedBuffer = buffer;
    DebugTag("Load game");
    return true;
}

} // namespace

bool Command_LoadGame(int index) {
    if (s_fileLoadIndex != -1) {
        dbg_csol.Output("%s", kIgnored);
        return false;
    }
    return Queue(index);
}

void Command_LoadGame(const char* name) {
    if (name == nullptr) {
        dbg_csol.Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[4096] = "";
    if (LoadSave::SaveFileExists(name))
        LoadSave::_GetSaveFileName(path, sizeof path, name);
    else if (LoadSave::BundleFileExists(name))
        LoadSave::_GetBundleFileName(path, sizeof path, name);
    unsigned length = 0;
    unsigned char* bytes = path[0] != '\0' ? LoadSave::_ReadFile(path, &length) : nullptr;
    if (bytes == nullptr || length > 0x7FFFFFFFu) {
        MemoryManager::Free(bytes);
        dbg_csol.Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    const int index = CreateBuffer((int)length, eBuffer_Format_Grow, 1);
    IBuffer* buffer = GetIBuffer(index);
    if (buffer != nullptr && length > 0) buffer->Write(bytes, 1, (int)length);
    MemoryManager::Free(bytes);
    if (buffer != nullptr) buffer->Seek(eBuffer_Seek_Start, 0);
    if (s_fileLoadIndex != -1) {
        dbg_csol.Output("%s", kIgnored);
        FreeIBuffer(index);
        return;
    }
    if (Queue(index)) s_fileLoadIndex = index;
}

// --- the load ----------------------------------------------------------------------------

bool GlobalState_DeSerialise(IBuffer* buffer) {
    RunGlobals g;
    if (!ReadRunGlobals(buffer, g)) return false;
    ApplyRunGlobals(g);
    return true;
}

bool Check_LoadGameState() {
    if (s_queuedIndex == -1) return false;
    QueueRelease release;
    IBuffer* buffer = GetIBuffer(s_queuedIndex);
    if (buffer == nullptr || buffer != s_queuedBuffer) {
        dbg_csol.Output(kNoBuffer, s_queuedIndex);
        return false;
    }
    buffer->Seek(eBuffer_Seek_Start, 0);

    Snapshot s;
    if (!ReadSnapshot(buffer, s)) return false;
    // The virtual keys are the last section: taking them first lets a damaged
    // one stop the load while nothing else has changed.
    buffer->Seek(eBuffer_Seek_Start, s.virtualKeysAt);
    if (!g_RunnerFrameServices.deSerialiseVirtualKeys(buffer)) {
        dbg_csol.Output(kDamaged, "virtual keys");
        return false;
    }
    // Checked above: these reads take the same bytes and succeed.
    buffer->Seek(eBuffer_Seek_Start, s.globalsAt);
    Variable_Global_DeSerialise(buffer);
    buffer->Seek(eBuffer_Seek_Start, s.camerasAt);
    g_CM.DeSerialize(buffer);
    ApplySnapshot(s);
    return true;
}

int GameState_QueuedBuffer() {
    return s_queuedIndex;
}
int GameState_FileLoadBuffer() {
    return s_fileLoadIndex;
}

void GameState_Reset() {
    QueueRelease release;
}
