// The game header chunk: first-walk and full-load readers.
#include "engine/runner/load/header_chunk.h"

#include <cstring>
#include <ctime>

#include "engine/graphics/graphics_start.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/threads/timing.h"

const unsigned char* g_pOvHeader = nullptr;
int g_DebugBuild = 0;
int g_wadVersion = 0;
char* g_pOvkinConfig = nullptr;
char* g_pGameProjectName = nullptr;
char* g_pGameDisplayName = nullptr;
int Game_Id = 0;
unsigned char Game_GUID[16] = {};
bool g_isTarsel = false;
int g_IDE_Version = 3;
int g_InitialScreenSizeX = 0;
int g_InitialScreenSizeY = 0;
uint32_t g_InitialScreenFlags = 0;
uint32_t g_SteamAppId = 0;
uint32_t g_DebuggerServerPort = 0;
double g_WadGameSpeed = 0.0;

namespace {

// Reads fields of a header body; every read is checked against the body and
// the first failure is logged once with the chunk's file offset.
struct HeaderReader {
    const unsigned char* body;
    uint32_t length;
    const unsigned char* image;
    uint32_t imageSize;
    const char* tag;
    bool ok = true;

    bool Has(uint64_t offset, uint64_t size) {
        if (offset + size <= length) return true;
        Fail(offset, "header field past the end of the chunk");
        return false;
    }
    void Fail(uint64_t offset, const char* what) {
        if (ok) Wad_ReportCorrupt(tag, (uint32_t)(body - image) + (uint32_t)offset, what);
        ok = false;
    }
    uint32_t U32(uint32_t offset) { return Has(offset, 4) ? Wad_ReadU32(body + offset) : 0; }
    int32_t S32(uint32_t offset) { return (int32_t)U32(offset); }
    // The string the u32 at offset names; null for offset 0 or a bad offset.
    const char* Str(uint32_t offset) {
        uint32_t where = U32(offset);
        if (where == 0) return nullptr;
        const char* s = Wad_String(image, imageSize, where);
        if (s == nullptr) Fail(offset, "string offset outside the file");
        return s;
    }
};

void SetCopy(char** slot, const char* text) {
    MemoryManager::Free(*slot);
    *slot = OvStrDup(text);
}

// Window size and flags (version 8 and later); bit 0 cleared when windowed.
void ReadWindow(HeaderReader& r) {
    if (!r.Has(60, 12)) return;
    g_InitialScreenSizeX = r.S32(60);
    g_InitialScreenSizeY = r.S32(64);
    uint32_t flags = r.U32(68);
    if (g_fInAWindow) flags &= ~1u;
    g_InitialScreenFlags = flags;
}

void LogTime(const char* label, time_t t) {
    struct tm tmv;
    if (gmtime_r(&t, &tmv) == nullptr) return;
    dbg_csol.Output("%s - %d/%d/%d %d:%d:%d\n", label, tmv.tm_mday, tmv.tm_mon, tmv.tm_year, tmv.tm_hour,
                    tmv.tm_min, tmv.tm_sec);
}

} // namespace

int Header_RoomOrderPosition(int version) {
    if (version <= 7) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

bool Header_ReadFirstPass(const unsigned char* body, uint32_t length, const unsigned char* image,
                          uint32_t imageSize) {
    HeaderReader r{body, length, image, imageSize, "GEN8"};
    if (!r.Has(0, 48)) return false;
    g_pOvHeader = body;
    g_DebugBuild = body[0];
    int version = body[1];
    g_wadVersion = version;

    const char* config = r.Str(8);
    SetCopy(&g_pOvkinConfig, config != nullptr ? config : "Default");
    const char* project = r.Str(40);
    SetCopy(&g_pGameProjectName, project);
    Game_Id = r.S32(20);

    if (length >= 72) g_SteamWorkshop = (r.U32(68) & 0x1000) != 0;

    if (version >= 10) {
        const char* display = r.Str(100);
        if (display != nullptr) SetCopy(&g_pGameDisplayName, display);
    }
    if (version >= 12) {
        if (r.Has(112, 8)) g_FunctionClassifications = Wad_ReadU64(body + 112);
    } else {
        g_FunctionClassifications = ~0ull;
    }
    if (version >= 13) g_SteamAppId = r.U32(120);
    if (version >= 14) g_DebuggerServerPort = r.U32(124);

    if (version >= 8) {
        ReadWindow(r);
        g_ApplicationWidth = g_InitialScreenSizeX;
        g_ApplicationHeight = g_InitialScreenSizeY;
    }
    g_subFunctionsOption = version >= 15;
    return r.ok;
}

bool Header_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    HeaderReader r{body, length, image, imageSize, "GEN8"};
    if (!r.Has(0, 48)) return false;
    g_pOvHeader = body;
    int version = body[1];
    g_wadVersion = version;
    OV_ASSERT_NAMED(
        version > 5,
        "(version >= WAD_VERSION_NUMBER) || (version == WAD_VERSION_NUMBER_PREV) || (version == "
        "WAD_VERSION_NUMBER_PREV_PREV) || (version == WAD_VERSION_NUMBER_LAST_PREV) || (version == "
        "WAD_VERSION_NUMBER_6)",
        "Files/Runner/Runner_Form", 915);

    Game_Id = r.S32(20);
    memcpy(Game_GUID, body + 24, 16);
    // New instances are numbered from the last instance id on: the largest id
    // would leave none for them.
    if (r.S32(12) == INT32_MAX) {
        r.Fail(12, "last instance id 2147483647 leaves no id for new instances");
        return false;
    }
    Room_Set_maxid(r.S32(12));
    Room_Set_maxtileid(r.S32(16));

    if (version >= 8) ReadWindow(r);

    // The digest and build time are only logged; an older, shorter header
    // that does not hold them leaves the lines out.
    if (length >= 100) {
        const unsigned char* m = body + 76;
        dbg_csol.Output("crc=%08lx md5=%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x\n",
                        (unsigned long)r.U32(72), m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9],
                        m[10], m[11], m[12], m[13], m[14], m[15]);
        time_t written = (time_t)(int32_t)(uint32_t)Wad_ReadU64(body + 92);
        time_t now = time(nullptr);
        LogTime("written", written);
        LogTime("now    ", now);
        LogTime("diff   ", now - written);
    }

    uint32_t R = (uint32_t)Header_RoomOrderPosition(version);
    if (!r.Has(R, 4)) return false;
    uint64_t n = r.U32(R);
    if (!r.Has(R + 4, n * 4)) return false;
    Room_LoadOrder(body, version);

    if (version >= 14 && g_isTarsel) {
        uint64_t at = R + 44 + 4 * n;
        if (!r.Has(at, 4)) return false;
        float speed;
        memcpy(&speed, body + at, 4);
        g_WadGameSpeed = speed;
        g_GameTimer.SetFrameRate(g_WadGameSpeed);
    }
    return r.ok;
}

void Header_Reset() {
    g_pOvHeader = nullptr;
    g_DebugBuild = 0;
    g_wadVersion = 0;
    SetCopy(&g_pOvkinConfig, nullptr);
    SetCopy(&g_pGameProjectName, nullptr);
    SetCopy(&g_pGameDisplayName, nullptr);
    Game_Id = 0;
    memset(Game_GUID, 0, sizeof Game_GUID);
    g_isTarsel = false;
    g_InitialScreenSizeX = g_InitialScreenSizeY = 0;
    g_InitialScreenFlags = 0;
    g_FunctionClassifications = ~0ull;
    g_SteamAppId = 0;
    g_DebuggerServerPort = 0;
    g_WadGameSpeed = 0.0;
}
