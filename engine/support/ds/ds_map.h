// CDS_Map: the script map, a chained hash from script values to script values.
//
// Keys are hashed by CRC-32 (register form: reflected 0xEDB88320, start
// 0xFFFFFFFF, no final inversion) and matched with the value comparison at
// the data-structure tolerance:
//   key kind (low 24 bits)             hash
//   2, 3, 4, 6, 8, 9, 11 (addresses)   CRC of the 8 payload bytes
//   1 string                           CRC of its text (no text: 0xFFFFFFFF)
//   5 undefined, unset                 0
//   any other                          CRC of the key read as a double (8 bytes, LE)
// So the int32 3 and the number 3 are one key; the text 3 is another (its
// hash differs) although the comparison calls them equal.
//
// Map order (what FindFirst/FindNext and the text form expose): buckets 0 to
// mask ascending, each bucket's chain in insertion order. A bucket is chosen
// by hash AND mask; every bucket is used when the bucket count is a power of two.
// The bucket count never changes (it fixes the order); lookups start from the
// chained hash's growing index (first node per hash), so they stay constant
// time however many keys share a bucket. Only the map's own operations change
// m_pHash.
//
// Values with bit 31 (bit 30) of the kind word name a map (list) the map
// owns; clearing or destroying the map destroys them. Keys are never marked.
//
// Main thread; threads filling event maps hold "DsMutex" around each add.
// Clear holds "DsMutex".
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"
#include "engine/support/containers/hash_table.h"

class CGCGeneration;
class DS_GCProxy;

// One entry: the map owns the references of both values.
struct MapStore {
    RValue m_key;
    RValue m_value;
    ~MapStore();
};

class CDS_Map {
public:
    // Bucket counts are clamped to 1..kMaxBuckets (the builtin passes the
    // script's number as it is).
    static constexpr int kMaxBuckets = 1 << 24;

    // 256 buckets (makes sure the CRC table exists).
    CDS_Map();
    explicit CDS_Map(int buckets);
    // Clear, then the hash storage is deleted and the proxy detached.
    virtual ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The key's hash as described above.
    static uint32_t HashKey(const RValue* key);

    // The entry of key, or null.
    MapStore* Find(const RValue* key);
    // Appends copies of key and value; false, nothing changed, when the key is present.
    bool Add(const RValue* key, const RValue* value);
    // Adds a string key with a string value (text given) or the number.
    bool Add(const char* key, double number, const char* text);
    // Stores value under key (present: key and value replaced, absent:
    // appended). out (when given, released first) receives a copy of the old
    // value, or of the new one for a new key. A key of kind other than 0, 1,
    // 2, 3, 5, 6, 7, 10, 13, 15 raises "Illegal key type for ds_map" (the
    // operation goes on when the error does not unwind).
    void Set(const RValue* key, const RValue* value, RValue* out);
    // Present: the value replaced, true. Absent: added as by Add, false.
    bool Replace(const RValue* key, const RValue* value);
    // Removes key's entry; a missing key changes nothing.
    void Delete(const RValue* key);
    bool Exists(const RValue* key) { return Find(key) != nullptr; }
    bool Empty() const;
    int Size() const;
    // Keys in map order (null when there is none; the address of the stored key).
    RValue* FindFirst();
    RValue* FindLast();
    RValue* FindNext(const RValue* key);
    RValue* FindPrevious(const RValue* key);
    // Calls fn(MapStore&) for every entry in map order while it answers true.
    // fn must not change the map.
    template <typename Fn> void ForEachEntry(Fn fn) const {
        for (int b = 0; b <= m_pHash->m_HashingMask; ++b)
            for (HashNode<MapStore>* n = m_pHash->m_pHashingTable[b].m_pFirst; n != nullptr; n = n->m_pNext)
                if (!fn(*n->m_pObj)) return;
    }
    // Nested destruction over the values, then every entry released and
    // deleted (buckets kept), proxy detached. Holds "DsMutex".
    void Clear();
    // Becomes a copy of source (entries in the source's map order, each placed
    // by its own hash; a proxy when the source has one). Copying onto itself
    // changes nothing; a null source clears.
    void Assign(const CDS_Map* source);

    // Every key and value.
    void Mark4GC(uint32_t* bitmap, int bitCount);
    void Add4GC(CGCGeneration* gen);
    void MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount);

    // Text form. Reading clears the map first, whatever follows; it returns
    // false for an absent or too short text, another structure's marker, or a
    // truncated or malformed text (the map then stays empty). A text whose
    // second character is ':' is read in the older colon form.
    void WriteToString(char** text) const;
    bool ReadFromString(const char* text, bool legacy);

    Hash<MapStore>* m_pHash = nullptr;
    int32_t m_clearStamp = 0;
    // Nesting of Clear on this map (a running clear is never re-entered by the
    // nested destruction).
    int32_t m_clearing = 0;
    DS_GCProxy* m_pProxy = nullptr;

private:
    // Appends an entry (copies of key and value) without looking for the key.
    void Append(uint32_t hash, const RValue* key, const RValue* value);
    void ReadColonForm(const char* text);
};
