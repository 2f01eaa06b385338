// Script values: ownership rules, kind names, the binary form and the nursery.
#include <gtest/gtest.h>

#include "tests/script/value_builders.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"

namespace {

using namespace testvalues;

RValue Str(const char* text) {
    RValue v = Unset();
    OvSetString(&v, text);
    return v;
}

RValue ArrayOf(std::initializer_list<double> numbers) {
    RValue v = Unset();
    v.kind = VALUE_ARRAY;
    v.pRefArray = ARRAY_RefAlloc();
    Array_SetLength(v.pRefArray, static_cast<int>(numbers.size()));
    int i = 0;
    for (double d : numbers)
        *Array_GetEntry(v.pRefArray, i++) = Num(d);
    return v;
}

std::vector<uint8_t> Bytes(const IBuffer& b) {
    return {b.GetData(), b.GetData() + b.GetUsedSize()};
}

std::vector<uint8_t> Serialised(const RValue& v) {
    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    v.Serialise(&buffer);
    return Bytes(buffer);
}

RValue ReadBack(const std::vector<uint8_t>& bytes) {
    Buffer_Standard buffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
    if (!bytes.empty()) memcpy(buffer.GetData(), bytes.data(), bytes.size());
    RValue v = Unset();
    v.DeSerialise(&buffer);
    return v;
}

// Arrays made in a test go back to the collector's pools at its end.
struct RValueTest : ::testing::Test {
    void SetUp() override { g_CurrentArrayOwner = 0; }
    void TearDown() override {
        for (RefDynamicArrayOfRValue* a : arrays)
            OvObjectBase::Free(a, false);
        g_CurrentArrayOwner = 0;
    }
    RefDynamicArrayOfRValue* Track(const RValue& v) {
        if (v.kind == VALUE_ARRAY && v.pRefArray) arrays.push_back(v.pRefArray);
        return v.pRefArray;
    }
    std::vector<RefDynamicArrayOfRValue*> arrays;
};

TEST_F(RValueTest, AssignToItselfChangesNothing) {
    RValue s = Str("keep");
    RefString* rec = s.pRefString;
    ASSIGN_RValue(&s, &s);
    EXPECT_EQ(s.pRefString, rec);
    EXPECT_EQ(rec->m_refCount.load(), 1);
    EXPECT_STREQ(rec->get(), "keep");

    RValue a = ArrayOf({1});
    Track(a);
    ASSIGN_RValue(&a, &a);
    EXPECT_EQ(Array_GetRef(a.pRefArray), 1);
    FREE_RValue(&s);
}

TEST_F(RValueTest, AssignSameArrayKeepsCount) {
    RValue a = ArrayOf({1, 2});
    Track(a);
    RValue b = Unset();
    COPY_RValue(&b, &a);
    ASSERT_EQ(Array_GetRef(a.pRefArray), 2);
    ASSIGN_RValue(&b, &a);
    EXPECT_EQ(b.pRefArray, a.pRefArray);
    EXPECT_EQ(Array_GetRef(a.pRefArray), 2);
}

TEST_F(RValueTest, AssignReleasesOldStringAndSharesNew) {
    RValue a = Str("old"), b = Str("new");
    ASSIGN_RValue(&a, &b);
    EXPECT_EQ(a.pRefString, b.pRefString);
    EXPECT_EQ(b.pRefString->m_refCount.load(), 2);
    FREE_RValue(&a);
    EXPECT_EQ(b.pRefString->m_refCount.load(), 1);
    FREE_RValue(&b);
}

// Set... drops what a live value holds; Init... writes over raw storage and
// leaves the old record alone (the caller owns that count).
TEST_F(RValueTest, SetReleasesTheOldValueAndInitDoesNot) {
    RValue keep = Str("text");
    RefString* rec = keep.pRefString;
    struct Case {
        const char* name;
        void (*write)(RValue&);
        uint32_t kind;
        int64_t payload;
    };
    const Case cases[] = {
        {"SetUndefined", [](RValue& v) { SetUndefined(v); }, VALUE_UNDEFINED, 0},
        {"SetUnset", [](RValue& v) { SetUnset(v); }, VALUE_UNSET, 0},
        {"SetReal", [](RValue& v) { SetReal(v, 0.0); }, VALUE_REAL, 0},
        {"SetBool", [](RValue& v) { SetBool(v, false); }, VALUE_BOOL, 0},
        {"SetInt32", [](RValue& v) { SetInt32(v, -1); }, VALUE_INT32, 0xFFFFFFFFLL},
        {"SetInt64", [](RValue& v) { SetInt64(v, -1); }, VALUE_INT64, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue v = Unset();
        COPY_RValue(&v, &keep);
        v.flags = RVALUE_FLAG_WRITABLE;
        ASSERT_EQ(rec->m_refCount.load(), 2);
        c.write(v);
        EXPECT_EQ(rec->m_refCount.load(), 1);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.v64, c.payload);
        EXPECT_EQ(v.flags, 0u);
    }

    RValue raw = keep;
    raw.flags = RVALUE_FLAG_WRITABLE;
    InitReal(raw, 2.5);
    EXPECT_EQ(rec->m_refCount.load(), 1) << "raw storage: nothing released";
    EXPECT_EQ(raw.kind, VALUE_REAL);
    EXPECT_EQ(raw.val, 2.5);
    EXPECT_EQ(raw.flags, 0u);
    FREE_RValue(&keep);
}

// Compound assignment changes a struct slot's kind in place: the attribute
// bits stay.
TEST_F(RValueTest, KeepFlagsWritesReleaseButKeepTheFlags) {
    RValue v = Str("text");
    RefString* rec = v.pRefString;
    rec->inc();
    v.flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE;
    SetRealKeepFlags(v, 3.0);
    EXPECT_EQ(rec->m_refCount.load(), 1);
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.val, 3.0);
    EXPECT_EQ(v.flags, RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE);
    SetInt64KeepFlags(v, 7);
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.v64, 7);
    EXPECT_EQ(v.flags, RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE);
    rec->dec();
}

TEST_F(RValueTest, KindTests) {
    struct Row {
        uint32_t kind;
        bool numeric, primitive, collectable;
    };
    const Row rows[] = {
        {VALUE_REAL, true, true, false},       {VALUE_STRING, false, true, false},
        {VALUE_ARRAY, false, false, true},     {VALUE_PTR, false, false, false},
        {VALUE_VEC3, false, false, false},     {VALUE_UNDEFINED, false, true, false},
        {VALUE_OBJECT, false, false, true},    {VALUE_INT32, true, true, false},
        {VALUE_INT64, true, true, false},      {VALUE_ACCESSOR, false, false, true},
        {VALUE_NULL, false, true, false},      {VALUE_BOOL, true, true, false},
        {VALUE_ITERATOR, false, false, false}, {VALUE_REF, true, true, false},
        {VALUE_UNSET, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(RValueIsNumericKind(r.kind), r.numeric);
        EXPECT_EQ(RValueIsPrimitiveKind(r.kind), r.primitive);
        EXPECT_EQ(RValueIsCollectableKind(r.kind), r.collectable);
    }
    // The data structures' nesting bits are not part of the kind.
    EXPECT_EQ(KindOf(Make(VALUE_REAL | KIND_FLAG_NESTED_MAP)), VALUE_REAL);
    EXPECT_EQ(KindOf(Make(VALUE_REAL | KIND_FLAG_NESTED_LIST)), VALUE_REAL);
}

TEST_F(RValueTest, ReleaseOfNullStringTouchesNothing) {
    RValue s = Unset();
    s.kind = VALUE_STRING;
    s.pRefString = nullptr;
    FREE_RValue(&s);
    EXPECT_EQ(s.pRefString, nullptr);
    EXPECT_EQ(s.kind, VALUE_STRING);
}

TEST_F(RValueTest, ReleaseStampsOwnerlessArray) {
    RValue a = ArrayOf({});
    RefDynamicArrayOfRValue* arr = Track(a);
    RValue b = Unset();
    COPY_RValue(&b, &a); // stamps owner 0, i.e. none
    g_CurrentArrayOwner = 77;
    FREE_RValue(&b);
    EXPECT_EQ(Array_GetOwner(arr), 77);
    EXPECT_EQ(Array_GetRef(arr), 1);
    EXPECT_EQ(b.pRefArray, arr) << "the payload is left as it was";
}

TEST_F(RValueTest, OwnedPointerIsDeletedOnlyByExplicitRelease) {
    struct Owned : OvObjectBase {
        explicit Owned(bool* gone) : OvObjectBase(0, VALUE_UNSET), m_gone(gone) {}
        ~Owned() override { *m_gone = true; }
        bool* m_gone;
    };
    bool gone = false;
    RValue p = Unset();
    p.kind = VALUE_PTR;
    p.flags = RVALUE_FLAG_OWNED_PTR;
    p.ptr = static_cast<CInstanceBase*>(new Owned(&gone));
    FREE_RValue(&p); // ptr is not a reference kind
    EXPECT_FALSE(gone);
    FREE_RValue__Pre(&p);
    EXPECT_TRUE(gone);
}

TEST_F(RValueTest, DeepCopyMakesIndependentArray) {
    RValue a = ArrayOf({1, 2});
    Track(a);
    g_CurrentArrayOwner = 5;
    RValue b = Unset();
    DEEP_COPY_RValue(&b, &a);
    Track(b);
    ASSERT_NE(b.pRefArray, a.pRefArray);
    EXPECT_EQ(Array_GetRef(a.pRefArray), 1);
    EXPECT_EQ(Array_GetRef(b.pRefArray), 1);
    EXPECT_EQ(Array_GetOwner(b.pRefArray), 5);
    Array_GetEntry(b.pRefArray, 0)->val = 9;
    EXPECT_EQ(Array_GetEntry(a.pRefArray, 0)->val, 1);
}

TEST_F(RValueTest, KindNames) {
    struct Case {
        uint32_t kind;
        const char* name;
    } cases[] = {{VALUE_REAL, "number"},
                 {VALUE_STRING, "string"},
                 {VALUE_PTR, "ptr"},
                 {VALUE_VEC3, "vec3"},
                 {VALUE_UNDEFINED, "undefined"},
                 {VALUE_OBJECT, "struct"},
                 {VALUE_INT32, "int32"},
                 {VALUE_VEC44, "vec44"},
                 {VALUE_INT64, "int64"},
                 {VALUE_ACCESSOR, "accessor"},
                 {VALUE_NULL, "null"},
                 {VALUE_BOOL, "bool"},
                 {VALUE_ITERATOR, "iterator"},
                 {VALUE_REF, "ref"},
                 {VALUE_UNSET, "unknown"},
                 {16, "unknown"},
                 {VALUE_ARRAY, "array"},
                 {VALUE_VEC4, "vec4"}};
    for (const Case& c : cases) {
        RValue v = Unset();
        v.kind = c.kind;
        EXPECT_STREQ(KindName(&v), c.name) << c.kind;
    }
    OvObjectBase method(0, VALUE_UNSET);
    method.m_kind = OBJECT_KIND_SCRIPTREF;
    RValue m = Unset();
    m.kind = VALUE_OBJECT;
    m.pObj = &method;
    EXPECT_STREQ(KindName(&m), "method");
}

TEST_F(RValueTest, SerialisedBytesPerKind) {
    RValue boolTrue = Num(1.0);
    boolTrue.kind = VALUE_BOOL;
    RValue int32 = Unset();
    int32.kind = VALUE_INT32;
    int32.v64 = 0x12345678FFFFFFFFll; // the high word is not part of the value
    RValue nullString = Unset();
    nullString.kind = VALUE_STRING;
    nullString.pRefString = nullptr;
    RValue int64 = Unset();
    int64.kind = VALUE_INT64;
    int64.v64 = 0x0102030405060708ll;
    RValue object = Unset();
    object.kind = VALUE_OBJECT;
    object.pObj = nullptr;
    RValue str = Str("hi");
    struct Case {
        const char* name;
        RValue value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"unset", Unset(), {0xFF, 0xFF, 0xFF, 0x00}},
        {"bool", boolTrue, {13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"int32", int32, {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"number", Num(-2.0), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"string", str, {1, 0, 0, 0, 'h', 'i', 0}},
        {"null string", nullString, {1, 0, 0, 0, 4, 0}},
        {"int64", int64, {10, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"struct", object, {6, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Serialised(c.value), c.bytes) << c.name;
    FREE_RValue(&str);
}

TEST_F(RValueTest, RoundTripsKeepKindAndPayload) {
    RValue boolFalse = Num(0.0);
    boolFalse.kind = VALUE_BOOL;
    RValue ref = Unset();
    ref.kind = VALUE_REF;
    ref.v64 = 0x7FF8000000001234ll;
    RValue int32 = Unset();
    int32.kind = VALUE_INT32;
    int32.v32 = -1;
    for (const RValue& v : {Num(3.25), boolFalse, ref, int32, Unset()}) {
        RValue back = ReadBack(Serialised(v));
        EXPECT_EQ(back.kind, v.kind);
        if (v.kind == VALUE_INT32) {
            EXPECT_EQ(back.v32, v.v32);
        } else if (v.kind != VALUE_UNSET) {
            EXPECT_EQ(back.v64, v.v64);
        }
    }
    RValue s = Str("text");
    RValue back = ReadBack(Serialised(s));
    ASSERT_EQ(back.kind, VALUE_STRING);
    EXPECT_NE(back.pRefString, s.pRefString);
    EXPECT_STREQ(back.pRefString->get(), "text");
    FREE_RValue(&s);
    FREE_RValue(&back);
}

TEST_F(RValueTest, ArrayOfTwoNumbersBytesAndRoundTrip) {
    RValue a = ArrayOf({1.0, 2.0});
    Track(a);
    std::vector<uint8_t> bytes = Serialised(a);
    std::vector<uint8_t> expected = {2, 0, 0, 0, 2, 0, 0, 0,                   //
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, //
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0x40};
    EXPECT_EQ(bytes, expected);
    g_CurrentArrayOwner = 9;
    RValue back = ReadBack(bytes);
    RefDynamicArrayOfRValue* arr = Track(back);
    ASSERT_EQ(back.kind, VALUE_ARRAY);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(Array_GetRef(arr), 1);
    EXPECT_EQ(Array_GetOwner(arr), 0);
    ASSERT_EQ(Array_GetLength(arr), 2);
    EXPECT_EQ(Array_GetEntry(arr, 0)->val, 1.0);
    EXPECT_EQ(Array_GetEntry(arr, 1)->val, 2.0);
}

TEST_F(RValueTest, NullArrayWritesCountZeroAndReadsBackEmpty) {
    RValue a = Unset();
    a.kind = VALUE_ARRAY;
    a.pRefArray = nullptr;
    std::vector<uint8_t> bytes = Serialised(a);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}));
    // A following value must still be read in step.
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x00});
    Buffer_Standard buffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
    memcpy(buffer.GetData(), bytes.data(), bytes.size());
    RValue first = Unset(), second = Num(1);
    first.DeSerialise(&buffer);
    second.DeSerialise(&buffer);
    Track(first);
    ASSERT_EQ(first.kind, VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(first.pRefArray), 0);
    EXPECT_EQ(second.kind, VALUE_UNSET);
}

TEST_F(RValueTest, BrokenInputReadsAsUndefined) {
    std::vector<uint8_t> deep;
    for (int i = 0; i < kRValueMaxSerialDepth + 1; ++i)
        deep.insert(deep.end(), {2, 0, 0, 0, 1, 0, 0, 0});
    deep.insert(deep.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short kind", {0, 0}},
        {"number cut short", {0, 0, 0, 0, 1, 2, 3}},
        {"negative count", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"count beyond the data", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},
        {"element cut short", {2, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0}},
        {"unknown kind", {0x20, 0, 0, 0}},
        {"too deep", deep},
    };
    for (const Case& c : cases) {
        RValue v = ReadBack(c.bytes);
        EXPECT_EQ(v.kind, VALUE_UNDEFINED) << c.name;
    }
}

TEST_F(RValueTest, PointerReadFromBufferIsNeverOwned) {
    RValue p = Unset();
    p.kind = VALUE_PTR;
    p.ptr = reinterpret_cast<void*>(0x1234);
    Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
    p.Serialise(&buffer);
    buffer.SetCursor(0);
    RValue back = Unset();
    back.flags = RVALUE_FLAG_OWNED_PTR | RVALUE_FLAG_WRITABLE;
    back.DeSerialise(&buffer);
    EXPECT_EQ(back.kind, VALUE_PTR);
    EXPECT_EQ(back.flags, RVALUE_FLAG_WRITABLE);
    FREE_RValue__Pre(&back); // would delete 0x1234 if it were owned
}

// Copies on one thread while another releases: every count change lands, and
// the last release frees the record once.
TEST_F(RValueTest, StringCountSurvivesTwoThreads) {
    constexpr int kN = 200000;
    RValue s = Str("shared");
    std::vector<RValue> toRelease(kN), copies(kN);
    for (RValue& v : toRelease)
        COPY_RValue(&v, &s);
    std::atomic<bool> ready{false}, go{false};
    std::thread releaser([&] {
        ready = true;
        while (!go.load()) {
        }
        for (RValue& v : toRelease)
            FREE_RValue(&v);
    });
    while (!ready.load()) {
    }
    go = true;
    for (RValue& v : copies)
        COPY_RValue(&v, &s);
    releaser.join();
    EXPECT_EQ(s.pRefString->m_refCount.load(), kN + 1);
    for (RValue& v : copies)
        FREE_RValue(&v);
    EXPECT_EQ(s.pRefString->m_refCount.load(), 1);
    EXPECT_STREQ(s.pRefString->get(), "shared");
    FREE_RValue(&s);
}

struct NurseryTest : ::testing::Test {
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        g_nStringNurseryTargetSize = 0;
        NurseryReset();
    }
};

TEST_F(NurseryTest, OverflowRaisesTargetAndResetAdoptsIt) {
    g_nStringNurseryTargetSize = 100;
    NurseryReset();
    ASSERT_EQ(g_nStringNurserySize, 100);
    char* a = static_cast<char*>(NurseryAlloc(60));
    EXPECT_EQ(a, g_pStringNursery);
    EXPECT_EQ(g_nStringNurseryFree, 40);
    EXPECT_EQ(static_cast<char*>(NurseryAlloc(10)), a + 60) << "byte-exact, no alignment";

    char* big = static_cast<char*>(NurseryAlloc(50)); // 30 left: overflow
    ASSERT_NE(g_pStringNurseryTemp, nullptr);
    EXPECT_EQ(big, static_cast<char*>(g_pStringNurseryTemp) + 8);
    EXPECT_EQ(g_nStringNurseryTargetSize, 150);
    EXPECT_EQ(g_nStringNurseryFree, 100);
    memset(big, 'x', 50);
    EXPECT_EQ(static_cast<char*>(NurseryAlloc(100)), big + 50)
        << "the overflow block serves the next requests";

    NurseryAlloc(1000); // target 225 is still below 1000: 1500
    EXPECT_EQ(g_nStringNurseryTargetSize, 1500);

    NurseryReset();
    EXPECT_EQ(g_pStringNurseryTemp, nullptr);
    EXPECT_EQ(g_nStringNurserySize, 1500);
    EXPECT_EQ(g_nStringNurseryFree, 1500);
    EXPECT_EQ(g_pCurrStringNursery, g_pStringNursery);
    memset(NurseryAlloc(1500), 0, 1500);
}

} // namespace
