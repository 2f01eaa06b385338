// The handle tables of the script data structures, the lock "DsMutex" that
// guards maps and lists against other threads, the nested destruction of
// marked map and list indices, and the C calls through which engine code and
// native extensions build maps and queues.
//
// Tables, one per kind: a capacity (Length) and that many slots, each a
// structure or null. The count (...numb) is the number of slots in use from
// the start: slots below it may be null after a destroy, slots from it on are
// null. A new structure takes the first null slot below the count, else the
// slot at the count (which increments); a full table grows by 16 slots. An
// index is the slot number and stays fixed while the structure lives.
//
// Threads: the tables are changed on the main thread. Other threads (native
// extensions, asynchronous events) reach maps only through CreateDsMap and the
// AddToDsMap family, which hold "DsMutex" around the slot reads. Lock order:
// "DsMutex" is taken after "HttpMutex".
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/script/value/rvalue.h"
#include "engine/support/containers/engine_arrays.h"

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;
class Mutex;

constexpr int kDsTableGrowBy = 16;

namespace Function_Data_Structures {
extern cARRAY_STRUCTURE<CDS_Stack*> thestacks;
extern int stacknumb;
extern cARRAY_STRUCTURE<CDS_Queue*> thequeues;
extern int queuenumb;
extern cARRAY_STRUCTURE<CDS_Priority*> theprio;
extern int prionumb;
extern cARRAY_STRUCTURE<CDS_Grid*> thegrids;
extern int gridnumb;
} // namespace Function_Data_Structures
extern cARRAY_STRUCTURE<CDS_List*> thelists;
extern int listnumb;
extern cARRAY_STRUCTURE<CDS_Map*> themaps;
extern int mapnumb;

// The index of the asynchronous event map being delivered, or -1.
extern int g_HTTP_AsyncLoad;

// --- "DsMutex" ---------------------------------------------------------------
// The recursive lock of data structures, made on first use (by any thread).
extern Mutex* g_DsMutex;
// Scope guard: makes g_DsMutex on first use and holds it for the scope.
class DS_AutoMutex {
public:
    DS_AutoMutex();
    ~DS_AutoMutex();
    DS_AutoMutex(const DS_AutoMutex&) = delete;
    DS_AutoMutex& operator=(const DS_AutoMutex&) = delete;
};

// --- table slots -------------------------------------------------------------
// The slot a new structure takes in a table (first null below count, else
// count, which increments; the table grows by 16 slots when full). -1 when the
// table cannot grow. The caller stores the structure there. Main thread, or
// under "DsMutex" for the map table.
template <typename T> int DsTableFreeSlot(cARRAY_STRUCTURE<T*>& table, int& count) {
    for (int i = 0; i < count && i < table.Length; ++i)
        if (table.pArray[i] == nullptr) return i;
    if (count >= table.Length) {
        T** slots = static_cast<T**>(MemoryManager::ReAlloc(
            table.pArray, sizeof(T*) * (size_t)(table.Length + kDsTableGrowBy), __FILE__, __LINE__, false));
        if (slots == nullptr) return -1;
        for (int i = table.Length; i < table.Length + kDsTableGrowBy; ++i)
            slots[i] = nullptr;
        table.pArray = slots;
        table.Length += kDsTableGrowBy;
    }
    return count++;
}
// Stores item in a new slot and answers its index (-1, item not stored, when
// the table cannot grow).
template <typename T> int DsTableAdd(cARRAY_STRUCTURE<T*>& table, int& count, T* item) {
    int index = DsTableFreeSlot(table, count);
    if (index >= 0) table.pArray[index] = item;
    return index;
}
// The structure at index, or null for an index outside 0..count-1 or an empty slot.
template <typename T> T* DsTableGet(const cARRAY_STRUCTURE<T*>& table, int count, int index) {
    if (index < 0 || index >= count || index >= table.Length) return nullptr;
    return table.pArray[index];
}

// --- value storage --------------------------------------------------------------
// Most values one structure may hold: its block must stay addressable with
// 32-bit counts. Sizes from scripts or text above it are refused.
constexpr int32_t kDsMaxValues = 1 << 27;
// Resizes a value block from the memory manager to capacity values, keeping
// the values below both sizes and zero-filling (the number 0) new slots; the
// values cut off must already be released. A capacity of 0 frees the block.
// False (block unchanged) for a capacity outside 0..kDsMaxValues or when
// memory runs out.
bool DsResizeValues(RValue** block, int32_t capacity);

// --- nested destruction --------------------------------------------------------
// Bookkeeping shared by list and map clears: a global counter and the map and
// list thresholds, each starting at 1 (every list and map has a stamp from 0).
extern int32_t g_DsNestCounter;
extern int32_t g_DsMapThreshold;
extern int32_t g_DsListThreshold;

// Applies the nested destruction to one value of a list or a map's value: a
// kind word with bit 31 names a map the container owns, bit 30 a list; that
// structure is taken out of its slot and destroyed (with its own nested
// structures). A structure whose clear is running (anywhere up the chain) is
// skipped, so a mark that leads back to it does not destroy it again. Caller
// holds "DsMutex".
void DsDestroyNested(const RValue* value);

// Takes the map (list) at index out of its slot and deletes it, with its
// nested structures. False for an index outside the table or an empty slot.
// Takes "DsMutex".
bool DsDestroyMapAt(int index);
bool DsDestroyListAt(int index);

// --- C calls for engine code and native extensions ----------------------------
// Texts are zero-terminated byte strings, copied by the map or queue.
// A new 256-bucket map filled with n triples (const char* key, double number,
// const char* text): the key gets the text as a string when text is not null,
// else the number (a repeated key keeps its first value). Returns its index,
// -1 when the map table cannot grow. Any thread.
int CreateDsMap(int n, ...);
// CreateDsMap with the triples in a va_list (for callers that forward theirs).
int CreateDsMapV(int n, va_list triples);
// The map at index, read under "DsMutex"; null for an index outside the
// table's capacity or an empty slot. Any thread.
CDS_Map* GetDsMap(int index);
// Add a string key with a number, string or bool value (an existing key keeps
// its value). False when key is null or the index names no map; true
// otherwise, also when nothing was added. Any thread.
bool AddToDsMap(int index, const char* key, double number);
bool AddToDsMap(int index, const char* key, const char* text);
bool AddBoolToDsMap(int index, const char* key, bool flag);
// Destroy through the destroy builtins (their checks and messages). Main thread.
void DestroyDsMap(int index);
void DestroyDsList(int index);

// Queue calls. A negative queue index does nothing (size 0).
int DsQueueCreate();
// n pairs (double number, const char* text): a string of the text when not
// null, else the number.
void DsQueueEnqueue(int queue, int n, ...);
// n pairs (double number, void* pointer): a ptr value when not null, else the number.
void DsQueueEnqueuePtr(int queue, int n, ...);
// out becomes the head value (undefined for an empty queue). out is released first.
void DsQueueDequeue(int queue, RValue* out);
int DsQueueSize(int queue);
void DsQueueClear(int queue);

// Destroys every structure of every table (maps and lists through their destroy
// builtins, so nested ones go first), empties every slot and sets
// g_HTTP_AsyncLoad to -1. Holds "DsMutex". Shutdown, and tests to start clean.
void FreeAllDataStructures();
