// The game data file: locating and reading it, the two chunk walks with the
// dispatch of every chunk to its reader, the binding of the game module's
// tables, and the graphics start and game preparation that follow the load.
//
// Start-up calls, in order, on the main thread: RunnerLoadGame (first pass),
// GetResolution (first walk), InitGraphics, RunnerLoadWad (full walk and
// binding), PrepareGame; FINALIZE_Runner_Form at shutdown.
//
// Container (little-endian):
//   0  "FORM"   4  u32 length of the rest (not used by the walks)
//   8  chunks:  +0 4-char tag, +4 u32 body length L, +8 body; the next chunk
//               starts at +8+L and chunk heads lie at multiples of 4.
// Inside bodies every reference is a u32 file offset (0 = none); strings are
// NUL-terminated. The image stays in memory until shutdown and readers keep
// pointers into it.
//
// Safety: a walk never reads outside the image. A chunk head or body that runs
// past the end ends the walk with a failure; readers check their offsets and
// counts the same way. Every such failure is logged on dbg_csol as
//   "Corrupt game data: chunk <tag> at offset <n>: <what>\n".
// The full walk logs "Process Chunk" for every chunk, but a run of empty
// chunks with one tag (a file of zeros) only once, then
//   "Process Chunk: <tag>   0  repeated <n> more times\n".
#pragma once

#include <cstdint>

#include "engine/script/code/code.h"

class IniFile;

// --- the game module's entry points -----------------------------------------------------
// The link record and its binding are the code objects' (code.h: Code_HandOff,
// Code_BindModuleGlobals, Code_BindModule); the game module fills the record
// and learns where the global object pointer lives through
// g_RunnerDataServices (initLLVM, setLLVMVar).

// --- the loaded image ------------------------------------------------------------------------
extern unsigned char* g_pGameFileBuffer;
extern unsigned int g_GameFileLength;
extern unsigned int g_GameFileSize; // length + 128
extern const unsigned char* g_pWADBaseAddress;
extern const unsigned char* g_pWADEndAddress;
extern char* g_pGameFileName;
extern char* g_pGameININame;
extern IniFile* g_pGameINI;
extern char* g_pOrigName;
extern unsigned char* g_pDebugFile;
extern unsigned int g_DebugFileSize;
// The "TPAG" body and its length, kept for the texture-page reader.
extern const unsigned char* g_pTexturePageChunk;
extern uint32_t g_TexturePageChunkLength;

// --- entry points ------------------------------------------------------------------------------
// Steps 1-9 of the game start: link record, file location, options file, debug
// file, reading the image. Ends the process (status 1) with no game name or an
// unreadable file. Always 0.
int RunnerLoadGame();
// The first walk: header, builtins (InitFRLFunctions), strings, variables,
// code table, extensions. False when the file is corrupt (walk, header or one
// of the string, variable and code readers).
bool GetResolution(unsigned char* image, unsigned int length);
// Logs "LoadGameData()\n" and runs LoadGameData on the loaded image. False
// when that fails or when the first walk failed on this image.
bool RunnerLoadWad();
// The full walk with its set-up and binding. Before the walk the global
// object is made when there is none (with the object container under
// "ObjectContainer", the scope head, and with collection on a generation-4
// root and the collector thread). False for a null image, an unknown chunk, a
// corrupt file or a reader that failed.
bool LoadGameData(void* image, unsigned int length);
// Starts the graphics back end at the header's size; false when it cannot.
bool InitGraphics();
// Prepares scripts, timelines, objects, sequences and audio; false (after a
// modal message) when a step fails.
bool PrepareGame();
// Shutdown: quits paths and timelines, forgets the image, the link record and
// the debug file and clears the debug tables.
void FINALIZE_Runner_Form();

// --- observing the walks (tests, tools) ------------------------------------------------------
// Told (pass 1 or 2, tag, reader name) for each chunk handed to a reader.
using ChunkDispatchListener = void (*)(int pass, const char* tag, const char* reader);
extern ChunkDispatchListener g_pChunkDispatchListener;

// --- bounds helpers for chunk readers -----------------------------------------------------------
// True when [offset, offset + size) lies inside an image of imageSize bytes.
inline bool Wad_InRange(uint32_t imageSize, uint64_t offset, uint64_t size) {
    return offset <= imageSize && size <= imageSize - offset;
}
// The NUL-terminated string at a file offset, or null when the offset is 0,
// outside the image or the string runs past its end.
const char* Wad_String(const unsigned char* image, uint32_t imageSize, uint32_t offset);
inline uint32_t Wad_ReadU32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint64_t Wad_ReadU64(const unsigned char* p) {
    return (uint64_t)Wad_ReadU32(p) | (uint64_t)Wad_ReadU32(p + 4) << 32;
}
// Logs "Corrupt game data: chunk <tag> at offset <offset>: <what>\n" on dbg_csol.
void Wad_ReportCorrupt(const char* tag, uint32_t offset, const char* what);

// Frees the image, the names, the options file and the debug file and resets
// every global of this file (tests and restart).
void GameData_Reset();
