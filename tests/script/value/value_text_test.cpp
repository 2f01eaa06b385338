// The text form of values and the visited list.
#include <gtest/gtest.h>

#include "tests/script/value_builders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/script/value/conversions.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/host/engine_services.h"

namespace {

using namespace testvalues;

// Text of a value through a fresh caller buffer.
std::string Text(const RValue& v) {
    int capacity = 16;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    char* pos = buffer;
    STRING_RValue(&pos, &buffer, &capacity, &v);
    std::string s(buffer, static_cast<size_t>(pos - buffer));
    EXPECT_EQ(strlen(buffer), s.size()); // zero-terminated at the write position
    MemoryManager::Free(buffer);
    return s;
}

class ValueTextTest : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override {
        for (RValue& v : m_owned)
            FREE_RValue(&v);
        EXPECT_EQ(g_stringCountStackPointer, 0);
        EXPECT_EQ(g_incQuotesSTRING_RValue, 0);
        Engine_ResetForTests();
    }
    RValue Str(const char* text) {
        RValue v = Make(VALUE_UNSET);
        OvSetString(&v, text);
        m_owned.push_back(v);
        return v;
    }
    // An array value holding copies of the given values.
    RValue Array(const std::vector<RValue>& items) {
        RValue v = Make(VALUE_ARRAY);
        v.pRefArray = ARRAY_RefAlloc();
        for (size_t i = 0; i < items.size(); ++i) {
            RValue* slot = ARRAY_LVAL_RValue(&v, static_cast<int>(i));
            FREE_RValue(slot);
            COPY_RValue(slot, &items[i]);
        }
        return v;
    }
    std::vector<RValue> m_owned;
};

TEST_F(ValueTextTest, Numbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {3.0, "3"},
        {3.25, "3.25"},
        {0.1, "0.10"},
        {-0.0, "0"},
        {-7.0, "-7"},
        {1e20, "100000000000000000000.00"},
        {-1e20, "-100000000000000000000.00"},
        {9223372036854775808.0, "9223372036854775808.00"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {nan, "NaN"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Num(c.x)), c.text) << c.x;
    EXPECT_EQ(Text(Num(1e308)).size(), 309u + 3u); // the longest number text
}

TEST_F(ValueTextTest, OtherKinds) {
    RValue i32 = Make(VALUE_INT32, 0x7777777700000000LL);
    i32.v32 = -5;
    RValue ref = Make(VALUE_REF, 0x7FF8000000000000LL);
    ref.v32 = 12;
    RValue b = Make(VALUE_BOOL);
    b.val = 1.0;
    RValue p = Make(VALUE_PTR, 0x1000);
    char expectedPtr[32];
    snprintf(expectedPtr, sizeof expectedPtr, "%p", p.ptr);

    EXPECT_EQ(Text(i32), "-5");
    EXPECT_EQ(Text(Make(VALUE_INT64, -9000000000LL)), "-9000000000");
    EXPECT_EQ(Text(b), "1");
    EXPECT_EQ(Text(Num(0.0)), "0");
    EXPECT_EQ(Text(ref), "ref 12");
    EXPECT_EQ(Text(Make(VALUE_UNDEFINED)), "undefined");
    EXPECT_EQ(Text(Make(VALUE_PTR, 0)), "null");
    EXPECT_EQ(Text(p), expectedPtr);
    EXPECT_EQ(Text(Make(VALUE_OBJECT, 0)), "null");
    EXPECT_EQ(Text(Str("a \"b\"")), "a \"b\""); // on its own: no quotes
    EXPECT_EQ(Text(Str(nullptr)), "");
    for (uint32_t kind : {VALUE_VEC3, VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR, VALUE_NULL, VALUE_ITERATOR})
        EXPECT_EQ(Text(Make(kind)), "") << kind;

    g_fSuppressErrors = true;
    EXPECT_EQ(Text(Make(VALUE_UNSET)), "");
    EXPECT_TRUE(Code_Error_Occured);
}

TEST_F(ValueTextTest, ArraysQuoteStringsAndStopAtRecursion) {
    RValue inner = Array({Make(VALUE_BOOL, 0)});
    inner.pRefArray->m_Array[0].val = 1.0;
    RValue outer = Array({Num(1), Str("a"), inner});
    EXPECT_EQ(Text(outer), "[ 1,\"a\",[ 1 ] ]");
    EXPECT_EQ(Text(Array({})), "[  ]");
    EXPECT_EQ(Text(Make(VALUE_ARRAY, 0)), "[  ]");

    RValue self = Array({Num(2)});
    RValue* slot = ARRAY_LVAL_RValue(&self, 1);
    COPY_RValue(slot, &self);
    EXPECT_EQ(Text(self), "[ 2,\"Warning: recursive array found\" ]");

    // The same array twice, side by side, is not a recursion.
    RValue twice = Array({inner, inner});
    EXPECT_EQ(Text(twice), "[ [ 1 ],[ 1 ] ]");
}

// A report that unwinds out of the middle of an array leaves the nesting,
// quoting and visited state as it was, so later texts are unaffected.
TEST_F(ValueTextTest, UnwindingReportRestoresState) {
    RValue broken = Array({Str("s"), Make(VALUE_UNSET)});
    g_fErrorsThrow = true;
    std::string message;
    try {
        Text(broken);
    } catch (const OvFRLException& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "STRING argument is unset");
    EXPECT_EQ(g_stringCountStackPointer, 0);
    EXPECT_EQ(g_incQuotesSTRING_RValue, 0);
    EXPECT_EQ(g_stringVisitedCurrent, 0);
    EXPECT_EQ(Text(Str("plain")), "plain");
}

TEST_F(ValueTextTest, StructsWriteTheirToStringResult) {
    Code_Variable_Init(8, 8, 0);
    OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    std::vector<OvObjectBase*> methods;
    // The struct's "toString" becomes a method running routine.
    auto setToString = [&](OvBuiltinFn routine) {
        methods.push_back(JS_SetupFunction(routine, 0, false));
        obj->Add("toString", methods.back(), 7);
    };
    RValue s = Make(VALUE_OBJECT);
    s.pObj = obj;

    EXPECT_EQ(Text(s), ""); // no toString variable
    obj->Add("toString", 5.0, 7);
    EXPECT_EQ(Text(s), ""); // toString not callable
    setToString(
        [](RValue& result, CInstance*, CInstance*, int, RValue*) { OvSetString(&result, "{ x : 1 }"); });
    EXPECT_EQ(Text(s), "{ x : 1 }");
    setToString([](RValue& result, CInstance*, CInstance*, int, RValue*) {
        result.kind = VALUE_REAL;
        result.val = 5;
    });
    EXPECT_EQ(Text(s), ""); // a result that is not a string writes nothing

    // A toString that writes the struct itself (its self) meets the recursion guard.
    setToString([](RValue& result, CInstance* self, CInstance*, int argc, RValue*) {
        EXPECT_EQ(argc, 0);
        RValue selfValue = Make(VALUE_OBJECT);
        selfValue.pObj = reinterpret_cast<OvObjectBase*>(self);
        std::string inner = "<" + Text(selfValue) + ">";
        OvSetString(&result, inner.c_str());
    });
    EXPECT_EQ(Text(s), "<\"Warning: recursive struct found\">");

    OvObjectBase::Free(obj, false);
    for (OvObjectBase* m : methods)
        OvObjectBase::Free(m, false);
}

TEST_F(ValueTextTest, BufferGrowsFromAnyStartWithoutOverrun) {
    std::string longText(1000, 'x');
    RValue v = Str(longText.c_str());

    // No buffer at all.
    char* buffer = nullptr;
    char* pos = nullptr;
    int capacity = 0;
    STRING_RValue(&pos, &buffer, &capacity, &v);
    EXPECT_EQ(capacity, 1002); // larger of twice 0 and offset + n + 2
    EXPECT_EQ(pos - buffer, 1000);

    // Appending at the write position keeps the earlier text and its offset.
    RValue n = Num(7);
    STRING_RValue(&pos, &buffer, &capacity, &n);
    EXPECT_EQ(pos - buffer, 1001);
    EXPECT_EQ(capacity, 1002);
    STRING_RValue(&pos, &buffer, &capacity, &n);
    EXPECT_EQ(capacity, 2004); // twice the capacity
    EXPECT_EQ(std::string(buffer), longText + "77");
    MemoryManager::Free(buffer);

    // A one-byte buffer.
    capacity = 1;
    buffer = static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, true));
    pos = buffer;
    STRING_RValue(&pos, &buffer, &capacity, &n);
    EXPECT_STREQ(buffer, "7");
    EXPECT_GE(capacity, 2);
    MemoryManager::Free(buffer);
}

TEST_F(ValueTextTest, VisitedListStaysSortedAndChecksRemovals) {
    g_stringVisitedCurrent = 0;
    std::vector<uintptr_t> addresses;
    for (uintptr_t i = 0; i < 200; ++i)
        addresses.push_back(((i * 7919) % 200 + 1) * 16);
    std::vector<int> positions;
    for (uintptr_t a : addresses) {
        int pos = STRING_AddVisited(reinterpret_cast<void*>(a));
        ASSERT_EQ(g_stringVisitedList[pos], reinterpret_cast<void*>(a));
    }
    ASSERT_EQ(g_stringVisitedCurrent, 200);
    EXPECT_GE(g_stringVisitedSize, 200);
    EXPECT_TRUE(std::is_sorted(g_stringVisitedList, g_stringVisitedList + 200));
    EXPECT_TRUE(STRING_HasBeenVisited(reinterpret_cast<void*>(16)));
    EXPECT_TRUE(STRING_HasBeenVisited(reinterpret_cast<void*>(3200)));
    EXPECT_FALSE(STRING_HasBeenVisited(reinterpret_cast<void*>(8)));
    EXPECT_FALSE(STRING_HasBeenVisited(reinterpret_cast<void*>(3216)));

    static std::vector<std::string> lines;
    lines.clear();
    g_pConsoleListener = [](bool debug, const char* text) {
        if (debug) lines.push_back(text);
    };
    STRING_RemoveVisited(0, reinterpret_cast<void*>(32)); // entry 0 holds 16
    STRING_RemoveVisited(500, reinterpret_cast<void*>(16));
    EXPECT_EQ(g_stringVisitedCurrent, 200);
    EXPECT_EQ(lines, (std::vector<std::string>{"This should not happen\n", "This should not happen\n"}));

    STRING_RemoveVisited(0, reinterpret_cast<void*>(16));
    EXPECT_EQ(g_stringVisitedCurrent, 199);
    EXPECT_FALSE(STRING_HasBeenVisited(reinterpret_cast<void*>(16)));
    g_stringVisitedCurrent = 0;
}

} // namespace
