// The instance id table: removal (once, from wherever the entry sits), entries
// per instance, the oldest entry of a shared id, growth to many ids, and
// random entering and removal against a plain map of ids.
#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "tests/script/instance_fixture.h"

using instfixture::InstanceTest;

namespace {

// Instances that are not in the id table until a test enters them; destroying
// one takes it out of the table.
class Pool {
public:
    explicit Pool(int n) {
        for (int i = 0; i < n; ++i)
            m_all.push_back(CInstance::Alloc(0, 0, 0, -1, false));
    }
    ~Pool() {
        for (CInstance* inst : m_all)
            delete inst;
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    CInstance* operator[](size_t i) const { return m_all[i]; }
    size_t size() const { return m_all.size(); }

private:
    std::vector<CInstance*> m_all;
};

// Every entry's id lies in its chain (id AND 511), the chains keep their 512.
void ExpectChainsByIdBits(CInstanceIDTable* table) {
    ASSERT_EQ(table->m_HashingMask, 511);
    int entries = 0;
    for (int b = 0; b <= table->m_HashingMask; ++b)
        for (auto* node = table->m_pHashingTable[b].m_pFirst; node != nullptr;
             node = node->m_pNext, ++entries)
            ASSERT_EQ(node->m_ID & 511, b);
    EXPECT_EQ(entries, table->m_Count);
}

} // namespace

TEST_F(InstanceTest, IdTableRemovalHappensOnceFromWhereverTheEntrySits) {
    Pool pool(3);
    CInstanceIDTable* table = Instance_IDTable();
    CInstance *a = pool[0], *b = pool[1], *never = pool[2];
    table->Insert(100001, a);
    table->Insert(100513, b); // the same chain as 100001
    a->RemoveFromIDTable();
    EXPECT_EQ(Instance_Find(100001), nullptr);
    EXPECT_EQ(table->m_Count, 1);
    // A second removal, and removal of an instance never entered, change nothing.
    a->RemoveFromIDTable();
    never->RemoveFromIDTable();
    EXPECT_EQ(table->m_Count, 1);
    EXPECT_EQ(Instance_Find(100513), b);
    EXPECT_EQ(table->m_pHashingTable[100513 & 511].m_pFirst->m_pObj, b);
    EXPECT_EQ(table->m_pHashingTable[100513 & 511].m_pLast->m_pObj, b);

    // An id changed without the table leaves the entry under the old id,
    // where removal still finds it.
    b->i_id = 100513;
    b->SetID(200000, false);
    EXPECT_EQ(Instance_Find(100513), b);
    b->RemoveFromIDTable();
    EXPECT_EQ(Instance_Find(100513), nullptr);
    EXPECT_EQ(table->m_Count, 0);
}

TEST_F(InstanceTest, IdTableKeepsOneEntryPerInstanceAndAnswersTheOldestOfAnId) {
    Pool pool(2);
    CInstanceIDTable* table = Instance_IDTable();
    CInstance *a = pool[0], *b = pool[1];
    table->Insert(100007, a);
    table->Insert(100007, b);
    EXPECT_EQ(Instance_Find(100007), a);
    // Entering an instance again moves its entry: the old one would dangle
    // once the instance is freed.
    table->Insert(100008, a);
    EXPECT_EQ(table->m_Count, 2);
    EXPECT_EQ(Instance_Find(100007), b);
    EXPECT_EQ(Instance_Find(100008), a);
    table->Insert(100007, a);
    EXPECT_EQ(Instance_Find(100007), b) << "b's entry is the older one now";
    EXPECT_EQ(Instance_Find(100008), nullptr);
    b->RemoveFromIDTable();
    EXPECT_EQ(Instance_Find(100007), a);
    table->Clear();
    EXPECT_EQ(table->m_Count, 0);
    EXPECT_EQ(Instance_Find(100007), nullptr);
    a->RemoveFromIDTable(); // the clear dropped its entry: nothing left to remove
    EXPECT_EQ(table->m_Count, 0);
}

TEST_F(InstanceTest, IdTableFindsEveryIdOfManyInstances) {
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) {
        int id = 100000 + i;
        Instance_IDTable()->Insert(id, CInstance::Alloc(0, 0, id, -1, false));
    }
    ASSERT_EQ(Instance_IDTable()->m_Count, kCount);
    for (int i = 0; i < kCount; ++i) {
        CInstance* inst = Instance_Find(100000 + i);
        ASSERT_NE(inst, nullptr) << i;
        ASSERT_EQ(inst->i_id, 100000 + i);
    }
    EXPECT_EQ(Instance_Find(99999), nullptr);
    EXPECT_EQ(Instance_Find(100000 + kCount), nullptr);
    ExpectChainsByIdBits(Instance_IDTable());
    // Removing every other one leaves the rest in place.
    std::vector<CInstance*> removed;
    for (int i = 0; i < kCount; i += 2) {
        removed.push_back(Instance_Find(100000 + i));
        removed.back()->RemoveFromIDTable();
    }
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(Instance_Find(100000 + i) != nullptr, i % 2 == 1) << i;
    EXPECT_EQ(Instance_IDTable()->m_Count, kCount / 2);
    for (CInstance* inst : removed)
        delete inst;
}

// Random entering (new, again under another id, by SetID), removal (also of
// instances without an entry) and clearing, checked against a plain map of
// ids to their entries in entry order; lookups with a likely instance too.
TEST_F(InstanceTest, IdTableMatchesAPlainMapOfIdsOverRandomChanges) {
    // Ids spread over three times the chains, shared now and then. The entries
    // grow past the chains' count (lookups then go through the index), and
    // after a clear (which drops the index) grow again.
    constexpr int kIds = 1500;
    Pool pool(1200);
    CInstanceIDTable* table = Instance_IDTable();
    for (unsigned seed : {7u, 8u}) {
        std::mt19937 rng(seed);
        std::unordered_map<int, std::vector<CInstance*>> oracle;
        std::unordered_map<CInstance*, int> entered; // instance -> id of its entry
        auto drop = [&](CInstance* inst) {
            auto it = entered.find(inst);
            if (it == entered.end()) return;
            auto& list = oracle[it->second];
            list.erase(std::find(list.begin(), list.end(), inst));
            entered.erase(it);
        };
        auto enter = [&](CInstance* inst, int id) {
            drop(inst);
            oracle[id].push_back(inst);
            entered[inst] = id;
        };
        int most = 0;
        for (int step = 0; step < 4000; ++step) {
            CInstance* inst = pool[rng() % pool.size()];
            int id = 100000 + (int)(rng() % kIds);
            int op = (int)(rng() % 100);
            if (step == 2500) {
                table->Clear();
                oracle.clear();
                entered.clear();
            } else if (op < 50) {
                table->Insert(id, inst);
                enter(inst, id);
            } else if (op < 60) {
                inst->SetID(id, true);
                enter(inst, id);
            } else {
                inst->RemoveFromIDTable();
                drop(inst);
            }
            ASSERT_EQ(table->m_Count, (int)entered.size()) << "step " << step;
            most = std::max(most, table->m_Count);
            for (int i = 0; i < kIds; ++i) {
                auto it = oracle.find(100000 + i);
                CInstance* expected =
                    (it == oracle.end() || it->second.empty()) ? nullptr : it->second.front();
                ASSERT_EQ(Instance_Find(100000 + i), expected) << "step " << step << " id " << 100000 + i;
                // A likely answer (the entry's own instance, a later entry of
                // the id, one without an entry) changes nothing.
                ASSERT_EQ(table->Find(100000 + i, inst), expected) << "step " << step << " id " << 100000 + i;
                if (expected != nullptr) {
                    ASSERT_EQ(table->Find(100000 + i, expected), expected);
                }
            }
        }
        EXPECT_GT(most, CInstanceIDTable::kBuckets);
        ExpectChainsByIdBits(table);
        table->Clear();
    }
}
