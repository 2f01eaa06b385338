// CHashMap: growth, replace, Robin Hood lookups, backward-shift delete, shrink,
// clear, key hashes, and keys whose hashes collide in the stored 31 bits; and the
// chained integer-keyed table Hash<T>.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/support/containers/hash_map.h"
#include "engine/support/containers/hash_table.h"
#include "engine/support/ov_assert.h"

namespace {

using IntMap = CHashMap<int, int, 3>;

// The first `count` keys from `start` up whose home slot under `mask` is `home`.
std::vector<int> KeysWithHome(int mask, int home, int count, int start = 1) {
    std::vector<int> keys;
    for (int k = start; (int)keys.size() < count; ++k)
        if ((int)(IntMap::StoredHash(k) & (uint32_t)mask) == home) keys.push_back(k);
    return keys;
}

// Inverse of an odd number modulo 2^32 (Newton's iteration).
constexpr uint32_t InverseOdd(uint32_t a) {
    uint32_t x = a;
    for (int i = 0; i < 5; ++i)
        x *= 2u - a * x;
    return x;
}

TEST(HashMap, KeyHashesFollowTheirKeyType) {
    EXPECT_EQ(CHashMapCalculateHash(1), 0x9E3779B2u);
    EXPECT_EQ(CHashMapCalculateHash(-1), 0x61C8864Fu + 1u);
    EXPECT_EQ(CHashMapCalculateHash((uint64_t)1), 0x9E3779B9u + 1u);
    EXPECT_EQ(CHashMapCalculateHash((uint64_t)1 << 32), 0x7F4A7C55u + 1u);
    EXPECT_EQ(CHashMapCalculateHash(reinterpret_cast<void*>(0x12345600)), 0x123456u + 1u);
    EXPECT_EQ(CHashMapCalculateHash(reinterpret_cast<OvObjectBase*>(0x1000)), 0x40u * 7u + 1u);
    EXPECT_EQ(CHashMapCalculateHash(reinterpret_cast<unsigned char*>(0x1000)), 0x1001u);
    EXPECT_EQ(CHashMapCalculateHash("tag"), murmurhash("tag", 3, 0));
}

TEST(HashMap, GrowsPastSixTenthsAtTheDocumentedThresholds) {
    IntMap map;
    EXPECT_EQ(map.m_curSize, 8);
    EXPECT_EQ(map.m_growThreshold, 4);
    for (int k = 0; k < 5; ++k)
        map.Insert(k, k);
    EXPECT_EQ(map.m_curSize, 8);
    map.Insert(5, 5); // count 5 > 4: grows before storing the sixth
    EXPECT_EQ(map.m_curSize, 16);
    EXPECT_EQ(map.m_numUsed, 6);

    const std::vector<std::pair<int, int>> expected = {{8, 4},    {16, 9},    {32, 19},  {64, 38},
                                                       {128, 76}, {256, 153}, {512, 307}};
    IntMap grown;
    std::vector<std::pair<int, int>> seen = {{grown.m_curSize, grown.m_growThreshold}};
    for (int k = 0; grown.m_curSize < 512 || grown.m_numUsed < 10; ++k) {
        grown.Insert(k, -k);
        if (grown.m_curSize != seen.back().first) seen.push_back({grown.m_curSize, grown.m_growThreshold});
    }
    EXPECT_EQ(seen, expected);
    for (int k = 0; k < grown.m_numUsed; ++k) {
        ASSERT_NE(grown.Find(k), nullptr) << k;
        EXPECT_EQ(*grown.Find(k), -k);
    }
}

struct DeleteLog {
    static inline std::vector<std::pair<int, int>> calls;
    static void Record(int* key, int* value) { calls.push_back({*key, *value}); }
};

TEST(HashMap, ReplaceKeepsTheCountAndReportsTheOldEntryOnce) {
    IntMap map;
    map.m_deleter = DeleteLog::Record;
    DeleteLog::calls.clear();
    map.Insert(7, 70);
    map.Insert(8, 80);
    map.Insert(7, 71);
    EXPECT_EQ(map.m_numUsed, 2);
    EXPECT_EQ(*map.Find(7), 71);
    EXPECT_EQ(DeleteLog::calls, (std::vector<std::pair<int, int>>{{7, 70}}));

    EXPECT_TRUE(map.Delete(8));
    EXPECT_FALSE(map.Delete(8));
    EXPECT_EQ(DeleteLog::calls, (std::vector<std::pair<int, int>>{{7, 70}, {8, 80}}));
    EXPECT_EQ(map.m_numUsed, 1);
}

TEST(HashMap, DeleteShiftsTheRunBackSoEveryOtherKeyIsFound) {
    // Five keys with one home slot make one run; a sixth key homed inside the
    // run is displaced behind it. Delete each position in turn.
    std::vector<int> run = KeysWithHome(15, 3, 5);
    int displaced = KeysWithHome(15, 5, 1)[0];
    run.push_back(displaced);
    for (size_t victim = 0; victim < run.size(); ++victim) {
        CHashMap<int, int, 4> map;
        for (int k : run)
            map.Insert(k, k * 10);
        ASSERT_EQ(map.m_curSize, 16);
        ASSERT_EQ(map.FindPosition(displaced), 8);

        ASSERT_TRUE(map.Delete(run[victim])) << victim;
        EXPECT_EQ(map.m_numUsed, 5);
        EXPECT_EQ(map.Find(run[victim]), nullptr);
        for (int k : run) {
            if (k == run[victim]) continue;
            ASSERT_NE(map.Find(k), nullptr) << "victim " << victim << " key " << k;
            EXPECT_EQ(*map.Find(k), k * 10);
        }
        EXPECT_EQ(map.m_elements[8].hash, 0u) << "the run ends one slot earlier";
    }
}

TEST(HashMap, AbsentKeyLookupStopsAtTheFirstResidentNearerHome) {
    // Slots 2..4 hold three keys homed at 2, slot 5 one homed at 4 (distance 1).
    // An absent key homed at 2 reaches slot 5 with probe count 3 > 1 and stops.
    std::vector<int> home2 = KeysWithHome(15, 2, 4);
    int home4 = KeysWithHome(15, 4, 1)[0];
    CHashMap<int, int, 4> map;
    for (int i = 0; i < 3; ++i)
        map.Insert(home2[i], i);
    map.Insert(home4, 4);
    ASSERT_EQ(map.FindPosition(home4), 5);

    int absent = home2[3];
    EXPECT_EQ(map.FindPosition(absent), -1);
    // Plant the absent key past the stop: a lookup that walked on to the
    // empty slot would find it.
    map.m_elements[6] = {99, absent, CHashMap<int, int, 4>::StoredHash(absent)};
    EXPECT_EQ(map.FindPosition(absent), -1);
}

TEST(HashMap, ShrinkRebuildsAtTheTargetOrLeavesALargerTargetAlone) {
    struct Case {
        int keys; // inserted
        int keep; // left after deleting the rest
        int sizeBefore;
        int sizeAfter;
        bool rebuilt;
    };
    const Case cases[] = {
        {39, 5, 64, 16, true},   // target 8 -> 16
        {20, 20, 32, 32, false}, // target 33 -> 64 is larger
        {9, 9, 16, 16, true},    // target 15 -> 16: rebuilt in place, compacted
    };
    for (const Case& c : cases) {
        IntMap map;
        for (int k = 0; k < c.keys; ++k)
            map.Insert(k, k + 100);
        for (int k = c.keep; k < c.keys; ++k)
            map.Delete(k);
        ASSERT_EQ(map.m_curSize, c.sizeBefore) << c.keys;
        ASSERT_EQ(map.m_numUsed, c.keep);
        const void* before = map.m_elements;
        map.Shrink();
        EXPECT_EQ(map.m_curSize, c.sizeAfter) << c.keys;
        EXPECT_EQ(map.m_elements != before, c.rebuilt) << c.keys;
        EXPECT_EQ(map.m_numUsed, c.keep);
        EXPECT_EQ(map.m_growThreshold, (int)((float)c.sizeAfter * 0.6f));
        for (int k = 0; k < c.keep; ++k) {
            ASSERT_NE(map.Find(k), nullptr) << k;
            EXPECT_EQ(*map.Find(k), k + 100);
        }
    }
}

TEST(HashMap, ClearEmptiesEverySlotAndKeepsTheSize) {
    IntMap map;
    for (int k = 0; k < 40; ++k)
        map.Insert(k, k);
    const int size = map.m_curSize;
    map.Clear();
    EXPECT_EQ(map.m_numUsed, 0);
    EXPECT_EQ(map.m_curSize, size);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(map.Find(k), nullptr) << k;
    map.Insert(7, 70);
    ASSERT_NE(map.Find(7), nullptr);
    EXPECT_EQ(*map.Find(7), 70);
    EXPECT_EQ(map.m_numUsed, 1);
}

TEST(HashMap, TextKeysCompareByContent) {
    CHashMap<const char*, int, 3> map;
    std::string a = "enemy", b = "enemy", c = "boss";
    map.Insert(a.c_str(), 1);
    map.Insert(c.c_str(), 2);
    EXPECT_EQ(map.FindPosition(b.c_str()), map.FindPosition(a.c_str()));
    map.Insert(b.c_str(), 3);
    EXPECT_EQ(map.m_numUsed, 2);
    EXPECT_EQ(*map.Find("enemy"), 3);
    EXPECT_EQ(map.Find("enem"), nullptr);
    EXPECT_TRUE(map.Delete("boss"));
    EXPECT_EQ(map.Find(c.c_str()), nullptr);
}

TEST(HashMap, KeysSharingTheStored31BitHashStayDistinct) {
    // k and k + 2^31 hash to values that differ only in bit 31.
    const int a = 5, b = (int)(5u + 0x80000000u);
    ASSERT_EQ(IntMap::StoredHash(a), IntMap::StoredHash(b));
    IntMap map;
    map.Insert(a, 1);
    map.Insert(b, 2);
    EXPECT_EQ(map.m_numUsed, 2);
    EXPECT_EQ(*map.Find(a), 1);
    EXPECT_EQ(*map.FindCheckKey(b), 2);
    EXPECT_TRUE(map.Delete(b));
    EXPECT_EQ(map.Find(b), nullptr);
    ASSERT_NE(map.Find(a), nullptr);
    EXPECT_EQ(*map.Find(a), 1);
    EXPECT_FALSE(map.DeleteCheckKey(b));
}

TEST(HashMap, KeysWhoseLow31HashBitsAreZeroAreStoredAndFound) {
    // key * 0x9E3779B1 + 1 == 0 (mod 2^31) for these two keys.
    const uint32_t k0 = (0u - InverseOdd(0x9E3779B1u)) & 0x7FFFFFFFu;
    const int zeros[] = {(int)k0, (int)(k0 + 0x80000000u)};
    for (int k : zeros)
        ASSERT_EQ(CHashMapCalculateHash(k) & 0x7FFFFFFFu, 0u) << k;

    IntMap map;
    map.Insert(zeros[0], 10);
    map.Insert(42, 42);
    map.Insert(zeros[1], 11);
    EXPECT_EQ(map.m_numUsed, 3);
    ASSERT_NE(map.Find(zeros[0]), nullptr);
    EXPECT_EQ(*map.Find(zeros[0]), 10);
    ASSERT_NE(map.Find(zeros[1]), nullptr);
    EXPECT_EQ(*map.Find(zeros[1]), 11);
    EXPECT_TRUE(map.Delete(zeros[0]));
    EXPECT_EQ(map.Find(zeros[0]), nullptr);
    EXPECT_EQ(*map.Find(zeros[1]), 11);
    EXPECT_EQ(*map.Find(42), 42);
}

// A value that counts its destructions.
struct Counted {
    static inline int destroyed = 0;
    explicit Counted(int v) : value(v) {}
    virtual ~Counted() { ++destroyed; }
    int value;
};

TEST(HashMapChained, SameKeyFindsTheFirstInsertedAndDeleteRelinksTheBucket) {
    Hash<Counted> table(4);
    Counted::destroyed = 0;
    auto* first = table.Insert(1, new Counted(10));
    table.Insert(1, new Counted(11));
    auto* middle = table.Insert(5, new Counted(50)); // same bucket as 1
    table.Insert(9, new Counted(90));
    EXPECT_EQ(table.m_Count, 4);
    EXPECT_EQ(table.Find(1)->value, 10);
    EXPECT_EQ(table.Find(3), nullptr);

    table.DeleteNode(middle, eDelete_Delete);
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_EQ(table.Find(9)->value, 90);

    table.DeleteNode(first, eDelete_Destruct);
    EXPECT_EQ(Counted::destroyed, 2);
    EXPECT_EQ(table.Find(1)->value, 11);
    EXPECT_EQ(table.m_pHashingTable[1].m_pFirst->m_pObj->value, 11);
    EXPECT_EQ(table.m_pHashingTable[1].m_pLast->m_pObj->value, 90);
    EXPECT_EQ(table.m_Count, 2);
}

TEST(HashMapChained, ClearDisposesByKindAndDestructionDeletesTheRest) {
    Counted::destroyed = 0;
    Counted kept(1);
    {
        Hash<Counted> table(8);
        table.Insert(3, &kept);
        table.Clear(eDelete_None);
        EXPECT_EQ(table.m_Count, 0);
        EXPECT_EQ(table.Find(3), nullptr);
        for (int k = 0; k < 20; ++k)
            table.Insert(k, new Counted(k));
    }
    EXPECT_EQ(Counted::destroyed, 20);
}

// A value whose destruction looks keys up in its table, as the memory
// tracking does in the object table while that table is cleared.
struct LookingUp {
    static inline Hash<LookingUp>* table = nullptr;
    static inline std::vector<std::string> seen; // per destruction: the keys 1, 17, 0 found or not
    virtual ~LookingUp() {
        std::string found;
        for (int k : {1, 17, 0})
            found += table->Find(k) != nullptr ? '+' : '-';
        seen.push_back(found);
    }
};

// Keys 1 and 17 share bucket 1 and key 0 has bucket 0, with 2 buckets (more
// nodes than buckets: looked up through the index) and with 16 (by the chains).
TEST(HashMapChained, LookupsWhileClearingFindTheBucketsNotYetCleared) {
    for (int buckets : {2, 16}) {
        Hash<LookingUp> table(buckets);
        LookingUp::table = &table;
        LookingUp::seen.clear();
        for (int k : {1, 17, 0})
            table.Insert(k, new LookingUp());
        EXPECT_EQ(table.Find(17), table.FindNode(17)->m_pObj);
        table.Clear(eDelete_Delete);
        // Bucket 1 goes first, as a whole, then bucket 0.
        EXPECT_EQ(LookingUp::seen, (std::vector<std::string>{"--+", "--+", "---"})) << buckets;
        EXPECT_EQ(table.Find(1), nullptr);
        table.Insert(17, new LookingUp()); // usable again after the clear
        EXPECT_NE(table.Find(17), nullptr);
        table.Clear(eDelete_Delete);
    }
}

struct AssertLog {
    static inline std::vector<std::string> lines;
    static void Record(const char* condition, const char* file, int line) {
        lines.push_back(std::string(condition) + "|" + file + "|" + std::to_string(line));
    }
};

TEST(HashMapChained, ClearReportsALeftoverCountThroughTheAssertHook) {
    Hash<int> table(2);
    table.Insert(1, nullptr);
    table.m_Count = 5; // corrupted bookkeeping
    AssertLog::lines.clear();
    g_pAssertHook = AssertLog::Record;
    table.Clear(eDelete_None);
    g_pAssertHook = OvAssertDefault;
    EXPECT_EQ(AssertLog::lines, std::vector<std::string>{"m_Count == 0|../Platform/Hash.h|262"});
    EXPECT_EQ(table.m_Count, 0);
}

} // namespace
