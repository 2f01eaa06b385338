// Readers of the code, string, variable, function, script-list and feature
// chunks and of the debug file.
#include "engine/runner/load/code_chunks.h"

#include "engine/runner/load/game_data.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/support/console.h"
#include "engine/script/object/method_call.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

const uint32_t* g_ppOvCode = nullptr;
const uint32_t* g_ppOvString = nullptr;
int g_OvStringCount = 0;
int g_numGlobalScripts = 0;
const int32_t* g_pGlobalScripts = nullptr;
int g_numGameEndScripts = 0;
const int32_t* g_pGameEndScripts = nullptr;
int g_numFeatureFlags = 0;
const char** g_ppFeatureFlags = nullptr;

const unsigned char* g_pDEBUGBaseAddress = nullptr;
uint32_t g_DEBUGFileSize = 0;
int g_nDebugCodeMap = 0;
const int32_t* g_pDebugCodeMap = nullptr;
int g_nDebugRecords = 0;
const uint32_t* g_pDebugRecords = nullptr;
int g_DebugInstNameCount = 0;
const uint32_t* g_ppDebugInstNames = nullptr;
int g_DebugScriptCount = 0;
const uint32_t* g_ppDebugScript = nullptr;

namespace {

uint32_t ReadU32(const unsigned char* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v; // the data file is little-endian, as is every host this runs on
}
int32_t ReadS32(const unsigned char* p) {
    return (int32_t)ReadU32(p);
}
void WriteU32(unsigned char* p, uint32_t v) {
    memcpy(p, &v, 4);
}

int32_t SignExtend(uint32_t value, int bits) {
    uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return (int32_t)((value ^ sign) - sign);
}

// Operand size of a bytecode data type (low 4 bits count).
uint32_t OperandSize(uint32_t type) {
    switch (type & 0xF) {
    case 0:
    case 3:
        return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        return 4;
    default:
        return 0;
    }
}

// One chunk body inside one file, with the bounds checks every reader needs.
struct Chunk {
    const char* tag;
    const unsigned char* body;
    uint32_t length;
    const unsigned char* file;
    uint32_t fileSize;
    const char* what = "game data"; // which file, for the message

    // Logs "Corrupt <what>: chunk <tag> at offset <n>: <text>" and returns false.
    bool Fail(uint64_t offset, const char* format, ...) const __attribute__((format(printf, 3, 4))) {
        char text[256];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        dbg_csol.Output("Corrupt %s: chunk %s at offset %llu: %s\n", what, tag, (unsigned long long)offset,
                        text);
        return false;
    }
    // File offset of a position in the body.
    uint64_t At(uint32_t pos) const { return (uint64_t)(body - file) + pos; }

    // The body lies inside the file and is 4-aligned (its tables are read as words).
    bool Placed() const {
        if (body == nullptr || file == nullptr || body < file || (uint64_t)(body - file) > fileSize ||
            fileSize - (uint64_t)(body - file) < length)
            return Fail(0, "body of %u bytes lies outside the file", length);
        if (((uintptr_t)body & 3) != 0) return Fail(At(0), "body is not 4-aligned");
        return true;
    }
    // n bytes from file offset off lie inside the file.
    bool InFile(uint64_t off, uint64_t n) const { return off <= fileSize && fileSize - off >= n; }
    // The zero-terminated text at file offset off, or null when it is not
    // terminated inside the file.
    const char* Text(uint32_t off) const {
        if (off >= fileSize) return nullptr;
        const void* end = memchr(file + off, 0, fileSize - off);
        return end ? reinterpret_cast<const char*>(file + off) : nullptr;
    }
    // Reads a u32 count at body position pos followed by count entries of
    // entrySize bytes that must fit in the body.
    bool Table(uint32_t pos, uint32_t entrySize, uint32_t& count, const char* what) const {
        if (length < 4 || pos > length - 4) return Fail(At(pos), "no room for the %s count", what);
        count = ReadU32(body + pos);
        uint64_t need = (uint64_t)count * entrySize;
        if (count > INT32_MAX || need > length - pos - 4)
            return Fail(At(pos), "%u %s do not fit in %u bytes", count, what, length);
        return true;
    }
};

// A name the runner does not know (or a record with no name): the game's code
// cannot run without it, so the load fails, naming the name and the record.
bool UnknownName(const Chunk& c, uint32_t pos, const char* kind, const char* name) {
    if (name == nullptr) {
        dbg_csol.Output("Error on load: chunk %s at offset %llu: %s record has no name\n", c.tag,
                        (unsigned long long)c.At(pos), kind);
        return false;
    }
    dbg_csol.Output("Error on load: chunk %s at offset %llu: unable to find %s \"%s\"\n", c.tag,
                    (unsigned long long)c.At(pos), kind, name);
    return false;
}

// Patches a variable's reference chain (see the header) with slot.
bool PatchVariableChain(const Chunk& c, unsigned char* file, uint32_t first, int32_t refs, int slot,
                        bool newFormat) {
    if (refs <= 0 || first == 0) return true;
    // Each reference is an instruction with its operand: at least 8 bytes.
    if ((uint64_t)refs > c.fileSize / 8) return c.Fail(first, "%d references cannot fit in the file", refs);
    int64_t off = first;
    for (int32_t i = 0; i < refs; ++i) {
        if (off < 0 || !c.InFile((uint64_t)off, 8))
            return c.Fail((uint64_t)off, "variable reference %d lies outside the file", i);
        unsigned char* operand = file + off + 4;
        uint32_t word = ReadU32(operand);
        int32_t delta = newFormat ? SignExtend(word, 28) : SignExtend(word, 29);
        WriteU32(operand, (word & 0xF8000000u) | ((uint32_t)slot & 0x07FFFFFFu));
        off += delta;
    }
    return true;
}

// Patches a function's reference chain with id; the word sits `at` bytes after each offset.
bool PatchFunctionChain(const Chunk& c, unsigned char* file, uint32_t first, int32_t refs, int id,
                        uint32_t at) {
    if (refs <= 0 || first == 0) return true;
    if ((uint64_t)refs > c.fileSize / 4) return c.Fail(first, "%d references cannot fit in the file", refs);
    int64_t off = first;
    for (int32_t i = 0; i < refs; ++i) {
        if (off < 0 || !c.InFile((uint64_t)off + at, 4))
            return c.Fail((uint64_t)off, "function reference %d lies outside the file", i);
        unsigned char* word = file + off + at;
        int32_t delta = ReadS32(word);
        WriteU32(word, (uint32_t)id);
        off += delta;
    }
    return true;
}

// The name at a record's name offset: null for offset 0; fails for a text
// outside the file.
bool RecordName(const Chunk& c, uint32_t pos, const char*& name) {
    uint32_t off = ReadU32(c.body + pos);
    name = nullptr;
    if (off == 0) return true;
    name = c.Text(off);
    if (name == nullptr) return c.Fail(c.At(pos), "name offset %u lies outside the file", off);
    return true;
}

// A code record at file offset rec and the range of its bytecode.
bool CodeRecord(const Chunk& c, uint32_t rec, bool newFormat, uint64_t& code, uint32_t& codeLength) {
    uint32_t head = newFormat ? 20 : 8;
    if (!c.InFile(rec, head)) return c.Fail(rec, "code record lies outside the file");
    codeLength = ReadU32(c.file + rec + 4);
    if (!newFormat) {
        code = (uint64_t)rec + 8;
    } else {
        // The position points at this entry's start inside the bytecode it
        // shares; the whole block (length bytes) must be in the file.
        int64_t start = (int64_t)rec + 12 + ReadS32(c.file + rec + 12);
        uint32_t within = ReadU32(c.file + rec + 16);
        if (within > codeLength || start < (int64_t)within)
            return c.Fail(rec, "code record's bytecode position lies outside the file");
        code = (uint64_t)(start - within);
    }
    if (!c.InFile(code, codeLength))
        return c.Fail(rec, "bytecode of %u bytes lies outside the file", codeLength);
    return true;
}

// Old opcode -> current opcode.
uint32_t NewOpcode(uint32_t op) {
    if (op >= 1 && op <= 16) return op + 4;
    if (op >= 17 && op <= 22) return 21;
    if (op >= 23 && op <= 30) return op - 1;
    return op; // 0 and 31
}

void RewriteOldBytecode(unsigned char* code, uint32_t length) {
    uint64_t pos = 0;
    while (pos + 4 <= length) {
        uint32_t word = ReadU32(code + pos);
        uint32_t op = NewOpcode((word >> 24) & 0x1F);
        uint32_t patched = (word & ~0x1F000000u) | (op << 24);
        if (op == 21) patched = (patched & ~0xFF00u) | ((((word >> 24) & 0xFF) - 16) & 0xFF) << 8;
        WriteU32(code + pos, patched);
        pos += 4 + ((word & 0x40000000u) ? OperandSize(word >> 16) : 0);
    }
}

bool IndexList(const Chunk& c, int& count, const int32_t*& indices) {
    if (!c.Placed()) return false;
    uint32_t n = 0;
    if (!c.Table(0, 4, n, "code indices")) return false;
    count = (int)n;
    indices = reinterpret_cast<const int32_t*>(c.body + 4);
    return true;
}

} // namespace

// --- first walk ----------------------------------------------------------------------------

bool STRG_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    Chunk c{"STRG", body, length, image, imageSize};
    uint32_t count = 0;
    if (!c.Placed() || !c.Table(0, 4, count, "strings")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t off = ReadU32(body + 4 + 4 * i);
        if (off != 0 && c.Text(off) == nullptr)
            return c.Fail(c.At(4 + 4 * i), "string %u at %u lies outside the file", i, off);
    }
    g_OvStringCount = (int)count;
    g_ppOvString = reinterpret_cast<const uint32_t*>(body + 4);
    return true;
}

bool Code_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    Chunk c{"CODE", body, length, image, imageSize};
    if (length > 0) g_fCompiledToVM = true;
    if (g_fOvC) return true;
    uint32_t count = 0;
    if (!c.Placed() || !c.Table(0, 4, count, "code records")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t rec = ReadU32(body + 4 + 4 * i);
        uint64_t code;
        uint32_t codeLength;
        if (rec != 0 && !CodeRecord(c, rec, g_subFunctionsOption, code, codeLength)) return false;
    }
    g_nOvCode = (int)count;
    g_ppOvCode = reinterpret_cast<const uint32_t*>(body + 4);
    return true;
}

bool VARI_Load(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize) {
    Chunk c{"VARI", body, length, image, imageSize};
    if (!c.Placed()) return false;
    if (length < 32) {
        Code_Variable_Init(0, 0, 0);
        return true;
    }
    g_nGlobalVariables = g_nInstanceVariables = g_nLocalVariables = 0;
    if (!g_subFunctionsOption) return OLD_VARI_Load(body, length, image, imageSize);

    uint32_t counts[3] = {ReadU32(body), ReadU32(body + 4), ReadU32(body + 8)};
    for (int i = 0; i < 3; ++i)
        // Every variable has its name in the file: a larger count is garbage
        // and would only make the name tables huge.
        if (counts[i] > imageSize || counts[i] > INT32_MAX)
            return c.Fail(c.At(4 * (uint32_t)i), "variable count %u is larger than the file", counts[i]);
    g_nGlobalVariables = (int)counts[0];
    g_nInstanceVariables = counts[1] == 0 ? 2 : (int)counts[1];
    g_nLocalVariables = (int)counts[2];
    Code_Variable_Init(g_nGlobalVariables, (int)((length + 7) / 20), g_nLocalVariables);

    for (uint32_t pos = 12; length - pos >= 20; pos += 20) {
        const char* name;
        if (ReadU32(body + pos) == 0) break;
        if (!RecordName(c, pos, name)) return false;
        int32_t scope = ReadS32(body + pos + 4);
        int32_t id = ReadS32(body + pos + 8);
        int slot = Code_Variable_Find_Set(name, id == -6 ? -6 : scope, id);
        if (slot < 0) return UnknownName(c, pos, "variable", name);
        if (!PatchVariableChain(c, image, ReadU32(body + pos + 16), ReadS32(body + pos + 12), slot, true))
            return false;
    }
    return true;
}

bool OLD_VARI_Load(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize) {
    Chunk c{"VARI", body, length, image, imageSize};
    if (!c.Placed()) return false;
    for (uint32_t pos = 0; length - pos >= 12; pos += 12) {
        const char* name;
        if (!RecordName(c, pos, name)) return false;
        int slot = Code_Variable_Find(name);
        if (slot < 0) return UnknownName(c, pos, "variable", name);
        if (!PatchVariableChain(c, image, ReadU32(body + pos + 8), ReadS32(body + pos + 4), slot, false))
            return false;
    }
    return true;
}

// --- full load ---------------------------------------------------------------------------------

bool Code_Patch(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize) {
    if (g_subFunctionsOption) return true;
    Chunk c{"CODE", body, length, image, imageSize};
    uint32_t count = 0;
    if (!c.Placed() || !c.Table(0, 4, count, "code records")) return false;
    // Check every record before rewriting any, so a bad table leaves the
    // bytecode as it was.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t rec = ReadU32(body + 4 + 4 * i);
        uint64_t code;
        uint32_t codeLength;
        if (rec != 0 && !CodeRecord(c, rec, false, code, codeLength)) return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t rec = ReadU32(body + 4 + 4 * i);
        uint64_t code;
        uint32_t codeLength;
        if (rec != 0 && CodeRecord(c, rec, false, code, codeLength))
            RewriteOldBytecode(image + code, codeLength);
    }
    return true;
}

bool FUNC_Load(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize) {
    if (!g_subFunctionsOption) return OLD_FUNC_Load(body, length, image, imageSize);
    Chunk c{"FUNC", body, length, image, imageSize};
    uint32_t count = 0;
    if (!c.Placed() || !c.Table(0, 12, count, "function records")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t pos = 4 + 12 * i;
        const char* name;
        if (!RecordName(c, pos, name)) return false;
        int id = -1;
        if (name == nullptr || !Code_Function_Find(name, &id)) id = -1;
        if (id < 0) return UnknownName(c, pos, "function", name);
        if (!PatchFunctionChain(c, image, ReadU32(body + pos + 8), ReadS32(body + pos + 4), id, 0))
            return false;
    }
    uint32_t rest = 4 + 12 * count;
    if (!Code_Variable_Read_Local_Names(body + rest, length - rest, image, imageSize))
        return c.Fail(c.At(rest), "local variable names are corrupt");
    return true;
}

bool OLD_FUNC_Load(unsigned char* body, uint32_t length, unsigned char* image, uint32_t imageSize) {
    Chunk c{"FUNC", body, length, image, imageSize};
    if (!c.Placed()) return false;
    for (uint32_t pos = 0; length - pos >= 12; pos += 12) {
        const char* name;
        if (!RecordName(c, pos, name)) return false;
        int id = -1;
        if (name == nullptr || !Code_Function_Find(name, &id)) id = -1;
        if (id < 0) return UnknownName(c, pos, "function", name);
        if (!PatchFunctionChain(c, image, ReadU32(body + pos + 8), ReadS32(body + pos + 4), id, 4))
            return false;
    }
    return true;
}

bool GLOB_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    return IndexList(Chunk{"GLOB", body, length, image, imageSize}, g_numGlobalScripts, g_pGlobalScripts);
}

bool GMEN_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    return IndexList(Chunk{"GMEN", body, length, image, imageSize}, g_numGameEndScripts, g_pGameEndScripts);
}

bool FEAT_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    Chunk c{"FEAT", body, length, image, imageSize};
    uint32_t count = 0;
    if (!c.Placed() || !c.Table(0, 4, count, "feature flags")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t off = ReadU32(body + 4 + 4 * i);
        if (off != 0 && c.Text(off) == nullptr)
            return c.Fail(c.At(4 + 4 * i), "feature name at %u lies outside the file", off);
    }
    const char** flags = nullptr;
    if (count > 0) {
        flags = static_cast<const char**>(OV_REALLOC(g_ppFeatureFlags, sizeof(char*) * count));
        if (flags == nullptr) return c.Fail(c.At(0), "no memory for %u feature flags", count);
    } else {
        OV_FREE(g_ppFeatureFlags);
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t off = ReadU32(body + 4 + 4 * i);
        flags[i] = off != 0 ? c.Text(off) : nullptr;
    }
    g_ppFeatureFlags = flags;
    g_numFeatureFlags = (int)count;
    return true;
}

bool IsFeatureEnabled(const char* name) {
    if (name == nullptr) return false;
    for (int i = 0; i < g_numFeatureFlags; ++i)
        if (g_ppFeatureFlags[i] != nullptr && strcmp(g_ppFeatureFlags[i], name) == 0) return true;
    return false;
}

// --- debug file -------------------------------------------------------------------------------

namespace {

void ClearDebugTables() {
    g_nDebugCodeMap = g_nDebugRecords = g_DebugInstNameCount = g_DebugScriptCount = 0;
    g_pDebugCodeMap = nullptr;
    g_pDebugRecords = nullptr;
    g_ppDebugInstNames = nullptr;
    g_ppDebugScript = nullptr;
}

bool ReadDBGI(const Chunk& c) {
    uint32_t n = 0, m = 0;
    if (!c.Table(0, 4, n, "code map entries")) return false;
    uint32_t at = 4 + 4 * n;
    if (!c.Table(at, 4, m, "debug records")) return false;
    const uint32_t* records = reinterpret_cast<const uint32_t*>(c.body + at + 4);
    for (uint32_t i = 0; i < m; ++i) {
        uint32_t off = ReadU32(c.body + at + 4 + 4 * i);
        if (off == 0) continue;
        if (!c.InFile(off, 4) || !c.InFile((uint64_t)off + 4, (uint64_t)ReadU32(c.file + off) * 4))
            return c.Fail(c.At(at + 4 + 4 * i), "debug record %u at %u lies outside the file", i, off);
    }
    g_nDebugCodeMap = (int)n;
    g_pDebugCodeMap = reinterpret_cast<const int32_t*>(c.body + 4);
    g_nDebugRecords = (int)m;
    g_pDebugRecords = records;
    return true;
}

bool ReadINST(const Chunk& c) {
    uint32_t count = 0;
    if (!c.Table(0, 4, count, "instance names")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t off = ReadU32(c.body + 4 + 4 * i);
        if (off != 0 && c.Text(off) == nullptr)
            return c.Fail(c.At(4 + 4 * i), "instance name %u at %u lies outside the file", i, off);
    }
    g_DebugInstNameCount = (int)count;
    g_ppDebugInstNames = reinterpret_cast<const uint32_t*>(c.body + 4);
    return true;
}

bool ReadSCPT(const Chunk& c) {
    uint32_t count = 0;
    if (!c.Table(0, 4, count, "source records")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t off = ReadU32(c.body + 4 + 4 * i);
        if (off == 0) continue;
        if (!c.InFile(off, 4))
            return c.Fail(c.At(4 + 4 * i), "source record %u at %u lies outside the file", i, off);
        uint32_t text = ReadU32(c.file + off);
        if (text != 0 && c.Text(text) == nullptr)
            return c.Fail(off, "source text %u at %u lies outside the file", i, text);
    }
    g_DebugScriptCount = (int)count;
    g_ppDebugScript = reinterpret_cast<const uint32_t*>(c.body + 4);
    return true;
}

} // namespace

bool LoadDebugInfo(const void* file, unsigned int size) {
    const unsigned char* base = static_cast<const unsigned char*>(file);
    ClearDebugTables();
    g_pDEBUGBaseAddress = base;
    g_DEBUGFileSize = size;
    if (base == nullptr || size < 9 || ReadU32(base + 4) != size - 8) return true;
    if (((uintptr_t)base & 3) != 0) {
        dbg_csol.Output("Debug file ignored: not 4-aligned in memory\n");
        return true;
    }

    uint64_t offset = 8;
    while (offset < size) {
        OV_ASSERT_NAMED((offset & 0x3) == 0, "(offset&0x3) == 0", "Files/Runner/Runner_Form", 1878);
        if ((offset & 3) != 0 || size - offset < 8) {
            dbg_csol.Output("Debug file ignored: chunk head at %llu is cut or misaligned\n",
                            (unsigned long long)offset);
            ClearDebugTables();
            return true;
        }
        char tag[5];
        memcpy(tag, base + offset, 4);
        tag[4] = '\0';
        uint32_t length = ReadU32(base + offset + 4);
        rel_csol.Output("Process Chunk: %s   %d\n", tag, (int)length);
        if (length > size - offset - 8) {
            dbg_csol.Output("Debug file ignored: chunk %s at %llu runs past the end of the file\n", tag,
                            (unsigned long long)offset);
            ClearDebugTables();
            return true;
        }
        Chunk c{tag, base + offset + 8, length, base, size, "debug data"};
        bool ok = true;
        if (length != 0) {
            if (strcmp(tag, "DBGI") == 0)
                ok = ReadDBGI(c);
            else if (strcmp(tag, "INST") == 0)
                ok = ReadINST(c);
            else if (strcmp(tag, "SCPT") == 0)
                ok = ReadSCPT(c);
        }
        if (!ok) {
            dbg_csol.Output("Debug file ignored\n");
            ClearDebugTables();
            return true;
        }
        offset += 8 + (uint64_t)length;
    }
    return true;
}

const unsigned char* GetDebugInfo(int codeIndex) {
    if (codeIndex < 0 || codeIndex >= g_nDebugCodeMap) return nullptr;
    int32_t record = g_pDebugCodeMap[codeIndex];
    if (record < 0 || record >= g_nDebugRecords) return nullptr;
    uint32_t off = g_pDebugRecords[record];
    return off == 0 ? nullptr : g_pDEBUGBaseAddress + off;
}

void ClearDebugInfo() {
    ClearDebugTables();
    g_pDEBUGBaseAddress = nullptr;
    g_DEBUGFileSize = 0;
}

bool Code_ReadRecord(int index, OvCodeRecord* out) {
    *out = OvCodeRecord{};
    if (index < 0 || index >= g_nOvCode || g_ppOvCode == nullptr || g_pWADBaseAddress == nullptr)
        return false;
    uint32_t imageSize = (uint32_t)(g_pWADEndAddress - g_pWADBaseAddress);
    Chunk c{"CODE", g_pWADBaseAddress, 0, g_pWADBaseAddress, imageSize};
    uint32_t rec = ReadU32(reinterpret_cast<const unsigned char*>(g_ppOvCode + index));
    uint64_t code;
    uint32_t length;
    if (rec == 0 || !CodeRecord(c, rec, g_subFunctionsOption, code, length)) return false;
    const char* name = nullptr;
    if (!RecordName(c, rec, name)) return false;
    out->name = name;
    out->code = const_cast<unsigned char*>(g_pWADBaseAddress) + code;
    out->length = length;
    out->subFunctions = g_subFunctionsOption;
    if (g_subFunctionsOption) {
        out->locals = (uint16_t)(ReadU32(g_pWADBaseAddress + rec + 8) & 0xFFFF);
        out->args = (uint16_t)(ReadU32(g_pWADBaseAddress + rec + 8) >> 16);
        out->start = ReadU32(g_pWADBaseAddress + rec + 16);
    }
    if (index < g_DebugScriptCount && g_ppDebugScript != nullptr) {
        uint32_t off = ReadU32(reinterpret_cast<const unsigned char*>(g_ppDebugScript + index));
        if (off != 0) {
            uint32_t text = ReadU32(g_pDEBUGBaseAddress + off);
            if (text != 0) out->debugText = reinterpret_cast<const char*>(g_pDEBUGBaseAddress + text);
        }
    }
    out->debug = GetDebugInfo(index);
    return true;
}

const char* Code_StringConstant(int index) {
    if (index < 0 || index >= g_OvStringCount || g_ppOvString == nullptr || g_pWADBaseAddress == nullptr)
        return nullptr;
    uint32_t off = ReadU32(reinterpret_cast<const unsigned char*>(g_ppOvString + index));
    return off != 0 ? reinterpret_cast<const char*>(g_pWADBaseAddress + off) : nullptr;
}

int Code_StringCount() {
    return g_ppOvString != nullptr ? g_OvStringCount : 0;
}

void CodeChunks_Reset() {
    g_fCompiledToVM = false;
    g_ppOvCode = nullptr;
    g_ppOvString = nullptr;
    g_OvStringCount = 0;
    g_nLocalVariables = 0;
    g_numGlobalScripts = g_numGameEndScripts = 0;
    g_pGlobalScripts = g_pGameEndScripts = nullptr;
    OV_FREE(g_ppFeatureFlags);
    g_ppFeatureFlags = nullptr;
    g_numFeatureFlags = 0;
    ClearDebugInfo();
}
