// Fuzz target of the game-state snapshot load: the input is a snapshot buffer
// queued for the next step and applied to a small running game. A load that
// fails must leave that game as it was; one that succeeds is undone by
// loading the game's own snapshot again.
// "--write-seeds DIR" writes snapshots of a few small rooms and stops.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/host/engine_services.h"
#include "engine/runner/frame/game_state.h"
#include "engine/runner/frame/room_lifecycle.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/runner/rooms/room_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/run_globals.h"
#include "fuzz/seed_option.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes g_base; // the running game's own snapshot

Bytes SaveGame() {
    const int index = CreateBuffer(256, eBuffer_Format_Grow, 1);
    Command_SaveGame(index);
    IBuffer* buffer = GetIBuffer(index);
    Bytes bytes(buffer->GetData(), buffer->GetData() + buffer->GetCursor());
    FreeIBuffer(index);
    return bytes;
}

// Queues the bytes and runs the step's load; true when it was applied.
bool LoadGame(const uint8_t* data, size_t size) {
    const int index = CreateBuffer(int(size), eBuffer_Format_Fixed, 1);
    if (size > 0) memcpy(GetIBuffer(index)->GetData(), data, size);
    bool applied = false;
    try {
        Command_LoadGame(index);
        applied = Check_LoadGameState();
    } catch (const OvFRLException&) {
        applied = false;
    }
    FreeIBuffer(index);
    return applied;
}

// A running room of three instances; with furnish, a layer with a
// background, a tile map, a sprite and a tile, and two legacy tiles.
void StartSmallGame(bool furnish) {
    Engine_ResetForTests();
    Object_Init();
    g_fGarbageCollection = false;
    g_fErrorsThrow = true;
    const int object = Object_Add();
    CreateDummyObject();
    const int room = Room_Add();
    for (int i = 0; i < 3; ++i)
        Room_Data(room)->AddInstanceToStorage(10.0f * i, 5.0f, object);
    MemoryManager::Free(g_RoomOrder.pArray);
    g_RoomOrder.Length = 1;
    g_RoomOrder.pArray = static_cast<int*>(MemoryManager::Alloc(sizeof(int) * 2, __FILE__, __LINE__, true));
    g_RoomOrder.pArray[0] = room;
    Room_Set_maxid(100000);
    Run_Running = true;
    StartGame();
    if (!furnish || Run_Room == nullptr) return;

    CLayer* layer = CLayerManager::AddLayer(Run_Room, 50, "Fuzz");
    auto* bg = CLayerManager::GetNewBackgroundElement();
    bg->m_pBackground = static_cast<CBackFr2*>(OV_CALLOC(sizeof(CBackFr2)));
    auto* map = CLayerManager::GetNewTilemapElement();
    map->m_width = 2;
    map->m_height = 2;
    map->m_pTiles = static_cast<uint32_t*>(OV_CALLOC(4 * sizeof(uint32_t)));
    for (CLayerElementBase* e : {static_cast<CLayerElementBase*>(bg), static_cast<CLayerElementBase*>(map),
                                 static_cast<CLayerElementBase*>(CLayerManager::GetNewSpriteElement()),
                                 static_cast<CLayerElementBase*>(CLayerManager::GetNewTileElement())})
        CLayerManager::AddNewElement(Run_Room, layer, e, true);
    RTile tile;
    Run_Room->AddTile(&tile);
    Run_Room->AddTile(&tile);
}

void Start() {
    static bool started = [] {
        StartSmallGame(true);
        g_base = SaveGame();
        return true;
    }();
    (void)started;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteSeeds(const std::string& dir) {
    fs::create_directories(dir);
    StartSmallGame(false);
    WriteFile(fs::path(dir) / "plain_room", SaveGame());
    RoomLifecycle_FreeRunningRooms();
    WriteFile(fs::path(dir) / "no_rooms", SaveGame());
    StartSmallGame(true);
    WriteFile(fs::path(dir) / "furnished_room", SaveGame());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size > (1u << 20)) return 0;
    if (LoadGame(data, size)) {
        if (!LoadGame(g_base.data(), g_base.size())) abort();
    } else if (SaveGame() != g_base) {
        abort(); // a refused load changed the game
    }
    return 0;
}
