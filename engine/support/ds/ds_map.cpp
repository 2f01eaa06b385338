// The script map.
#include "engine/support/ds/ds_map.h"

#include <cstring>

#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/bytes/crc32.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_text_form.h"
#include "engine/support/bytes/stream.h"

namespace {

constexpr int kMapMarkerBase = 400;
using MapNode = HashNode<MapStore>;

int ClampBuckets(int buckets) {
    if (buckets < 1) return 1;
    return buckets > CDS_Map::kMaxBuckets ? CDS_Map::kMaxBuckets : buckets;
}

bool LegalKeyKind(uint32_t kind) {
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

// Walks the entries in map order; fn(node) returns false to stop.
template <typename Fn> void ForEachNode(const Hash<MapStore>* hash, Fn fn) {
    for (int b = 0; b <= hash->m_HashingMask; ++b)
        for (MapNode* n = hash->m_pHashingTable[b].m_pFirst; n != nullptr; n = n->m_pNext)
            if (!fn(n)) return;
}

// The value comparison at the data-structure tolerance; two plain numbers
// (the common key) are compared inline, by the rule OvCompareVal applies to them.
inline bool KeysEqual(const RValue& stored, const RValue& key) {
    if ((stored.kind & MASK_KIND_RVALUE) == VALUE_REAL && (key.kind & MASK_KIND_RVALUE) == VALUE_REAL)
        return OvCompareNumbers(stored.val, key.val, theprec) == 0;
    return OvCompareVal(stored, key, theprec, false) == 0;
}

// The entry of key by the map's own identity (hash and comparison), or null:
// the first node of its bucket's chain with the key's hash and an equal key.
// The walk starts at the first node with that hash (from the table's index);
// the nodes before it in the chain have other hashes and could not match.
MapNode* FindNodeOf(const Hash<MapStore>* hash, const RValue* key) {
    uint32_t h = CDS_Map::HashKey(key);
    for (MapNode* n = hash->FindNode((int)h); n != nullptr; n = n->m_pNext)
        if ((uint32_t)n->m_ID == h && KeysEqual(n->m_pObj->m_key, *key)) return n;
    return nullptr;
}

} // namespace

MapStore::~MapStore() {
    FREE_RValue(&m_key);
    FREE_RValue(&m_value);
}

CDS_Map::CDS_Map() {
    InitFastCRC();
    m_pHash = new Hash<MapStore>(256);
}

CDS_Map::CDS_Map(int buckets) {
    InitFastCRC();
    m_pHash = new Hash<MapStore>(ClampBuckets(buckets));
}

CDS_Map::~CDS_Map() {
    Clear();
    delete m_pHash;
    m_pHash = nullptr;
    DS_DetachProxy(m_pProxy);
}

uint32_t CDS_Map::HashKey(const RValue* key) {
    switch (key->kind & MASK_KIND_RVALUE) {
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
        return CalcCRC(static_cast<const void*>(&key->v64), 8);
    case VALUE_STRING:
        return CalcCRC_string(key->pRefString != nullptr ? key->pRefString->get() : nullptr);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    case VALUE_REAL: {
        double d = key->val;
        return CalcCRC(static_cast<const void*>(&d), 8);
    }
    default: {
        double d = REAL_RValue_Ex(key);
        return CalcCRC(static_cast<const void*>(&d), 8);
    }
    }
}

MapStore* CDS_Map::Find(const RValue* key) {
    MapNode* n = FindNodeOf(m_pHash, key);
    return n != nullptr ? n->m_pObj : nullptr;
}

void CDS_Map::Append(uint32_t hash, const RValue* key, const RValue* value) {
    DS_NeedProxy(m_pProxy, DS_KIND_MAP, this, key);
    DS_NeedProxy(m_pProxy, DS_KIND_MAP, this, value);
    MapStore* entry = new MapStore;
    DS_CopyValue(&entry->m_key, key, m_pProxy);
    DS_CopyValue(&entry->m_value, value, m_pProxy);
    m_pHash->Insert((int)hash, entry);
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    if (Find(key) != nullptr) return false;
    Append(HashKey(key), key, value);
    return true;
}

bool CDS_Map::Add(const char* key, double number, const char* text) {
    RValue k, v;
    OvSetString(&k, key);
    k.flags = 0;
    if (text != nullptr) {
        OvSetString(&v, text);
        v.flags = 0;
    } else {
        v.val = number;
        v.flags = 0;
        v.kind = VALUE_REAL;
    }
    bool added = Add(&k, &v);
    FREE_RValue(&k);
    FREE_RValue(&v);
    return added;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
    if (!LegalKeyKind(key->kind & MASK_KIND_RVALUE)) OvError("Illegal key type for ds_map");
    DS_NeedProxy(m_pProxy, DS_KIND_MAP, this, key);
    DS_NeedProxy(m_pProxy, DS_KIND_MAP, this, value);
    MapStore* entry = Find(key);
    if (entry == nullptr) {
        if (out != nullptr) {
            FREE_RValue(out);
            COPY_RValue(out, value);
        }
        Append(HashKey(key), key, value);
        return;
    }
    if (out != nullptr) {
        RValue old = entry->m_value;
        FREE_RValue(out);
        COPY_RValue(out, &old);
    }
    // Copies are taken before the old contents go, so a key or value that is
    // the stored one itself survives.
    RValue newKey, newValue;
    DS_CopyValue(&newKey, key, m_pProxy);
    DS_CopyValue(&newValue, value, m_pProxy);
    FREE_RValue(&entry->m_key);
    FREE_RValue(&entry->m_value);
    entry->m_key = newKey;
    entry->m_value = newValue;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    MapStore* entry = Find(key);
    if (entry == nullptr) {
        Append(HashKey(key), key, value);
        return false;
    }
    DS_NeedProxy(m_pProxy, DS_KIND_MAP, this, value);
    RValue copy;
    DS_CopyValue(&copy, value, m_pProxy);
    FREE_RValue(&entry->m_value);
    entry->m_value = copy;
    return true;
}

void CDS_Map::Delete(const RValue* key) {
    if (MapNode* n = FindNodeOf(m_pHash, key)) m_pHash->DeleteNode(n, eDelete_Delete);
}

bool CDS_Map::Empty() const {
    return m_pHash->m_Count == 0;
}

int CDS_Map::Size() const {
    return m_pHash->m_Count;
}

RValue* CDS_Map::FindFirst() {
    for (int b = 0; b <= m_pHash->m_HashingMask; ++b)
        if (m_pHash->m_pHashingTable[b].m_pFirst != nullptr)
            return &m_pHash->m_pHashingTable[b].m_pFirst->m_pObj->m_key;
    return nullptr;
}

RValue* CDS_Map::FindLast() {
    for (int b = m_pHash->m_HashingMask; b >= 0; --b)
        if (m_pHash->m_pHashingTable[b].m_pLast != nullptr)
            return &m_pHash->m_pHashingTable[b].m_pLast->m_pObj->m_key;
    return nullptr;
}

// Walking starts from the key's own entry when the map holds it. Only for a
// key the map does not hold is the first entry that compares equal used: an
// earlier entry that merely compares equal (the number 7 before the text 7)
// would otherwise send a find-next walk back to the same key forever.
RValue* CDS_Map::FindNext(const RValue* key) {
    if (MapNode* own = FindNodeOf(m_pHash, key)) {
        if (own->m_pNext != nullptr) return &own->m_pNext->m_pObj->m_key;
        for (int b = (int)((uint32_t)own->m_ID & (uint32_t)m_pHash->m_HashingMask) + 1;
             b <= m_pHash->m_HashingMask; ++b)
            if (m_pHash->m_pHashingTable[b].m_pFirst != nullptr)
                return &m_pHash->m_pHashingTable[b].m_pFirst->m_pObj->m_key;
        return nullptr;
    }
    bool found = false;
    RValue* next = nullptr;
    ForEachNode(m_pHash, [&](MapNode* n) {
        if (found) {
            next = &n->m_pObj->m_key;
            return false;
        }
        found = OvCompareVal(*key, n->m_pObj->m_key, theprec, false) == 0;
        return true;
    });
    return next;
}

RValue* CDS_Map::FindPrevious(const RValue* key) {
    if (MapNode* own = FindNodeOf(m_pHash, key)) {
        if (own->m_pPrev != nullptr) return &own->m_pPrev->m_pObj->m_key;
        for (int b = (int)((uint32_t)own->m_ID & (uint32_t)m_pHash->m_HashingMask) - 1; b >= 0; --b)
            if (m_pHash->m_pHashingTable[b].m_pLast != nullptr)
                return &m_pHash->m_pHashingTable[b].m_pLast->m_pObj->m_key;
        return nullptr;
    }
    RValue* previous = nullptr;
    RValue* result = nullptr;
    ForEachNode(m_pHash, [&](MapNode* n) {
        if (OvCompareVal(*key, n->m_pObj->m_key, theprec, false) == 0) {
            result = previous;
            return false;
        }
        previous = &n->m_pObj->m_key;
        return true;
    });
    return result;
}

void CDS_Map::Clear() {
    DS_AutoMutex lock;
    ++m_clearing;
    ForEachNode(m_pHash, [](MapNode* n) {
        if (n->m_pObj->m_value.kind >= KIND_FLAG_NESTED_LIST) DsDestroyNested(&n->m_pObj->m_value);
        return true;
    });
    m_pHash->Clear(eDelete_Delete);
    --m_clearing;
    DS_DetachProxy(m_pProxy);
}

void CDS_Map::Assign(const CDS_Map* source) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    m_pHash->Clear(eDelete_Delete);
    if (source->m_pProxy != nullptr && m_pProxy == nullptr) m_pProxy = new DS_GCProxy(DS_KIND_MAP, this);
    ForEachNode(source->m_pHash, [this](MapNode* n) {
        Append((uint32_t)n->m_ID, &n->m_pObj->m_key, &n->m_pObj->m_value);
        return true;
    });
}

void CDS_Map::Mark4GC(uint32_t*, int) {
    ForEachNode(m_pHash, [this](MapNode* n) {
        AddGCRefRValue(&n->m_pObj->m_key, m_pProxy);
        AddGCRefRValue(&n->m_pObj->m_value, m_pProxy);
        return true;
    });
}

void CDS_Map::Add4GC(CGCGeneration* gen) {
    ForEachNode(m_pHash, [gen](MapNode* n) {
        RVALUE_GC_ADDROOT(&n->m_pObj->m_key, gen);
        RVALUE_GC_ADDROOT(&n->m_pObj->m_value, gen);
        return true;
    });
}

void CDS_Map::MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount) {
    ForEachNode(m_pHash, [bitmap, bitCount](MapNode* n) {
        RVALUE_GC_THISONLY(&n->m_pObj->m_key, bitmap, bitCount);
        RVALUE_GC_THISONLY(&n->m_pObj->m_value, bitmap, bitCount);
        return true;
    });
}

void CDS_Map::WriteToString(char** text) const {
    CStream stream;
    DsBeginWrite(&stream, kMapMarkerBase);
    stream.WriteInteger(m_pHash->m_Count);
    ForEachNode(m_pHash, [&stream](MapNode* n) {
        WriteValue(&stream, &n->m_pObj->m_key);
        WriteValue(&stream, &n->m_pObj->m_value);
        return true;
    });
    DsEndWrite(&stream, text);
}

bool CDS_Map::ReadFromString(const char* text, bool) {
    Clear();
    if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
    if (text[1] == ':') {
        ReadColonForm(text);
        return true;
    }
    // Maps ignore the legacy flag.
    CStream stream;
    int version = DsBeginRead(&stream, text, kMapMarkerBase, false);
    int32_t count = 0;
    RValue* values = nullptr;
    if (version < 0 || !DsReadCount(&stream, &count, 8) ||
        !DsReadValues(&stream, count * 2, version, &values))
        return false;
    for (int32_t i = 0; i < count; ++i)
        Add(&values[2 * i], &values[2 * i + 1]);
    DsFreeValues(values, count * 2);
    return true;
}

namespace {

// One key or value of the colon form at *p: hex digits up to ',' or ':' or the
// end. A string is its bytes as pairs; a number the 8 bytes of its double,
// most significant first (pairs past the eighth are ignored).
void ReadColonItem(const char*& p, bool isString, RValue* out) {
    const char* start = p;
    while (*p != '\0' && *p != ',' && *p != ':')
        ++p;
    size_t digits = (size_t)(p - start);
    if (isString) {
        size_t n = digits / 2;
        char* text = static_cast<char*>(OV_ALLOC(n + 1));
        for (size_t i = 0; i < n; ++i)
            text[i] = (char)((Hex2Int(start[2 * i]) << 4) | Hex2Int(start[2 * i + 1]));
        text[n] = '\0';
        OvSetString(out, text);
        out->flags = 0;
        OV_FREE(text);
        return;
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < 8 && 2 * i + 1 < digits; ++i) {
        uint64_t byte = (uint64_t)((Hex2Int(start[2 * i]) << 4) | Hex2Int(start[2 * i + 1])) & 0xFF;
        bits |= byte << (8 * (7 - i));
    }
    memcpy(&out->val, &bits, 8);
    out->flags = 0;
    out->kind = VALUE_REAL;
}

} // namespace

void CDS_Map::ReadColonForm(const char* text) {
    const char* p = text;
    while (*p != '\0') {
        int flag = (unsigned char)*p++;
        if (*p == '\0') break;
        ++p; // separator
        RValue key, value;
        ReadColonItem(p, (flag & 1) != 0, &key);
        // A text that ends right after the key holds no complete entry.
        if (*p == '\0') {
            FREE_RValue(&key);
            break;
        }
        ++p; // separator
        ReadColonItem(p, (flag & 2) != 0, &value);
        Append(HashKey(&key), &key, &value);
        FREE_RValue(&key);
        FREE_RValue(&value);
        if (*p == '\0') break;
        ++p;
    }
}
