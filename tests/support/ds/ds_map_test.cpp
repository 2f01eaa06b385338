// Map: key hashes and the iteration order they give, key identity, the
// add/set/replace/delete rules, walking, bucket counts and copying.
#include "tests/support/ds_test_values.h"

#include <list>
#include <random>
#include <string>
#include <vector>

#include "engine/support/bytes/crc32.h"
#include "engine/support/ds/ds_list.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/ds/ds_map.h"
#include "tests/script/value_builders.h"

namespace {

using namespace dstest;
using testvalues::ErrorOf;

using DsMapTest = DsTest;

// Keys in map order, as text.
std::vector<std::string> Order(CDS_Map& m) {
    std::vector<std::string> out;
    for (RValue* k = m.FindFirst(); k != nullptr; k = m.FindNext(k))
        out.push_back((k->kind == VALUE_STRING ? "s" : "") +
                      std::to_string((int)(k->kind == VALUE_STRING ? std::stod(Text(k)) : k->val)));
    return out;
}

TEST_F(DsMapTest, KeyHashes) {
    InitFastCRC();
    Val three(3), seven(7), text7("7"), empty("");
    Val int7 = Val::Kind(VALUE_INT32, 7);
    EXPECT_EQ(CDS_Map::HashKey(&three.v), 0x24D8EB0Eu);
    EXPECT_EQ(CDS_Map::HashKey(&seven.v), 0x0A763C5Bu);
    EXPECT_EQ(CDS_Map::HashKey(&int7.v), 0x0A763C5Bu);
    EXPECT_EQ(CDS_Map::HashKey(&text7.v), 0x9540B57Du);
    EXPECT_EQ(CDS_Map::HashKey(&empty.v), 0xFFFFFFFFu);
    Val undef;
    EXPECT_EQ(CDS_Map::HashKey(&undef.v), 0u);
}

TEST_F(DsMapTest, IterationFollowsBucketsThenInsertion) {
    CDS_Map m;
    Val seven(7), three(3), text7("7"), v(0.0);
    m.Add(&seven.v, &v.v);
    m.Add(&three.v, &v.v);
    m.Add(&text7.v, &v.v);
    // The walk ends: find-next of the text 7 starts from its own entry, not
    // from the number 7 that compares equal to it.
    EXPECT_EQ(Order(m), (std::vector<std::string>{"3", "7", "s7"}));
    EXPECT_EQ(m.FindLast()->kind, VALUE_STRING);
    EXPECT_EQ(m.FindPrevious(&three.v), nullptr);
    EXPECT_EQ(m.FindPrevious(&text7.v)->val, 7);
    EXPECT_EQ(m.FindNext(&text7.v), nullptr);
    Val absent(99);
    EXPECT_EQ(m.FindNext(&absent.v), nullptr);
    // Within one bucket (a single-bucket map) the order is insertion order.
    CDS_Map one(1);
    for (double k : {5.0, 1.0, 3.0}) {
        Val key(k);
        one.Add(&key.v, &v.v);
    }
    EXPECT_EQ(Order(one), (std::vector<std::string>{"5", "1", "3"}));
}

TEST_F(DsMapTest, KeyIdentity) {
    CDS_Map m;
    Val seven(7), text7("7"), a("a"), b("b");
    Val int7 = Val::Kind(VALUE_INT32, 7);
    m.Add(&seven.v, &a.v);
    EXPECT_FALSE(m.Add(&int7.v, &b.v)); // same entry
    EXPECT_TRUE(m.Add(&text7.v, &b.v)); // other hash, other entry
    EXPECT_EQ(m.Size(), 2);
    Val three(3), nearly(3.000000001), x("x"), y("y");
    m.Add(&three.v, &x.v);
    EXPECT_TRUE(m.Add(&nearly.v, &y.v)); // equal within tolerance, but hashed elsewhere
    EXPECT_EQ(Text(&m.Find(&three.v)->m_value), "x");
    EXPECT_EQ(Text(&m.Find(&nearly.v)->m_value), "y");
}

TEST_F(DsMapTest, AddSetReplaceDelete) {
    CDS_Map m;
    Val k("k"), one(1), two(2), three(3);
    EXPECT_TRUE(m.Add(&k.v, &one.v));
    EXPECT_FALSE(m.Add(&k.v, &two.v));
    EXPECT_EQ(m.Find(&k.v)->m_value.val, 1);
    Val out;
    m.Set(&k.v, &two.v, &out.v);
    EXPECT_EQ(out.v.val, 1);
    EXPECT_EQ(m.Find(&k.v)->m_value.val, 2);
    Val fresh("fresh");
    m.Set(&fresh.v, &three.v, &out.v);
    EXPECT_EQ(out.v.val, 3);
    Val missing("missing");
    EXPECT_FALSE(m.Replace(&missing.v, &one.v));
    EXPECT_TRUE(m.Exists(&missing.v));
    EXPECT_TRUE(m.Replace(&missing.v, &two.v));
    m.Delete(&missing.v);
    Val nothing("nothing");
    m.Delete(&nothing.v);
    EXPECT_EQ(m.Size(), 2);
    EXPECT_FALSE(m.Exists(&missing.v));
    // Setting a key to itself keeps it alive.
    m.Set(&m.Find(&k.v)->m_key, &m.Find(&k.v)->m_value, nullptr);
    EXPECT_EQ(Text(&m.Find(&k.v)->m_key), "k");
}

TEST_F(DsMapTest, IllegalKeyKinds) {
    CDS_Map m;
    Val v(1);
    g_fErrorsThrow = true;
    for (uint32_t kind : {VALUE_NULL, VALUE_VEC3}) {
        Val key = Val::Kind(kind, 0);
        EXPECT_EQ(ErrorOf([&] { m.Set(&key.v, &v.v, nullptr); }), "Illegal key type for ds_map");
    }
    Val ptrKey = Val::Kind(VALUE_PTR, 0x1000);
    EXPECT_EQ(ErrorOf([&] { m.Set(&ptrKey.v, &v.v, nullptr); }), "<no error>");
    EXPECT_TRUE(m.Exists(&ptrKey.v));
}

TEST_F(DsMapTest, BucketCountsAreClamped) {
    for (int n : {0, -5, 3, 256}) {
        CDS_Map m(n);
        EXPECT_GE(m.m_pHash->m_HashingMask, 0) << n;
        for (int i = 0; i < 50; ++i) {
            Val k(i), v(i * 2);
            m.Add(&k.v, &v.v);
        }
        for (int i = 0; i < 50; ++i) {
            Val k(i);
            ASSERT_NE(m.Find(&k.v), nullptr) << n;
            EXPECT_EQ(m.Find(&k.v)->m_value.val, i * 2);
        }
        EXPECT_EQ(m.Size(), 50);
    }
}

TEST_F(DsMapTest, AssignCopiesInOrderAndSelfAssignKeepsEntries) {
    CDS_Map m;
    Val seven(7), three(3), text7("7"), v("v");
    m.Add(&seven.v, &v.v);
    m.Add(&three.v, &v.v);
    m.Add(&text7.v, &v.v);
    CDS_Map copy;
    Val old("old");
    copy.Add(&old.v, &old.v);
    copy.Assign(&m);
    EXPECT_EQ(Order(copy), Order(m));
    m.Assign(&m);
    EXPECT_EQ(m.Size(), 3);
    EXPECT_EQ(v.v.pRefString->m_refCount.load(), 7);
}

TEST_F(DsMapTest, ClearDestroysMarkedValuesNotKeys) {
    CDS_Map* m = new CDS_Map();
    ASSERT_EQ(DsTableAdd(themaps, mapnumb, m), 0);
    CDS_List* byValue = new CDS_List();
    CDS_List* byKey = new CDS_List();
    ASSERT_EQ(DsTableAdd(thelists, listnumb, byValue), 0);
    ASSERT_EQ(DsTableAdd(thelists, listnumb, byKey), 1);
    Val k("k"), v(0.0);
    Val markedValue = Val::Kind(KIND_FLAG_NESTED_LIST | VALUE_REAL, 0);
    markedValue.v.val = 0;
    Val markedKey = Val::Kind(KIND_FLAG_NESTED_LIST | VALUE_REAL, 0);
    markedKey.v.val = 1;
    m->Add(&k.v, &markedValue.v);
    m->Add(&markedKey.v, &v.v);
    m->Clear();
    EXPECT_EQ(thelists.pArray[0], nullptr);
    EXPECT_EQ(thelists.pArray[1], byKey);
    EXPECT_TRUE(m->Empty());
}

// The map as the plain chained table keeps it: each bucket a list in chain
// order, lookups by walking the key's bucket from its head. Keys are indices
// into a fixed key set.
class ChainModel {
public:
    ChainModel(const std::vector<Val>& keys, int buckets) : m_keys(keys), m_buckets((size_t)buckets) {}

    struct Entry {
        uint32_t hash;
        size_t key;
        double value;
    };
    Entry* Find(const RValue* key) {
        uint32_t h = CDS_Map::HashKey(key);
        for (Entry& e : Bucket(h))
            if (e.hash == h && OvCompareVal(m_keys[e.key].v, *key, theprec, false) == 0) return &e;
        return nullptr;
    }
    bool Add(size_t key, double value) {
        if (Find(&m_keys[key].v)) return false;
        uint32_t h = CDS_Map::HashKey(&m_keys[key].v);
        Bucket(h).push_back({h, key, value});
        return true;
    }
    void Set(size_t key, double value) {
        if (Entry* e = Find(&m_keys[key].v)) {
            e->key = key;
            e->value = value;
            return;
        }
        Add(key, value);
    }
    bool Replace(size_t key, double value) {
        if (Entry* e = Find(&m_keys[key].v)) {
            e->value = value;
            return true;
        }
        Add(key, value);
        return false;
    }
    void Delete(size_t key) {
        uint32_t h = CDS_Map::HashKey(&m_keys[key].v);
        auto& bucket = Bucket(h);
        for (auto it = bucket.begin(); it != bucket.end(); ++it)
            if (it->hash == h && OvCompareVal(m_keys[it->key].v, m_keys[key].v, theprec, false) == 0) {
                bucket.erase(it);
                return;
            }
    }
    void Clear() {
        for (auto& bucket : m_buckets)
            bucket.clear();
    }
    // Values in map order: buckets ascending, each in chain order.
    std::vector<double> Values() const {
        std::vector<double> out;
        for (const auto& bucket : m_buckets)
            for (const Entry& e : bucket)
                out.push_back(e.value);
        return out;
    }

private:
    std::list<Entry>& Bucket(uint32_t h) { return m_buckets[h & (uint32_t)(m_buckets.size() - 1)]; }
    const std::vector<Val>& m_keys;
    std::vector<std::list<Entry>> m_buckets;
};

// The entry the plain walk of the key's bucket finds in the map's own chains.
MapStore* WalkFind(CDS_Map& m, const RValue* key) {
    uint32_t h = CDS_Map::HashKey(key);
    Hash<MapStore>* hash = m.m_pHash;
    for (auto* n = hash->m_pHashingTable[h & (uint32_t)hash->m_HashingMask].m_pFirst; n; n = n->m_pNext)
        if ((uint32_t)n->m_ID == h && OvCompareVal(n->m_pObj->m_key, *key, theprec, false) == 0)
            return n->m_pObj;
    return nullptr;
}

// Values in map order through the map's own walk.
std::vector<double> WalkValues(CDS_Map& m) {
    std::vector<double> out;
    for (RValue* k = m.FindFirst(); k != nullptr; k = m.FindNext(k))
        out.push_back(m.Find(k)->m_value.val);
    return out;
}

// Random adds, sets, replaces, deletes, clears, copies and text-form round
// trips: every key's lookup answers the entry the plain bucket walk finds, and
// the map order is the plain chained table's.
TEST_F(DsMapTest, LookupsAndOrderMatchThePlainChainedTable) {
    InitFastCRC();
    // Numbers, one of them a hair away from another (equal within the
    // tolerance, hashed elsewhere), int32 twins of numbers (one key with
    // them), texts that compare equal to numbers, the empty text and undefined.
    std::vector<Val> keys;
    for (int i = 0; i < 40; ++i)
        keys.emplace_back((double)i);
    keys.emplace_back(3.000000001);
    keys.emplace_back(-0.0);
    for (int i : {3, 7, 39})
        keys.push_back(Val::Kind(VALUE_INT32, i));
    for (const char* t : {"7", "3", "", "key", "k\xC3\xA9y"})
        keys.emplace_back(t);
    keys.emplace_back();
    for (int buckets : {256, 8, 1}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE("buckets " + std::to_string(buckets) + " seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            CDS_Map m(buckets);
            ChainModel model(keys, buckets);
            for (int step = 0; step < 3000; ++step) {
                size_t k = rng() % keys.size();
                Val v((double)step);
                int op = (int)(rng() % 100);
                if (op < 35) {
                    ASSERT_EQ(m.Add(&keys[k].v, &v.v), model.Add(k, step));
                } else if (op < 50) {
                    m.Set(&keys[k].v, &v.v, nullptr);
                    model.Set(k, step);
                } else if (op < 60) {
                    ASSERT_EQ(m.Replace(&keys[k].v, &v.v), model.Replace(k, step));
                } else if (op < 90) {
                    m.Delete(&keys[k].v);
                    model.Delete(k);
                } else if (op < 92) {
                    m.Clear();
                    model.Clear();
                } else if (op < 96) {
                    CDS_Map copy(buckets);
                    copy.Assign(&m);
                    m.Assign(&copy);
                } else {
                    char* text = nullptr;
                    m.WriteToString(&text);
                    ASSERT_TRUE(m.ReadFromString(text, false));
                    MemoryManager::Free(text);
                }
                ASSERT_EQ(m.Size(), (int)model.Values().size()) << "step " << step;
                for (const Val& key : keys) {
                    MapStore* found = m.Find(&key.v);
                    ASSERT_EQ(found, WalkFind(m, &key.v)) << "step " << step;
                    ChainModel::Entry* expected = model.Find(&key.v);
                    ASSERT_EQ(found != nullptr, expected != nullptr) << "step " << step;
                    if (found != nullptr) {
                        ASSERT_EQ(found->m_value.val, expected->value) << "step " << step;
                    }
                }
                ASSERT_EQ(WalkValues(m), model.Values()) << "step " << step;
            }
        }
    }
}

// The older colon form appends without looking for the key, so one key can
// have several entries: lookups answer the first, and deleting it uncovers the next.
TEST_F(DsMapTest, DuplicateEntriesFromTheColonFormAreFoundOldestFirst) {
    CDS_Map m(1);
    // Three number entries: keys 1, 2, 1 (values 10, 20, 30), doubles most significant byte first.
    ASSERT_TRUE(m.ReadFromString("0:3FF0000000000000:4024000000000000,"
                                 "0:4000000000000000:4034000000000000,"
                                 "0:3FF0000000000000:403E000000000000",
                                 false));
    ASSERT_EQ(m.Size(), 3);
    Val one(1), two(2);
    EXPECT_EQ(m.Find(&one.v)->m_value.val, 10);
    EXPECT_EQ(m.Find(&one.v), WalkFind(m, &one.v));
    m.Delete(&one.v);
    EXPECT_EQ(m.Find(&one.v)->m_value.val, 30);
    EXPECT_EQ(m.Find(&two.v)->m_value.val, 20);
    m.Delete(&one.v);
    EXPECT_EQ(m.Find(&one.v), nullptr);
    EXPECT_EQ(m.Size(), 1);
}

} // namespace
