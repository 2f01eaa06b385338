// The data-structure text form: exact bytes, round trips, older versions,
// the map's colon form, and refusal of foreign, truncated or malformed texts.
#include "tests/support/ds_test_values.h"

#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/script_array.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/ds/ds_priority.h"
#include "engine/support/ds/ds_queue.h"
#include "engine/support/ds/ds_stack.h"
#include "engine/support/ds/ds_text_form.h"
#include "engine/support/bytes/stream.h"

namespace {

using namespace dstest;

std::vector<std::string> g_lines;
void Listen(bool, const char* text) {
    g_lines.push_back(text);
}

struct DsTextFormTest : DsTest {
    void SetUp() override {
        DsTest::SetUp();
        g_lines.clear();
        g_pConsoleListener = Listen;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        DsTest::TearDown();
    }
};

// Little-endian hex of an int32.
std::string I32(int32_t n) {
    char b[9];
    uint32_t u = (uint32_t)n;
    snprintf(b, sizeof b, "%02X%02X%02X%02X", u & 255, (u >> 8) & 255, (u >> 16) & 255, u >> 24);
    return b;
}

TEST_F(DsTextFormTest, ExactLayouts) {
    CDS_List l;
    Val one(1), a("a");
    l.Add(&one.v);
    l.Add(&a.v);
    EXPECT_EQ(Take([&] {
                  char* t;
                  l.WriteToString(&t);
                  return t;
              }()),
              "2F0100000200000000000000000000000000F03F010000000100000061");
    CDS_Stack s;
    Val five(5);
    s.Push(&five.v);
    EXPECT_EQ(Take([&] {
                  char* t;
                  s.WriteToString(&t);
                  return t;
              }()),
              "6700000001000000000000000000000000001440");
    CDS_Priority p;
    Val two(2);
    p.Add(&a.v, &two.v);
    EXPECT_EQ(Take([&] {
                  char* t;
                  p.WriteToString(&t);
                  return t;
              }()),
              I32(503) + I32(1) + I32(0) + "0000000000000040" + I32(1) + I32(1) + "61");
    CDS_Map m;
    Val flag = Val::Kind(VALUE_BOOL, 0);
    flag.v.val = 1;
    m.Add(&a.v, &flag.v);
    EXPECT_EQ(Take([&] {
                  char* t;
                  m.WriteToString(&t);
                  return t;
              }()),
              I32(403) + I32(1) + I32(1) + I32(1) + "61" + I32(13) + "000000000000F03F");
}

TEST_F(DsTextFormTest, QueueKeepsTakenSlotsAndRestoresHeadAndEnd) {
    CDS_Queue q;
    for (int i = 0; i < 3; ++i) {
        Val v(i);
        q.Enqueue(&v.v);
    }
    q.Dequeue();
    std::string text = Take([&] {
        char* t;
        q.WriteToString(&t);
        return t;
    }());
    EXPECT_EQ(text.substr(0, 32), I32(203) + I32(3) + I32(1) + I32(16));
    CDS_Queue back;
    ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
    EXPECT_EQ(back.m_head, 1);
    EXPECT_EQ(back.m_end, 3);
    EXPECT_EQ(back.Dequeue()->val, 1);
    EXPECT_EQ(back.Dequeue()->val, 2);
}

TEST_F(DsTextFormTest, ValuesRoundTrip) {
    // [[1, 2], [3]], an int64, an int32, a ptr, undefined and a marked map index.
    RValue nested;
    nested.kind = VALUE_UNDEFINED;
    CStream build;
    build.WriteInteger(VALUE_ARRAY);
    build.WriteInteger(2);
    build.WriteInteger(VALUE_ARRAY);
    build.WriteInteger(2);
    build.WriteInteger(VALUE_REAL);
    build.WriteReal(1);
    build.WriteInteger(VALUE_REAL);
    build.WriteReal(2);
    build.WriteInteger(VALUE_ARRAY);
    build.WriteInteger(1);
    build.WriteInteger(VALUE_REAL);
    build.WriteReal(3);
    build.SetPosition(0);
    ASSERT_TRUE(ReadValue(&nested, &build, 0));

    CDS_List l;
    Val i64 = Val::Kind(VALUE_INT64, 1LL << 40), i32 = Val::Kind(VALUE_INT32, 77),
        ptr = Val::Kind(VALUE_PTR, 0x1234), undef, marked = Val::Kind(KIND_FLAG_NESTED_MAP | VALUE_REAL, 0);
    marked.v.val = 4;
    l.Add(&nested);
    for (Val* v : {&i64, &i32, &ptr, &undef, &marked})
        l.Add(&v->v);
    FREE_RValue(&nested);
    std::string text = Take([&] {
        char* t;
        l.WriteToString(&t);
        return t;
    }());
    CDS_List back;
    ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
    ASSERT_EQ(back.Size(), 6);
    RefDynamicArrayOfRValue* outer = back.GetValue(0)->pRefArray;
    ASSERT_EQ(back.GetValue(0)->kind, VALUE_ARRAY);
    ASSERT_EQ(outer->length, 2);
    EXPECT_EQ(outer->m_Array[0].pRefArray->length, 2);
    EXPECT_EQ(outer->m_Array[0].pRefArray->m_Array[1].val, 2);
    EXPECT_EQ(outer->m_Array[1].pRefArray->m_Array[0].val, 3);
    EXPECT_EQ(back.GetValue(1)->kind, VALUE_INT64);
    EXPECT_EQ(back.GetValue(1)->v64, 1LL << 40);
    EXPECT_EQ(back.GetValue(2)->v32, 77);
    EXPECT_EQ(back.GetValue(3)->ptr, (void*)0x1234);
    EXPECT_EQ(back.GetValue(4)->kind, VALUE_UNDEFINED);
    EXPECT_EQ(back.GetValue(5)->kind, VALUE_REAL); // the mark is gone
    EXPECT_EQ(back.GetValue(5)->val, 4);
    EXPECT_NE(back.m_pProxy, nullptr);
}

TEST_F(DsTextFormTest, OlderVersionsAndLegacyReading) {
    // Marker 302: an array of length 1 is the flat array that follows.
    std::string v3 = I32(302) + I32(1) + I32(2) + I32(1) + I32(2) + I32(0) + "000000000000F03F" + I32(0) +
                     "0000000000000040";
    CDS_List l;
    ASSERT_TRUE(l.ReadFromString(v3.c_str(), false));
    ASSERT_EQ(l.GetValue(0)->kind, VALUE_ARRAY);
    EXPECT_EQ(l.GetValue(0)->pRefArray->length, 2);
    EXPECT_EQ(l.GetValue(0)->pRefArray->m_Array[1].val, 2);
    // Marker 101 (version 2): a struct kind reads as undefined, never as a null struct.
    std::string v2 = I32(101) + I32(2) + I32(6) + I32(7);
    CDS_Stack s;
    ASSERT_TRUE(s.ReadFromString(v2.c_str(), false));
    EXPECT_EQ(s.m_pValues[0].kind, VALUE_UNDEFINED);
    EXPECT_EQ(s.m_pValues[1].kind, VALUE_INT32);
    EXPECT_EQ(s.m_pValues[1].v32, 0);
    // Legacy: every kind word has a real and a string after it.
    std::string legacy = I32(103) + I32(2) + I32(1) + "0000000000000000" + I32(2) + "6869" + I32(7) +
                         "0000000000001440" + I32(0);
    ASSERT_TRUE(s.ReadFromString(legacy.c_str(), true));
    EXPECT_EQ(Text(&s.m_pValues[0]), "hi");
    EXPECT_EQ(s.m_pValues[1].kind, VALUE_REAL);
    EXPECT_EQ(s.m_pValues[1].val, 5);
}

TEST_F(DsTextFormTest, UnsupportedKindsAreLoggedAndReadAsUndefined) {
    OvObjectBase* obj = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    RValue st;
    st.pObj = obj;
    st.flags = 0;
    st.kind = VALUE_OBJECT;
    CStream stream;
    WriteValue(&stream, &st);
    EXPECT_EQ(stream.GetPosition(), 4);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "Attempting to WriteValue for unsupported type 6\n");
    std::string text = I32(303) + I32(1) + I32(6);
    CDS_List l;
    ASSERT_TRUE(l.ReadFromString(text.c_str(), false));
    EXPECT_EQ(l.GetValue(0)->kind, VALUE_UNDEFINED);
    EXPECT_EQ(g_lines.back(), "Attempting to ReadValue for unsupported type 6\n");
    OvObjectBase::Free(obj, false);
}

TEST_F(DsTextFormTest, ForeignTruncatedAndMalformedTextsLeaveTheStructure) {
    CDS_Stack s;
    Val keep("keep");
    s.Push(&keep.v);
    std::string good = I32(103) + I32(2) + I32(0) + "000000000000F03F" + I32(1) + I32(3) + "616263";
    const std::vector<std::string> bad = {
        I32(202) + I32(0),                           // a queue's marker
        "",                                          // nothing
        good.substr(0, good.size() - 2),             // string cut short
        good.substr(0, 30),                          // value cut short
        I32(103) + I32(0x7FFFFFFF) + I32(0),         // impossible count
        I32(103) + I32(-1),                          // negative count
        I32(103) + I32(1) + I32(1) + I32(-5),        // negative text length
        good.substr(0, 20) + "ZZ" + good.substr(22), // not hex in the middle
    };
    for (const std::string& text : bad) {
        EXPECT_FALSE(s.ReadFromString(text.c_str(), false)) << text;
        ASSERT_EQ(s.Size(), 1) << text;
        EXPECT_EQ(Text(s.Top()), "keep");
    }
    EXPECT_TRUE(s.ReadFromString(good.c_str(), false));
    EXPECT_EQ(Text(s.Top()), "abc");

    // Queue head and end must lie inside the slots.
    CDS_Queue q;
    EXPECT_FALSE(q.ReadFromString((I32(203) + I32(5) + I32(0) + I32(1) + I32(5)).c_str(), false));
    EXPECT_FALSE(q.ReadFromString((I32(203) + I32(0) + I32(1) + I32(1) + I32(5)).c_str(), false));

    // Arrays nested past the limit are refused rather than recursed into.
    std::string deep = I32(303) + I32(1);
    for (int i = 0; i < 200; ++i)
        deep += I32(2) + I32(1);
    deep += I32(5);
    CDS_List l;
    EXPECT_FALSE(l.ReadFromString(deep.c_str(), false));

    // A map is emptied first whatever the text holds.
    CDS_Map m;
    m.Add(&keep.v, &keep.v);
    EXPECT_FALSE(m.ReadFromString((I32(503) + I32(0)).c_str(), false));
    EXPECT_TRUE(m.Empty());
    m.Add(&keep.v, &keep.v);
    EXPECT_FALSE(m.ReadFromString((I32(403) + I32(2) + I32(5)).c_str(), false));
    EXPECT_TRUE(m.Empty());
}

TEST_F(DsTextFormTest, ArrayInsideItselfWritesAFiniteText) {
    RValue a;
    a.pRefArray = ARRAY_RefAlloc();
    a.flags = 0;
    a.kind = VALUE_ARRAY;
    Array_SetLength(a.pRefArray, 2);
    COPY_RValue(&a.pRefArray->m_Array[0], &a);
    a.pRefArray->m_Array[1].val = 8;
    CDS_List l;
    l.Add(&a);
    std::string text = Take([&] {
        char* t;
        l.WriteToString(&t);
        return t;
    }());
    EXPECT_EQ(text, I32(303) + I32(1) + I32(2) + I32(2) + I32(2) + I32(0) + I32(0) + "0000000000002040");
    CDS_List back;
    EXPECT_TRUE(back.ReadFromString(text.c_str(), false));
    FREE_RValue(&a.pRefArray->m_Array[0]);
    FREE_RValue(&a);
}

TEST_F(DsTextFormTest, MapColonForm) {
    CDS_Map m;
    ASSERT_TRUE(m.ReadFromString("2:3FF0000000000000:6869", false));
    ASSERT_EQ(m.Size(), 1);
    Val one(1);
    EXPECT_EQ(Text(&m.Find(&one.v)->m_value), "hi");
    // Two entries, string key; an over-long number keeps to its 8 bytes.
    ASSERT_TRUE(m.ReadFromString("1:6B:4000000000000000FFFF,0:4008000000000000:4010000000000000", false));
    Val k("k"), three(3);
    EXPECT_EQ(m.Find(&k.v)->m_value.val, 2);
    EXPECT_EQ(m.Find(&three.v)->m_value.val, 4);
    // A text ending right after a key stops there.
    ASSERT_TRUE(m.ReadFromString("0:3FF0000000000000", false));
    EXPECT_TRUE(m.Empty());
    ASSERT_TRUE(m.ReadFromString("3:", false));
    EXPECT_TRUE(m.Empty());
    EXPECT_FALSE(m.ReadFromString("3", false));
}

TEST_F(DsTextFormTest, MapRoundTripKeepsOrder) {
    CDS_Map m;
    for (int i = 0; i < 40; ++i) {
        Val k(i), v(std::to_string(i).c_str());
        m.Add(&k.v, &v.v);
    }
    std::string text = Take([&] {
        char* t;
        m.WriteToString(&t);
        return t;
    }());
    CDS_Map back;
    ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
    EXPECT_EQ(Take([&] {
                  char* t;
                  back.WriteToString(&t);
                  return t;
              }()),
              text);
}

} // namespace
