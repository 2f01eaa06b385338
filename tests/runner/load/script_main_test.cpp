// The script table: SCPT written by the writer and read by the loader, the
// binding to a fake game module's compiled code, preparation, lookups and calls.
#include "engine/runner/load/script_main.h"
#include "engine/script/object/object_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/script_services.h"
#include "tests/runner/loader_fixture.h"
#include "tests/script/vm/vm_recorder.h"

using namespace loader_test;
using datafile::GameDataFile;
using datafile::Script;

namespace {

// --- the fake game module -----------------------------------------------------------
struct Seen {
    CInstance* self = nullptr;
    int argc = -1;
    int argumentCount = -1;
    std::vector<int> globalRuns;
};
Seen g_seen;

// Sums its numeric arguments; records what it was called with.
OvRValue& frl_Script_scrSum(CInstance* self, CInstance*, OvRValue& result, int argc, OvRValue** args) {
    g_seen.self = self;
    g_seen.argc = argc;
    g_seen.argumentCount = g_ArgumentCount;
    double sum = 0;
    for (int i = 0; i < argc; ++i)
        if ((args[i]->kind & MASK_KIND_RVALUE) == VALUE_REAL) sum += args[i]->val;
    result = sum;
    return result;
}
OvRValue& frl_Script_scrOther(CInstance*, CInstance*, OvRValue& result, int, OvRValue**) {
    return result;
}
void frl_GlobalScript_first(CInstance* self, CInstance*) {
    g_seen.self = self;
    g_seen.globalRuns.push_back(1);
}
void frl_GlobalScript_ender(CInstance*, CInstance*) {
    g_seen.globalRuns.push_back(2);
    New_Room = -100;
}
void frl_GlobalScript_last(CInstance*, CInstance*) {
    g_seen.globalRuns.push_back(3);
}

OvVariableRecord s_sum{"frl_Script_scrSum", 0}, s_other{"frl_Script_scrOther", 0};
SOvFuncRow g_FRLFuncs[] = {
    {"frl_Script_scrSum", reinterpret_cast<OvAnyFn>(frl_Script_scrSum), &s_sum},
    {"frl_Script_scrOther", reinterpret_cast<OvAnyFn>(frl_Script_scrOther), &s_other},
    {"frl_GlobalScript_first", reinterpret_cast<OvAnyFn>(frl_GlobalScript_first), nullptr},
    {"frl_GlobalScript_ender", reinterpret_cast<OvAnyFn>(frl_GlobalScript_ender), nullptr},
    {"frl_GlobalScript_last", reinterpret_cast<OvAnyFn>(frl_GlobalScript_last), nullptr},
};
void InitLLVM(SLLVMVars* vars) {
    vars->nOvCode = 5;
    vars->pFRLFuncs = g_FRLFuncs;
}

Script S(const char* name, uint32_t codeIndex) {
    return Script{name, codeIndex, std::nullopt};
}

RValue Real(double x) {
    RValue v{};
    v.kind = VALUE_REAL;
    v.val = x;
    return v;
}

class ScriptMain : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        g_seen = Seen{};
        Code_HandOff(InitLLVM);
    }
    // A file holding the header, the given script slots and global-script list.
    static std::vector<uint8_t> Game(const std::vector<std::optional<Script>>& slots,
                                     const std::vector<int32_t>& globals = {}) {
        GameDataFile f;
        f.Add(datafile::HeaderChunk(SmallHeader()));
        f.Add(datafile::ScriptsChunk(slots));
        if (!globals.empty()) f.Add(datafile::CodeIndexListChunk("GLOB", globals));
        return f.Build();
    }
    // Reads only the SCPT chunk of bytes (kept as the loaded image).
    bool ReadScripts(const std::vector<uint8_t>& bytes) {
        unsigned char* image = Load(bytes);
        uint32_t at = FindChunk(bytes, "SCPT");
        return Script_Load(image + at + 8, Wad_ReadU32(image + at + 4), image, g_GameFileLength);
    }
};

// Writer -> both walks -> preparation -> a call of the compiled script.
TEST_F(ScriptMain, LoadedScriptRunsTheModuleFunction) {
    ASSERT_TRUE(BothWalks(Game({S("frl_Script_scrOther", 1), std::nullopt, S("frl_Script_scrSum", 0)}, {2})));
    ASSERT_TRUE(PrepareGame());
    EXPECT_EQ(g_seen.globalRuns, std::vector<int>{1});
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(g_pGlobal))
        << "global scripts run on the global object";
    EXPECT_EQ(s_sum.id, 100002) << "the module's script record was bound to the script's id";

    RValue values[3] = {Real(1.5), Real(2), Real(0)};
    OvCreateString(&values[2], "kept");
    DynamicArrayOfRValue args{3, values};
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    RValue outer[1] = {Real(0)};
    RValue* outerArgument = outer;
    Argument = outerArgument;
    g_ArgumentCount = 9;
    for (int id : {2, 100002}) {
        g_seen.argc = -1;
        ASSERT_TRUE(Script_Perform(id, nullptr, nullptr, 3, &result, &args)) << id;
        EXPECT_EQ(g_seen.argc, 3);
        EXPECT_EQ(g_seen.argumentCount, 3) << "the call's argument state is set while it runs";
        EXPECT_EQ(result.val, 3.5);
    }
    EXPECT_EQ(Argument, outerArgument) << "and restored after";
    EXPECT_EQ(g_ArgumentCount, 9);
    EXPECT_STREQ(values[2].pRefString->get(), "kept") << "compiled code leaves the arguments alone";

    // A count beyond the array (or with no array) hands on only what exists.
    args.length = 1;
    ASSERT_TRUE(Script_Perform(100002, nullptr, nullptr, 3, &result, &args));
    EXPECT_EQ(g_seen.argc, 1);
    ASSERT_TRUE(Script_Perform(100002, nullptr, nullptr, 2, &result, nullptr));
    EXPECT_EQ(g_seen.argc, 0);

    EXPECT_FALSE(Script_Perform(1, nullptr, nullptr, 0, &result, nullptr)) << "empty slot";
    EXPECT_FALSE(Script_Perform(100003, nullptr, nullptr, 0, &result, nullptr)) << "past the table";
    EXPECT_EQ(Argument, outerArgument);
    FREE_RValue(&values[2]);
    Argument = nullptr;
    g_ArgumentCount = 0;
}

TEST_F(ScriptMain, Lookups) {
    ASSERT_TRUE(ReadScripts(Game({S("frl_Script_walk", 0), std::nullopt, S("walk", 1), S("frl_Script_run", 1),
                                  S("frl_Script_walk", 0)})));
    EXPECT_EQ(Script_Number(), 5);
    for (int i : {0, 1, 2, 3, 4, 5, -1})
        EXPECT_EQ(Script_Exists(i), Script_Exists(100000 + i)) << i;
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_FALSE(Script_Exists(5));
    EXPECT_STREQ(Script_Name(3), "frl_Script_run");
    EXPECT_STREQ(Script_Name(100003), "<undefined>") << "Script_Name takes plain indices only";
    EXPECT_STREQ(Script_Name(1), "<undefined>");
    EXPECT_STREQ(Script_Id_Name(100003), "run");
    EXPECT_STREQ(Script_Id_Name(2), "walk") << "a name without the prefix comes back unchanged";
    EXPECT_STREQ(Script_Id_Name(1), "<undefined>");
    EXPECT_EQ(Script_Find("frl_Script_walk"), 4) << "the later slot wins";
    EXPECT_EQ(Script_Find("run"), -1);
    EXPECT_EQ(Script_Find_Id("walk"), 100004) << "bare or prefixed: the last matching slot";
    EXPECT_EQ(Script_Find_Id("run"), 100003);
    EXPECT_EQ(Script_Find_Id("frl_Script_run"), 100003);
    EXPECT_EQ(Script_Find_Id("jump"), -1);

    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_FindCallOvC(reinterpret_cast<OvAnyFn>(frl_Script_scrOther)), Script_Data(2));
    EXPECT_EQ(Script_FindCompileIndex(0), nullptr) << "compiled scripts have no code object";
    EXPECT_NE(JS_Standard_Builtin_Function_Prototype, nullptr);
    EXPECT_STREQ(JS_Standard_Builtin_Function_Prototype->m_pClassName, "[[Method]]");

    Script_Init();
    EXPECT_TRUE(HasLine("Script_Init called with Script_Main_number 5\n"));
    EXPECT_EQ(Script_Number(), 0);
    EXPECT_EQ(Script_Find_Id("walk"), -1);
}

TEST_F(ScriptMain, CorruptChunkFailsTheLoadAndKeepsTheTable) {
    ASSERT_TRUE(ReadScripts(Game({S("frl_Script_keep", 0)})));
    struct Case {
        const char* what;
        std::vector<uint32_t> offsets;
        std::optional<uint32_t> count; // set: a count that does not fit the chunk
    };
    const std::vector<Case> cases = {
        {"slot count runs past the end of the chunk", {0}, 1000},
        {"script record outside the file", {0xFFFFFF00u}, std::nullopt},
        {"script record outside the file", {0xFFFFFFFCu}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDataFile f;
        f.Add(datafile::OffsetTableChunk("SCPT", c.offsets, c.count));
        std::vector<uint8_t> bytes = f.Build();
        uint32_t chunk = FindChunk(bytes, "SCPT") + 8;
        Cap().lines.clear();
        unsigned char* image = bytes.data();
        EXPECT_FALSE(
            Script_Load(image + chunk, Wad_ReadU32(image + chunk - 4), image, (uint32_t)bytes.size()));
        uint32_t at = c.count ? chunk : chunk + 4;
        EXPECT_TRUE(
            HasLine("Corrupt game data: chunk SCPT at offset " + std::to_string(at) + ": " + c.what + "\n"));
        EXPECT_EQ(Script_Find("frl_Script_keep"), 0);
    }

    // A record whose name offset points outside the file.
    GameDataFile f;
    f.Add(datafile::ScriptsChunk({S("frl_Script_bad", 0)}));
    std::vector<uint8_t> bytes = f.Build();
    uint32_t chunk = FindChunk(bytes, "SCPT") + 8;
    uint32_t record = Wad_ReadU32(&bytes[chunk + 4]);
    bytes[record + 3] = 0x7F;
    EXPECT_FALSE(Script_Load(bytes.data() + chunk, Wad_ReadU32(&bytes[chunk - 4]), bytes.data(),
                             (uint32_t)bytes.size()));
    EXPECT_TRUE(HasLine("Corrupt game data: chunk SCPT at offset " + std::to_string(record) +
                        ": script name outside the file\n"));
    EXPECT_EQ(Script_Find("frl_Script_keep"), 0);

    // Through the loader the corrupt chunk fails the whole load.
    GameDataFile g;
    g.Add(datafile::HeaderChunk(SmallHeader()));
    g.Add(datafile::OffsetTableChunk("SCPT", {0}, 1000));
    EXPECT_FALSE(BothWalks(g.Build()));
}

TEST_F(ScriptMain, ScriptWithoutCodeStopsThePreparation) {
    g_fErrorsThrow = false; // the error is shown, not thrown
    // Code index 7 is not in the module's five-row table.
    ASSERT_TRUE(ReadScripts(Game({S("frl_Script_fine", 0), S("frl_Script_lost", 7)})));
    EXPECT_FALSE(Script_Prepare());
    EXPECT_EQ(
        std::string(Error_LastMessage()),
        "COMPILATION ERROR in Script: frl_Script_lost\ncode index 7 is not in the game module's code table");
    EXPECT_FALSE(PrepareGame());
    EXPECT_TRUE(HasLine("Farolt: Failed to compile the scripts.\n"));
}

TEST_F(ScriptMain, GlobalScriptThatEndsTheGameStopsTheRest) {
    ASSERT_TRUE(BothWalks(Game({S("frl_Script_scrSum", 0)}, {2, 3, 4})));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_seen.globalRuns, (std::vector<int>{1, 2}));
    ASSERT_NE(g_ppGlobalScripts, nullptr);
    EXPECT_EQ(g_ppGlobalScripts[2], nullptr);
    Script_Free();
    EXPECT_TRUE(HasLine("Script_Free called with 1 and global 3\n"));
}

// Bytecode games: the script gets a code object whose bytecode runs in the
// interpreter, and the run consumes the arguments.
void RecordArgumentCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_seen.argumentCount = g_ArgumentCount;
    InitUndefined(result);
}

TEST_F(ScriptMain, BytecodeScriptConsumesItsArguments) {
    ASSERT_TRUE(ReadScripts(Game({S("scrTwice", 0), S("scrEmpty", 1)})));
    static const uint32_t codeOffsets[2] = {0, 0};
    g_fOvC = false;
    g_fCompiledToVM = true;
    g_ppOvCode = codeOffsets;
    g_nOvCode = 2;
    ASSERT_TRUE(Script_Prepare());
    CCode* code = Script_Data(0)->GetCode();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(Script_FindCompileIndex(0), Script_Data(0));
    // record the argument count, then argument 0 times 2
    Function_Add("record_argument_count", RecordArgumentCount, 0, false);
    std::vector<unsigned char> bytes =
        vmfixture::Assembled("call.i " + std::to_string(the_numb - 1) + ", 0\npopz.v\npush.v arg.#" +
                             std::to_string(g_nStartGlobalVariables + 2) + "\npush.e 2\nmul.i.v\n");
    code->m_pVM = vmfixture::BufferOver(bytes);

    RValue values[2] = {Real(21), Real(0)};
    OvCreateString(&values[1], "consumed");
    DynamicArrayOfRValue args{2, values};
    RValue result = Real(0);
    EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 2, &result, &args));
    EXPECT_EQ(result.val, 42);
    EXPECT_EQ(g_seen.argumentCount, 2);
    for (const RValue& v : values)
        EXPECT_EQ(v.kind & MASK_KIND_RVALUE, (uint32_t)VALUE_UNDEFINED);

    // A code object without bytecode is not run.
    values[0] = Real(5);
    g_seen.argumentCount = -1;
    EXPECT_TRUE(Script_Perform(1, nullptr, nullptr, 1, &result, &args));
    EXPECT_EQ(g_seen.argumentCount, -1);
    EXPECT_EQ(values[0].val, 5);
    delete code->m_pVM;
    code->m_pVM = nullptr;
    g_ppOvCode = nullptr;
}

} // namespace
