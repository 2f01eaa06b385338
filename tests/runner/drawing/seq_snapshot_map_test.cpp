// Look-ups in the map from sequence-stack snapshots: equal paths meet,
// reordered or shorter paths do not, and a probe stops at an empty slot or
// at an entry closer to its home than the probe has come.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/sequence/seq_stack_snapshot.h"
#include "engine/support/containers/hash_map.h"
#include "engine/host/engine_services.h"

namespace {

using SnapshotMap = CHashMap<CSeqStackSnapshot, int, 3>;

CSeqStackSnapshot Snap(const std::vector<uint64_t>& entries) {
    return {(int32_t)entries.size(), entries.data()};
}

class SnapshotLookup : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
};

TEST_F(SnapshotLookup, EqualPathsMeetOthersDoNot) {
    const std::vector<uint64_t> path = {0x1000, 0x2000, 0x3000, 0x4000};
    const std::vector<uint64_t> same = path; // other storage, same entries
    const std::vector<uint64_t> reordered = {0x2000, 0x1000, 0x3000, 0x4000};
    const std::vector<uint64_t> shorter = {0x1000, 0x2000, 0x3000};
    SnapshotMap map;
    EXPECT_EQ(map.FindPositionCheckKey(Snap(path)), -1); // empty map
    map.Insert(Snap(path), 7);
    const int slot = map.FindPositionCheckKey(Snap(path));
    ASSERT_GE(slot, 0);
    EXPECT_EQ(map.FindPositionCheckKey(Snap(same)), slot);
    EXPECT_EQ(map.m_elements[slot].v, 7);
    EXPECT_EQ(map.FindPositionCheckKey(Snap(reordered)), -1);
    EXPECT_EQ(map.FindPositionCheckKey(Snap(shorter)), -1);
    map.Insert(Snap(shorter), 8);
    EXPECT_NE(map.FindPositionCheckKey(Snap(shorter)), slot);
    EXPECT_EQ(map.m_elements[map.FindPositionCheckKey(Snap(shorter))].v, 8);
}

TEST_F(SnapshotLookup, ProbeStopsAtAnEntryAtItsOwnHome) {
    // Find entries whose home slots are 2 and 3, and an absent key whose
    // home is 2: its probe passes slot 2 (its resident is at home, distance
    // 0 = the probe's k) and stops at slot 3, whose resident also sits at
    // home (distance 0 < k = 1).
    std::vector<std::vector<uint64_t>> keys;
    for (uint64_t i = 1; keys.size() < 3 && i < 100000; ++i) {
        const std::vector<uint64_t> k = {i};
        const uint32_t home = SnapshotMap::StoredHash(Snap(k)) & 7u;
        const uint32_t want = keys.size() == 1 ? 3u : 2u;
        if (home == want) keys.push_back(k);
    }
    ASSERT_EQ(keys.size(), 3u);
    SnapshotMap map;
    map.Insert(Snap(keys[0]), 1);
    map.Insert(Snap(keys[1]), 2);
    EXPECT_EQ(map.FindPositionCheckKey(Snap(keys[0])), 2);
    EXPECT_EQ(map.FindPositionCheckKey(Snap(keys[1])), 3);
    EXPECT_EQ(map.FindPositionCheckKey(Snap(keys[2])), -1);
    // Inserted, it is found one past its home.
    map.Insert(Snap(keys[2]), 3);
    EXPECT_EQ(map.m_elements[map.FindPositionCheckKey(Snap(keys[2]))].v, 3);
}

} // namespace
