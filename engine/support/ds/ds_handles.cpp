// Handle tables, "DsMutex", nested destruction and the C calls for maps and queues.
#include "engine/support/ds/ds_handles.h"

#include "engine/builtins/ds_builtins.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/ds/ds_priority.h"
#include "engine/support/ds/ds_queue.h"
#include "engine/support/ds/ds_stack.h"
#include "engine/support/threads/thread.h"

namespace Function_Data_Structures {
cARRAY_STRUCTURE<CDS_Stack*> thestacks;
int stacknumb = 0;
cARRAY_STRUCTURE<CDS_Queue*> thequeues;
int queuenumb = 0;
cARRAY_STRUCTURE<CDS_Priority*> theprio;
int prionumb = 0;
cARRAY_STRUCTURE<CDS_Grid*> thegrids;
int gridnumb = 0;
} // namespace Function_Data_Structures
cARRAY_STRUCTURE<CDS_List*> thelists;
int listnumb = 0;
cARRAY_STRUCTURE<CDS_Map*> themaps;
int mapnumb = 0;

int g_HTTP_AsyncLoad = -1;

int32_t g_DsNestCounter = 1;
int32_t g_DsMapThreshold = 1;
int32_t g_DsListThreshold = 1;

Mutex* g_DsMutex = nullptr;

namespace {
// Made once, thread-safely, by whichever thread first needs the lock.
Mutex* DsMutex() {
    static Mutex* mutex = g_DsMutex = new Mutex("DsMutex");
    return mutex;
}
} // namespace

DS_AutoMutex::DS_AutoMutex() {
    DsMutex()->Lock();
}

DS_AutoMutex::~DS_AutoMutex() {
    DsMutex()->Unlock();
}

bool DsResizeValues(RValue** block, int32_t capacity) {
    if (capacity < 0 || capacity > kDsMaxValues) return false;
    if (capacity == 0) {
        MemoryManager::Free(*block);
        *block = nullptr;
        return true;
    }
    void* p = MemoryManager::ReAlloc(*block, sizeof(RValue) * (size_t)capacity, __FILE__, __LINE__, false);
    if (p == nullptr) return false;
    *block = static_cast<RValue*>(p);
    return true;
}

void DsDestroyNested(const RValue* value) {
    uint32_t kind = value->kind;
    if (kind < KIND_FLAG_NESTED_LIST) return;
    int32_t id = INT32_RValue(value);
    // The slot is emptied before the structure goes, so a mark that leads back
    // to it finds nothing; a structure whose own clear is running stays.
    if (kind & KIND_FLAG_NESTED_MAP) {
        CDS_Map* map = DsTableGet(themaps, mapnumb, id);
        if (map == nullptr || map->m_clearStamp >= g_DsMapThreshold || map->m_clearing > 0) return;
        ++g_DsNestCounter;
        g_DsMapThreshold = g_DsNestCounter;
        map->m_clearStamp = g_DsNestCounter;
        themaps.pArray[id] = nullptr;
        delete map;
    } else {
        CDS_List* list = DsTableGet(thelists, listnumb, id);
        if (list == nullptr || list->m_clearStamp >= g_DsListThreshold || list->m_clearing > 0) return;
        ++g_DsNestCounter;
        g_DsListThreshold = g_DsNestCounter;
        list->m_clearStamp = g_DsNestCounter;
        thelists.pArray[id] = nullptr;
        delete list;
    }
}

bool DsDestroyMapAt(int index) {
    DS_AutoMutex lock;
    CDS_Map* map = DsTableGet(themaps, mapnumb, index);
    if (map == nullptr) return false;
    themaps.pArray[index] = nullptr;
    delete map;
    return true;
}

bool DsDestroyListAt(int index) {
    DS_AutoMutex lock;
    CDS_List* list = DsTableGet(thelists, listnumb, index);
    if (list == nullptr) return false;
    thelists.pArray[index] = nullptr;
    delete list;
    return true;
}

int CreateDsMapV(int n, va_list triples) {
    CDS_Map* map = new CDS_Map();
    for (int i = 0; i < n; ++i) {
        const char* key = va_arg(triples, const char*);
        double number = va_arg(triples, double);
        const char* text = va_arg(triples, const char*);
        map->Add(key, number, text);
    }
    // Slot found and filled under one hold of the lock, so two threads
    // creating maps at once cannot take the same slot.
    DS_AutoMutex lock;
    int index = FindFreeDsMapIndex();
    if (index < 0) {
        delete map;
        return -1;
    }
    themaps.pArray[index] = map;
    return index;
}

int CreateDsMap(int n, ...) {
    va_list triples;
    va_start(triples, n);
    int index = CreateDsMapV(n, triples);
    va_end(triples);
    return index;
}

CDS_Map* GetDsMap(int index) {
    DS_AutoMutex lock;
    if (index < 0 || index >= themaps.Length) return nullptr;
    return themaps.pArray[index];
}

namespace {
// The map add runs under the lock too: the main thread may destroy the map
// between a bare slot read and the add.
bool AddToMap(int index, const char* key, const RValue& value) {
    if (key == nullptr) return false;
    DS_AutoMutex lock;
    if (index < 0 || index >= themaps.Length || themaps.pArray[index] == nullptr) return false;
    RValue k;
    OvSetString(&k, key);
    k.flags = 0;
    themaps.pArray[index]->Add(&k, &value);
    FREE_RValue(&k);
    return true;
}
} // namespace

bool AddToDsMap(int index, const char* key, double number) {
    RValue v;
    v.val = number;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return AddToMap(index, key, v);
}

bool AddToDsMap(int index, const char* key, const char* text) {
    RValue v;
    OvSetString(&v, text);
    v.flags = 0;
    bool added = AddToMap(index, key, v);
    FREE_RValue(&v);
    return added;
}

bool AddBoolToDsMap(int index, const char* key, bool flag) {
    RValue v;
    v.val = flag ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return AddToMap(index, key, v);
}

namespace {
RValue NumberArg(double x) {
    RValue v;
    v.val = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}
} // namespace

void DestroyDsMap(int index) {
    RValue result = NumberArg(0);
    RValue arg = NumberArg(index);
    F_DsMapDestroy(result, nullptr, nullptr, 1, &arg);
    FREE_RValue(&result);
}

void DestroyDsList(int index) {
    RValue result = NumberArg(0);
    RValue arg = NumberArg(index);
    F_DsListDestroy(result, nullptr, nullptr, 1, &arg);
    FREE_RValue(&result);
}

int DsQueueCreate() {
    RValue result = NumberArg(0);
    F_DsQueueCreate(result, nullptr, nullptr, 0, nullptr);
    int index = (int)OvTruncToInt32(result.val + (result.val < 0 ? -0.5 : 0.5));
    FREE_RValue(&result);
    return index;
}

namespace {
void EnqueueOne(int queue, RValue& value) {
    RValue args[2] = {NumberArg(queue), value};
    RValue result = NumberArg(0);
    F_DsQueueEnqueue(result, nullptr, nullptr, 2, args);
    FREE_RValue(&result);
    FREE_RValue(&value);
}
} // namespace

void DsQueueEnqueue(int queue, int n, ...) {
    if (queue < 0) return;
    va_list pairs;
    va_start(pairs, n);
    for (int i = 0; i < n; ++i) {
        double number = va_arg(pairs, double);
        const char* text = va_arg(pairs, const char*);
        RValue value = NumberArg(number);
        if (text != nullptr) OvSetString(&value, text);
        EnqueueOne(queue, value);
    }
    va_end(pairs);
}

void DsQueueEnqueuePtr(int queue, int n, ...) {
    if (queue < 0) return;
    va_list pairs;
    va_start(pairs, n);
    for (int i = 0; i < n; ++i) {
        double number = va_arg(pairs, double);
        void* pointer = va_arg(pairs, void*);
        RValue value = NumberArg(number);
        if (pointer != nullptr) {
            value.ptr = pointer;
            value.kind = VALUE_PTR;
        }
        EnqueueOne(queue, value);
    }
    va_end(pairs);
}

void DsQueueDequeue(int queue, RValue* out) {
    if (queue < 0 || out == nullptr) return;
    RValue arg = NumberArg(queue);
    F_DsQueueDequeue(*out, nullptr, nullptr, 1, &arg);
}

int DsQueueSize(int queue) {
    if (queue < 0) return 0;
    RValue arg = NumberArg(queue);
    RValue result = NumberArg(0);
    F_DsQueueSize(result, nullptr, nullptr, 1, &arg);
    int size = (int)OvTruncToInt32(result.val + 0.5);
    FREE_RValue(&result);
    return size;
}

void DsQueueClear(int queue) {
    if (queue < 0) return;
    RValue arg = NumberArg(queue);
    RValue result = NumberArg(0);
    F_DsQueueClear(result, nullptr, nullptr, 1, &arg);
    FREE_RValue(&result);
}

namespace {
template <typename T> void DeleteAll(T** slots, int count) {
    for (int i = 0; i < count; ++i) {
        T* item = slots[i];
        slots[i] = nullptr;
        delete item;
    }
}
} // namespace

void FreeAllDataStructures() {
    DS_AutoMutex lock;
    for (int i = 0; i < mapnumb; ++i)
        if (themaps.pArray[i] != nullptr) DestroyDsMap(i);
    for (int i = 0; i < listnumb; ++i)
        if (thelists.pArray[i] != nullptr) DestroyDsList(i);
    int count = 0;
    CDS_Stack** stacks = GetTheStacks(count);
    DeleteAll(stacks, count);
    CDS_Queue** queues = GetTheQueues(count);
    DeleteAll(queues, count);
    CDS_Grid** grids = GetTheGrids(count);
    DeleteAll(grids, count);
    CDS_Priority** prios = GetThePriorityQueues(count);
    DeleteAll(prios, count);
    g_HTTP_AsyncLoad = -1;
}
