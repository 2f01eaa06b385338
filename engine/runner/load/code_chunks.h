// Readers of the data-file chunks that carry the game's code and the names it
// refers to: "STRG" (string constants), "VARI" (variables), "CODE" (bytecode
// entries), "FUNC" (functions), "GLOB" / "GMEN" (scripts run at game start and
// end), "FEAT" (feature flags) and the optional debug file. On the bytecode
// path the variable and function readers patch the bytecode in place so every
// reference carries the runner's id.
//
// The loader calls the readers on the main thread: the first walk reads STRG,
// VARI and the CODE table, the full load CODE again (Code_Patch), FUNC, GLOB,
// GMEN and FEAT; the debug file is read before both. Every table points into
// the image or the debug file, which stay in memory until shutdown.
//
// Every reader takes the chunk body, its length, the image and the image's
// length; integers are little-endian and an "offset" is a file offset (0 for
// none). Every count, offset and reference chain is checked against the body
// and the image before it is used: a reader that finds its chunk corrupt logs
// "Corrupt game data: chunk <tag> at offset <n>: <what>\n" on dbg_csol, keeps
// the tables it has not yet set, and returns false; the loader then fails the
// load. (VARI and FUNC may have bound names and patched references before the
// bad entry is met; the image is unusable then anyway.)
//
// Layouts ("version" is the data file's format version; 15 and later is
// g_subFunctionsOption):
//   STRG   u32 count, count u32 string offsets
//   VARI   15+: u32 globals, u32 instances (0 means 2), u32 max locals, then
//               20-byte records {name, s32 scope, s32 id, s32 refs, first ref}
//               while 20 bytes remain and the name offset is not 0
//          <15: 12-byte records {name, s32 refs, first ref} over the body
//   FUNC   15+: u32 count, count 12-byte records {name, s32 refs, first ref},
//               then the local-variable names of the code entries
//          <15: 12-byte records over the body
//   CODE   u32 count, count u32 record offsets; record:
//          <15: {name, u32 length, bytecode}
//          15+: {name, u32 length, u16 locals, u16 args (low 13 bits) | flags,
//                s32 bytecode position relative to this field,
//                u32 offset within the parent entry's bytecode (0: own bytecode)}
//   GLOB / GMEN  u32 count, count s32 code indices
//   FEAT   u32 count, count u32 flag-name offsets
//
// Reference chains: a variable's references run through the bytecode from
// its first-reference offset. VARI: the reference word is the operand 4 bytes
// after the offset; the next reference is at offset + the word's low 28 bits
// (29 bits below version 15) as a signed number; the word keeps its top 5
// bits and takes the id in its low 27. FUNC: the word at the offset itself
// (15+) or 4 bytes after it (<15); the next reference is at offset + the
// word's old value (s32); the word becomes the function id.
//
// Bytecode words: bits 24..28 opcode, bit 30 operand follows, bits 16..19 the
// operand type (0, 3: 8 bytes; 1, 2, 4, 5, 6: 4 bytes; others none).
#pragma once

#include <cstddef>
#include <cstdint>

// g_fOvC (compiled ahead of time), g_nOvCode (entries of the code table) and
// g_fCompiledToVM (a non-empty CODE chunk was seen) live with the code objects
// (code.h); FUNC names are looked up with Code_Function_Find (function_table.h).
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/script_services.h"

// --- tables -----------------------------------------------------------------------------
extern const uint32_t* g_ppOvCode;   // code-record offsets (bytecode path), in the image
extern const uint32_t* g_ppOvString; // string offsets, in the image
extern int g_OvStringCount;
// The largest number of locals (VARI) is g_nLocalVariables (method_call.h).
// g_nGlobalVariables and g_nInstanceVariables live with the variable names.
extern int g_numGlobalScripts;
extern const int32_t* g_pGlobalScripts;
extern int g_numGameEndScripts;
extern const int32_t* g_pGameEndScripts;
extern int g_numFeatureFlags;
extern const char** g_ppFeatureFlags; // names in the image (null for offset 0); array owned here

// Debug file: "DBGI" {u32 n, n s32 code index -> record index, u32 m, m u32
// record offsets; record = u32 count + count words}, "INST" {u32 count, name
// offsets}, "SCPT" {u32 count, per code index the offset of a record whose
// first word is the offset of the source text}. Offsets are into the file.
extern const unsigned char* g_pDEBUGBaseAddress;
extern uint32_t g_DEBUGFileSize;
extern int g_nDebugCodeMap;             // n
extern const int32_t* g_pDebugCodeMap;  // code index -> record index
extern int g_nDebugRecords;             // m
extern const uint32_t* g_pDebugRecords; // record offsets
extern int g_DebugInstNameCount;
extern const uint32_t* g_ppDebugInstNames;
extern int g_DebugScriptCount;
extern const uint32_t* g_ppDebugScript;

// --- readers --------------------------------------------------------------------------------
// First walk, "STRG": keeps the count and the offset array as the string table.
bool STRG_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
// First walk, "CODE": sets g_fCompiledToVM; unless the code is compiled ahead
// of time keeps the count and the record offsets as the code table.
bool Code_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
// First walk, "VARI": a body shorter than 32 bytes empties the variable tables
// (Code_Variable_Init(0, 0, 0)) and returns true, as does a good chunk.
// Version 15+: counts, Code_Variable_Init(globals, (length + 7) / 20, locals)
// and each record's name bound (Code_Variable_Find_Set) and its references
// patched. Below 15 the body goes to OLD_VARI_Load.
bool VARI_Load(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize);
bool OLD_VARI_Load(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize);
// Full load, "CODE": below version 15 rewrites the old instruction set into
// the current one in place (opcodes 1..16 +4, 17..22 -> 21 with comparison
// kind 1..6 in bits 8..15, 23..30 -1); version 15+ changes nothing.
bool Code_Patch(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize);
// Full load, "FUNC": each record's name is looked up (Code_Function_Find)
// and its references patched; version 15+ then hands the rest of the body to
// Code_Variable_Read_Local_Names. Below 15 the body goes to OLD_FUNC_Load.
bool FUNC_Load(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize);
bool OLD_FUNC_Load(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize);
// An unknown variable or function name in VARI / FUNC (or a record with no
// name where one is needed) fails the reader, and with it the load, with
// "Error on load: chunk <tag> at offset <n>: unable to find variable "<name>"\n"
// (or "... function ...", or "... <kind> record has no name") on dbg_csol: the
// game's code cannot run without it. The process then ends with status 1, as
// for any game that cannot be loaded.

// Full load, "GLOB" and "GMEN": keep the count and the index array.
bool GLOB_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
bool GMEN_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
// Full load, "FEAT": g_ppFeatureFlags resized to the count and filled.
bool FEAT_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize);
// True when a feature flag equals name exactly (case-sensitive); false with no flags.
bool IsFeatureEnabled(const char* name);

// Keeps file as g_pDEBUGBaseAddress. When its second word is size - 8 and size
// is at least 9, walks its chunks from offset 8 (logging "Process Chunk: %s
// %d\n" for each) and keeps the DBGI, INST and SCPT tables; chunks of length
// 0 and other tags are passed over. A file whose length word does not match
// is ignored; a corrupt one is logged and ignored (its tables stay empty).
// Always true. The caller keeps the file alive until ClearDebugInfo.
bool LoadDebugInfo(const void* file, unsigned int size);
// The debug record of a code index inside the debug file (u32 count, then
// count words, little-endian; not necessarily 4-aligned), or null when the
// index is negative or past n, maps to a record index outside 0..m-1, or the
// record offset is 0.
const unsigned char* GetDebugInfo(int codeIndex);
// Forgets the debug file and its tables (the caller frees the file).
void ClearDebugInfo();

// Code record index of the code table for its code object (the script
// services' codeRecord): the record and its bytecode checked against the
// image, the debug file's source text and debug-line record of the entry.
bool Code_ReadRecord(int index, OvCodeRecord* out);
// The string table (STRG) for the interpreter: entry index's text, null
// outside the table or for an empty entry; and the entry count.
const char* Code_StringConstant(int index);
int Code_StringCount();

// Empties every table of this file (shutdown and tests); the image is not touched.
void CodeChunks_Reset();
