// The game header chunk ("GEN8"; "GEN7" and "GENL" in the first walk): format
// version, identity, window size, the room order and the game speed.
// Read twice on the main thread: Header_ReadFirstPass in the first walk (before
// the window and the builtins exist), Header_Load in the full load.
//
// Header body (little-endian; string fields are file offsets, 0 = none):
//   0   u8   debug byte           -> g_DebugBuild (first pass)
//   1   u8   format version       -> g_wadVersion
//   4   u32  game name            (read by the version display)
//   8   u32  configuration name   -> g_pOvkinConfig ("Default" when 0)
//   12  s32  last instance id     -> Room_Set_maxid (full load); 2147483647 is refused
//   16  s32  last tile id         -> Room_Set_maxtileid (full load)
//   20  s32  game id              -> Game_Id
//   24  16B  game GUID            -> Game_GUID (full load)
//   40  u32  project name         -> g_pGameProjectName
//   44  s32  generation           (the loader sets g_isTarsel when >= 2)
//   60  s32  window width          (version 8 and later)
//   64  s32  window height         (version 8 and later)
//   68  u32  screen flags          (version 8 and later): bit 0 full screen (cleared by -inawindow), bit 12
//   workshop 72  u32  CRC, 76 16B MD5, 92 s64 build time (logged by the full load) 100 u32  display name
//   version 10+ 112 u64  function classes     version 12+ (all ones before) 120 u32  store application id
//   version 13+ 124 u32  debugger server port version 14+ R   u32  room order count n; R+4 n x s32 room
//   order; R+44+4n f32 game
//            speed (version 14+, newer runner mode only). R by version:
//            0-7: 44, 8-9: 100, 10: 104, 11: 112, 12: 120, 13: 124, 14+: 128.
// Every field read is checked against the chunk and every string offset
// against the file; a header that does not hold them fails the read with a
// message naming the chunk and the offset.
#pragma once

#include <cstdint>

// The header body inside the image (both passes), or null before.
extern const unsigned char* g_pOvHeader;
extern int g_DebugBuild;
extern int g_wadVersion;
extern char* g_pOvkinConfig;     // owned copy
extern char* g_pGameProjectName; // owned copy or null
extern char* g_pGameDisplayName; // owned copy or null
extern int Game_Id;
extern unsigned char Game_GUID[16];
extern bool g_isTarsel; // newer runner mode
// The version of the tool that built the game data; no header field carries
// it, so it stays 3. Window captions reach the host only for 2 and 3.
extern int g_IDE_Version;
extern int g_InitialScreenSizeX;
extern int g_InitialScreenSizeY;
extern uint32_t g_InitialScreenFlags;
// The function classes go to g_FunctionClassifications (object_definition.h).
extern uint32_t g_SteamAppId;
extern uint32_t g_DebuggerServerPort;
extern double g_WadGameSpeed;

// Position of the room order count in a header of that format version.
int Header_RoomOrderPosition(int version);

// First-walk reader: identity, names, window size and flags, version switches.
// False (with a logged message) when the body or a string offset is out of range.
bool Header_ReadFirstPass(const unsigned char* body, uint32_t length, const unsigned char* image,
                          uint32_t imageSize);
// Full-load reader: ids, window size and flags again, the logged digest and
// build time, the room order and the game speed. False as above.
bool Header_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);

// Frees the copied names and puts every global above back to its start value.
void Header_Reset();
