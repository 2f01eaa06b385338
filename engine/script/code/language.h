// The language table: translated texts from the data file's language chunk
// ("LANG"), per language one text per string id, and the choice of the active
// language. Texts stay in the loaded data file; nothing is copied.
//
// LANG content (little-endian; text offsets count from the start of the data
// file, 0 meaning none; every text ends with a zero byte):
//   0        u32          not read
//   4        s32          language count L
//   8        s32          string count N
//   12       N x u32      offsets of the string ids
//   12 + 4N  L records:   u32 name offset, u32 region offset, N x u32 text offsets
//
// The loader is the only caller; after loading, language 0 is active.
// Main thread only.
#pragma once

#include <cstdint>

struct CLangEntry {
    const char* name;   // null when none
    const char* region; // null when none
    const char** texts; // N text pointers (entries may be null)
};

class CLangMan {
public:
    static int32_t m_NumLanguages;
    static int32_t m_NumStrings;
    static const char** m_StringIDs;  // N pointers, memory manager
    static CLangEntry* m_pLanguages;  // L entries, memory manager
    static int32_t m_nActiveLanguage; // -1 for none

    // Loads the table from the chunk's content (chunk/length) inside the
    // loaded data file file/fileSize, which every offset counts from (the
    // loader passes its base address). A table loaded before is replaced.
    // L or N not above 0 leaves an empty table (active -1) and answers true.
    // Counts the chunk cannot hold, or an offset whose text does not start and
    // end inside the file, fail with a line on rel_csol and false, the table
    // staying as it was.
    static bool Language_Load(const unsigned char* chunk, uint32_t length, const unsigned char* file,
                              uint32_t fileSize);
    // Chooses the language named `language` (exact bytes), preferring the one of
    // that region, else the last such language with an empty region, else the
    // first of that name; with no language of that name, language 0. Nothing
    // happens for a null argument or an empty table. A null region counts as "".
    static void SetActiveLanguage(const char* language, const char* region);
    // New copies (OvStrDup; the caller frees them with OvStrFree) of the active
    // language's name and region, or null and null when none is active.
    // Nothing happens when either pointer is null.
    static void GetActiveLanguage(const char** language, const char** region);
    // Frees the arrays; the table becomes empty (tests and restart).
    static void Reset();
};
