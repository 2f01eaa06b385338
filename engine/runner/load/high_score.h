// The high-score table: ten best scores with a player name each, kept in
// "hiscore.dat" in the save area. Loaded while the builtins are registered,
// written at shutdown when it changed. Main thread only.
//
// "hiscore.dat" (little-endian):
//   0  "HISC"
//   4  u32 length of the whole file
//   8  ten entry records, best first:
//        u32 L (name length, 0 for no name), L name bytes (no terminator),
//        (4 - L mod 4) mod 4 padding bytes of 0xF0, s32 score
#pragma once

#include <cstdint>

constexpr int kHighScoreCount = 10;

struct OvHiScore {
    char* name; // owned copy (memory manager) or null
    int32_t score;
};

// Rank order, best first; positions 1..10 are g_hiScores[0..9].
extern OvHiScore g_hiScores[kHighScoreCount];
// Set by every insertion; cleared when the table is loaded or written.
extern bool g_HighScore_Changed;

// Every entry becomes a copy of "<nobody>" with score 0.
void HighScore_Clear();
// Inserts a copy of name (null allowed) at the first position whose score is
// smaller than score, moving the rest down (the 10th drops out). A score not
// greater than the 10th entry's changes nothing.
void HighScore_Add(const char* name, int score);
// The score at position 1..10; 0 for any other position.
int HighScore_Value(int position);
// The name at position 1..10 (null when the entry has none); null for any
// other position. The text belongs to the table.
void HighScore_Name(const char*& out, int position);
// Removes the temporaries of table writes that were killed half-way, then
// reads "hiscore.dat" from the save area. A missing, foreign or truncated file
// leaves the table as it is; an entry whose name is longer than 256 bytes or
// runs past the file ends the read there (that entry and the later ones keep
// their values). The table is marked unchanged in every case.
void HighScore_InitLoad();
// Start-up: HighScore_Clear.
void INITIALIZE_Score();
// Shutdown: writes "hiscore.dat" when the table changed (the old file stays
// whole when the write fails) and marks it unchanged. Names are stored cut to
// the 256 bytes the reader accepts (at a UTF-8 character boundary).
void FINALIZE_Score();
