// The map builtins, the map fast path and the map adders of other
// subsystems. Every entry point holds "DsMutex" for its whole run: other
// threads (asynchronous events, networking, native extensions) create and
// fill maps at the same time.
#include "engine/builtins/ds_builtins.h"
#include "engine/builtins/ds_builtins_local.h"
#include "engine/script/value/script_array.h"
#include "engine/support/ds/ds_map.h"

using namespace dsbuiltins;

namespace {

CDS_Map* MapArg(int argc, RValue* args, int n = 0) {
    return HandleArg(themaps, mapnumb, argc, args, n);
}

// A value released when it goes out of scope.
struct Owned {
    RValue v;
    Owned() { InitUndefined(v); }
    ~Owned() { FREE_RValue(&v); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

bool NestedIsLive(uint32_t mark, int handle) {
    return mark == KIND_FLAG_NESTED_MAP ? DsTableGet(themaps, mapnumb, handle) != nullptr
                                        : DsTableGet(thelists, listnumb, handle) != nullptr;
}

const char* InvalidNested(uint32_t mark) {
    return mark == KIND_FLAG_NESTED_MAP ? "Invalid map index for value" : "Invalid list index for value";
}

// ds_map_add_list / ds_map_add_map: only a plain real (kind word 0) naming a
// live structure of the nested kind is added, marked.
void AddNested(RValue& result, int argc, RValue* args, uint32_t mark) {
    DS_AutoMutex lock;
    SetReal(result, 0.0);
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 3);
    const RValue& value = a[2];
    if (value.kind != VALUE_REAL || !NestedIsLive(mark, OvTruncToInt32(value.val))) {
        OvErrorC(InvalidNested(mark));
        return;
    }
    RValue marked = value;
    marked.kind = VALUE_REAL | mark;
    SetReal(result, map->Add(&a[1], &marked) ? 1.0 : 0.0);
}

// ds_map_replace_list / ds_map_replace_map: the value keeps its low 28 kind
// bits and gains the mark.
void ReplaceNested(RValue& result, int argc, RValue* args, uint32_t mark) {
    DS_AutoMutex lock;
    SetReal(result, 0.0);
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 3);
    int handle = OvGetInt32(a.get(), 2);
    if (mark == KIND_FLAG_NESTED_MAP && handle == OvGetInt32(a.get(), 0)) {
        OvErrorC("Unable to use same map for replace");
        return;
    }
    if (!NestedIsLive(mark, handle)) {
        OvErrorC(InvalidNested(mark));
        return;
    }
    RValue marked = a[2];
    marked.kind = (marked.kind & 0x0FFFFFFFu) | mark;
    SetReal(result, map->Replace(&a[1], &marked) ? 1.0 : 0.0);
}

// Keys (or values) in map order, appended to the array argument or to a new
// array made by the first write.
void ToArray(RValue& result, int argc, RValue* args, bool keys) {
    DS_AutoMutex lock;
    SetUndefined(result);
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    int index = 0;
    if (argc >= 2) {
        if (KindOf(args[1]) != VALUE_ARRAY) {
            OvError("expected array got %s\n", KindName(&args[1]));
            return;
        }
        COPY_RValue(&result, &args[1]);
        index = args[1].pRefArray != nullptr ? args[1].pRefArray->length : 0;
    }
    map->ForEachEntry([&](MapStore& entry) {
        RValue item = keys ? entry.m_key : entry.m_value;
        item.kind &= MASK_KIND_RVALUE;
        SET_RValue(&result, &item, nullptr, index++);
        return true;
    });
}

bool AddInternal(int map, const RValue& key, const RValue& value) {
    DS_AutoMutex lock;
    CDS_Map* target = DsTableGet(themaps, mapnumb, map);
    return target != nullptr && target->Add(&key, &value);
}

bool AddInternal(int map, const char* key, const RValue& value) {
    if (key == nullptr) return false;
    Owned k;
    OvCreateString(&k.v, key);
    return AddInternal(map, k.v, value);
}

} // namespace

int FindFreeDsMapIndex() {
    DS_AutoMutex lock;
    return DsTableFreeSlot(themaps, mapnumb);
}

DS_BUILTIN(F_DsMapCreate) {
    DS_AutoMutex lock;
    CDS_Map* map = argc >= 1 ? new CDS_Map(OvGetInt32(args, 0)) : new CDS_Map();
    int index = FindFreeDsMapIndex();
    if (index >= 0)
        themaps.pArray[index] = map;
    else
        delete map;
    SetReal(result, index);
}

DS_BUILTIN(F_DsMapDestroy) {
    DS_AutoMutex lock;
    int index = Int32ArgOr(argc, args, 0, -1);
    if (index < 0 || index >= mapnumb) {
        OvErrorC(kNoSuchStructure);
        return;
    }
    DsDestroyMapAt(index);
}

DS_BUILTIN(F_DsMapClear) {
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(argc, args)) map->Clear();
}

DS_BUILTIN(F_DsMapCopy) {
    DS_AutoMutex lock;
    CDS_Map* to = MapArg(argc, args);
    if (to == nullptr) return;
    if (CDS_Map* from = MapArg(argc, args, 1)) to->Assign(from);
}

DS_BUILTIN(F_DsMapSize) {
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(argc, args)) SetReal(result, map->Size());
}

DS_BUILTIN(F_DsMapEmpty) {
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(argc, args)) SetReal(result, map->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapAdd) {
    DS_AutoMutex lock;
    SetReal(result, 0.0);
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 3);
    SetReal(result, map->Add(&a[1], &a[2]) ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapSet) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 3);
    map->Set(&a[1], &a[2], nullptr);
}

DS_BUILTIN(F_DsMapSetPre) {
    DS_AutoMutex lock;
    Args a(argc, args, 3);
    CopyOut(result, &a[2]);
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    map->Set(&a[1], &a[2], nullptr);
}

DS_BUILTIN(F_DsMapSetPost) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 3);
    map->Set(&a[1], &a[2], &result);
    result.kind &= MASK_KIND_RVALUE;
}

DS_BUILTIN(F_DsMapAddList) {
    AddNested(result, argc, args, KIND_FLAG_NESTED_LIST);
}

DS_BUILTIN(F_DsMapAddMap) {
    AddNested(result, argc, args, KIND_FLAG_NESTED_MAP);
}

DS_BUILTIN(F_DsMapReplace) {
    DS_AutoMutex lock;
    SetReal(result, 0.0);
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 3);
    SetReal(result, map->Replace(&a[1], &a[2]) ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapReplaceList) {
    ReplaceNested(result, argc, args, KIND_FLAG_NESTED_LIST);
}

DS_BUILTIN(F_DsMapReplaceMap) {
    ReplaceNested(result, argc, args, KIND_FLAG_NESTED_MAP);
}

DS_BUILTIN(F_DsMapDelete) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 2);
    map->Delete(&a[1]);
}

DS_BUILTIN(F_DsMapExists) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 2);
    SetReal(result, map->Exists(&a[1]) ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapKeysToArray) {
    ToArray(result, argc, args, true);
}

DS_BUILTIN(F_DsMapValuesToArray) {
    ToArray(result, argc, args, false);
}

DS_BUILTIN(F_DsMapFindValue) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 2);
    MapStore* entry = map->Find(&a[1]);
    CopyOut(result, entry != nullptr ? &entry->m_value : nullptr);
}

namespace {
void EntryIsMarked(RValue& result, int argc, RValue* args, uint32_t mark) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 2);
    MapStore* entry = map->Find(&a[1]);
    if (entry == nullptr) {
        SetUndefined(result);
        return;
    }
    SetBool(result, (entry->m_value.kind & mark) != 0);
}

// result becomes the key that walk answers for the map (undefined for none).
template <typename Walk> void KeyOut(RValue& result, int argc, RValue* args, Walk walk) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 2);
    CopyOut(result, walk(map, &a[1]));
}
} // namespace

DS_BUILTIN(F_DsMapIsMap) {
    EntryIsMarked(result, argc, args, KIND_FLAG_NESTED_MAP);
}

DS_BUILTIN(F_DsMapIsList) {
    EntryIsMarked(result, argc, args, KIND_FLAG_NESTED_LIST);
}

DS_BUILTIN(F_DsMapFindPrevious) {
    KeyOut(result, argc, args, [](CDS_Map* m, const RValue* key) { return m->FindPrevious(key); });
}

DS_BUILTIN(F_DsMapFindNext) {
    KeyOut(result, argc, args, [](CDS_Map* m, const RValue* key) { return m->FindNext(key); });
}

DS_BUILTIN(F_DsMapFindFirst) {
    KeyOut(result, argc, args, [](CDS_Map* m, const RValue*) { return m->FindFirst(); });
}

DS_BUILTIN(F_DsMapFindLast) {
    KeyOut(result, argc, args, [](CDS_Map* m, const RValue*) { return m->FindLast(); });
}

DS_BUILTIN(F_DsMapWrite) {
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(argc, args)) WriteOut(result, map);
}

DS_BUILTIN(F_DsMapRead) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(argc, args);
    if (map == nullptr) return;
    Args a(argc, args, 2);
    ReadIn(map, "ds_map_read", OvGetString(a.get(), 1), Int32ArgOr(argc, args, 2, 0) > 0);
}

// --- fast path and adders ---------------------------------------------------------------------

int OvFRL_ds_map_add(int handle, const RValue& key, const RValue& value) {
    DS_AutoMutex lock;
    CDS_Map* map = DsTableGet(themaps, mapnumb, handle);
    if (map == nullptr) {
        OvError("Data structure with index %d, does not exist", handle);
        return 0;
    }
    return map->Add(&key, &value) ? 1 : 0;
}

bool F_DsMapAdd_Internal(int map, const char* key, double value) {
    RValue v;
    InitReal(v, value);
    return AddInternal(map, key, v);
}

bool F_DsMapAdd_Internal(int map, const char* key, long long value, bool) {
    RValue v;
    InitInt64(v, value);
    return AddInternal(map, key, v);
}

bool F_DsMapAdd_Internal(int map, const char* key, RValue* value) {
    if (value == nullptr) return false;
    return AddInternal(map, key, *value);
}

bool F_DsMapAdd_Internal(int map, const char* key, const char* value) {
    Owned v;
    OvCreateString(&v.v, value != nullptr ? value : "");
    return AddInternal(map, key, v.v);
}

bool F_DsMapAdd_Internal(int map, double key, double value) {
    RValue k, v;
    InitReal(k, key);
    InitReal(v, value);
    return AddInternal(map, k, v);
}

bool F_DsMapAdd_Internal(int map, double key, char* value) {
    RValue k;
    InitReal(k, key);
    Owned v;
    OvCreateString(&v.v, value != nullptr ? value : "");
    return AddInternal(map, k, v.v);
}
