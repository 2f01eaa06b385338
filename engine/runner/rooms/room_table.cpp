// The room table, its names, the room order and the ROOM chunk reader with
// the bounds checks of every room record.
#include "engine/runner/rooms/room_table.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/runner/load/game_data.h"
#include "engine/runner/rooms/runner_data_services.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_layers_data.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

cARRAY_STRUCTURE<int> g_RoomOrder;

namespace {

std::vector<CRoom*> s_rooms;
std::vector<char*> s_names;
// Rooms replaced by room_assign: running rooms may still share their records.
std::vector<CRoom*> s_retired;
int s_roomMaxId = 0;
int s_roomMaxTileId = 0;

void SetRoomOrderLength(int n) {
    MemoryManager::Free(g_RoomOrder.pArray);
    g_RoomOrder.pArray =
        n > 0 ? static_cast<int*>(MemoryManager::Alloc(sizeof(int) * (size_t)n, __FILE__, __LINE__, true))
              : nullptr;
    g_RoomOrder.Length = n > 0 ? n : 0;
}

void DeleteRooms() {
    for (CRoom* r : s_rooms)
        delete r;
    for (CRoom* r : s_retired)
        delete r;
    for (char* n : s_names)
        MemoryManager::Free(n);
    s_rooms.clear();
    s_retired.clear();
    s_names.clear();
}

char* NewRoomName(int k) {
    char name[128];
    snprintf(name, sizeof name, "__newroom%d", k);
    return OvStrDup(name);
}

// --- record checks ------------------------------------------------------------------
struct Checker {
    const unsigned char* image;
    uint32_t size;
    const char* what = nullptr;
    uint32_t where = 0;

    bool Fail(uint32_t at, const char* w) {
        what = w;
        where = at;
        return false;
    }
    uint32_t U32(uint32_t at) const { return Wad_ReadU32(image + at); }
    bool Block(uint32_t at, uint64_t n, const char* w) {
        return at != 0 && (at & 3) == 0 && Wad_InRange(size, at, n) ? true : Fail(at, w);
    }
    bool Text(uint32_t at, const char* w) {
        return Wad_String(image, size, at) != nullptr ? true : Fail(at, w);
    }
    // A list of count offsets, each to a record of recordSize bytes; with
    // `each` every record is checked further.
    template <typename F> bool List(uint32_t at, uint32_t recordSize, const char* w, F each) {
        if (!Block(at, 4, w)) return false;
        uint32_t n = U32(at);
        if (!Wad_InRange(size, (uint64_t)at + 4, (uint64_t)n * 4)) return Fail(at, w);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t rec = U32(at + 4 + 4 * i);
            if (!Block(rec, recordSize, w) || !each(rec)) return false;
        }
        return true;
    }
    bool List(uint32_t at, uint32_t recordSize, const char* w) {
        return List(at, recordSize, w, [](uint32_t) { return true; });
    }
    bool OptionalText(uint32_t at, const char* w) { return at == 0 || Text(at, w); }
    // A float the room keeps truncated to a signed 32-bit number (NaN is not one).
    bool WholeNumber(uint32_t at, const char* w) {
        float f;
        memcpy(&f, image + at, 4);
        return (f >= -2147483648.0f && f < 2147483648.0f) || Fail(at, w);
    }

    bool Room(uint32_t at) {
        if (!Block(at, 0x58, "room record outside the file")) return false;
        uint32_t flags = U32(at + 0x24);
        if (!Block(at, OvRoom_SizeForFlags(flags), "room record outside the file")) return false;
        if (!Text(U32(at), "room name outside the file")) return false;
        if (!OptionalText(U32(at + 4), "room caption outside the file")) return false;
        if (g_wadVersion >= 6 && (!WholeNumber(at + 0x4C, "physics gravity out of range") ||
                                  !WholeNumber(at + 0x50, "physics gravity out of range")))
            return false;
        if (!List(U32(at + 0x28), sizeof(OvRoomBackground), "background list outside the file") ||
            !List(U32(at + 0x2C), sizeof(OvRoomView), "view list outside the file") ||
            !List(U32(at + 0x30), 48, "instance list outside the file") ||
            !List(U32(at + 0x34), sizeof(OvRoomTile), "tile list outside the file"))
            return false;
        if ((int32_t)flags >= 0x20000 && U32(at + 0x58) != 0 &&
            !RoomLayers_Check(image, size, U32(at + 0x58), &what, &where))
            return false;
        if ((int32_t)flags >= 0x30000 && U32(at + 0x5C) != 0) {
            uint32_t seq = U32(at + 0x5C);
            if (!Block(seq, 4, "sequence list outside the file")) return false;
            if (!Wad_InRange(size, (uint64_t)seq + 4, (uint64_t)U32(seq) * 4))
                return Fail(seq, "sequence list outside the file");
        }
        return true;
    }
};

} // namespace

bool Room_CheckRecord(const unsigned char* image, uint32_t imageSize, uint32_t at, const char** what,
                      uint32_t* where) {
    Checker c{image, imageSize};
    bool ok = c.Room(at);
    if (!ok) {
        if (what != nullptr) *what = c.what;
        if (where != nullptr) *where = c.where;
    }
    return ok;
}

void Room_Init() {
    DeleteRooms();
    SetRoomOrderLength(0);
    g_RunnerDataServices.resetGuiSettings();
}

bool Room_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    uint32_t chunkAt = image != nullptr && body >= image ? static_cast<uint32_t>(body - image) : 0;
    auto corrupt = [&](uint32_t at, const char* what) {
        Wad_ReportCorrupt("ROOM", at, what);
        return false;
    };
    if (body == nullptr || image == nullptr || length < 4)
        return corrupt(chunkAt, "chunk too short for its room count");
    uint32_t n = Wad_ReadU32(body);
    if ((uint64_t)n * 4 > length - 4) return corrupt(chunkAt, "room count runs past the chunk");
    // Check every record first, so that a corrupt chunk leaves the table as it was.
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = Wad_ReadU32(body + 4 + 4 * i);
        const char* what = nullptr;
        uint32_t where = 0;
        if (at != 0 && !Room_CheckRecord(image, imageSize, at, &what, &where)) return corrupt(where, what);
    }
    unsigned char* data = const_cast<unsigned char*>(image);
    while (s_rooms.size() > n) {
        delete s_rooms.back();
        s_rooms.pop_back();
    }
    s_rooms.resize(n, nullptr);
    for (size_t i = n; i < s_names.size(); ++i)
        MemoryManager::Free(s_names[i]);
    s_names.resize(n, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = Wad_ReadU32(body + 4 + 4 * i);
        delete s_rooms[i];
        s_rooms[i] = nullptr;
        MemoryManager::Free(s_names[i]);
        s_names[i] = nullptr;
        if (at == 0) continue;
        auto* room = new CRoom();
        auto* record = reinterpret_cast<OvRoom*>(data + at);
        room->LoadFromChunk(record, data);
        s_rooms[i] = room;
        s_names[i] = OvStrDup(reinterpret_cast<const char*>(data + record->name));
    }
    g_RunnerDataServices.roomCamerasTaken();
    return true;
}

bool Room_Prepare() {
    return true;
}

void Room_Free() {
    Run_Room = nullptr;
    DeleteRooms();
    SetRoomOrderLength(0);
}

int CountRooms() {
    int n = 0;
    for (CRoom* r : s_rooms)
        if (r != nullptr) ++n;
    return n;
}

int Room_Number() {
    return (int)s_rooms.size();
}

bool Room_Exists(int index) {
    return Room_Data(index) != nullptr;
}

CRoom* Room_Data(int index) {
    return index >= 0 && index < (int)s_rooms.size() ? s_rooms[(size_t)index] : nullptr;
}

const char* Room_Name(int index) {
    if (Room_Data(index) == nullptr || index >= (int)s_names.size() || s_names[(size_t)index] == nullptr)
        return "<undefined>";
    return s_names[(size_t)index];
}

int Room_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_rooms.size(); ++i)
        if (s_rooms[i] != nullptr && i < s_names.size() && s_names[i] != nullptr &&
            strcmp(s_names[i], name) == 0)
            return (int)i;
    return -1;
}

int Room_Find(CRoom* room) {
    if (room == nullptr) return -1;
    for (size_t i = 0; i < s_rooms.size(); ++i)
        if (s_rooms[i] == room) return (int)i;
    return -1;
}

int Room_Add() {
    int k = (int)s_names.size();
    s_names.push_back(NewRoomName(k));
    auto* room = new CRoom();
    room->CreateWADStorage();
    MemoryManager::Free(room->m_pName);
    room->m_pName = OvStrDup(s_names.back());
    // The name table and the room table stay the same length, so k is also the room's slot.
    s_rooms.insert(s_rooms.begin() + (std::ptrdiff_t)std::min<size_t>((size_t)k, s_rooms.size()), room);
    return k;
}

int Room_Duplicate(int index) {
    CRoom* source = Room_Data(index);
    if (source == nullptr) return -1;
    int k = (int)s_rooms.size();
    s_names.resize((size_t)k, nullptr);
    s_names.push_back(NewRoomName(k));
    auto* room = new CRoom();
    room->m_pName = OvStrDup(s_names.back());
    s_rooms.push_back(room);
    room->m_ownsRecords = true;
    room->Assign(source, false, false);
    return k;
}

bool Room_Assign(int target, int source) {
    CRoom* from = Room_Data(source);
    if (Room_Data(target) == nullptr || from == nullptr) return false;
    auto* room = new CRoom();
    room->m_pName = OvStrDup(Room_Name(target));
    // A data room holds records, not live instances: the copy makes none; they
    // are made from the shared records when the room is entered.
    room->Assign(from, false, false);
    s_retired.push_back(s_rooms[(size_t)target]);
    s_rooms[(size_t)target] = room;
    return true;
}

bool Room_LoadOrder(const unsigned char* header, int version) {
    const unsigned char* p = header + Header_RoomOrderPosition(version);
    int32_t n;
    memcpy(&n, p, 4);
    SetRoomOrderLength(n);
    if (n > 0) memcpy(g_RoomOrder.pArray, p + 4, sizeof(int32_t) * (size_t)n);
    return true;
}

int Room_First() {
    return g_RoomOrder.Length > 0 ? g_RoomOrder.pArray[0] : -1;
}

int Room_Last() {
    return g_RoomOrder.Length > 0 ? g_RoomOrder.pArray[g_RoomOrder.Length - 1] : -1;
}

int Room_Previous(int room) {
    if (g_RoomOrder.Length < 2) return -1;
    for (int i = 1; i < g_RoomOrder.Length; ++i)
        if (g_RoomOrder.pArray[i] == room) return g_RoomOrder.pArray[i - 1];
    return -1;
}

int Room_Next(int room) {
    if (g_RoomOrder.Length < 2) return -1;
    for (int i = g_RoomOrder.Length - 2; i >= 0; --i)
        if (g_RoomOrder.pArray[i] == room) return g_RoomOrder.pArray[i + 1];
    return -1;
}

void Room_Set_maxid(int id) {
    s_roomMaxId = id;
}
void Room_Set_maxtileid(int id) {
    s_roomMaxTileId = id;
}
int Room_Get_maxid() {
    return s_roomMaxId;
}
int Room_Get_maxtileid() {
    return s_roomMaxTileId;
}
