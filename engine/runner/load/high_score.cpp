// The high-score table and its save file.
#include "engine/runner/load/high_score.h"

#include <cstring>
#include <vector>

#include "engine/support/files/load_save.h"
#include "engine/support/console.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

OvHiScore g_hiScores[kHighScoreCount];
bool g_HighScore_Changed = false;

namespace {

const char kFileName[] = "hiscore.dat";
const char kDefaultName[] = "<nobody>";
constexpr uint32_t kMaxNameLength = 256;
constexpr unsigned char kPadByte = 0xF0;

uint32_t ReadU32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

uint32_t Padding(uint32_t length) {
    return (4 - length % 4) % 4;
}

// Bytes of name that are written: at most what the reader accepts, cut before
// a UTF-8 continuation byte so the stored name stays valid text.
uint32_t StoredLength(const char* name) {
    if (name == nullptr) return 0;
    uint32_t length = (uint32_t)strnlen(name, kMaxNameLength + 1);
    if (length <= kMaxNameLength) return length;
    length = kMaxNameLength;
    while (length > 0 && ((unsigned char)name[length] & 0xC0) == 0x80)
        --length;
    return length;
}

void SetName(OvHiScore& entry, char* name) {
    OvStrFree(entry.name);
    entry.name = name;
}

} // namespace

void HighScore_Clear() {
    for (OvHiScore& entry : g_hiScores) {
        SetName(entry, OvStrDup(kDefaultName));
        entry.score = 0;
    }
}

void HighScore_Add(const char* name, int score) {
    int at = 0;
    while (at < kHighScoreCount && g_hiScores[at].score >= score)
        ++at;
    if (at == kHighScoreCount) return;
    OvStrFree(g_hiScores[kHighScoreCount - 1].name);
    for (int i = kHighScoreCount - 1; i > at; --i)
        g_hiScores[i] = g_hiScores[i - 1];
    g_hiScores[at].name = OvStrDup(name);
    g_hiScores[at].score = score;
    g_HighScore_Changed = true;
}

int HighScore_Value(int position) {
    if (position < 1 || position > kHighScoreCount) return 0;
    return g_hiScores[position - 1].score;
}

void HighScore_Name(const char*& out, int position) {
    out = position < 1 || position > kHighScoreCount ? nullptr : g_hiScores[position - 1].name;
}

void HighScore_InitLoad() {
    // A table write killed half-way left its temporary beside the file.
    LoadSave::RemoveStaleWriteTemporaries(kFileName);
    unsigned size = 0;
    unsigned char* file = LoadSave::ReadSaveFile(kFileName, &size);
    if (file != nullptr && size >= 8 && memcmp(file, "HISC", 4) == 0 && ReadU32(file + 4) <= size) {
        // Entries are read within the length the file records.
        const uint32_t end = ReadU32(file + 4);
        uint32_t pos = 8;
        for (OvHiScore& entry : g_hiScores) {
            if (end < 4 || pos > end - 4) break;
            uint32_t length = ReadU32(file + pos);
            if (length > kMaxNameLength) break;
            uint32_t next = pos + 4 + length + Padding(length);
            if (next > end || end - next < 4) break;
            char* name = nullptr;
            if (length > 0) {
                name = static_cast<char*>(OV_ALLOC(length + 1));
                memcpy(name, file + pos + 4, length);
                name[length] = '\0';
            }
            SetName(entry, name);
            entry.score = (int32_t)ReadU32(file + next);
            pos = next + 4;
        }
    }
    OV_FREE(file);
    g_HighScore_Changed = false;
}

void INITIALIZE_Score() {
    HighScore_Clear();
}

void FINALIZE_Score() {
    if (!g_HighScore_Changed) return;
    std::vector<unsigned char> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (const OvHiScore& entry : g_hiScores) {
        uint32_t length = StoredLength(entry.name);
        PutU32(out, length);
        out.insert(out.end(), entry.name, entry.name + length);
        out.insert(out.end(), Padding(length), kPadByte);
        PutU32(out, (uint32_t)entry.score);
    }
    uint32_t total = (uint32_t)out.size();
    for (int i = 0; i < 4; ++i)
        out[4 + i] = (unsigned char)(total >> (8 * i));
    // WriteFile creates the folders and replaces the file through a sibling
    // temporary, so a failed write keeps the previous table on disk.
    if (!LoadSave::WriteFile(kFileName, out.data(), (int)out.size()))
        dbg_csol.Output("Unable to write %s\n", kFileName);
    g_HighScore_Changed = false;
}
