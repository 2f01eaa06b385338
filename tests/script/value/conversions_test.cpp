// Value conversions, string parsers, the object-model number conversion and
// the builtins' argument readers.
#include <gtest/gtest.h>

#include "tests/script/value_builders.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/script/value/conversions.h"
#include "engine/script/code/function_table.h"
#include "engine/script/object/js_conversions.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/bytes/crc32.h"

namespace {

using namespace testvalues;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ConversionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fErrorsThrow = true;
        g_fSuppressErrors = false;
        Code_Error_Occured = false;
        strcpy(m_row.f_name, "test_builtin");
        m_row.f_routine = nullptr;
        m_row.f_argnumb = -1;
        g_pFunction = &m_row;
        InitFastCRC();
    }
    void TearDown() override {
        for (RValue& v : m_owned)
            FREE_RValue(&v);
        g_fErrorsThrow = false;
        g_fSuppressErrors = false;
        Code_Error_Occured = false;
        g_pFunction = nullptr;
    }
    // A string value released at the end of the test; null gives a record without text.
    RValue Str(const char* text) {
        RValue v = Make(VALUE_UNSET);
        OvSetString(&v, text);
        m_owned.push_back(v);
        return v;
    }
    RValue Array() {
        RValue v = Make(VALUE_ARRAY);
        v.pRefArray = ARRAY_RefAlloc();
        return v;
    }
    // Checks that fn reports exactly `message`, and that while errors are
    // suppressed it only flags the error and returns the error result.
    template <typename T>
    void ExpectReport(const std::function<T()>& fn, const std::string& message, T errorResult) {
        EXPECT_EQ(ErrorOf([&] { fn(); }), message);
        g_fSuppressErrors = true;
        Code_Error_Occured = false;
        EXPECT_EQ(fn(), errorResult) << message;
        EXPECT_TRUE(Code_Error_Occured) << message;
        g_fSuppressErrors = false;
    }

    RFunction m_row{};
    std::vector<RValue> m_owned;
    OvObjectBase m_object{0, (int)VALUE_UNSET};
};

RValue Obj(OvObjectBase* obj) {
    RValue v = Make(VALUE_OBJECT);
    v.pObj = obj;
    return v;
}

// Doubles that have no int64 value truncate to INT64_MIN (low word 0) without
// undefined behaviour, everywhere a double becomes an integer.
TEST_F(ConversionsTest, OutOfRangeDoublesTruncateToInt64Min) {
    struct Case {
        double x;
        int64_t i64;
        int32_t i32;
    };
    const Case cases[] = {
        {kNaN, INT64_MIN, 0},
        {kInf, INT64_MIN, 0},
        {-kInf, INT64_MIN, 0},
        {1e20, INT64_MIN, 0},
        {-1e20, INT64_MIN, 0},
        {9223372036854775808.0, INT64_MIN, 0},
        {-9223372036854775808.0, INT64_MIN, 0},
        {4294967296.0, 4294967296LL, 0},
        {4294967301.5, 4294967301LL, 5},
        {-1.0, -1, -1},
        {3.7, 3, 3},
        {-3.7, -3, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        RValue v = Num(c.x);
        EXPECT_EQ(INT64_RValue(&v), c.i64);
        EXPECT_EQ(INT32_RValue(&v), c.i32);
        EXPECT_EQ(OvGetInt64(&v, 0), c.i64);
        EXPECT_EQ(OvGetInt32(&v, 0), c.i32);
        EXPECT_EQ(OvGetUint32(&v, 0), static_cast<uint32_t>(c.i32));
        EXPECT_EQ(HASH_RValue(&v), static_cast<uint32_t>(c.i32));
        EXPECT_EQ(PTR_RValue(&v), static_cast<intptr_t>(c.i64));
        EXPECT_EQ(OvGetPtrOrInt(&v, 0), c.i64);
    }
    EXPECT_EQ(OvGetUint32(std::vector<RValue>{Num(-1.0)}.data(), 0), 4294967295u);
}

TEST_F(ConversionsTest, IntegerConversionsByKind) {
    RValue arr = Array();
    RValue ptr = Make(VALUE_PTR, 0x1122334455667788LL);
    RValue i64 = Make(VALUE_INT64, 0x100000005LL);
    RValue neg64 = Make(VALUE_INT64, -7);
    struct Case {
        const char* label;
        RValue v;
        int32_t i32;
        int64_t i64;
        const char* err32;
        const char* err64;
    };
    const Case cases[] = {
        {"number", Num(-2.9), -2, -2, nullptr, nullptr},
        {"bool", Bool(true), 1, 1, nullptr, nullptr},
        {"string digits", Str("12abc"), 12, 12, nullptr, nullptr},
        {"string no text", Str(nullptr), 0, 0, nullptr, nullptr},
        {"string abc", Str("abc"), 0, 0, "unable to convert string \"abc\" to integer",
         "unable to convert string \"abc\" to int64"},
        {"array", arr, 0, 0, "I32 argument is array", "INT64 argument is array"},
        {"ptr", ptr, 0x55667788, 0x1122334455667788LL, nullptr, nullptr},
        {"int32", Int32(-5), -5, -5, nullptr, nullptr},
        {"ref", Ref(-9), -9, -9, nullptr, nullptr},
        {"int64", i64, 5, 0x100000005LL, nullptr, nullptr},
        {"int64 negative", neg64, -7, -7, nullptr, nullptr},
        {"undefined", Make(VALUE_UNDEFINED), 0, 0, "I32 argument is undefined", "I64 argument is undefined"},
        {"unset", Make(VALUE_UNSET), 0, 0, "I32 argument is unset", "I64 argument is unset"},
        {"vec3", Make(VALUE_VEC3), 0, 0, "I32 argument incorrect type 4", "I64 argument incorrect type 4"},
        {"null", Make(VALUE_NULL), 0, 0, "I32 argument incorrect type 12", "I64 argument incorrect type 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.err32) {
            ExpectReport<int32_t>([&] { return INT32_RValue(&c.v); }, c.err32, 0);
            ExpectReport<int64_t>([&] { return INT64_RValue(&c.v); }, c.err64, 0);
        } else {
            EXPECT_EQ(INT32_RValue(&c.v), c.i32);
            EXPECT_EQ(INT64_RValue(&c.v), c.i64);
        }
    }
}

TEST_F(ConversionsTest, RealBoolPtrHashByKind) {
    RValue arr = Array();
    RValue ptr = Make(VALUE_PTR, 0x1234);
    RValue nullPtr = Make(VALUE_PTR, 0);
    RValue i64 = Make(VALUE_INT64, 1LL << 40);
    RValue structV = Obj(&m_object);
    RValue nullStruct = Obj(nullptr);

    // REAL_RValue_Ex
    EXPECT_EQ(REAL_RValue_Ex(std::vector<RValue>{Num(2.5)}.data()), 2.5);
    RValue s = Str(" 1e3xyz");
    EXPECT_EQ(REAL_RValue_Ex(&s), 1000.0);
    RValue sNone = Str(nullptr);
    EXPECT_EQ(REAL_RValue_Ex(&sNone), 0.0);
    RValue i32 = Int32(-4), ref = Ref(6);
    EXPECT_EQ(REAL_RValue_Ex(&i32), -4.0);
    EXPECT_EQ(REAL_RValue_Ex(&ref), 6.0);
    EXPECT_EQ(REAL_RValue_Ex(&i64), 1099511627776.0);
    EXPECT_TRUE(std::isnan(REAL_RValue_Ex(&structV))); // no object model installed
    RValue bad = Str("x1");
    ExpectReport<double>([&] { return REAL_RValue_Ex(&bad); }, "unable to convert string \"x1\" to number",
                         0.0);
    ExpectReport<double>([&] { return REAL_RValue_Ex(&arr); }, "REAL argument incorrect type array", 0.0);
    RValue undef = Make(VALUE_UNDEFINED), unset = Make(VALUE_UNSET), odd = Make(40);
    ExpectReport<double>([&] { return REAL_RValue_Ex(&undef); }, "REAL argument incorrect type undefined",
                         0.0);
    ExpectReport<double>([&] { return REAL_RValue_Ex(&unset); }, "REAL argument is unset", 0.0);
    ExpectReport<double>([&] { return REAL_RValue_Ex(&odd); }, "REAL argument incorrect type unknown", 0.0);

    // BOOL_RValue
    struct BoolCase {
        RValue v;
        bool expected;
    };
    const BoolCase bools[] = {
        {Num(0.6), true},    {Num(0.5), false},  {Num(kNaN), false},    {Bool(true), true},
        {Str("TRUE"), true}, {Str("0.6"), true}, {Str("False"), false}, {Str(nullptr), false},
        {ptr, true},         {nullPtr, false},   {structV, true},       {nullStruct, false},
        {undef, false},      {Int32(1), true},   {Int32(-1), false},    {Ref(0), false},
        {i64, true},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(BOOL_RValue(&c.v), c.expected) << KindName(&c.v);
    RValue yes = Str("yes");
    ExpectReport<bool>([&] { return BOOL_RValue(&yes); }, "unable to convert string \"yes\" to bool", false);
    ExpectReport<bool>([&] { return BOOL_RValue(&arr); }, "bool argument is array", false);
    ExpectReport<bool>([&] { return BOOL_RValue(&unset); }, "bool argument is unset", false);
    RValue vec4 = Make(VALUE_VEC4);
    ExpectReport<bool>([&] { return BOOL_RValue(&vec4); }, "bool argument incorrect type 8", false);

    // PTR_RValue
    RValue ff = Str("ff");
    EXPECT_EQ(PTR_RValue(&ff), 255);
    EXPECT_EQ(PTR_RValue(&sNone), 0);
    EXPECT_EQ(PTR_RValue(&ptr), 0x1234);
    EXPECT_EQ(PTR_RValue(&arr), reinterpret_cast<intptr_t>(arr.pRefArray));
    EXPECT_EQ(PTR_RValue(std::vector<RValue>{Int32(-2)}.data()), -2);
    ExpectReport<intptr_t>([&] { return PTR_RValue(&undef); }, "PTR argument is undefined", 0);
    ExpectReport<intptr_t>([&] { return PTR_RValue(&unset); }, "PTR argument is unset", 0);
    ExpectReport<intptr_t>([&] { return PTR_RValue(&vec4); }, "PTR argument incorrect type 8", 0);

    // HASH_RValue
    RValue abc = Str("abc");
    EXPECT_EQ(HASH_RValue(&abc), CalcCRC_string("abc"));
    EXPECT_EQ(HASH_RValue(&sNone), 0xFFFFFFFFu); // a record without text
    RValue noRecord = Make(VALUE_STRING, 0);
    EXPECT_EQ(HASH_RValue(&noRecord), 0u);
    EXPECT_EQ(HASH_RValue(&undef), 1u);
    RValue emptyArr = Make(VALUE_ARRAY, 0);
    EXPECT_EQ(HASH_RValue(&emptyArr), 0u);
    EXPECT_EQ(HASH_RValue(&i64), 0u); // low word of the payload
    RValue unsetPayload = Make(VALUE_UNSET, 0x500000007LL);
    ExpectReport<uint32_t>([&] { return HASH_RValue(&unsetPayload); }, "HASH argument is unset", 7u);
}

TEST_F(ConversionsTest, StringParsers) {
    double d = -1;
    EXPECT_TRUE(tryParseDouble("  2.5kg", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(tryParseDouble("kg", d));
    EXPECT_EQ(d, 0.0); // stored even on failure
    int i = -1;
    EXPECT_TRUE(tryParseInt32("4294967297", i)); // cut to 32 bits
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(tryParseInt32("", i));
    long long ll = 0;
    EXPECT_TRUE(tryParseInt64("-9000000000x", ll));
    EXPECT_EQ(ll, -9000000000LL);
    bool b = true;
    EXPECT_TRUE(tryParseBool("0.2", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(tryParseBool("tRuE", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(tryParseBool("truex", b));
    EXPECT_TRUE(b); // nothing stored

    bool failed = false;
    EXPECT_EQ(ConvertStringToDouble("7.5", true, &failed), 7.5);
    EXPECT_FALSE(failed);
    EXPECT_EQ(ConvertStringToDouble("seven", false, &failed), 0.0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ErrorOf([] { ConvertStringToDouble("seven", true, nullptr); }),
              "unable to convert string \"seven\" to float");
    EXPECT_EQ(ErrorOf([] { ConvertStringToInt64("x", true, nullptr); }),
              "unable to convert string \"x\" to int64");
    EXPECT_EQ(ErrorOf([] { ConvertStringToBool("maybe", true, nullptr); }),
              "unable to convert string \"maybe\" to bool");
    EXPECT_EQ(ConvertStringToInt64("42", true, &failed), 42);
    EXPECT_TRUE(ConvertStringToBool("TRUE", true, &failed));
    EXPECT_FALSE(failed);
}

TEST_F(ConversionsTest, ToNumberOfStrings) {
    struct Case {
        const char* text;
        double expected; // NaN: expect NaN
    };
    const Case cases[] = {
        {" \t\n12.5 \r", 12.5},
        {"", 0.0},
        {"   ", 0.0},
        {"12px", kNaN},
        {"0x1A", 26.0},
        {"0X1a  ", 26.0},
        {"0x", kNaN},
        {"0xG", kNaN},
        {"0x1G", kNaN},
        {"0xFFFFFFFFFFFFFFFF", -1.0},
        {"Infinity", kInf},
        {"-Infinity", -kInf},
        {"+Infinity", kInf},
        {"Infinityx", kNaN},
        {"-3e2", -300.0},
        {".5", 0.5},
        {"abc", kNaN},
        {"\xC2\xA0"
         "7\xE2\x80\xA8",
         7.0}, // U+00A0, U+2028
        {"\xE2\x80\xA9"
         "7\xE3\x80\x80",
         7.0}, // U+2029, U+3000
        {"\xEF\xBB\xBF"
         "7",
         7.0},               // U+FEFF
        {"7\xC2\x85", kNaN}, // U+0085 is not white space
        {"7\xE2", kNaN},     // character cut short by the end
        {"\xF0", kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue s = Str(c.text);
        RValue out = Make(VALUE_UNSET);
        EXPECT_EQ(F_JS_ToNumber(out, s, false), 0);
        ASSERT_EQ(out.kind, VALUE_REAL);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(out.val)) << out.val;
        else
            EXPECT_EQ(out.val, c.expected);
    }

    RValue big = Str("0x100000000"), small = Str("0x10"), out = Make(VALUE_UNSET);
    F_JS_ToNumber(out, big, false);
    EXPECT_EQ(out.kind, VALUE_INT64);
    EXPECT_EQ(out.v64, 4294967296LL);
    F_JS_ToNumber(out, small, true);
    EXPECT_EQ(out.kind, VALUE_INT64);
    EXPECT_EQ(out.v64, 16);

    RValue undef = Make(VALUE_UNDEFINED, 99);
    undef.flags = 7;
    F_JS_ToNumber(out, undef, false);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(out.v64, 0);
    RValue arr = Array(), kept = Num(5);
    F_JS_ToNumber(kept, arr, false);
    EXPECT_EQ(kept.val, 5.0); // left as it was
}

TEST_F(ConversionsTest, ObjectsConvertThroughTheObjectModel) {
    // A struct converts through its valueOf method.
    OvObjectBase* obj = OvObjectBase::Alloc(0, (int)VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    JS_StandardObjectSetup(obj);
    auto valueOf = [](RValue& r, CInstance*, CInstance*, int, RValue*) {
        r.kind = VALUE_REAL;
        r.val = 42.7;
    };
    obj->Add("valueOf", JS_SetupFunction(valueOf, 0, false), 6);
    RValue s = Obj(obj);
    EXPECT_EQ(INT32_RValue(&s), 42);
    EXPECT_EQ(INT64_RValue(&s), 42);
    EXPECT_EQ(REAL_RValue_Ex(&s), 42.7);
    EXPECT_EQ(OvGetInt32(&s, 0), 42);
    EXPECT_EQ(OvGetReal(&s, 0), 42.7);
    EXPECT_EQ(OvGetInt64(&s, 0), 42);
}

TEST_F(ConversionsTest, ArgumentReadersReadWhatTheyAccept) {
    RValue ptr = Make(VALUE_PTR, 0x40);
    RValue i64 = Make(VALUE_INT64, (1LL << 32) + 3);
    RValue args[] = {Str("12"), Str("-3"), Num(2.75), Int32(-6), i64, ptr, Bool(true), Ref(4), Str("0x1F")};
    EXPECT_EQ(OvGetInt32(args, 0), 12);
    EXPECT_EQ(OvGetFloat(args, 1), -3.0f);
    EXPECT_EQ(OvGetInt32(args, 2), 2);
    EXPECT_EQ(OvGetFloat(args, 2), 2.75f);
    EXPECT_EQ(OvGetReal(args, 3), -6.0);
    EXPECT_EQ(OvGetInt64(args, 3), -6);
    EXPECT_EQ(OvGetUint32(args, 3), 4294967290u);
    EXPECT_EQ(OvGetInt32(args, 4), 3);
    EXPECT_EQ(OvGetInt64(args, 4), (1LL << 32) + 3);
    EXPECT_EQ(OvGetPtrOrInt(args, 5), 0x40);
    EXPECT_EQ(OvGetPtr(args, 5), reinterpret_cast<void*>(0x40));
    EXPECT_EQ(OvGetInt32(args, 6), 1);
    EXPECT_EQ(OvGetReal(args, 7), 4.0);
    EXPECT_EQ(OvGetInt32(args, 8), 31);
    RValue u[] = {Num(4294967296.0), Num(-1.0)};
    EXPECT_EQ(OvGetUint32(u, 0), 0u);
    EXPECT_EQ(OvGetUint32(u, 1), 4294967295u);

    struct BoolCase {
        RValue v;
        bool expected;
    };
    RValue structV = Obj(&m_object);
    const BoolCase bools[] = {
        {Num(0.6), true},  {Num(0.4), false}, {Bool(false), false}, {structV, true},
        {Int32(0), false}, {i64, true},       {ptr, true},          {Make(VALUE_UNDEFINED), false}};
    for (const BoolCase& c : bools)
        EXPECT_EQ(OvGetBool(&c.v, 0), c.expected) << KindName(&c.v);

    EXPECT_STREQ(OvGetString(args, 0), "12");
    EXPECT_STREQ(OvGetString(args, 2), "2.75");
    EXPECT_STREQ(OvGetString(args, 6), "1");
    EXPECT_STREQ(OvGetString(args, 7), "ref 4");
    RValue noText = Str(nullptr);
    EXPECT_STREQ(OvGetString(&noText, 0), "");
    RValue big = Num(1e20);
    EXPECT_STREQ(OvGetString(&big, 0), "100000000000000000000.00");
}

TEST_F(ConversionsTest, ArgumentReadersRefuseWithTheBuiltinsName) {
    RValue arr = Array();
    RValue ptr = Make(VALUE_PTR, 0x40);
    struct Case {
        std::function<void(const RValue*)> read;
        RValue arg;
        const char* message;
    };
    const Case cases[] = {
        {[](const RValue* a) { OvGetInt32(a, 1); }, Str(" 12"),
         "test_builtin argument 2 incorrect type (string) expecting a Number (OvGI32)"},
        {[](const RValue* a) { OvGetInt32(a, 1); }, Str("-3"),
         "test_builtin argument 2 incorrect type (string) expecting a Number (OvGI32)"},
        {[](const RValue* a) { OvGetInt32(a, 1); }, ptr,
         "test_builtin argument 2 incorrect type (ptr) expecting a Number (OvGI32)"},
        {[](const RValue* a) { OvGetUint32(a, 1); }, arr,
         "test_builtin argument 2 incorrect type (array) expecting a Number (OvGU32)"},
        {[](const RValue* a) { OvGetInt64(a, 1); }, Make(VALUE_UNDEFINED),
         "test_builtin argument 2 incorrect type (undefined) expecting a Number"},
        {[](const RValue* a) { OvGetReal(a, 1); }, Str("abc"),
         "test_builtin argument 2 incorrect type (string) expecting a Number (OvGR)"},
        {[](const RValue* a) { OvGetFloat(a, 1); }, Str("-x"),
         "test_builtin argument 2 incorrect type (string) expecting a Number (OvGF)"},
        {[](const RValue* a) { OvGetPtrOrInt(a, 1); }, Bool(true),
         "test_builtin argument 2 incorrect type (bool) expecting a Number or Pointer"},
        {[](const RValue* a) { OvGetPtr(a, 1); }, Num(1),
         "test_builtin argument 2 incorrect type (number) expecting a Pointer"},
        {[](const RValue* a) { OvGetBool(a, 1); }, Str("true"),
         "test_builtin argument 2 incorrect type (string) expecting a Boolean (OvGB)"},
        {[](const RValue* a) { OvGetString(a, 1); }, ptr,
         "test_builtin argument 2 incorrect type (ptr) expecting a String (OvGS)"},
        {[](const RValue* a) { OvGetString(a, 1); }, Make(VALUE_UNSET),
         "test_builtin argument 2 incorrect type (unknown) expecting a String (OvGS)"},
    };
    for (const Case& c : cases) {
        RValue args[] = {Num(0), c.arg};
        EXPECT_EQ(ErrorOf([&] { c.read(args); }), c.message);
    }

    // While errors are suppressed each reader returns its error result.
    g_fSuppressErrors = true;
    RValue args[] = {Num(0), arr};
    EXPECT_EQ(OvGetInt32(args, 1), 0);
    EXPECT_EQ(OvGetPtrOrInt(args, 1), -1);
    EXPECT_EQ(OvGetPtr(args, 1), nullptr);
    EXPECT_FALSE(OvGetBool(args, 1));
    RValue undef[] = {Make(VALUE_UNDEFINED)};
    EXPECT_STREQ(OvGetString(undef, 0), "");
    EXPECT_TRUE(Code_Error_Occured);
}

} // namespace
