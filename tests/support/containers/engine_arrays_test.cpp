// The engine arrays: cArray insertion and clearing, owning variants, the
// pointer table's slot reuse and growth, and cARRAY_MEMORY's text ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/support/containers/engine_arrays.h"
#include "engine/support/ov_assert.h"

namespace {

struct Tracked {
    static inline std::vector<int> destroyed;
    explicit Tracked(int v) : value(v) {}
    virtual ~Tracked() { destroyed.push_back(value); }
    int value;
};

std::vector<int> Values(const cArray<Tracked*>& a) {
    std::vector<int> out;
    for (uint64_t i = 0; i < a.m_length; ++i)
        out.push_back(a.m_pArray[i] ? a.m_pArray[i]->value : -1);
    return out;
}

TEST(EngineArrays, InsertPlacesElementsAndClearElementChecksTheIndex) {
    Tracked a(1), b(2), c(3);
    cArray<Tracked*> array;
    EXPECT_FALSE(array.ClearElement(0)); // no items yet
    EXPECT_TRUE(array.Insert(0, &b));
    EXPECT_TRUE(array.Insert(0, &a));
    EXPECT_TRUE(array.Insert(2, &c));
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3}));

    g_pAssertHook = [](const char*, const char*, int) {};
    EXPECT_FALSE(array.Insert(4, &a));
    g_pAssertHook = OvAssertDefault;
    EXPECT_EQ(array.m_length, 3u);

    EXPECT_FALSE(array.ClearElement(3));
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(array.ClearElement(1));
    EXPECT_EQ(Values(array), (std::vector<int>{1, -1, 3}));
    Tracked::destroyed.clear();
}

TEST(EngineArrays, OwningArrayDestroysEveryElementOnce) {
    Tracked::destroyed.clear();
    {
        cOwningArrayDelete<Tracked*> array;
        for (int i = 0; i < 4; ++i)
            array.Insert(array.m_length, new Tracked(i));
        EXPECT_TRUE(array.ClearElement(2));
        EXPECT_EQ(Tracked::destroyed, std::vector<int>{2});
        EXPECT_FALSE(array.ClearElement(4));
    }
    EXPECT_EQ(Tracked::destroyed, (std::vector<int>{2, 0, 1, 3}));
    Tracked::destroyed.clear();
}

TEST(EngineArrays, OwningFreeArrayReleasesItsTexts) {
    cOwningArrayFree<char*> array;
    for (const char* text : {"one", "two"}) {
        char* copy = static_cast<char*>(OV_ALLOC(strlen(text) + 1));
        strcpy(copy, text);
        array.Insert(array.m_length, copy);
    }
    EXPECT_TRUE(array.ClearElement(0));
    EXPECT_EQ(array.m_pArray[0], nullptr);
    EXPECT_STREQ(array.m_pArray[1], "two");
}

struct AssertCount {
    static inline std::vector<std::string> conditions;
    static void Record(const char* condition, const char*, int) { conditions.push_back(condition); }
};

TEST(EngineArrays, PointerTableReusesHolesAndGrowsByItsStep) {
    int x[6];
    cARRAY_OF_POINTERS table(2);
    EXPECT_EQ(table.AddPointer(&x[0]), 0);
    EXPECT_EQ(table.Length, 2);
    EXPECT_EQ(table.AddPointer(&x[1]), 1);
    EXPECT_EQ(table.AddPointer(&x[2]), 2);
    EXPECT_EQ(table.Length, 4);
    EXPECT_EQ(table.Count, 3);
    EXPECT_EQ(table.pArray[3], nullptr);
    table.pArray[1] = nullptr;
    EXPECT_EQ(table.AddPointer(&x[3]), 1);
    EXPECT_EQ(table.Count, 3);
    EXPECT_EQ(table.pArray[1], &x[3]);
}

TEST(EngineArrays, PointerTableWithoutGrowthStepRefusesWhenFull) {
    int x[3];
    cARRAY_OF_POINTERS table(0);
    AssertCount::conditions.clear();
    g_pAssertHook = AssertCount::Record;
    EXPECT_EQ(table.AddPointer(&x[0]), -1);
    g_pAssertHook = OvAssertDefault;
    EXPECT_EQ(AssertCount::conditions, std::vector<std::string>{"i < Length"});
    EXPECT_EQ(table.Length, 0);
    EXPECT_EQ(table.Count, 0);
    EXPECT_EQ(table.pArray, nullptr);
}

TEST(EngineArrays, MemoryArrayReleasesOnlyTheTextsItOwns) {
    // Owned texts are large tracked blocks, so their release shows in the
    // manager's in-use figure above the noise of the small table itself.
    static const char loaded[] = "in loaded data";
    ASSERT_FALSE(MemoryManager::IsAllocated(loaded));
    const int64_t textSize = 100000, noise = 4096;
    auto ownedText = [&](char fill) {
        char* text = static_cast<char*>(OV_ALLOC((size_t)textSize));
        memset(text, fill, textSize - 1);
        text[textSize - 1] = 0;
        return text;
    };

    cARRAY_MEMORY<const char*> array;
    array.setLength(3);
    ASSERT_EQ(array.Length, 3);
    EXPECT_EQ(array.pArray[2], nullptr);
    const int64_t before = MemoryManager::m_InUse;
    array.pArray[0] = loaded;
    array.pArray[1] = ownedText('a');
    array.pArray[2] = ownedText('b');
    ASSERT_NEAR(MemoryManager::m_InUse - before, 2 * textSize, noise);

    array.setLength(2); // the entry cut off is released
    EXPECT_NEAR(MemoryManager::m_InUse - before, textSize, noise);
    array.setLength(4);
    EXPECT_EQ(array.pArray[0], loaded);
    EXPECT_EQ(array.pArray[1][0], 'a');
    EXPECT_EQ(array.pArray[3], nullptr);

    array.setLength(0);
    EXPECT_NEAR(MemoryManager::m_InUse - before, 0, noise);
    EXPECT_EQ(array.Length, 0);
    EXPECT_EQ(array.pArray, nullptr);
}

} // namespace
