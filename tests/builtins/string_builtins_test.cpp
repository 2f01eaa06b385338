// String builtins called through the builtin table: positions and counts on
// multi-byte and cut-short text, editing, case mapping, value text and
// placeholders, fixed formats, splitting, joining, iteration and the errors.
#include "engine/builtins/string_builtins.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/host/engine_services.h"
#include "engine/support/utf8.h"
#include "tests/script/value_builders.h"

using testvalues::ErrorOf;
using testvalues::Int32;
using testvalues::Make;
using testvalues::Num;

namespace {

// An argument of a call: owns its value.
struct Arg {
    OvRValue value;
    Arg(double x) { value = x; }
    Arg(int x) { value = static_cast<double>(x); }
    Arg(const char* text) { OvSetString(&value, text); }
    Arg(std::string text) { OvSetString(&value, text.c_str()); }
    Arg(const RValue& v) { COPY_RValue(&value, &v); }
};

// A new array value of the arguments' values.
RValue ArrayOf(std::initializer_list<Arg> items) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    RValue v = Make(VALUE_ARRAY);
    v.pRefArray = array;
    if (items.size() > 0) Array_SetLength(array, static_cast<int>(items.size()));
    int i = 0;
    for (const Arg& item : items)
        COPY_RValue(Array_GetEntry(array, i++), &item.value);
    return v;
}

std::string Text(const RValue& v) {
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_STRING || v.pRefString == nullptr) return "<not a string>";
    return v.pRefString->get() ? v.pRefString->get() : "";
}

// The texts of an array of strings; a non-string element shows as "#<number>".
std::vector<std::string> Texts(const RValue& v) {
    std::vector<std::string> out;
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_ARRAY || v.pRefArray == nullptr) return {"<not an array>"};
    for (int i = 0; i < Array_GetLength(v.pRefArray); ++i) {
        const RValue* e = Array_GetEntry(v.pRefArray, i);
        out.push_back((e->kind & MASK_KIND_RVALUE) == VALUE_STRING ? Text(*e) : "#" + std::to_string(e->val));
    }
    return out;
}

const char kMixed[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a, e-acute, euro, U+1F600

class StringBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Function_Add("string", F_String, -1, true);
        InitStringFunctions();
        g_fErrorsThrow = true;
    }
    void TearDown() override { Engine_ResetForTests(); }

    // Calls the builtin registered under name through the call path.
    static OvRValue Call(const char* name, std::vector<Arg> args, CInstance* self = nullptr) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        std::vector<OvRValue*> pointers;
        for (Arg& a : args)
            pointers.push_back(&a.value);
        OvRValue result;
        if (id >= 0)
            OvFRL_CallLegacyFunction(self, nullptr, result, static_cast<int>(pointers.size()), id,
                                     pointers.data());
        return result;
    }
    static double Number(const char* name, std::vector<Arg> args) {
        OvRValue r = Call(name, std::move(args));
        EXPECT_EQ(r.kind, VALUE_REAL) << name;
        return r.val;
    }
    static std::string Str(const char* name, std::vector<Arg> args) {
        return Text(Call(name, std::move(args)));
    }
};

TEST_F(StringBuiltinsTest, RegistersTheStringRowsInOrderWithTheirArgumentCounts) {
    const std::pair<const char*, int> expected[] = {
        {"string_format", 3},
        {"chr", 1},
        {"ansi_char", 1},
        {"ord", 1},
        {"string_length", 1},
        {"string_pos", 2},
        {"string_pos_ext", 3},
        {"string_last_pos", 2},
        {"string_last_pos_ext", 3},
        {"string_copy", 3},
        {"string_char_at", 2},
        {"string_ord_at", 2},
        {"string_byte_length", 1},
        {"string_byte_at", 2},
        {"string_set_byte_at", 3},
        {"string_delete", 3},
        {"string_insert", 3},
        {"string_lower", 1},
        {"string_upper", 1},
        {"string_repeat", 2},
        {"string_letters", 1},
        {"string_digits", 1},
        {"string_lettersdigits", 1},
        {"string_replace", 3},
        {"string_replace_all", 3},
        {"string_count", 2},
        {"string_hash_to_newline", 1},
        {"string_ext", 2},
        {"string_trim_start", 1},
        {"string_trim_end", 1},
        {"string_trim", 1},
        {"string_starts_with", 2},
        {"string_ends_with", 2},
        {"string_split", -1},
        {"string_split_ext", -1},
        {"string_join", -1},
        {"string_join_ext", -1},
        {"string_concat", -1},
        {"string_concat_ext", -1},
        {"string_foreach", -1},
    };
    const int count = static_cast<int>(std::size(expected));
    FINALIZE_Code_Function();
    InitStringFunctions();
    ASSERT_EQ(the_numb, count);
    ASSERT_EQ(g_StringBuiltinRowCount, count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(the_functions[i].f_name, expected[i].first);
        EXPECT_EQ(the_functions[i].f_argnumb, expected[i].second);
        EXPECT_EQ(the_functions[i].f_routine, g_StringBuiltinRows[i].function);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(the_functions[i].f_routine, the_functions[j].f_routine) << "rows " << j << ", " << i;
    }
}

TEST_F(StringBuiltinsTest, PositionsAndCountsOnMultiByteAndCutShortText) {
    struct Case {
        const char* name;
        std::vector<Arg> args;
        double expected;
    };
    const std::string cut3 = "x\xE2\x82"; // a 3-byte character missing its last byte
    const std::string cut4 = "a\xF0"
                             "b"; // F0 announces 4 bytes: "b" is taken in, then the end
    std::vector<Case> cases = {
        {"string_length", {kMixed}, 4},
        {"string_byte_length", {kMixed}, 10},
        {"string_length", {cut3}, 2},
        {"string_length", {cut4}, 2},
        {"string_length", {"\xA9z"}, 1}, // a stray continuation byte leads a 3-byte character
        {"ord", {"\xE2\x82\xAC!"}, 8364},
        {"ord", {""}, 0},
        {"string_ord_at", {kMixed, 4}, 128512},
        {"string_ord_at", {"abc", 4}, -1},
        {"string_ord_at", {"", 1}, -1},
        {"string_ord_at", {cut3, 2}, (2 << 6) | 2},
        {"string_byte_at", {"abc", 99}, 99},
        {"string_byte_at", {"abc", -5}, 97},
        {"string_byte_at", {kMixed, 2}, 0xC3},
        {"string_byte_at", {"", 1}, 0},
        {"string_pos",
         {"\xE2\x82\xAC", "a\xE2\x82\xAC"
                          "b\xE2\x82\xAC"},
         2},
        {"string_pos", {"", "abc"}, 0},
        {"string_pos", {"b", ""}, 0},
        {"string_pos", {"b", cut4}, 0},
        {"string_pos", {"\xF0\x9F\x98\x80", kMixed}, 4},
        {"string_pos", {"\xF0\x9F\x98", kMixed}, 0}, // a cut search text is not a prefix match
        {"string_pos_ext", {"b", "abcb", 2}, 4},
        {"string_pos_ext", {"", "abc", 0}, 1},
        {"string_pos_ext", {"", "abc", 3}, 0},
        {"string_pos_ext", {"b", "abcb", -1}, 0},
        {"string_pos_ext",
         {"\xE2\x82\xAC",
          "a\xE2\x82\xAC"
          "b\xE2\x82\xAC",
          2},
         4},
        {"string_last_pos", {"b", "abcb"}, 4},
        {"string_last_pos",
         {"\xE2\x82\xAC", "a\xE2\x82\xAC"
                          "b\xE2\x82\xAC"
                          "c"},
         4},
        {"string_last_pos", {"", "h\xC3\xA9llo"}, 5},
        {"string_last_pos", {"x", ""}, 0},
        {"string_last_pos", {"\x82", cut3}, 0},
        {"string_last_pos_ext", {"b", "abcb", 3}, 2},
        {"string_last_pos_ext", {"b", "abcb", 4}, 4},
        {"string_last_pos_ext", {"b", "abcb", 0}, 0},
        {"string_last_pos_ext", {"b", "abcb", -2}, 0},
        {"string_last_pos_ext", {"bcb", "abcb", 99}, 2},
        {"string_last_pos_ext", {"abcde", "abc", 5}, 0},
        {"string_last_pos_ext", {"\xC3\xA9", "\xC3\xA9x\xC3\xA9", 2}, 1},
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count",
         {"\xC3\xA9", "\xC3\xA9"
                      "a\xC3\xA9"},
         2},
        {"string_count", {"", "h\xC3\xA9llo"}, 5},
        {"string_count", {"a", ""}, 0},
        {"string_count", {"x", cut3}, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + Text(c.args[0].value) + ")");
        EXPECT_EQ(Number(c.name, std::move(c.args)), c.expected);
    }
}

TEST_F(StringBuiltinsTest, ExtractionAndEditingClampPositionsAndCounts) {
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* expected;
    };
    std::vector<Case> cases = {
        {"string_copy", {"hello", 0, 2}, "he"},
        {"string_copy", {"hello", 4, 99}, "lo"},
        {"string_copy", {"hello", 9, 1}, ""},
        {"string_copy", {"hello", 2, -3}, ""},
        {"string_copy", {"h\xC3\xA9llo", 2, 2}, "\xC3\xA9l"},
        {"string_copy", {"x\xE2\x82", 2, 5}, "\xE2\x82"},
        {"string_char_at", {"h\xC3\xA9llo", 2}, "\xC3\xA9"},
        {"string_char_at", {"abc", 0}, "a"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_char_at", {"x\xE2\x82", 2}, "\xC2\x82"}, // decoded and re-encoded
        {"string_delete", {"hello", 2, 99}, "h"},
        {"string_delete", {"h\xC3\xA9llo", 2, 2}, "hlo"},
        {"string_delete", {"hello", 0, 1}, "hello"},
        {"string_delete", {"hello", 6, 1}, "hello"},
        {"string_delete", {"hello", 2, 0}, "hello"},
        {"string_insert", {"XY", "abc", 2}, "aXYbc"},
        {"string_insert", {"XY", "abc", 0}, "XYabc"},
        {"string_insert", {"XY", "abc", 99}, "abcXY"},
        {"string_insert", {"-", "\xC3\xA9\xC3\xA9", 2}, "\xC3\xA9-\xC3\xA9"},
        {"string_set_byte_at", {"abc", 2, 0x17A}, "azc"},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"ab", 0}, ""},
        {"string_repeat", {"ab", -2}, ""},
        {"string_letters", {"a1\xC3\xA9-B_9z"}, "aBz"},
        {"string_digits", {"a1\xC3\xA9-B_9z"}, "19"},
        {"string_lettersdigits", {"a1\xC3\xA9-B_9z"}, "a1B9z"},
        {"string_replace", {"aaa", "a", "aa"}, "aaaa"},
        {"string_replace_all", {"aaa", "a", "aa"}, "aaaaaa"},
        {"string_replace_all",
         {"a\xE2\x82\xAC"
          "b\xE2\x82\xAC",
          "\xE2\x82\xAC", "E"},
         "aEbE"},
        {"string_replace_all", {"abc", "", "x"}, "abc"},
        {"string_replace_all", {"abcab", "ab", ""}, "c"},
        // The search is tried at character starts only: not at the A9 inside e-acute.
        {"string_replace_all", {"\xC3\xA9\xA9", "\xA9", "!"}, "\xC3\xA9!"},
        {"string_hash_to_newline", {"a#b\\#c"}, "a\r\nb\\#c"},
        {"string_trim", {" \t\xE3\x80\x80x y\xC2\xA0\xE2\x80\x8B\n"}, "x y"},
        {"string_trim_start", {"\xEF\xBB\xBF  x "}, "x "},
        {"string_trim_end", {" x \xE2\x80\xA8"}, " x"},
        {"string_trim", {" \t "}, ""},
        {"chr", {8364}, "\xE2\x82\xAC"},
        {"chr", {65}, "A"},
        {"chr", {0}, ""},
        {"chr", {-1}, "\x7F"},
        {"chr", {0x1F600}, "\xF0\x9F\x98\x80"},
        {"ansi_char", {0x141}, "A"},
        {"ansi_char", {256}, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + Text(c.args[0].value) + ")");
        EXPECT_EQ(Str(c.name, std::move(c.args)), c.expected);
    }
    // ansi_char gives one byte whatever it is.
    EXPECT_EQ(Str("ansi_char", {0xE9}), "\xE9");
}

TEST_F(StringBuiltinsTest, CaseMappingGoesBeyondAsciiAndMayChangeTheByteLength) {
    // U+0250 upper-cases to U+2C6F (2 bytes to 3); U+0130 lower-cases to "i" (2 to 1).
    EXPECT_EQ(Str("string_upper", {"h\xC3\xA9llo w\xC3\xB6rld \xC9\x90 \xCE\xBB 1!"}),
              "H\xC3\x89LLO W\xC3\x96RLD \xE2\xB1\xAF \xCE\x9B 1!");
    EXPECT_EQ(Str("string_lower", {"\xC3\x80\xC3\x89\xC3\x8E \xC4\xB0 \xD0\x96 ABC"}),
              "\xC3\xA0\xC3\xA9\xC3\xAE i \xD0\xB6 abc");
    // Characters without a case, and a cut-short tail, come through.
    EXPECT_EQ(Str("string_upper", {"\xE2\x82\xAC"
                                   "1\xF0\x9F\x98\x80"}),
              "\xE2\x82\xAC"
              "1\xF0\x9F\x98\x80");
    EXPECT_EQ(Str("string_upper", {"ab\xC3"}), "AB\x03");
}

TEST_F(StringBuiltinsTest, CaseMappingLeavesTheProcessLocaleAlone) {
    // Another part of the program (or a library) has chosen a locale.
    std::string before = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    std::string chosen = setlocale(LC_ALL, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread watcher([&] {
        while (!stop.load()) {
            if (chosen != setlocale(LC_ALL, nullptr)) ++changes;
        }
    });
    for (int i = 0; i < 200; ++i) {
        Str("string_upper", {"\xC3\xA9t\xC3\xA9"});
        Str("string_lower", {"\xC3\x89T\xC3\x89"});
        Str("string_format", {1.5, 3, 2});
    }
    stop = true;
    watcher.join();

    EXPECT_EQ(changes.load(), 0);
    EXPECT_EQ(chosen, setlocale(LC_ALL, nullptr));
    setlocale(LC_ALL, before.c_str());
}

TEST_F(StringBuiltinsTest, ValueTextAndPlaceholders) {
    RValue empty = ArrayOf({});
    RValue mixed = ArrayOf({"a", 1});
    struct Case {
        std::vector<Arg> args;
        const char* expected;
    };
    std::vector<Case> cases = {
        {{3}, "3"},
        {{0.1}, "0.10"},
        {{-0.0}, "0"},
        {{2.5}, "2.50"},
        {{-1234.567}, "-1234.57"},
        {{1e20}, "100000000000000000000.00"},
        {{-9007199254740993.0}, "-9007199254740992"},
        {{std::nan("")}, "NaN"},
        {{-std::numeric_limits<double>::infinity()}, "-inf"},
        {{testvalues::Bool(true)}, "1"},
        {{Int32(-7)}, "-7"},
        {{Make(VALUE_UNDEFINED)}, "undefined"},
        {{empty}, "[  ]"},
        {{mixed}, "[ \"a\",1 ]"},
        {{"{1}-{0}-{2}", "a", "b"}, "b-a-{2}"},
        {{"{0}{0}", 5}, "55"},
        {{"{00}{01}{0", "x"}, "{00}{01}{0"},
        {{"\xC3\xA9{0}\xE2\x82\xAC", 0.5},
         "\xC3\xA9"
         "0.50\xE2\x82\xAC"},
        {{"{0}", "{0}"}, "{0}"}, // substituted text is not scanned again
        {{5, "{0}"}, "5"},       // the first argument is not a string: its own text
        {{}, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Str("string", std::move(c.args)), c.expected);
    }
    // More values than fit in four-digit indices still find their placeholder.
    std::vector<Arg> many = {"<{10000}>"};
    for (int i = 0; i <= 10000; ++i)
        many.emplace_back(i);
    EXPECT_EQ(Str("string", std::move(many)), "<10000>");

    RValue values = ArrayOf({"a", 2, "{0}"});
    EXPECT_EQ(Str("string_ext", {"{0}+{1}={2}{3}", values}), "a+2={0}{3}");
    EXPECT_EQ(Str("string_ext", {"none", empty}), "none");
    char* text = OvFRL_string(&mixed);
    EXPECT_STREQ(text, "[ \"a\",1 ]");
    MemoryManager::Free(text);
    FREE_RValue(&values);
    FREE_RValue(&empty);
    FREE_RValue(&mixed);
    RValue half = Num(0.5);
    text = OvFRL_string(&half);
    EXPECT_STREQ(text, "0.50");
    MemoryManager::Free(text);
}

TEST_F(StringBuiltinsTest, FixedFormatPadsAndRoundsWithoutTheLocale) {
    struct Case {
        std::vector<Arg> args;
        const char* expected;
    };
    std::vector<Case> cases = {
        {{3.14159, 3, 2}, "  3.14"}, {{7, 2, 0}, " 7"},
        {{2.5, 0, 0}, "2"}, // the tie goes to even
        {{3.5, 0, 0}, "4"},          {{-0.5, 0, 0}, "-0"},
        {{1.005, 1, 2}, "1.00"}, // 1.005 is just below the tie
        {{-12.5, -3, -1}, "-12"},    {{1e20, 0, 1}, "100000000000000000000.0"},
        {{"x", 5, 5}, "x"},          {{"y"}, "y"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Str("string_format", std::move(c.args)), c.expected);
    }
    // A print larger than the 256-byte buffer is cut, not overrun.
    std::string wide = Str("string_format", {1.0, 1000, 0});
    EXPECT_EQ(wide, std::string(255, ' '));
    std::string precise = Str("string_format", {0.1, 0, 2000000000});
    ASSERT_EQ(precise.size(), 255u);
    EXPECT_EQ(precise.substr(0, 24), "0.1000000000000000055511");
}

TEST_F(StringBuiltinsTest, PrefixAndSuffixTestsGiveBools) {
    struct Case {
        const char* name;
        const char* text;
        const char* part;
        bool expected;
    };
    const Case cases[] = {
        {"string_starts_with", "h\xC3\xA9llo", "h\xC3\xA9", true},
        {"string_starts_with", "h\xC3\xA9llo", "he", false},
        {"string_starts_with", "ab", "abc", false},
        {"string_starts_with", "ab", "", true},
        {"string_ends_with", "h\xC3\xA9llo", "llo", true},
        {"string_ends_with", "x\xE2\x82\xAC", "\xE2\x82\xAC", true},
        {"string_ends_with", "lo", "llo", false},
        {"string_ends_with", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text + " " + c.part);
        OvRValue r = Call(c.name, {c.text, c.part});
        EXPECT_EQ(r.kind, VALUE_BOOL);
        EXPECT_EQ(r.val, c.expected ? 1.0 : 0.0);
    }
}

TEST_F(StringBuiltinsTest, SplittingByOneOrSeveralDelimiters) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Texts(Call("string_split", {"a,,b", ","})), (List{"a", "", "b"}));
    EXPECT_EQ(Texts(Call("string_split", {"a,,b", ",", testvalues::Bool(true)})), (List{"a", "b"}));
    EXPECT_EQ(Texts(Call("string_split", {"a,b,c", ",", testvalues::Bool(false), 1})), (List{"a", "b,c"}));
    EXPECT_EQ(Texts(Call("string_split", {"\xC3\xA9,x", ","})), (List{"\xC3\xA9", "x"}));
    EXPECT_EQ(Texts(Call("string_split", {",", ",", testvalues::Bool(true)})), List{});
    EXPECT_EQ(Texts(Call("string_split", {"a--b", "--"})), (List{"a", "b"}));
    // A delimiter byte inside a multi-byte character is not a split point.
    EXPECT_EQ(Texts(Call("string_split", {"\xE2\x82\xAC\x82", "\x82"})), (List{"\xE2\x82\xAC", ""}));
    // Nothing to split by: the first argument itself, as it was.
    EXPECT_EQ(Texts(Call("string_split", {5, ""})), (List{"#5.000000"}));
    EXPECT_EQ(Texts(Call("string_split", {"a,b", ",", testvalues::Bool(false), 0})), (List{"a,b"}));

    RValue delimiters = ArrayOf({"", ",", ";", "xyz"});
    EXPECT_EQ(Texts(Call("string_split_ext", {"a;b,c;", delimiters})), (List{"a", "b", "c", ""}));
    EXPECT_EQ(Texts(Call("string_split_ext", {"a;b,c;", delimiters, testvalues::Bool(true), 2})),
              (List{"a", "b", "c;"}));
    RValue ordered = ArrayOf({"-", "--"});
    EXPECT_EQ(Texts(Call("string_split_ext", {"a--b", ordered})), (List{"a", "", "b"}));
    RValue none = ArrayOf({});
    EXPECT_EQ(Texts(Call("string_split_ext", {"a,b", none})), (List{"a,b"}));
    FREE_RValue(&delimiters);
    FREE_RValue(&ordered);
    FREE_RValue(&none);
}

TEST_F(StringBuiltinsTest, JoiningAndConcatenatingFollowTheIterationRule) {
    RValue abc = ArrayOf({"a", "b", "c"});
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* expected;
    };
    std::vector<Case> cases = {
        {"string_join", {", ", 1, "a", testvalues::Bool(true)}, "1, a, 1"},
        {"string_join", {"-"}, ""},
        {"string_join_ext", {"-", abc}, "a-b-c"},
        {"string_join_ext", {"-", abc, 1}, "b-c"},
        {"string_join_ext", {"-", abc, -1, -2}, "c-b"},
        {"string_join_ext", {"-", abc, 99, 1}, "c"},
        {"string_join_ext", {"-", abc, 0, 0}, ""},
        {"string_join_ext", {"-"}, ""},
        {"string_concat", {1, "b", 2.5}, "1b2.50"},
        {"string_concat_ext", {abc, 0, 2}, "ab"},
        {"string_concat_ext", {abc, -2}, "bc"},
        {"string_concat_ext", {abc, 1, -5}, "ba"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Str(c.name, std::move(c.args)), c.expected);
    }
    FREE_RValue(&abc);
}

std::vector<std::pair<std::string, double>> g_visits;

OvRValue& frl_Script_Record(CInstance*, CInstance*, OvRValue& result, int argc, OvRValue** args) {
    EXPECT_EQ(argc, 2);
    g_visits.emplace_back(Text(*args[0]), args[1]->val);
    return result;
}

TEST_F(StringBuiltinsTest, ForeachVisitsCharactersForwardAndBackward) {
    OvRValue method;
    OvSetScriptRef(&method, frl_Script_Record, nullptr);
    using Visits = std::vector<std::pair<std::string, double>>;
    struct Case {
        std::vector<Arg> args;
        Visits expected;
    };
    std::vector<Case> cases = {
        {{"ab", method, -1, -2}, {{"b", 2}, {"a", 1}}},
        {{"h\xC3\xA9!", method}, {{"h", 1}, {"\xC3\xA9", 2}, {"!", 3}}},
        {{"abc", method, 2, 1}, {{"b", 2}}},
        {{"abc", method, 0, 99}, {{"a", 1}, {"b", 2}, {"c", 3}}},
        {{"abc", method, 99, -1}, {{"c", 3}}},
        {{"abc", method, -99}, {{"a", 1}, {"b", 2}, {"c", 3}}},
        {{"x\xE2\x82", method}, {{"x", 1}, {"\xE2\x82", 2}}},
        {{"", method}, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(Text(c.args[0].value));
        g_visits.clear();
        OvRValue r = Call("string_foreach", std::move(c.args));
        EXPECT_EQ(r.kind, VALUE_UNDEFINED);
        EXPECT_EQ(g_visits, c.expected);
    }
}

TEST_F(StringBuiltinsTest, MisuseIsReportedWithTheBuiltinsName) {
    RValue array = ArrayOf({"a"});
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* message;
    };
    std::vector<Case> cases = {
        {"string_set_byte_at", {"abc", 4, 65}, "string_set_byte_at : index beyond end of string"},
        {"string_set_byte_at", {"abc", 0, 65}, "string_set_byte_at : index beyond end of string"},
        {"string_ext", {5, array}, "string_build_ext :: argument 0 is not a string"},
        {"string_ext", {"{0}", "a"}, "string_build_ext :: argument 1 is not an array"},
        {"string_join_ext", {"-", "a"}, "string_build_ext :: argument 1 is not an array"},
        {"string_concat_ext", {"a"}, "string_build_ext :: argument 0 is not an array"},
        {"string_split_ext", {"a", ","}, "string_split_ext :: argument 1 is not an array"},
        {"string_concat", {}, "string_contact :: needs at least 1 argument to operate on"},
        {"string_foreach", {"ab", "f"}, "string_foreach :: argument 1 is not a method (string)"},
        {"string_copy", {"abc", 1}, "string_copy() - wrong number of arguments"},
        {"string_pos", {"abc"}, "string_pos() - wrong number of arguments"},
        {"string_copy",
         {"abc", Make(VALUE_UNDEFINED), 1},
         "string_copy argument 2 incorrect type (undefined) expecting a Number (OvGI32)"},
        {"string_length",
         {Make(VALUE_UNDEFINED)},
         "string_length argument 1 incorrect type (undefined) expecting a String (OvGS)"},
        {"string", {testvalues::Unset()}, "STRING argument is unset"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { Call(c.name, std::move(c.args)); }), c.message);
    }
    FREE_RValue(&array);

    // With errors suppressed the builtin still answers the unchanged copy.
    g_fErrorsThrow = false;
    g_fSuppressErrors = true;
    EXPECT_EQ(Str("string_set_byte_at", {"abc", 9, 65}), "abc");
    g_fSuppressErrors = false;
    Code_Error_Occured = false;
}

TEST_F(StringBuiltinsTest, TextRoutines) {
    char* out = nullptr;
    String_Copy(&out, "h\xC3\xA9llo", 1, 3);
    EXPECT_STREQ(out, "\xC3\xA9ll");
    MemoryManager::Free(out);
    String_Copy(&out, "abc", 5, 3);
    EXPECT_STREQ(out, "");
    MemoryManager::Free(out);
    out = nullptr;
    String_Add(&out, "ab");
    String_Add(&out, "\xC3\xA9");
    EXPECT_STREQ(out, "ab\xC3\xA9");
    MemoryManager::Free(out);
    const char* texts[] = {"x", "y"};
    StringExpandPlaceholders(&out, "{1}{0}{2}", texts, 2);
    EXPECT_STREQ(out, "yx{2}");
    MemoryManager::Free(out);

    EXPECT_EQ(StringPos("\xC3\xA9", "a\xC3\xA9"), 1);
    EXPECT_EQ(StringPos("", "abc"), -1);
    EXPECT_EQ(StringPos("a", ""), -1);
    EXPECT_EQ(StringPos("z", "abc"), -1);
    EXPECT_EQ(OvFRL_StringByteAt("abc", 2), 98);
    EXPECT_EQ(OvFRL_StringByteAt(nullptr, 2), 0);
}

// --- the per-character rule, as the routines below must keep it ---

// Every character decoded, mapped (ASCII letters by their case bit, the rest by
// the Unicode simple mapping) and re-encoded; the text ends at a decoded zero.
std::string CaseByCharacter(const std::string& text, bool upper) {
    std::string out;
    for (const char* p = text.c_str(); *p;) {
        uint32_t c = utf8_extract_char(&p);
        if (c < 0x80)
            c = upper ? (c >= 'a' && c <= 'z' ? c - 32 : c) : (c >= 'A' && c <= 'Z' ? c + 32 : c);
        else
            c = static_cast<uint32_t>(upper ? utf8proc_toupper(static_cast<utf8proc_int32_t>(c))
                                            : utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
        char bytes[4];
        char* w = bytes;
        out.append(bytes, static_cast<size_t>(utf8_add_char(&w, c)));
    }
    return std::string(out.c_str());
}

// The 0-based character indices where search matches, by the per-character walk.
std::vector<int64_t> MatchesByCharacter(const std::string& text, const std::string& search) {
    std::vector<int64_t> found;
    int n = utf8_strlen(search.c_str());
    uint32_t first = utf8_get_char(search.c_str());
    int64_t index = 0;
    for (const char* p = text.c_str(); *p; ++index, p = utf8_next_char(p))
        if ((n == 0 || utf8_get_char(p) == first) && utf8_strncmp(p, search.c_str(), n) == 0)
            found.push_back(index);
    return found;
}

// Random texts of ASCII runs (long and short), well-formed characters of two
// to four bytes (some whose mapping changes their size), and malformed
// sequences (overlong, stray continuation bytes, leads without their
// continuation, a zero character, cut short at the end): case mapping and the
// search builtins give what the per-character rule gives.
TEST_F(StringBuiltinsTest, AsciiRunsAndQuickStepsKeepThePerCharacterResults) {
    std::vector<std::string> pieces = {
        "a",
        "Z",
        "#",
        "m",
        "The quick brown fox jumps over the lazy dog. ",
        "0123456789abcdefXYZ",
        "\xC3\xA9",         // e-acute
        "\xC3\x89",         // E-acute
        "\xC3\x9F",         // sharp s
        "\xC4\xB1",         // dotless i: upper-cases to "I", one byte
        "\xC4\xB0",         // I with dot: lower-cases to "i"
        "\xC5\xBF",         // long s: upper-cases to "S"
        "\xC9\x90",         // U+0250: upper-cases to three bytes
        "\xE2\xB1\xAF",     // U+2C6F: lower-cases to two bytes
        "\xE2\x84\xAA",     // Kelvin sign: lower-cases to "k"
        "\xE1\xBA\x9E",     // capital sharp s: lower-cases to two bytes
        "\xD0\x9F\xD1\x80", // Cyrillic
        "\xE2\x82\xAC",     // euro
        "\xE4\xB8\x96",     // CJK
        "\xF0\x9F\x98\x80", // emoji
        "\xF0\x90\x90\x80", // Deseret capital: lower-cases within four bytes
        "\xC1\xA1",         // overlong "a"
        "\xE0\x81\xA1",     // overlong "a" in three bytes
        "\xF0\x80\x81\xA1", // overlong "a" in four bytes
        "\xA9",             // stray continuation byte (leads a 3-byte character)
        "\x80z",            // stray continuation byte (leads a 2-byte character)
        "\xC3x",            // lead byte without its continuation
        "\xED\xA0\x80",     // surrogate
        "\xF5\x80\x80\x80", // beyond the last code point
        "\xF8\x88\x80",     // F8 announces three bytes
        "\xC0\x80",         // overlong zero
    };
    std::string everyAscii;
    for (int c = 1; c < 0x80; ++c)
        everyAscii += static_cast<char>(c);
    pieces.push_back(everyAscii);
    const std::vector<std::string> tails = {"", "\xE2\x82", "\xF0\x9F", "\xC3"};
    std::mt19937 rng(5);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        int count = static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i)
            text += pieces[rng() % pieces.size()];
        text += tails[rng() % tails.size()];
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(Str("string_upper", {text}), CaseByCharacter(text, true));
        ASSERT_EQ(Str("string_lower", {text}), CaseByCharacter(text, false));

        // Searches: a piece of the text (by character positions) or a random piece.
        int chars = utf8_strlen(text.c_str());
        std::string search;
        if (chars > 0 && rng() % 3 != 0) {
            const char* from = utf8_skip_chars(text.c_str(), static_cast<int64_t>(rng() % chars));
            const char* to = utf8_skip_chars(from, 1 + static_cast<int64_t>(rng() % 3));
            search.assign(from, to);
        } else {
            search = pieces[rng() % pieces.size()].substr(0, 1 + rng() % 3);
        }
        std::vector<int64_t> matches = MatchesByCharacter(text, search);
        bool both = !search.empty() && !text.empty();
        ASSERT_EQ(Number("string_pos", {search, text}), both && !matches.empty() ? matches.front() + 1 : 0);
        ASSERT_EQ(Number("string_count", {search, text}), static_cast<double>(matches.size()));
        if (both) {
            ASSERT_EQ(Number("string_last_pos", {search, text}), matches.empty() ? 0 : matches.back() + 1);
        }
        int start = chars > 0 ? static_cast<int>(rng() % (chars + 1)) : 0;
        auto after = std::lower_bound(matches.begin(), matches.end(), start);
        ASSERT_EQ(Number("string_pos_ext", {search, text, start}), after == matches.end() ? 0 : *after + 1);
    }
}

} // namespace
