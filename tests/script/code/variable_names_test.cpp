// Variable names and slots: built-in rows, user names, the flat list, names of
// slots, binding of the module's table and the local-name section reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_names.h"
#include "engine/host/engine_services.h"
#include "engine/script/script_services.h"

namespace {

bool NoopVar(CInstance*, int, RValue*) {
    return true;
}

std::vector<std::string> g_messages;
void RecordMessage(const char* text) {
    g_messages.push_back(text);
}

class VariableNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_messages.clear();
        g_ScriptServices.showMessage = RecordMessage;
    }
    void TearDown() override { Engine_ResetForTests(); }
};

TEST_F(VariableNamesTest, BuiltInRowsAndSettableFlagFollowTheSetter) {
    Variable_BuiltIn_Add("x", NoopVar, NoopVar, false);
    Variable_BuiltIn_Add("fps", NoopVar, nullptr, true);
    EXPECT_EQ(builtin_numb, 2);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("fps"), 1);
    EXPECT_EQ(Variable_BuiltIn_Find("nope"), -1);
    EXPECT_TRUE(builtin_variables[0].settable);
    EXPECT_FALSE(builtin_variables[1].settable);
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(1), "fps");
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(2), "<unknown built-in variable>");
}

TEST_F(VariableNamesTest, BuiltInTableRefusesThe501stRow) {
    char name[32];
    for (int i = 0; i < MAX_BUILTIN_VARIABLES; ++i) {
        snprintf(name, sizeof name, "v%d", i);
        Variable_BuiltIn_Add(name, NoopVar, nullptr, false);
    }
    EXPECT_TRUE(g_messages.empty());
    Variable_BuiltIn_Add("one_too_many", NoopVar, NoopVar, true);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(builtin_numb, MAX_BUILTIN_VARIABLES);
    EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find("v499"), 499);
}

TEST_F(VariableNamesTest, InitializeRegistersInstanceRowsBeforeGlobalRows) {
    INITIALIZE_Variable_BuiltIn();
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(g_nStartGlobalVariables, 91);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 91);
    EXPECT_GT(Variable_BuiltIn_Find("room"), g_nStartGlobalVariables);
}

TEST_F(VariableNamesTest, BuiltInAndUserNamesResolveInEachFinderOrder) {
    Variable_BuiltIn_Add("speed", NoopVar, NoopVar, true);
    g_fErrorsThrow = false;
    Code_Variable_Init(4, 4, 0);
    EXPECT_TRUE(g_fErrorsThrow) << "name tables exist: errors throw from now on";

    EXPECT_EQ(Code_Variable_Find("speed"), 0);
    EXPECT_EQ(Code_Variable_Find_Set("speed", 1, 1), 0);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "speed"), 0);

    // The user-name hash is asked first by FindAlloc.
    InsertToInstanceVarLookup("speed", 100007);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "speed"), 100007);
    EXPECT_EQ(Code_Variable_Find("speed"), 0);

    // The global-name table is asked first by Find_Set.
    g_VarNamesGlobal.AddPointer(strdup("speed"));
    EXPECT_EQ(Code_Variable_Find_Set("speed", 1, 1), 0) << "position 0 of the global table";
    g_VarNamesGlobal.AddPointer(strdup("hp"));
    EXPECT_EQ(Code_Variable_Find_Set("hp", 1, 1), 1);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("hp"), 1);
    free(g_VarNamesGlobal.pArray[0]);
    free(g_VarNamesGlobal.pArray[1]);
    g_VarNamesGlobal.pArray[0] = g_VarNamesGlobal.pArray[1] = nullptr;
    g_VarNamesGlobal.Count = 0;

    EXPECT_EQ(New_Code_Variable_Find("speed", 3), 0);
    EXPECT_EQ(New_Code_Variable_Find("fresh", 3), -1);
    int fresh = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "fresh");
    EXPECT_EQ(New_Code_Variable_Find("fresh", 3), -1) << "kind 3 finds built-ins only";
    EXPECT_EQ(New_Code_Variable_Find("fresh", 1), fresh);
    EXPECT_EQ(New_Code_Variable_Find("fresh", 5), -1);
}

TEST_F(VariableNamesTest, FindAllocIsStableAndGrowsPastEightNames) {
    Code_Variable_Init(0, 0, 0);
    g_subFunctionsOption = true;
    std::vector<int> slots;
    for (int i = 0; i < 20; ++i)
        slots.push_back(Code_Variable_FindAlloc_Slot_From_Name(nullptr, ("n" + std::to_string(i)).c_str()));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(slots[i], 100000 + i);
        EXPECT_STREQ(Code_Variable_Find_Name(-1, slots[i]), ("n" + std::to_string(i)).c_str());
    }
    int count = g_VarNamesInstance.Count;
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "n3"), 100003);
    EXPECT_EQ(g_VarNamesInstance.Count, count) << "the second call creates nothing";
    EXPECT_GE(g_VarNamesInstance.Length, 20);

    // Find_Set past the capacity the tables were sized with grows them too.
    Code_Variable_Init(0, 2, 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Code_Variable_Find_Set(("m" + std::to_string(i)).c_str(), 0, 0), 100000 + i);
    EXPECT_STREQ(Code_Variable_Find_Name(-1, 100011), "m11");
}

TEST_F(VariableNamesTest, ANameAskedAgainAtTheSameAddressIsAnsweredByItsText) {
    Code_Variable_Init(0, 0, 0);
    const int alpha = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "alpha");
    const int beta = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "beta");
    char buffer[16];
    strcpy(buffer, "alpha");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, buffer), alpha);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, buffer), alpha);
    // The same buffer holding other texts.
    strcpy(buffer, "beta");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, buffer), beta);
    strcpy(buffer, "alphabet");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, buffer), -1);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, buffer), beta + 1);
    // A known name given another slot, and names that are gone.
    strcpy(buffer, "beta");
    InsertToInstanceVarLookup("beta", 100050);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, buffer), 100050);
    Code_Variable_Init(0, 0, 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, buffer), -1);
}

TEST_F(VariableNamesTest, FlatListGrowsOnlyThroughFind) {
    Code_Variable_Init(0, 0, 0);
    EXPECT_EQ(Variable_FindNameNoAlloc("flat"), -1);
    int slot = Code_Variable_Find("flat");
    EXPECT_EQ(slot, 100000);
    EXPECT_EQ(VarNumb, 1);
    EXPECT_EQ(Code_Variable_Find("flat"), slot);
    EXPECT_EQ(VarNumb, 1);
    EXPECT_EQ(g_VarNamesInstance.Count, 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "flat"), -1);
    EXPECT_STREQ(Variable_GetName(slot), "flat");
    EXPECT_EQ(Variable_FindNameNoAlloc("flat"), slot);
}

TEST_F(VariableNamesTest, NamesOfSlots) {
    Variable_BuiltIn_Add("x", NoopVar, NoopVar, true);
    Code_Variable_Init(0, 0, 0);
    Code_Variable_Find("flatname");                                    // flat 0
    int user = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "usr"); // instance 0
    struct Case {
        bool subFunctions;
        int slot;
        const char* name;
    } cases[] = {
        {false, -1, "<unknown built-in variable>"},
        {false, 99999, "<unknown built-in variable>"},
        {false, 0, "x"},
        {false, 100000, "flatname"},
        {false, 100005, "<unknown variable>"},
        {true, user, "usr"},
        {true, 100005, "<unknown variable>"},
    };
    for (const Case& c : cases) {
        g_subFunctionsOption = c.subFunctions;
        EXPECT_STREQ(Code_Variable_Find_Name(123, c.slot), c.name) << c.slot;
    }
    // A slot known only to the hash is named from it.
    g_subFunctionsOption = true;
    InsertToInstanceVarLookup("hashonly", 100040);
    EXPECT_STREQ(Code_Variable_Find_Name(-1, 100040), "hashonly");
    EXPECT_STREQ(Variable_GetName_Scope(-1, 0), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName_Scope(-1, 100040), "hashonly");
}

TEST_F(VariableNamesTest, BindingTheModuleTable) {
    Variable_BuiltIn_Add("x", NoopVar, NoopVar, true);
    OvVariableRecord records[] = {{"score", -1}, {"x", -1}, {"lives", -1}, {"extra", -1}, {nullptr, -1}};
    Code_Variable_Bind_Globals(records, 3, 3, false);
    EXPECT_EQ(records[0].id, 100000);
    EXPECT_EQ(records[1].id, 0);
    EXPECT_EQ(records[2].id, 100001);
    EXPECT_EQ(records[3].id, -1) << "beyond the global count: bound in the second pass";
    EXPECT_EQ(g_VarNamesGlobal.Count, 3);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("lives"), 2);

    // A record naming a user slot past the declared count grows the tables.
    records[3].id = 100009;
    Code_Variable_Bind_All(records);
    EXPECT_EQ(records[1].id, 0);
    EXPECT_EQ(VarNumb, 10);
    EXPECT_STREQ(Variable_GetName(100000), "score");
    EXPECT_STREQ(Variable_GetName(100009), "extra");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "extra"), 100009);
    g_subFunctionsOption = true;
    EXPECT_STREQ(Code_Variable_Find_Name(-1, 100009), "extra");
}

// A data-file image: names at known offsets followed by a local-name section.
struct LocalSection {
    std::vector<unsigned char> image;
    size_t sectionAt = 0;
    size_t Add(const char* text) {
        size_t at = image.size();
        image.insert(image.end(), text, text + strlen(text) + 1);
        return at;
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image.push_back((unsigned char)(v >> (8 * i)));
    }
};

TEST_F(VariableNamesTest, LocalNameSectionIsReadAndCheckedAgainstItsBytes) {
    LocalSection s;
    s.Add("pad");
    uint32_t fn = (uint32_t)s.Add("frl_Script_move");
    uint32_t a = (uint32_t)s.Add("dx"), b = (uint32_t)s.Add("dy");
    s.sectionAt = s.image.size();
    s.U32(2);            // functions
    s.U32(2), s.U32(fn); // first: two locals
    s.U32(0), s.U32(a), s.U32(1), s.U32(b);
    s.U32(0), s.U32(0); // second: no locals, no name
    const unsigned char* section = s.image.data() + s.sectionAt;
    size_t length = s.image.size() - s.sectionAt;

    ASSERT_TRUE(Code_Variable_Read_Local_Names(section, length, s.image.data(), s.image.size()));
    ASSERT_EQ(g_numFunctionsForLocalVars, 2);
    EXPECT_STREQ(g_localVariableNamesForFunctions[0].functionName, "frl_Script_move");
    ASSERT_EQ(g_localVariableNamesForFunctions[0].count, 2);
    EXPECT_STREQ(g_localVariableNamesForFunctions[0].names[1], "dy");
    EXPECT_EQ(g_localVariableNamesForFunctions[1].functionName, nullptr);

    static std::vector<std::string> lines;
    lines.clear();
    g_pConsoleListener = [](bool, const char* text) { lines.push_back(text); };
    std::vector<unsigned char> hugeCount(section, section + length);
    hugeCount[0] = 0xFF; // 255 functions in a few bytes
    std::vector<unsigned char> hugeLocals(section, section + length);
    hugeLocals[4] = 0xFF;
    std::vector<unsigned char> badOffset(section, section + length);
    badOffset[8] = 0xFF, badOffset[9] = 0xFF; // name offset past the image
    std::vector<unsigned char> cut(section, section + 10);
    for (const auto& bytes : {hugeCount, hugeLocals, badOffset, cut}) {
        EXPECT_FALSE(
            Code_Variable_Read_Local_Names(bytes.data(), bytes.size(), s.image.data(), s.image.size()));
        // The lists read before stay as they were.
        ASSERT_EQ(g_numFunctionsForLocalVars, 2);
        EXPECT_STREQ(g_localVariableNamesForFunctions[0].names[0], "dx");
    }
    g_pConsoleListener = nullptr;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("FUNC chunk: local-variable names: function count larger than the section"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[2].find("name offset outside the data file"), std::string::npos) << lines[2];
    EXPECT_FALSE(Code_Variable_Read_Local_Names(nullptr, 0, nullptr, 0));
}

TEST_F(VariableNamesTest, ConstantNameHelpers) {
    struct Case {
        const char* name;
        bool ok;
    } names[] = {{"spr_player", true}, {"_x9", true}, {"9x", false}, {"a-b", false}, {"", false}};
    for (const Case& c : names)
        EXPECT_EQ(CheckConstName(c.name), c.ok) << c.name;

    char* out = nullptr;
    Trim(&out, "  \t padded \x80");
    EXPECT_STREQ(out, "padded");
    Trim(&out, "   ");
    EXPECT_STREQ(out, "");
    Trim(&out, nullptr);
    EXPECT_EQ(out, nullptr);

    RValue result{};
    EXPECT_FALSE(Code_Constant_Find("spr_player", &result));
    EXPECT_EQ(result.val, -1.0);
    g_ScriptServices.resourceGetTypeIndex = [](const char* name, int* kind) {
        *kind = 1;
        return strcmp(name, "spr_player") == 0 ? 12 : -1;
    };
    EXPECT_TRUE(Code_Constant_Find("spr_player", &result));
    EXPECT_EQ(result.val, 12.0);
}

} // namespace
