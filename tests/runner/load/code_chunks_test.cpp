// The code, string, variable, function, script-list and feature chunks and
// the debug file, read back from files made by the data-file writer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/runner/load/code_chunks.h"
#include "engine/runner/load/game_data.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/support/console.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/object/method_call.h"
#include "engine/script/code/variable_names.h"
#include "engine/host/engine_services.h"
#include "tools/datafile/writer.h"

using namespace datafile;

namespace {

uint32_t U32(const unsigned char* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
void PutU32(unsigned char* p, uint32_t v) {
    memcpy(p, &v, 4);
}

// Bytecode helpers: one instruction word, optionally with a 4-byte operand.
void Word(std::vector<uint8_t>& code, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        code.push_back((uint8_t)(w >> (8 * i)));
}
constexpr uint32_t kOperand = 0x40000000u;
uint32_t Instr(uint32_t opcode, uint32_t type = 0, bool operand = false) {
    return opcode << 24 | type << 16 | (operand ? kOperand : 0);
}

CodeEntry Entry(const std::string& name, std::vector<uint8_t> bytecode) {
    CodeEntry e;
    e.name = name;
    e.bytecode = std::move(bytecode);
    return e;
}

// A built file and the chunk readers' view of it.
struct Image {
    std::vector<unsigned char> bytes;
    explicit Image(const GameDataFile& f) : bytes(f.Build()) {}

    unsigned char* base() { return bytes.data(); }
    uint32_t size() const { return (uint32_t)bytes.size(); }
    // Body and length of the first chunk with this tag.
    unsigned char* Body(const char* tag, uint32_t* length) {
        size_t at = 8;
        while (at + 8 <= bytes.size()) {
            uint32_t len = U32(&bytes[at + 4]);
            if (memcmp(&bytes[at], tag, 4) == 0) {
                *length = len;
                return &bytes[at + 8];
            }
            at += 8 + ((len + 3) & ~3u); // the writer pads bodies to 4 bytes
        }
        ADD_FAILURE() << "no chunk " << tag;
        *length = 0;
        return nullptr;
    }
    using Reader = bool (*)(unsigned char*, uint32_t, unsigned char*, uint32_t);
    using ConstReader = bool (*)(const unsigned char*, uint32_t, const unsigned char*, uint32_t);
    bool Read(const char* tag, Reader reader) {
        uint32_t length;
        unsigned char* body = Body(tag, &length);
        return reader(body, length, base(), size());
    }
    bool Read(const char* tag, ConstReader reader) {
        uint32_t length;
        unsigned char* body = Body(tag, &length);
        return reader(body, length, base(), size());
    }
    // File offset of a code entry's bytecode, found through its CODE record.
    size_t Bytecode(int entry, bool newFormat) {
        uint32_t length;
        unsigned char* body = Body("CODE", &length);
        uint32_t rec = U32(body + 4 + 4 * entry);
        if (!newFormat) return rec + 8;
        return rec + 12 + (int32_t)U32(base() + rec + 12);
    }
};

std::vector<std::string> g_lines;
void Capture(bool, const char* text) {
    g_lines.push_back(text);
}
bool Logged(const std::string& part) {
    for (const auto& line : g_lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

void NoBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

// The names FUNC refers to: builtin row 12 "show_message" and script 3 "scr_main".
void RegisterKnownFunctions() {
    for (int i = 0; i < 12; ++i)
        Function_Add(("filler_" + std::to_string(i)).c_str(), NoBuiltin, 0, false);
    Function_Add("show_message", NoBuiltin, 1, false);
    GameDataFile f;
    f.Add(ScriptsChunk({std::nullopt, std::nullopt, std::nullopt, Script{"scr_main", 0, std::nullopt}}));
    static std::vector<unsigned char> scripts;
    scripts = f.Build();
    uint32_t at = 8; // the only chunk
    ASSERT_TRUE(Script_Load(scripts.data() + at + 8, U32(scripts.data() + at + 4), scripts.data(),
                            (uint32_t)scripts.size()));
}

class CodeChunks : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_subFunctionsOption = true;
        // The tests patch in the ids of a table of known length.
        RegisterKnownFunctions();
        g_lines.clear();
        g_pConsoleListener = Capture;
    }
    void TearDown() override { Engine_ResetForTests(); }
};

// --- strings, code table, script lists, features ------------------------------------------

TEST_F(CodeChunks, StringTableRoundTrip) {
    GameDataFile f;
    f.Strings().Add("hello");
    f.Strings().Add("w\xC3\xB6rld");
    f.AddStringTable();
    Image img(f);
    ASSERT_TRUE(img.Read("STRG", STRG_Load));
    ASSERT_EQ(g_OvStringCount, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(img.base() + g_ppOvString[0]), "hello");
    EXPECT_STREQ(reinterpret_cast<const char*>(img.base() + g_ppOvString[1]), "w\xC3\xB6rld");
}

TEST_F(CodeChunks, CodeTableKeptOnlyForBytecodeGames) {
    GameDataFile f;
    f.Add(CodeChunk({Entry("main", {1, 2, 3, 4}), Entry("other", {5, 6, 7, 8, 9, 10, 11, 12})}, 15));
    Image img(f);
    g_nOvCode = 7; // from the game module
    ASSERT_TRUE(img.Read("CODE", Code_Load));
    EXPECT_TRUE(g_fCompiledToVM);
    EXPECT_EQ(g_nOvCode, 7);
    EXPECT_EQ(g_ppOvCode, nullptr);

    g_fOvC = false;
    ASSERT_TRUE(img.Read("CODE", Code_Load));
    ASSERT_EQ(g_nOvCode, 2);
    EXPECT_EQ(U32(img.base() + g_ppOvCode[1] + 4), 8u);
    EXPECT_EQ(img.base()[img.Bytecode(1, true)], 5);
}

TEST_F(CodeChunks, BytecodeCodeObjectsTakeTheirCheckedRecord) {
    GameDataFile f;
    // pushi 1; conv to a value (numeric); exit
    f.Add(CodeChunk({Entry("main", {1, 0, 15, 4, 0, 2, 82, 7, 0, 0, 0, 29})}, 15));
    Image img(f);
    g_fOvC = false;
    ASSERT_TRUE(img.Read("CODE", Code_Load));
    g_pWADBaseAddress = img.base();
    g_pWADEndAddress = img.base() + img.size();
    CCode code(0, false);
    ASSERT_NE(code.m_pVM, nullptr);
    EXPECT_STREQ(code.m_pName, "main");
    EXPECT_EQ(code.m_pVM->m_size, 12);
    EXPECT_EQ(code.m_pVM->m_pBuffer, img.base() + img.Bytecode(0, true));
    EXPECT_TRUE(code.m_pVM->m_borrowed) << "the data file's bytecode is not the buffer's";
    EXPECT_TRUE(code.m_pVM->convertBuffer()) << code.m_pVM->DecodeError();

    // A record that no longer fits the file gives no bytecode.
    uint32_t length;
    unsigned char* body = img.Body("CODE", &length);
    uint32_t rec = U32(body + 4);
    uint32_t huge = 0x7FFFFFF0u;
    memcpy(img.base() + rec + 4, &huge, 4);
    CCode broken(0, false);
    EXPECT_EQ(broken.m_pVM, nullptr);
    g_pWADBaseAddress = g_pWADEndAddress = nullptr;
}

TEST_F(CodeChunks, ScriptListsAndFeatures) {
    GameDataFile f;
    f.Add(CodeIndexListChunk("GLOB", {3, 1}));
    f.Add(CodeIndexListChunk("GMEN", {7}));
    EXPECT_FALSE(IsFeatureEnabled("audio-fx")); // no FEAT chunk yet
    f.Add(FeaturesChunk({std::string("audio-fx"), std::nullopt, std::string("Other")}));
    Image img(f);
    ASSERT_TRUE(img.Read("GLOB", GLOB_Load));
    ASSERT_TRUE(img.Read("GMEN", GMEN_Load));
    ASSERT_TRUE(img.Read("FEAT", FEAT_Load));
    ASSERT_EQ(g_numGlobalScripts, 2);
    EXPECT_EQ(g_pGlobalScripts[0], 3);
    EXPECT_EQ(g_pGlobalScripts[1], 1);
    ASSERT_EQ(g_numGameEndScripts, 1);
    EXPECT_EQ(g_pGameEndScripts[0], 7);
    ASSERT_EQ(g_numFeatureFlags, 3);
    EXPECT_EQ(g_ppFeatureFlags[1], nullptr);
    EXPECT_TRUE(IsFeatureEnabled("audio-fx"));
    EXPECT_TRUE(IsFeatureEnabled("Other"));
    EXPECT_FALSE(IsFeatureEnabled("Audio-fx"));
    EXPECT_FALSE(IsFeatureEnabled("other"));
}

// --- variables -------------------------------------------------------------------------------

// Bytecode with three variable references: a at 0 and 16 (chained by the
// operand's delta), b at 24. `deltaBits` is 28 (current) or 29 (older).
std::vector<uint8_t> VariableCode(int deltaBits) {
    uint32_t mask = (1u << deltaBits) - 1;
    std::vector<uint8_t> code;
    Word(code, Instr(0x0C, 5, true));
    Word(code, 0xA0000000u | (16 & mask)); // a: next reference 16 bytes on
    Word(code, Instr(0x01));
    Word(code, Instr(0x02));
    Word(code, Instr(0x0C, 5, true));
    Word(code, 0x60000000u | (0x0ABCDEF & mask)); // a: last reference, its delta is not followed
    Word(code, Instr(0x0C, 5, true));
    Word(code, 0xF8000000u | 0x123); // b
    return code;
}

TEST_F(CodeChunks, VariablesBindNamesAndPatchTheirReferences) {
    GameDataFile f;
    f.Add(CodeChunk({Entry("main", VariableCode(28))}, 15));
    Variables v{3, 0, 4, {}};
    v.vars.push_back({"a", 1, 0, 2, Ref{"code:main", 0}});
    v.vars.push_back({"b", -6, -6, 1, Ref{"code:main", 24}});
    v.vars.push_back({"unused", 0, 0, 0, Ref{}});
    f.Add(VariablesChunk(v, 15));
    Image img(f);
    size_t code = img.Bytecode(0, true);

    ASSERT_TRUE(img.Read("VARI", VARI_Load));
    EXPECT_EQ(g_nGlobalVariables, 3);
    EXPECT_EQ(g_nInstanceVariables, 2); // 0 is read as 2
    EXPECT_EQ(g_nLocalVariables, 4);
    int a = Code_Variable_Find_Slot_From_Name(nullptr, "a");
    int b = Code_Variable_Find_Slot_From_Name(nullptr, "b");
    ASSERT_GE(a, VARIABLE_SLOT_USER_BASE);
    ASSERT_GE(b, VARIABLE_SLOT_USER_BASE);
    EXPECT_GE(Code_Variable_Find_Slot_From_Name(nullptr, "unused"), VARIABLE_SLOT_USER_BASE);
    EXPECT_EQ(U32(img.base() + code + 4), 0xA0000000u | (uint32_t)a);
    EXPECT_EQ(U32(img.base() + code + 20), 0x60000000u | (uint32_t)a);
    EXPECT_EQ(U32(img.base() + code + 28), 0xF8000000u | (uint32_t)b);
    EXPECT_EQ(U32(img.base() + code + 8), Instr(0x01)); // instructions themselves untouched
}

TEST_F(CodeChunks, OlderVariableChunkFollowsBackwardChains) {
    g_subFunctionsOption = false;
    // a's chain runs backwards: 16 -> 0 (delta -16 in 29 bits); b is at 24.
    std::vector<uint8_t> code = VariableCode(29);
    PutU32(&code[20], 0x60000000u | ((uint32_t)-16 & 0x1FFFFFFF));
    PutU32(&code[4], 0xA0000000u | 0x1FFFFFFF); // last reference of a
    GameDataFile f;
    f.Add(CodeChunk({Entry("main", code)}, 14));
    Variables v;
    v.vars.push_back({"a", 0, 0, 2, Ref{"code:main", 16}});
    v.vars.push_back({"b", 0, 0, 1, Ref{"code:main", 24}});
    v.vars.push_back({"c", 0, 0, 0, Ref{}}); // makes the body 36 bytes
    f.Add(VariablesChunk(v, 14));
    Image img(f);
    size_t at = img.Bytecode(0, false);

    ASSERT_TRUE(img.Read("VARI", VARI_Load));
    int a = Variable_FindNameNoAlloc("a");
    int b = Variable_FindNameNoAlloc("b");
    ASSERT_GE(a, VARIABLE_SLOT_USER_BASE);
    // The top 5 bits are kept even where they held delta bits.
    EXPECT_EQ(U32(img.base() + at + 20), 0x78000000u | (uint32_t)a);
    EXPECT_EQ(U32(img.base() + at + 4), 0xB8000000u | (uint32_t)a);
    EXPECT_EQ(U32(img.base() + at + 28), 0xF8000000u | (uint32_t)b);
    EXPECT_EQ(g_nGlobalVariables, 0);
}

TEST_F(CodeChunks, ShortVariableBodiesAndEarlyEnd) {
    // 31 bytes: every table emptied.
    std::vector<uint8_t> body(31, 0);
    body[0] = 5;
    GameDataFile f1;
    f1.Add(RawChunk("VARI", body));
    Image img1(f1);
    Code_Variable_Find_Set("left_over", 0, 0);
    ASSERT_TRUE(img1.Read("VARI", VARI_Load));
    EXPECT_EQ(g_VarNamesInstance.Count, 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "left_over"), -1);

    // 32 bytes whose only record has name offset 0: the counts stay, no names.
    body.assign(32, 0);
    body[0] = 5;
    body[4] = 6;
    body[8] = 7;
    GameDataFile f2;
    f2.Add(RawChunk("VARI", body));
    Image img2(f2);
    ASSERT_TRUE(img2.Read("VARI", VARI_Load));
    EXPECT_EQ(g_nGlobalVariables, 5);
    EXPECT_EQ(g_nInstanceVariables, 6);
    EXPECT_EQ(g_nLocalVariables, 7);
    EXPECT_EQ(g_VarNamesInstance.Count, 0);

    // A record with name offset 0 ends the list: "late" is never bound.
    GameDataFile f3;
    Variables v{1, 1, 0, {}};
    v.vars.push_back({"early", 0, 0, 0, Ref{}});
    v.vars.push_back({"late", 0, 0, 0, Ref{}});
    f3.Add(VariablesChunk(v, 15));
    Image img3(f3);
    uint32_t length;
    unsigned char* vari = img3.Body("VARI", &length);
    PutU32(vari + 12 + 20, 0);
    ASSERT_TRUE(VARI_Load(vari, length, img3.base(), img3.size()));
    EXPECT_GE(Code_Variable_Find_Slot_From_Name(nullptr, "early"), VARIABLE_SLOT_USER_BASE);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "late"), -1);
}

// --- functions ----------------------------------------------------------------------------------

TEST_F(CodeChunks, FunctionsPatchTheirCallsAndReadLocalNames) {
    std::vector<uint8_t> code;
    Word(code, 8); // call 1: next call 8 bytes on
    Word(code, Instr(0x01));
    Word(code, 77); // call 2 (last)
    Word(code, 0);  // call of scr_main
    GameDataFile f;
    f.Add(CodeChunk({Entry("main", code)}, 15));
    Functions fn;
    fn.funcs.push_back({"show_message", 2, Ref{"code:main", 0}});
    fn.funcs.push_back({"scr_main", 1, Ref{"code:main", 12}});
    fn.locals.push_back({"main", {"i", "j"}});
    f.Add(FunctionsChunk(fn, 15));
    Image img(f);
    size_t at = img.Bytecode(0, true);

    ASSERT_TRUE(img.Read("FUNC", FUNC_Load));
    EXPECT_EQ(U32(img.base() + at), 12u);
    EXPECT_EQ(U32(img.base() + at + 4), Instr(0x01));
    EXPECT_EQ(U32(img.base() + at + 8), 12u);
    EXPECT_EQ(U32(img.base() + at + 12), 100003u);
    ASSERT_EQ(g_numFunctionsForLocalVars, 1);
    EXPECT_STREQ(g_localVariableNamesForFunctions[0].functionName, "main");
    ASSERT_EQ(g_localVariableNamesForFunctions[0].count, 2);
    EXPECT_STREQ(g_localVariableNamesForFunctions[0].names[1], "j");
}

TEST_F(CodeChunks, OlderFunctionChunkPatchesTheOperand) {
    g_subFunctionsOption = false;
    std::vector<uint8_t> code;
    Word(code, Instr(0x1A, 2, true));
    Word(code, 8); // next call 8 bytes on (from the instruction)
    Word(code, Instr(0x1A, 2, true));
    Word(code, 0);
    GameDataFile f;
    f.Add(CodeChunk({Entry("main", code)}, 14));
    Functions fn;
    fn.funcs.push_back({"show_message", 2, Ref{"code:main", 0}});
    f.Add(FunctionsChunk(fn, 14));
    Image img(f);
    size_t at = img.Bytecode(0, false);
    ASSERT_TRUE(img.Read("FUNC", FUNC_Load));
    EXPECT_EQ(U32(img.base() + at + 4), 12u);
    EXPECT_EQ(U32(img.base() + at + 12), 12u);
    EXPECT_EQ(U32(img.base() + at), Instr(0x1A, 2, true));
}

TEST_F(CodeChunks, UnknownOrMissingNamesFailTheReaderNamingTheNameAndTheRecord) {
    struct Case {
        const char* tag;
        int version;
        const char* name;  // of the second record (null: name offset 0)
        uint32_t recordAt; // of the second record, in the body
        std::string what;
    };
    const Case cases[] = {
        {"FUNC", 15, "no_such_builtin", 4 + 12, "unable to find function \"no_such_builtin\""},
        {"FUNC", 14, "no_such_function", 12, "unable to find function \"no_such_function\""},
        {"FUNC", 15, nullptr, 4 + 12, "function record has no name"},
        {"VARI", 14, nullptr, 12, "variable record has no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + (c.name ? c.name : "(no name)"));
        g_lines.clear();
        g_subFunctionsOption = c.version >= 15;
        GameDataFile f;
        f.Add(CodeChunk({Entry("main", {0, 0, 0, 0})}, c.version));
        if (std::string(c.tag) == "FUNC") {
            Functions fn;
            fn.funcs.push_back({"show_message", 0, Ref{}});
            fn.funcs.push_back({c.name ? c.name : "unnamed", 1, Ref{"code:main", 0}});
            f.Add(FunctionsChunk(fn, c.version));
        } else {
            Variables v;
            for (const char* name : {"a", "unnamed", "c"}) // three records: the old reader needs 32 bytes
                v.vars.push_back({name, 0, 0, 0, Ref{}});
            f.Add(VariablesChunk(v, c.version));
        }
        Image img(f);
        uint32_t length;
        unsigned char* body = img.Body(c.tag, &length);
        if (c.name == nullptr) PutU32(body + c.recordAt, 0);
        bool read = std::string(c.tag) == "FUNC" ? FUNC_Load(body, length, img.base(), img.size())
                                                 : VARI_Load(body, length, img.base(), img.size());
        EXPECT_FALSE(read);
        const std::string line = "Error on load: chunk " + std::string(c.tag) + " at offset " +
                                 std::to_string(body - img.base() + c.recordAt) + ": " + c.what + "\n";
        EXPECT_TRUE(Logged(line)) << line;
    }
}

// --- old bytecode ----------------------------------------------------------------------------------

TEST_F(CodeChunks, OldInstructionSetIsRewritten) {
    struct Case {
        uint32_t old, current;
    };
    const Case cases[] = {
        {Instr(0), Instr(0)},
        {Instr(1), Instr(5)},
        {Instr(16), Instr(20)},
        {Instr(17) | 0x55, Instr(21) | 0x0155}, // comparisons: kind in bits 8..15
        {Instr(19) | 0xFF00, Instr(21) | 0x0300},
        {Instr(22), Instr(21) | 0x0600},
        {Instr(23), Instr(22)},
        {Instr(30), Instr(29)},
        {Instr(31), Instr(31)},
        {Instr(3, 0, true), Instr(7, 0, true)}, // an 8-byte operand follows
    };
    std::vector<uint8_t> code;
    for (const Case& c : cases)
        Word(code, c.old);
    Word(code, Instr(18)); // operand of the last case: left alone
    Word(code, Instr(18));
    Word(code, Instr(2, 6, true)); // a 4-byte operand
    Word(code, Instr(18));
    Word(code, Instr(2, 9, true)); // type 9 carries no operand
    Word(code, Instr(18));

    for (int version : {14, 15}) {
        g_subFunctionsOption = version >= 15;
        GameDataFile f;
        f.Add(CodeChunk({Entry("main", code)}, version));
        Image img(f);
        std::vector<unsigned char> before = img.bytes;
        ASSERT_TRUE(img.Read("CODE", Code_Patch));
        if (version == 15) {
            EXPECT_EQ(img.bytes, before); // left byte for byte
            continue;
        }
        const unsigned char* p = img.base() + img.Bytecode(0, false);
        size_t n = sizeof cases / sizeof cases[0];
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(U32(p + 4 * i), cases[i].current) << "case " << i;
        EXPECT_EQ(U32(p + 4 * n), Instr(18));
        EXPECT_EQ(U32(p + 4 * n + 4), Instr(18));
        EXPECT_EQ(U32(p + 4 * n + 8), Instr(6, 6, true));
        EXPECT_EQ(U32(p + 4 * n + 12), Instr(18));
        EXPECT_EQ(U32(p + 4 * n + 16), Instr(6, 9, true));
        EXPECT_EQ(U32(p + 4 * n + 20), Instr(21) | 0x0200);
    }
}

// --- corrupt chunks -------------------------------------------------------------------------------

TEST_F(CodeChunks, CorruptChunksFailWithAMessage) {
    struct Case {
        const char* what;
        int version;
        std::function<void(GameDataFile&)> build;
        const char* tag;
        std::function<bool(Image&)> read;
    };
    auto vari = [](Image& img) { return img.Read("VARI", VARI_Load); };
    auto func = [](Image& img) { return img.Read("FUNC", FUNC_Load); };
    auto oneVar = [](Ref first, int32_t refs, uint32_t globals = 0) {
        return [=](GameDataFile& f) {
            f.Add(CodeChunk({Entry("main", VariableCode(28))}, 15));
            Variables v{globals, 1, 0, {}};
            v.vars.push_back({"a", 0, 0, refs, first});
            f.Add(VariablesChunk(v, 15));
        };
    };
    const Case cases[] = {
        {"chain steps outside the file", 15, oneVar(Ref{"code:main", 16}, 2), "VARI", vari},
        {"first reference past the end", 15, oneVar(Ref{"code:main", 1 << 20}, 1), "VARI", vari},
        {"reference count beyond the file", 15, oneVar(Ref{"code:main", 24}, 0x7FFFFFFF), "VARI", vari},
        {"global count beyond the file", 15, oneVar(Ref{}, 0, 0xFFFFFFF0u), "VARI", vari},
        {"variable name outside the file", 15,
         [](GameDataFile& f) {
             std::vector<uint8_t> body(32, 0);
             PutU32(&body[12], 0x00FFFFFF);
             f.Add(RawChunk("VARI", body));
         },
         "VARI", vari},
        {"old variable chain outside the file", 14,
         [](GameDataFile& f) {
             f.Add(CodeChunk({Entry("main", VariableCode(29))}, 14));
             Variables v;
             v.vars.push_back({"a", 0, 0, 3, Ref{"code:main", 16}});
             v.vars.push_back({"b", 0, 0, 0, Ref{}});
             v.vars.push_back({"c", 0, 0, 0, Ref{}});
             f.Add(VariablesChunk(v, 14));
         },
         "VARI", vari},
        {"function count beyond the body", 15,
         [](GameDataFile& f) {
             f.Add(RawChunk("FUNC", {0x10, 0, 0, 0}));
         },
         "FUNC", func},
        {"function chain outside the file", 15,
         [](GameDataFile& f) {
             f.Add(CodeChunk({Entry("main", {0xF0, 0xFF, 0xFF, 0x7F})}, 15));
             Functions fn;
             fn.funcs.push_back({"show_message", 2, Ref{"code:main", 0}});
             f.Add(FunctionsChunk(fn, 15));
         },
         "FUNC", func},
        {"local names cut short", 15,
         [](GameDataFile& f) {
             f.Add(RawChunk("FUNC", {0, 0, 0, 0, 5, 0, 0, 0}));
         },
         "FUNC", func},
        {"string count beyond the body", 15,
         [](GameDataFile& f) { f.Add(OffsetTableChunk("STRG", {8}, 1000)); }, "STRG",
         [](Image& img) { return img.Read("STRG", STRG_Load); }},
        {"string outside the file", 15,
         [](GameDataFile& f) { f.Add(OffsetTableChunk("STRG", {0x7FFFFFFF})); }, "STRG",
         [](Image& img) { return img.Read("STRG", STRG_Load); }},
        {"feature name outside the file", 15,
         [](GameDataFile& f) { f.Add(OffsetTableChunk("FEAT", {0x7FFFFFFF})); }, "FEAT",
         [](Image& img) { return img.Read("FEAT", FEAT_Load); }},
        {"script list beyond the body", 15,
         [](GameDataFile& f) {
             f.Add(RawChunk("GLOB", {9, 0, 0, 0, 1, 0, 0, 0}));
         },
         "GLOB", [](Image& img) { return img.Read("GLOB", GLOB_Load); }},
        {"script list with no entries", 15,
         [](GameDataFile& f) {
             f.Add(RawChunk("GMEN", {1, 0, 0, 0}));
         },
         "GMEN", [](Image& img) { return img.Read("GMEN", GMEN_Load); }},
        {"code record outside the file", 15,
         [](GameDataFile& f) { f.Add(OffsetTableChunk("CODE", {0x7FFFFFF0})); }, "CODE",
         [](Image& img) {
             g_fOvC = false;
             return img.Read("CODE", Code_Load);
         }},
        {"bytecode longer than the file", 15,
         [](GameDataFile& f) {
             f.Add(CodeChunk({Entry("main", {1, 2, 3, 4})}, 15));
         },
         "CODE",
         [](Image& img) {
             uint32_t length;
             unsigned char* body = img.Body("CODE", &length);
             PutU32(img.base() + U32(body + 4) + 4, 0x10000);
             g_fOvC = false;
             return Code_Load(body, length, img.base(), img.size());
         }},
        {"old bytecode longer than the file", 14,
         [](GameDataFile& f) {
             f.Add(CodeChunk({Entry("main", {0, 0, 0, 17}), Entry("b", {0, 0, 0, 17})}, 14));
         },
         "CODE",
         [](Image& img) {
             uint32_t length;
             unsigned char* body = img.Body("CODE", &length);
             PutU32(img.base() + U32(body + 8) + 4, 0x10000);
             bool ok = Code_Patch(body, length, img.base(), img.size());
             // The bad second record is found before the first is rewritten.
             EXPECT_EQ(img.base()[U32(body + 4) + 11], 17);
             return ok;
         }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        g_subFunctionsOption = c.version >= 15;
        GameDataFile f;
        c.build(f);
        Image img(f);
        EXPECT_FALSE(c.read(img)) << c.what;
        EXPECT_TRUE(Logged("Corrupt game data: chunk " + std::string(c.tag) + " at offset ")) << c.what;
    }
}

// --- debug file --------------------------------------------------------------------------------------

DebugInfo SampleDebugInfo() {
    DebugInfo d;
    d.code_to_record = {1, -1, 0, 5};
    d.records = {std::vector<uint32_t>{10, 20, 30}, std::nullopt};
    d.instance_names = {"inst_a", "inst_b"};
    d.sources = {std::string("x = 1;"), std::nullopt};
    return d;
}

TEST_F(CodeChunks, DebugFileRoundTrip) {
    Image img(DebugFile(SampleDebugInfo()));
    EXPECT_TRUE(LoadDebugInfo(img.base(), img.size()));
    EXPECT_TRUE(Logged("Process Chunk: DBGI"));
    EXPECT_EQ(GetDebugInfo(0), nullptr); // record 1 has offset 0
    EXPECT_EQ(GetDebugInfo(1), nullptr); // maps to -1
    EXPECT_EQ(GetDebugInfo(3), nullptr); // maps past the records
    EXPECT_EQ(GetDebugInfo(4), nullptr);
    EXPECT_EQ(GetDebugInfo(-1), nullptr);
    const unsigned char* record = GetDebugInfo(2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(U32(record), 3u);
    EXPECT_EQ(U32(record + 12), 30u);

    ASSERT_EQ(g_DebugInstNameCount, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_pDEBUGBaseAddress + g_ppDebugInstNames[1]), "inst_b");
    ASSERT_EQ(g_DebugScriptCount, 2);
    uint32_t source = U32(g_pDEBUGBaseAddress + g_ppDebugScript[0]);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_pDEBUGBaseAddress + source), "x = 1;");
    EXPECT_EQ(g_ppDebugScript[1], 0u);

    ClearDebugInfo();
    EXPECT_EQ(GetDebugInfo(2), nullptr);
}

TEST_F(CodeChunks, MismatchedOrCorruptDebugFilesAreIgnored) {
    GameDataFile mismatched = DebugFile(SampleDebugInfo());
    mismatched.SetFormLength(12);
    Image a(mismatched);
    EXPECT_TRUE(LoadDebugInfo(a.base(), a.size()));
    EXPECT_EQ(GetDebugInfo(2), nullptr);
    EXPECT_FALSE(Logged("Process Chunk"));

    // A record offset pointing past the end.
    Image b(DebugFile(SampleDebugInfo()));
    uint32_t length;
    unsigned char* dbgi = b.Body("DBGI", &length);
    PutU32(dbgi + 4 + 16 + 4, b.size() - 2);
    EXPECT_TRUE(LoadDebugInfo(b.base(), b.size()));
    EXPECT_EQ(GetDebugInfo(2), nullptr);
    EXPECT_TRUE(Logged("Corrupt debug data: chunk DBGI at offset "));

    // A chunk running past the end of the file.
    Image c(DebugFile(SampleDebugInfo()));
    unsigned char* inst = c.Body("INST", &length);
    PutU32(inst - 4, 0x10000);
    EXPECT_TRUE(LoadDebugInfo(c.base(), c.size()));
    EXPECT_EQ(g_DebugInstNameCount, 0);
    EXPECT_EQ(GetDebugInfo(2), nullptr);
}

} // namespace
