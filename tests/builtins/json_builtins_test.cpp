// The JSON rows called by name as compiled code calls them: the text written
// byte for byte, values and maps read back, the enclosing of "json_decode",
// nesting bounds, the C-level map and async readers, and the public parsing
// suite (y_ files read, no n_ or i_ file crashes).
#include "engine/builtins/json_builtins.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/builtins/builtin_families.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/builtins/call_by_name.h"
#include "tests/builtins/value_builtin_fixture.h"
#include "tests/support/ds_test_values.h"

namespace {

namespace fs = std::filesystem;

OvRValue R(double x) {
    OvRValue v;
    InitReal(v, x);
    return v;
}
OvRValue S(const std::string& text) {
    OvRValue v;
    OvCreateString(&v, text.c_str());
    return v;
}
OvRValue I64(int64_t n) {
    OvRValue v;
    InitInt64(v, n);
    return v;
}
OvRValue Kind(uint32_t kind, int64_t payload = 0) {
    OvRValue v;
    InitKind(v, kind);
    v.v64 = payload;
    return v;
}

class JsonBuiltinsTest : public valuebuiltins::ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        dstest::ResetDsTables();
        FINALIZE_Code_Function();
        InitDataStructuresFunctions();
        InitFileFunctions();
        // Names made at run time are known by name (as in current data files).
        g_subFunctionsOption = true;
    }
    void TearDown() override {
        dstest::ResetDsTables();
        FINALIZE_Code_Function();
        ValueBuiltinTest::TearDown();
    }

    static OvRValue Call(const char* name, std::vector<OvRValue> args = {}) {
        return CallBuiltinByName(name, std::move(args));
    }
    static std::string Err(const char* name, std::vector<OvRValue> args = {}) {
        return testvalues::ErrorOf([&] { Call(name, args); });
    }
    static std::string Stringify(const OvRValue& v) { return TextOf(Call("json_stringify", {v})); }

    // A struct kept alive by the global object.
    OvRValue NewStruct() {
        OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
        OvRValue v;
        InitObject(v, obj);
        Keep(v);
        return v;
    }
    // A new array of the values, kept alive.
    OvRValue NewArray(std::vector<OvRValue> values) {
        OvRValue v;
        InitArray(v, ARRAY_RefAlloc());
        if (!values.empty()) Array_SetLength(v.pRefArray, (int)values.size());
        for (size_t i = 0; i < values.size(); ++i)
            COPY_RValue(Array_GetEntry(v.pRefArray, (int)i), &values[i]);
        Keep(v);
        return v;
    }
    static double Num(const OvRValue& v) {
        EXPECT_EQ(v.kind, VALUE_REAL);
        return v.val;
    }
    // The value of key in the map named by handle, or null.
    static RValue* MapValue(double handle, const char* key) {
        CDS_Map* map = DsTableGet(themaps, mapnumb, (int)handle);
        if (map == nullptr) return nullptr;
        dstest::Val k(key);
        MapStore* e = map->Find(&k.v);
        return e != nullptr ? &e->m_value : nullptr;
    }
};

// --- registration --------------------------------------------------------------------

TEST_F(JsonBuiltinsTest, FileFamilyRegistersTheFourRowsInOrder) {
    const char* names[] = {"json_encode", "json_decode", "json_stringify", "json_parse"};
    int first = -1;
    ASSERT_TRUE(Code_Function_Find(names[0], &first));
    for (int i = 0; i < 4; ++i) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(names[i], &id)) << names[i];
        EXPECT_EQ(id, first + i) << names[i];
        EXPECT_EQ(Function_GetArguments(id), 1) << names[i];
    }
}

// --- json_stringify ------------------------------------------------------------------

TEST_F(JsonBuiltinsTest, StringifyWritesTheTextByteForByte) {
    OvRValue one = NewStruct();
    one.pObj->Add("a", 1.0, 7);
    OvRValue nested = NewStruct();
    OvRValue members = NewArray({R(2), S("x"), NewArray({})});
    nested.pObj->Add("list", members, 7);
    struct Case {
        OvRValue value;
        const char* text;
    } cases[] = {
        {one, R"({ "a": 1.0 })"},
        {NewStruct(), "{ }"},
        {NewArray({}), "[ ]"},
        {nested, R"({ "list": [ 2.0, "x", [ ] ] })"},
        {OvRValue(true), "true"},
        {OvRValue(false), "false"},
        {Kind(VALUE_UNDEFINED), "null"},
        {Kind(VALUE_PTR), "null"},
        {Kind(VALUE_VEC3), "null"},
        {R(3), "3.0"},
        {R(2.5), "2.5"},
        {R(-0.5), "-0.5"},
        {R(0.1), "0.10000000000000000555111512312578"},
        {R(1e22), "10000000000000000000000.0"},
        {R(NAN), R"("nan")"},
        {R(INFINITY), R"("infinity")"},
        {R(-INFINITY), R"("-infinity")"},
        {Kind(VALUE_INT32, -5), "-5"},
        {Kind(VALUE_REF, 0x7FF8000000000007LL), "7"},
        {I64(-1), "-1"},
        {I64(2147483646), "2147483646"},
        {I64(2147483647), "2147483647.0"},
        {I64(-2147483648LL), "-2147483648.0"},
        {I64(4294967296LL), "4294967296.0"},
        {I64(9007199254740993LL), R"("@i64@20000000000001$i64$")"},
        {I64(-9007199254740993LL), R"("@i64@ffdfffffffffffff$i64$")"},
        {S("q\"b\\s/\b\t\n\r\f\x01 \xC3\xA9"), R"("q\"b\\s\/\b\t\n\r\u000c\u0001 )"
                                               "\xC3\xA9\""},
        {S(""), R"("")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stringify(c.value), c.text) << "kind " << c.value.kind;
    // A value with a flag bit above the kind has no mapping.
    OvRValue flagged = R(1);
    flagged.kind |= 0x01000000;
    EXPECT_EQ(Stringify(flagged), "null");

    EXPECT_EQ(Err("json_stringify"), "json_stringify expects a parameter");
}

TEST_F(JsonBuiltinsTest, ContainersInsideThemselvesAreNullButNeighboursAreWrittenTwice) {
    OvRValue loop = NewArray({R(1), R(0)});
    COPY_RValue(Array_GetEntry(loop.pRefArray, 1), &loop);
    EXPECT_EQ(Stringify(loop), "[ 1.0, null ]");

    OvRValue inner = NewArray({R(5)});
    EXPECT_EQ(Stringify(NewArray({inner, inner})), "[ [ 5.0 ], [ 5.0 ] ]");

    OvRValue self = NewStruct();
    self.pObj->Add("me", self.pObj, 7);
    EXPECT_EQ(Stringify(self), R"({ "me": null })");
}

TEST_F(JsonBuiltinsTest, PrototypeMemberOfTheSameNameReplacesTheOwnAndMovesToTheEnd) {
    OvRValue proto = NewStruct();
    proto.pObj->Add("hp", 100.0, 7);
    OvRValue obj = NewStruct();
    obj.pObj->Add("hp", 42.0, 7);
    obj.pObj->Add("name", "bob", 7);
    obj.pObj->m_pPrototype = proto.pObj;
    EXPECT_EQ(Stringify(obj), R"({ "name": "bob", "hp": 100.0 })");
}

TEST_F(JsonBuiltinsTest, EncoderNestingIsBoundedWithAClearError) {
    OvRValue deep = NewArray({});
    for (int i = 0; i < kJsonEncodeMaxDepth + 10; ++i)
        deep = NewArray({deep});
    EXPECT_EQ(Err("json_stringify", {deep}), "EncodeValue: values nested deeper than 128 levels");
    // Just inside the bound it is written whole.
    OvRValue ok = NewArray({});
    for (int i = 0; i < kJsonEncodeMaxDepth - 1; ++i)
        ok = NewArray({ok});
    std::string text = Stringify(ok);
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), kJsonEncodeMaxDepth);
}

// --- json_parse ----------------------------------------------------------------------

TEST_F(JsonBuiltinsTest, ParseGivesScriptValues) {
    EXPECT_EQ(Num(Call("json_parse", {S("true")})), 1.0);
    EXPECT_EQ(Num(Call("json_parse", {S(" 2.5 ")})), 2.5);

    OvRValue list = Call("json_parse", {S("[1, null, \"x\", false]")});
    ASSERT_EQ(KindOf(list), VALUE_ARRAY);
    ASSERT_EQ(list.pRefArray->length, 4);
    EXPECT_EQ(list.pRefArray->m_Array[0].val, 1.0);
    EXPECT_EQ(list.pRefArray->m_Array[1].kind, VALUE_PTR);
    EXPECT_EQ(list.pRefArray->m_Array[1].ptr, nullptr);
    EXPECT_EQ(TextOf(list.pRefArray->m_Array[2]), "x");
    EXPECT_EQ(list.pRefArray->m_Array[3].kind, VALUE_REAL);

    OvRValue obj = Call("json_parse", {S(R"({"a": {"b": [2]}, "s": "t"})")});
    ASSERT_EQ(KindOf(obj), VALUE_OBJECT);
    EXPECT_STREQ(obj.pObj->m_pClassName, "___struct___");
    RValue* a = obj.pObj->FindValue("a");
    ASSERT_TRUE(a != nullptr && KindOf(*a) == VALUE_OBJECT);
    EXPECT_EQ(TextOf(*obj.pObj->FindValue("s")), "t");
    OvRValue inner(static_cast<const OvRValue&>(*a));
    EXPECT_EQ(Stringify(inner), R"({ "b": [ 2.0 ] })");

    // No text: undefined, no error.
    OvRValue noText;
    InitKind(noText, VALUE_STRING);
    EXPECT_EQ(Call("json_parse", {noText}).kind, VALUE_UNDEFINED);
}

TEST_F(JsonBuiltinsTest, SixtyFourBitAndLargeIntegersAreNeverClamped) {
    // The marker form reads back as the int64 it was written from.
    OvRValue big = I64(9007199254740993LL);
    OvRValue back = Call("json_parse", {Call("json_stringify", {big})});
    ASSERT_EQ(back.kind, VALUE_INT64);
    EXPECT_EQ(back.v64, 9007199254740993LL);
    OvRValue negative = Call("json_parse", {S(R"("@i64@ffdfffffffffffff$i64$")")});
    ASSERT_EQ(negative.kind, VALUE_INT64);
    EXPECT_EQ(negative.v64, -9007199254740993LL);
    // Short or unclosed marker texts stay strings; NaN's text is a string too.
    EXPECT_EQ(TextOf(Call("json_parse", {S(R"("@i64@$i64$")")})), "@i64@$i64$");
    EXPECT_EQ(Call("json_parse", {S(R"("@i64@1$i64$")")}).v64, 1);
    EXPECT_EQ(TextOf(Call("json_parse", {S(R"("@i64@123456789")")})), "@i64@123456789");
    EXPECT_EQ(TextOf(Call("json_parse", {Call("json_stringify", {R(NAN)})})), "nan");

    // Integer texts outside int32 become reals, rounded as reals are.
    struct {
        const char* text;
        double value;
    } numbers[] = {
        {"4294967296", 4294967296.0},
        {"-2147483649", -2147483649.0},
        {"99999999999999999999", 1e20},
        {"-99999999999999999999", -1e20},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"[18446744073709551616]", 18446744073709551616.0},
    };
    for (const auto& n : numbers) {
        OvRValue v = Call("json_parse", {S(n.text)});
        if (KindOf(v) == VALUE_ARRAY) v = OvRValue(static_cast<const OvRValue&>(v.pRefArray->m_Array[0]));
        EXPECT_EQ(Num(v), n.value) << n.text;
    }
    // Digits inside strings and comments are left as they are.
    OvRValue s = Call("json_parse", {S(R"(/* 'x 12345678901234567890 */ ["12345678901234567890"])")});
    ASSERT_EQ(KindOf(s), VALUE_ARRAY);
    EXPECT_EQ(TextOf(s.pRefArray->m_Array[0]), "12345678901234567890");
}

TEST_F(JsonBuiltinsTest, ParseErrors) {
    struct {
        std::vector<OvRValue> args;
        const char* error;
    } cases[] = {
        {{S("null")}, "JSON parse error"},
        {{S("{")}, "JSON parse error"},
        {{S("")}, "JSON parse error"},
        {{S("[1,")}, "JSON parse error"},
        {{R(1)}, "json_parse : expects a string argument"},
        {{}, "json_parse : expects a string argument"},
        {{S(std::string(33, '[') + std::string(33, ']'))}, "JSON parse error: nested deeper than 32 levels"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Err("json_parse", c.args), c.error);
    // 32 levels are read.
    OvRValue deepest = Call("json_parse", {S(std::string(32, '[') + std::string(32, ']'))});
    EXPECT_EQ(KindOf(deepest), VALUE_ARRAY);
}

// --- json_decode and json_encode -----------------------------------------------------

TEST_F(JsonBuiltinsTest, DecodeEnclosesWhatIsNotAnObject) {
    struct {
        OvRValue arg;
        const char* defaultText; // null: "default" is not a string
    } cases[] = {
        {S("hello"), "hello"}, {S(""), ""},         {R(3), "3.00"},
        {S("{bad}"), "{bad}"}, {S("[1,2"), "[1,2"}, {S("  spaced  "), "  spaced  "},
    };
    for (auto& c : cases) {
        double handle = Num(Call("json_decode", {c.arg}));
        ASSERT_GE(handle, 0) << c.defaultText;
        RValue* d = MapValue(handle, "default");
        ASSERT_NE(d, nullptr) << c.defaultText;
        EXPECT_EQ(TextOf(*d), c.defaultText);
    }

    // An array (white space and a byte order mark around it) is a marked list.
    double handle = Num(Call("json_decode", {S("\xEF\xBB\xBF [1,2]\n")}));
    RValue* d = MapValue(handle, "default");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->kind, VALUE_REAL | KIND_FLAG_NESTED_LIST);
    CDS_List* list = DsTableGet(thelists, listnumb, (int)d->val);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 2);
    EXPECT_EQ(list->GetValue(1)->val, 2.0);

    EXPECT_EQ(Num(Call("json_decode", {S(R"({"a":"b")")})), -1);
    OvRValue noText;
    InitKind(noText, VALUE_STRING);
    EXPECT_EQ(Num(Call("json_decode", {noText})), -1);
    // Quotes inside enclosed text break the enclosing object: no map.
    EXPECT_EQ(Num(Call("json_decode", {S("say \"hi\"")})), -1);
}

TEST_F(JsonBuiltinsTest, DecodeNestsMapsAndListsBelowTheirHolder) {
    double handle = Num(Call("json_decode", {S(R"({"a":[1,{"b":null}], "t": true, "n": null})")}));
    RValue* a = MapValue(handle, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->kind, VALUE_REAL | KIND_FLAG_NESTED_LIST);
    CDS_List* list = DsTableGet(thelists, listnumb, (int)a->val);
    ASSERT_NE(list, nullptr);
    RValue* inner = list->GetValue(1);
    ASSERT_EQ(inner->kind, VALUE_REAL | KIND_FLAG_NESTED_MAP);
    EXPECT_LT(inner->val, handle);
    RValue* b = MapValue(inner->val, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, VALUE_PTR);
    EXPECT_EQ(MapValue(handle, "n")->kind, VALUE_PTR);
    EXPECT_EQ(MapValue(handle, "t")->val, 1.0);

    // A null list element is undefined.
    double withNull = Num(Call("json_decode", {S("[null]")}));
    CDS_List* nulls = DsTableGet(thelists, listnumb, (int)MapValue(withNull, "default")->val);
    ASSERT_NE(nulls, nullptr);
    EXPECT_EQ(nulls->GetValue(0)->kind, VALUE_UNDEFINED);

    // Destroying the outer map destroys the nested ones.
    const int listIndex = (int)a->val;
    Call("ds_map_destroy", {R(handle)});
    EXPECT_EQ(DsTableGet(thelists, listnumb, listIndex), nullptr);
}

TEST_F(JsonBuiltinsTest, EncodeWritesMapsWithTheirNestedStructures) {
    double outer = Num(Call("json_decode", {S(R"({"list":[1,{"k":"v"}]})")}));
    EXPECT_EQ(TextOf(Call("json_encode", {R(outer)})), R"({ "list": [ 1.0, { "k": "v" } ] })");

    // Keys that are not strings are named by their value text; a name met
    // again replaces the earlier member and moves to the end.
    double map = Num(Call("ds_map_create"));
    Call("ds_map_add", {R(map), R(1.5), S("real")});
    Call("ds_map_add", {R(map), R(1), S("one")});
    Call("ds_map_add", {R(map), S("1"), S("text")});
    std::vector<std::string> order;
    for (OvRValue k = Call("ds_map_find_first", {R(map)}); k.kind != VALUE_UNDEFINED;
         k = Call("ds_map_find_next", {R(map), k}))
        order.push_back(TextOf(Call("ds_map_find_value", {R(map), k})));
    std::string lastOne;
    for (const std::string& v : order)
        if (v != "real") lastOne = v; // the later of "one" and "text" in map order
    std::string text = TextOf(Call("json_encode", {R(map)}));
    EXPECT_NE(text.find(R"("1.50": "real")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("1": ")" + lastOne + R"(" })"), std::string::npos) << text;

    // A map that holds itself through a mark is null in its own place.
    double loop = Num(Call("ds_map_create"));
    RValue self;
    InitReal(self, loop);
    self.kind |= KIND_FLAG_NESTED_MAP;
    dstest::Val key("me");
    DsTableGet(themaps, mapnumb, (int)loop)->Add(&key.v, &self);
    EXPECT_EQ(TextOf(Call("json_encode", {R(loop)})), R"({ "me": null })");
    DsTableGet(themaps, mapnumb, (int)loop)->Delete(&key.v);

    EXPECT_EQ(TextOf(Call("json_encode", {R(-1)})), "");
    EXPECT_EQ(TextOf(Call("json_encode", {R(1000)})), "");
    Call("ds_map_destroy", {R(map)});
    EXPECT_EQ(TextOf(Call("json_encode", {R(map)})), "");
}

// --- C-level readers and writers ----------------------------------------------------

TEST_F(JsonBuiltinsTest, MapTextFunctionsOfTheSecureFilesAndTheAsyncReader) {
    int map = JSONToDSMap(R"({"a": 1, "b": [2]})", -1);
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapValue(map, "a")->val, 1.0);
    // Into an existing map: present keys keep their values.
    EXPECT_EQ(JSONToDSMap(R"({"a": 5, "c": "x"})", map), -1);
    EXPECT_EQ(MapValue(map, "a")->val, 1.0);
    EXPECT_EQ(TextOf(*MapValue(map, "c")), "x");
    EXPECT_EQ(JSONToDSMap("[1]", -1), -1);
    EXPECT_EQ(JSONToDSMap("{", -1), -1);
    EXPECT_EQ(JSONToDSMap(R"({"z": 1})", 999), -1); // no such map: nothing happens

    char* text = static_cast<char*>(MemoryManager::Alloc(8, __FILE__, __LINE__, true));
    DSMapToJSON(map, &text);
    ASSERT_NE(text, nullptr);
    int copy = JSONToDSMap(text, -1);
    EXPECT_EQ(MapValue(copy, "c") != nullptr, true);
    char* kept = text;
    DSMapToJSON(-3, &text);
    EXPECT_EQ(text, kept);
    MemoryManager::Free(text);

    OvRValue out;
    InitUndefined(out);
    EXPECT_TRUE(JsonParse(&out, "[3]"));
    EXPECT_EQ(KindOf(out), VALUE_ARRAY);
    EXPECT_FALSE(JsonParse(&out, "null"));
    EXPECT_EQ(out.kind, VALUE_UNDEFINED);
    EXPECT_FALSE(JsonParse(&out, "nope"));
    EXPECT_EQ(out.kind, VALUE_UNDEFINED);
}

// --- the public parsing suite --------------------------------------------------------

// The suite's folder: shared/testdata/JSONTestSuite/test_parsing beside one of
// the source tree's parent folders.
fs::path SuiteFolder() {
    for (fs::path p = fs::path(FAROLT_TEST_SOURCE_DIR).parent_path(); !p.empty(); p = p.parent_path()) {
        fs::path candidate = p / "shared" / "testdata" / "JSONTestSuite" / "test_parsing";
        if (fs::is_directory(candidate)) return candidate;
        if (p == p.root_path()) break;
    }
    return {};
}

TEST_F(JsonBuiltinsTest, ParsingSuiteYesFilesReadAndNoFileCrashes) {
    fs::path folder = SuiteFolder();
    if (folder.empty()) GTEST_SKIP() << "shared/testdata/JSONTestSuite/test_parsing not found";
    int yes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string text = bytes.str();
        // Script strings end at the first zero byte.
        text = text.c_str();
        std::string error = Err("json_parse", {S(text)});
        double handle = Num(Call("json_decode", {S(text)}));
        if (handle >= 0) Call("ds_map_destroy", {R(handle)});
        if (name[0] != 'y') continue;
        ++yes;
        if (name == "y_structure_lonely_null.json")
            EXPECT_EQ(error, "JSON parse error") << name;
        else
            EXPECT_EQ(error, "<no error>") << name;
    }
    EXPECT_GT(yes, 90);
}

} // namespace
