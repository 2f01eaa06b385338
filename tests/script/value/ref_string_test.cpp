// Shared strings, the text helpers and the string builder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

namespace {

RValue Fresh() {
    RValue v;
    v.kind = VALUE_UNSET;
    v.flags = 0;
    v.v64 = 0;
    return v;
}

TEST(RefString, SetStringCopiesTextAndLeavesFlags) {
    char text[] = "hello";
    RValue v = Fresh();
    v.flags = RVALUE_FLAG_WRITABLE;
    OvSetString(&v, text);
    ASSERT_EQ(v.kind, VALUE_STRING);
    EXPECT_EQ(v.flags, RVALUE_FLAG_WRITABLE);
    EXPECT_NE(v.pRefString->get(), text);
    text[0] = 'j';
    EXPECT_STREQ(v.pRefString->get(), "hello");
    EXPECT_EQ(v.pRefString->size(), 5);
    EXPECT_FALSE(v.pRefString->isConstant());
    EXPECT_EQ(v.pRefString->m_refCount.load(), 1);
    FREE_RValue(&v);

    OvSetString(&v, static_cast<const char*>(nullptr));
    EXPECT_EQ(v.pRefString->get(), nullptr);
    EXPECT_EQ(v.pRefString->size(), 0);
    FREE_RValue(&v);
}

TEST(RefString, ConstantTextOutlivesItsLastValue) {
    // Text on the stack: freeing it would be a fault the allocator catches.
    char text[] = "literal";
    RValue a = Fresh(), b = Fresh();
    OvConstString(&a, text);
    EXPECT_EQ(a.pRefString->get(), text);
    EXPECT_TRUE(a.pRefString->isConstant());
    EXPECT_EQ(a.pRefString->size(), 7);
    COPY_RValue(&b, &a);
    FREE_RValue(&a);
    FREE_RValue(&b);
    EXPECT_STREQ(text, "literal");

    OvConstString(&a, nullptr);
    EXPECT_FALSE(a.pRefString->isConstant());
    EXPECT_EQ(a.pRefString->size(), 0);
    FREE_RValue(&a);
}

// A record lives until its last value goes and its text is freed exactly once
// (the sanitizer build catches a use after free or a second free).
TEST(RefString, TextFreedOnceWithLastValue) {
    std::string big(4000, 'q');
    int64_t before = MemoryManager::m_InUse;
    RValue values[4];
    for (RValue& v : values)
        v = Fresh();
    OvSetString(&values[0], big.c_str());
    bool tracked = MemoryManager::m_InUse > before;
    for (int i = 1; i < 4; ++i)
        COPY_RValue(&values[i], &values[0]);
    EXPECT_EQ(values[0].pRefString->m_refCount.load(), 4);
    for (int i = 0; i < 3; ++i) {
        FREE_RValue(&values[i]);
        EXPECT_EQ(values[i].pRefString, nullptr);
        EXPECT_EQ(values[3].pRefString->get(), big);
    }
    FREE_RValue(&values[3]);
    if (tracked) {
        EXPECT_EQ(MemoryManager::m_InUse, before);
    }
}

TEST(RefString, CreateStringReleasesOldAndSharesRecord) {
    RValue a = Fresh(), b = Fresh();
    OvSetString(&a, "first");
    b.flags = 7;
    OvCreateString(&b, "second");
    EXPECT_EQ(b.flags, 0u);
    OvCreateString(&a, b.pRefString);
    EXPECT_EQ(a.pRefString, b.pRefString);
    EXPECT_EQ(b.pRefString->m_refCount.load(), 2);
    OvCreateString(&a, "third");
    EXPECT_EQ(b.pRefString->m_refCount.load(), 1);
    EXPECT_STREQ(a.pRefString->get(), "third");
    FREE_RValue(&a);
    FREE_RValue(&b);
}

TEST(RefString, AddString) {
    struct Case {
        const char *a, *b, *joined;
    } cases[] = {{"ab", "cd", "abcd"},
                 {"ab", nullptr, "ab"},
                 {nullptr, "cd", "cd"},
                 {"", "", ""},
                 {nullptr, nullptr, nullptr}};
    for (const Case& c : cases) {
        char* r = OvFRL_AddString(c.a, c.b);
        if (c.joined == nullptr) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_STREQ(r, c.joined);
            EXPECT_NE(r, c.a);
            EXPECT_NE(r, c.b);
        }
        OvFree(r);
    }
}

TEST(RefString, StrDupAndStrnlen) {
    EXPECT_EQ(OvStrDup(nullptr), nullptr);
    char* d = OvStrDup("dup");
    EXPECT_STREQ(d, "dup");
    OvStrFree(d);

    char noZero[10];
    memset(noZero, 'x', sizeof noZero);
    EXPECT_EQ(Ovstrnlen(noZero, 10), 10);
    EXPECT_EQ(Ovstrnlen("abc", 10), 3);
    EXPECT_EQ(Ovstrnlen("abc", 2), 2);
}

TEST(RefString, BuilderGrowsByHalf) {
    OvStrBuilder b{};
    EXPECT_STREQ(b.text(), "");
    char* at = b.ensureSpace(4);
    EXPECT_EQ(b.m_capacity, 6);
    memcpy(at, "abc", 4);
    b.m_len += 3;
    at = b.ensureSpace(11);
    EXPECT_EQ(b.m_capacity, 21);
    EXPECT_EQ(at, b.m_buf + 3);
    memcpy(at, "0123456789", 11);
    b.m_len += 10;
    EXPECT_STREQ(b.text(), "abc0123456789");
    char* same = b.m_buf;
    b.ensureSpace(7); // 21 - 13 - 1 = 7: fits
    EXPECT_EQ(b.m_buf, same);
    EXPECT_EQ(b.m_capacity, 21);
    OvFree(b.m_buf);
}

} // namespace
