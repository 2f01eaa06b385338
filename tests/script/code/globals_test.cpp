// Global variables: declared-global flags, writes and reads with their flag
// rule, the scope chain, and the save form (round trip, refused and broken input).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/host/engine_services.h"
#include "engine/script/script_services.h"
#include "tests/script/value_builders.h"

namespace {

using testvalues::ErrorOf;
using testvalues::Num;
using testvalues::Unset;

std::string Text(const RValue& v) {
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_STRING || v.pRefString == nullptr ||
        v.pRefString->m_thing == nullptr)
        return "<not a string>";
    return v.pRefString->m_thing;
}

RValue Str(const char* text) {
    RValue v = Unset();
    OvSetString(&v, text);
    v.flags = 0;
    return v;
}

// A function hook that knows one function, "known_fn", and answers a marker
// number for it in place of a method value.
bool MethodForName(const char* name, RValue* result) {
    if (strcmp(name, "known_fn") != 0) return false;
    *result = Num(777);
    return true;
}

class GlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        // The game module's globals, bound as the loader binds them.
        records_ = {{"score", 0}, {"player_name", 0}, {"inventory", 0}, {nullptr, 0}};
        Code_Variable_Bind_Globals(records_.data(), 3, 8, false);
        g_pGlobal = NewScope(8);
        g_pScopeHead = g_pGlobal;
        Variable_Global_Init();
        g_fErrorsThrow = true;
    }
    // The reset collects the scope objects with everything else.
    void TearDown() override { Engine_ResetForTests(); }
    // A scope object like the global object: kind 0, values unset, no slot array.
    OvObjectBase* NewScope(int count) {
        return OvObjectBase::Alloc(count, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    }
    int Slot(int i) const { return records_[i].id; }
    RValue Get(int slot) {
        RValue r = Unset();
        EXPECT_TRUE(Variable_Global_GetVar(slot, ARRAY_INDEX_NO_INDEX, &r, false, false));
        held_.push_back(r);
        return r;
    }
    void Set(int slot, RValue v) {
        ASSERT_TRUE(Variable_Global_SetVar(slot, ARRAY_INDEX_NO_INDEX, &v));
        FREE_RValue(&v);
    }
    void TearDownValues() {
        for (RValue& v : held_)
            FREE_RValue(&v);
        held_.clear();
    }

    std::vector<OvVariableRecord> records_;
    std::vector<RValue> held_;
};

TEST_F(GlobalsTest, DeclaredFlagsGrowToHoldTheSlot) {
    EXPECT_FALSE(Variable_Global_Declared(99999));
    EXPECT_TRUE(Variable_Global_Declare(100005));
    EXPECT_TRUE(Variable_Global_Declared(100005));
    EXPECT_FALSE(Variable_Global_Declared(100004));
    EXPECT_FALSE(Variable_Global_Declare(99999)) << "built-in slots are not declared";

    EXPECT_TRUE(Variable_Global_Declare(110000));
    EXPECT_EQ(globdecl.size, 11000);
    EXPECT_TRUE(Variable_Global_Declared(110000));

    // More than one growth step past the end: the table grows until it holds it.
    EXPECT_TRUE(Variable_Global_Declare(125500));
    EXPECT_EQ(globdecl.size, 26000);
    EXPECT_TRUE(Variable_Global_Declared(125500));
    EXPECT_FALSE(Variable_Global_Declared(125499));
    EXPECT_TRUE(Variable_Global_Declared(100005)) << "growing keeps what was declared";
}

TEST_F(GlobalsTest, FirstWriteGetsFlags7AndLaterWritesKeepFlags) {
    Set(Slot(0), Num(5));
    RValue* cell = g_pGlobal->InternalReadOvVar(Slot(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->flags, 7u);
    cell->flags = 1; // made read-only-like by someone else
    Set(Slot(0), Num(6));
    EXPECT_EQ(cell->flags, 1u);
    EXPECT_EQ(Get(Slot(0)).val, 6.0);

    // An element write makes the global an array.
    RValue x = Num(9);
    ASSERT_TRUE(Variable_Global_SetVar(Slot(2), 3, &x));
    RValue r = Unset();
    EXPECT_TRUE(Variable_Global_GetVar(Slot(2), 3, &r, false, false));
    EXPECT_EQ(r.val, 9.0);
    TearDownValues();
}

TEST_F(GlobalsTest, NoGlobalObjectOrNoValuesAnswersFalse) {
    OvObjectBase* global = g_pGlobal;
    g_pGlobal = NewScope(0);
    RValue v = Num(1), r = Unset();
    EXPECT_FALSE(Variable_Global_SetVar(Slot(0), ARRAY_INDEX_NO_INDEX, &v));
    EXPECT_FALSE(Variable_Global_GetVar(Slot(0), ARRAY_INDEX_NO_INDEX, &r, false, false));
    g_pGlobal = global;
}

TEST_F(GlobalsTest, UnsetNameOfAFunctionReadsAsItsMethod) {
    g_subFunctionsOption = true; // names of user slots come from the user-name table
    int fn = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "known_fn");
    int other = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "unknown_fn");
    g_ScriptServices.functionMethodForName = MethodForName;

    RValue r = Unset();
    EXPECT_TRUE(Variable_Global_GetVar(fn, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 777.0);
    r = Unset();
    EXPECT_TRUE(Variable_Scope_GetVar(fn, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 777.0);
    r = Unset();
    EXPECT_FALSE(Variable_Scope_GetVar(other, ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.kind, VALUE_UNSET);

    // A set value wins over the function.
    Set(fn, Num(3));
    EXPECT_EQ(Get(fn).val, 3.0);
}

TEST_F(GlobalsTest, ScopeChainReadsWritesAndDeletes) {
    // head (locals-like) -> global object
    OvObjectBase* head = NewScope(4);
    head->m_pPrev = g_pGlobal;
    g_pScopeHead = head;
    OvObjectBase* empty = NewScope(0); // skipped: no values
    empty->m_pPrev = g_pGlobal;

    Set(Slot(0), Num(10)); // lives in the global object
    RValue r = Unset();
    ASSERT_TRUE(Variable_Scope_GetVar(Slot(0), ARRAY_INDEX_NO_INDEX, &r, false, false));
    EXPECT_EQ(r.val, 10.0);

    // A write goes to the scope that holds the variable...
    RValue v = Num(11);
    ASSERT_TRUE(Variable_Scope_SetVar(Slot(0), ARRAY_INDEX_NO_INDEX, &v));
    EXPECT_EQ(Get(Slot(0)).val, 11.0);
    EXPECT_EQ(head->InternalReadOvVar(Slot(0)), nullptr) << "no cell left behind in the head";
    // ...and a variable nobody holds goes to the head, with flags 7.
    v = Num(12);
    ASSERT_TRUE(Variable_Scope_SetVar(Slot(1), ARRAY_INDEX_NO_INDEX, &v));
    ASSERT_NE(head->InternalReadOvVar(Slot(1)), nullptr);
    EXPECT_EQ(head->InternalReadOvVar(Slot(1))->val, 12.0);
    EXPECT_EQ(head->InternalReadOvVar(Slot(1))->flags, 7u);

    // Delete: a value lacking the deletable bit stays; a deletable one goes.
    g_pGlobal->InternalReadOvVar(Slot(0))->flags = RVALUE_FLAG_WRITABLE;
    EXPECT_FALSE(Variable_Scope_DeleteVar(Slot(0), ARRAY_INDEX_NO_INDEX));
    EXPECT_EQ(Get(Slot(0)).val, 11.0);
    EXPECT_TRUE(Variable_Scope_DeleteVar(Slot(1), ARRAY_INDEX_NO_INDEX));
    EXPECT_EQ(head->InternalReadOvVar(Slot(1))->kind, VALUE_UNSET);
    EXPECT_TRUE(Variable_Scope_DeleteVar(Slot(2), ARRAY_INDEX_NO_INDEX)) << "nobody holds it";
    TearDownValues();
}

// --- save form ----------------------------------------------------------------------

class GlobalsSaveTest : public GlobalsTest {
protected:
    void SetUp() override {
        GlobalsTest::SetUp();
        Set(Slot(0), Num(1250));
        Set(Slot(1), Str("Ayla"));
        RValue a = Num(4), b = Num(8);
        ASSERT_TRUE(Variable_Global_SetVar(Slot(2), 0, &a));
        ASSERT_TRUE(Variable_Global_SetVar(Slot(2), 1, &b));
        Variable_Global_Declare(Slot(1));
    }
    std::vector<uint8_t> Save() {
        Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
        Variable_Global_Serialise(&buffer);
        return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetUsedSize());
    }
    // Loads bytes; the error text raised, or "<no error>" (and the answer).
    std::string Load(std::vector<uint8_t> bytes, bool* answer = nullptr) {
        Buffer_Standard buffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
        if (!bytes.empty()) memcpy(buffer.GetData(), bytes.data(), bytes.size());
        bool ok = false;
        std::string error = ErrorOf([&] { ok = Variable_Global_DeSerialise(&buffer); });
        if (answer) *answer = ok;
        return error;
    }
    void ExpectOriginalGlobals() {
        EXPECT_EQ(Get(Slot(0)).val, 1250.0);
        EXPECT_EQ(Text(Get(Slot(1))), "Ayla");
        RValue e = Unset();
        ASSERT_TRUE(Variable_Global_GetVar(Slot(2), 1, &e, false, false));
        EXPECT_EQ(e.val, 8.0);
        EXPECT_TRUE(Variable_Global_Declared(Slot(1)));
        TearDownValues();
    }
};

TEST_F(GlobalsSaveTest, SavedGameKeepsTheGlobalsWhereTheyLive) {
    // The bound globals live at user slots, not at slots 0..N-1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(Slot(i), VARIABLE_SLOT_USER_BASE);
        EXPECT_EQ(Variable_Global_Slot(i), Slot(i));
    }
    std::vector<uint8_t> saved = Save();

    // Play on: every global changes, one is declared, another is not.
    Set(Slot(0), Num(-1));
    Set(Slot(1), Str("changed"));
    Set(Slot(2), Num(0));
    Variable_Global_Init();
    Variable_Global_Declare(Slot(0));

    bool ok = false;
    EXPECT_EQ(Load(saved, &ok), "<no error>");
    EXPECT_TRUE(ok);
    ExpectOriginalGlobals();
    EXPECT_FALSE(Variable_Global_Declared(Slot(0)));
    EXPECT_EQ(globdecl.size, 10000);
    EXPECT_EQ(g_pGlobal->InternalReadOvVar(Slot(0))->flags, 7u);
    EXPECT_EQ(Save(), saved) << "a loaded game saves the same bytes";
}

TEST_F(GlobalsSaveTest, LoadIntoFreshGlobalsGivesFirstValueFlags) {
    std::vector<uint8_t> saved = Save();
    g_pGlobal = NewScope(8);
    EXPECT_EQ(Load(saved), "<no error>");
    ExpectOriginalGlobals();
    EXPECT_EQ(g_pGlobal->InternalReadOvVar(Slot(1))->flags, 7u);
}

TEST_F(GlobalsSaveTest, ChangedGlobalCountIsRefused) {
    std::vector<uint8_t> saved = Save();
    saved[0] += 1; // N is the first s32
    bool ok = true;
    EXPECT_EQ(Load(saved, &ok), "Save game format has changed");
    g_fErrorsThrow = false;
    EXPECT_EQ(Load(saved, &ok), "<no error>");
    EXPECT_FALSE(ok);
    g_fErrorsThrow = true;
    ExpectOriginalGlobals();
}

TEST_F(GlobalsSaveTest, EmptyFlagTableLoadsAsNoTable) {
    std::vector<uint8_t> saved = Save();
    // Replace the flag table (count + 10000 flags) by a count of 0.
    saved.resize(saved.size() - 4 * 10001);
    saved.insert(saved.end(), {0, 0, 0, 0});
    EXPECT_EQ(Load(saved), "<no error>");
    EXPECT_EQ(globdecl.size, 0);
    EXPECT_FALSE(Variable_Global_Declared(Slot(1)));
    EXPECT_FALSE(Variable_Global_Declared(100000));
}

TEST_F(GlobalsSaveTest, BrokenSaveIsRefusedAndChangesNothing) {
    std::vector<uint8_t> saved = Save();
    const size_t flagsAt = saved.size() - 4 * 10001;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(saved.begin(), saved.begin() + n); };
    auto with = [&](size_t at, std::vector<uint8_t> word) {
        std::vector<uint8_t> b = saved;
        std::copy(word.begin(), word.end(), b.begin() + at);
        return b;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut inside the values", cut(20)},
        {"cut before the flag count", cut(flagsAt)},
        {"cut inside the flags", cut(flagsAt + 40)},
        {"unknown kind word of the first value", with(4, {0x77, 0x77, 0, 0})},
        {"flag count larger than the save", with(flagsAt, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"negative flag count", with(flagsAt, {0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        EXPECT_EQ(Load(c.bytes, &ok), "Save game is damaged (global variables)");
        ExpectOriginalGlobals();
        EXPECT_EQ(globdecl.size, 10000);
    }
}

} // namespace
