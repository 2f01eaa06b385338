// The data-structure builtins: stacks, queues, lists, maps, priority queues
// and grids behind integer handles (the tables of ds_handles.h), their fast
// paths for compiled game code, the map adders other subsystems and native
// extensions call, and the table accessors of the collector and debugger.
//
// Conventions every builtin here follows:
// - The handle is argument 0, read with OvGetInt32. It is valid when it lies
//   in 0..slot count-1 and its slot holds a structure; otherwise the builtin
//   raises "Data structure with index does not exist." and does nothing else.
//   Builtins taking two handles check the first before reading the second.
// - Counts, handles and emptiness tests are reals. A value taken out of a
//   structure is copied (references counted) without the nested-map and
//   nested-list marks. A builtin without a listed result leaves it alone.
// - Arguments beyond those given read as undefined (compiled code may call a
//   row with fewer arguments than its count).
// - Text forms (the ..._write and ..._read builtins) are those of the
//   containers; a text that does not read leaves the structure as its reader
//   leaves it, logs one line on the release console and raises nothing.
//
// Threads: maps and lists are also created and filled by other subsystems,
// possibly from other threads, so every map builtin, "ds_list_create",
// "ds_list_clear", "ds_exists" and the map adders hold "DsMutex" for their
// whole run. Every other builtin here runs on the main thread without a lock.
#pragma once

#include "engine/script/value/rvalue.h"
#include "engine/support/ds/ds_handles.h"

class CInstance;

// Declares (and, in the sources, defines) a builtin with the builtin signature.
#define DS_BUILTIN(name)                                                                                     \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// --- handles and tolerance ----------------------------------------------------
DS_BUILTIN(F_DsSetPrecision); // ds_set_precision(p): the tolerance becomes |p|
DS_BUILTIN(F_DsExists);       // ds_exists(handle, kind 1..6): 1 when valid, else 0

// --- stacks --------------------------------------------------------------------
DS_BUILTIN(F_DsStackCreate);
DS_BUILTIN(F_DsStackDestroy);
DS_BUILTIN(F_DsStackClear);
DS_BUILTIN(F_DsStackCopy); // (destination, source)
DS_BUILTIN(F_DsStackSize);
DS_BUILTIN(F_DsStackEmpty);
DS_BUILTIN(F_DsStackPush); // (handle, values...); fewer than 2 arguments: handle error
DS_BUILTIN(F_DsStackPop);  // undefined when empty
DS_BUILTIN(F_DsStackTop);
DS_BUILTIN(F_DsStackWrite);
DS_BUILTIN(F_DsStackRead); // (handle, text [, legacy > 0])

// --- queues ----------------------------------------------------------------------
DS_BUILTIN(F_DsQueueCreate);
DS_BUILTIN(F_DsQueueDestroy);
DS_BUILTIN(F_DsQueueClear);
DS_BUILTIN(F_DsQueueCopy);
DS_BUILTIN(F_DsQueueSize);
DS_BUILTIN(F_DsQueueEmpty);
DS_BUILTIN(F_DsQueueEnqueue); // (handle, values...); only the handle: checked, nothing else
DS_BUILTIN(F_DsQueueDequeue); // undefined when empty
DS_BUILTIN(F_DsQueueHead);
DS_BUILTIN(F_DsQueueTail);
DS_BUILTIN(F_DsQueueWrite);
DS_BUILTIN(F_DsQueueRead);

// --- lists (positions read with OvGetInt32; outside the list: ignored) -----------
DS_BUILTIN(F_DsListCreate);  // under "DsMutex"
DS_BUILTIN(F_DsListDestroy); // outside the table: error; empty slot: nothing
DS_BUILTIN(F_DsListClear);   // under "DsMutex"; destroys marked nested structures
DS_BUILTIN(F_DsListCopy);
DS_BUILTIN(F_DsListSize);
DS_BUILTIN(F_DsListEmpty);
DS_BUILTIN(F_DsListAdd);     // (handle, values...); fewer than 2 arguments: handle error
DS_BUILTIN(F_DsListInsert);  // (handle, 0..size, value)
DS_BUILTIN(F_DsListReplace); // (handle, 0..size-1, value)
DS_BUILTIN(F_DsListDelete);
DS_BUILTIN(F_DsListFindIndex); // -1 when absent
DS_BUILTIN(F_DsListFindValue); // undefined outside the list
DS_BUILTIN(F_DsListIsMap);     // bool; undefined outside
DS_BUILTIN(F_DsListIsList);
DS_BUILTIN(F_DsListMarkAsList); // the unmarked value, or -1 outside
DS_BUILTIN(F_DsListMarkAsMap);
DS_BUILTIN(F_DsListSort); // (handle, ascending)
DS_BUILTIN(F_DsListShuffle);
DS_BUILTIN(F_DsListWrite);
DS_BUILTIN(F_DsListRead); // reads only when argument 1 is a string
// (handle, position, value): stores, extending the list with the number 0.
// A negative position: "LIST %d index is negative (%d)\n" on the release
// console for ds_list_set; the container's script error for the pre and post forms.
DS_BUILTIN(F_DsListSet);
DS_BUILTIN(F_DsListSetPost); // result the old value
DS_BUILTIN(F_DsListSetPre);  // result the value stored

// --- maps (every builtin under "DsMutex") ----------------------------------------
DS_BUILTIN(F_DsMapCreate);  // ([buckets]); 256 buckets by default
DS_BUILTIN(F_DsMapDestroy); // outside the table: error; empty slot: nothing
DS_BUILTIN(F_DsMapClear);
DS_BUILTIN(F_DsMapCopy);
DS_BUILTIN(F_DsMapSize);
DS_BUILTIN(F_DsMapEmpty);
DS_BUILTIN(F_DsMapAdd);     // 1 when added, 0 when the key exists
DS_BUILTIN(F_DsMapSet);     // no result
DS_BUILTIN(F_DsMapSetPre);  // result the value assigned
DS_BUILTIN(F_DsMapSetPost); // result the old value (the new one for a new key)
DS_BUILTIN(F_DsMapAddList); // the value must be a plain real naming a live list
DS_BUILTIN(F_DsMapAddMap);
DS_BUILTIN(F_DsMapReplace); // 1 when replaced, 0 when added
DS_BUILTIN(F_DsMapReplaceList);
DS_BUILTIN(F_DsMapReplaceMap);
DS_BUILTIN(F_DsMapDelete);
DS_BUILTIN(F_DsMapExists);
DS_BUILTIN(F_DsMapKeysToArray); // (handle [, array]): appended in map order
DS_BUILTIN(F_DsMapValuesToArray);
DS_BUILTIN(F_DsMapFindValue); // undefined when absent
DS_BUILTIN(F_DsMapIsMap);     // bool; undefined when absent
DS_BUILTIN(F_DsMapIsList);
DS_BUILTIN(F_DsMapFindPrevious);
DS_BUILTIN(F_DsMapFindNext);
DS_BUILTIN(F_DsMapFindFirst);
DS_BUILTIN(F_DsMapFindLast);
DS_BUILTIN(F_DsMapWrite);
DS_BUILTIN(F_DsMapRead); // clears the map, then reads
// Secure map files and buffers (ds_map_secure.cpp): the text is an
// 80-character device header (lower-case hex, from the host's device id)
// followed by the Base64 of the map's JSON text and its zero byte. Saving
// gives 0 (the file) or the buffer write's code; loading gives a new map, or
// -1 for a missing file, another device, a changed header or a payload that
// is no JSON object. No "DsMutex" here: the JSON conversions take it.
DS_BUILTIN(F_DsMapSecureSave);
DS_BUILTIN(F_DsMapSecureLoad);
DS_BUILTIN(F_DsMapSecureLoadBuffer);
DS_BUILTIN(F_DsMapSecureSaveBuffer);
// The header of a device identifier: 80 lower-case hexadecimal characters and
// a terminating zero (ds_map_secure.cpp).
void DsMapSecureHeader(const char* deviceId, char out[81]);

// --- priority queues -------------------------------------------------------------
DS_BUILTIN(F_DsPriorityCreate);
DS_BUILTIN(F_DsPriorityDestroy);
DS_BUILTIN(F_DsPriorityClear);
DS_BUILTIN(F_DsPriorityCopy);
DS_BUILTIN(F_DsPrioritySize);
DS_BUILTIN(F_DsPriorityEmpty);
DS_BUILTIN(F_DsPriorityAdd); // (handle, value, priority)
DS_BUILTIN(F_DsPriorityChangePriority);
DS_BUILTIN(F_DsPriorityFindPriority); // undefined when absent
DS_BUILTIN(F_DsPriorityDeleteValue);
DS_BUILTIN(F_DsPriorityDeleteMin); // the real 0 when empty
DS_BUILTIN(F_DsPriorityFindMin);   // undefined when empty
DS_BUILTIN(F_DsPriorityDeleteMax);
DS_BUILTIN(F_DsPriorityFindMax);
DS_BUILTIN(F_DsPriorityWrite);
DS_BUILTIN(F_DsPriorityRead); // (handle, text [, legacy as bool])

// --- grids -------------------------------------------------------------------------
// A size past CDS_Grid::kMaxGridCells raises "<builtin>: grid of <w> x <h>
// cells is too large (at most <n> cells)" and changes nothing (create gives -1).
DS_BUILTIN(F_DsGridCreate);
DS_BUILTIN(F_DsGridDestroy);
DS_BUILTIN(F_DsGridCopy);
DS_BUILTIN(F_DsGridResize);
DS_BUILTIN(F_DsGridWidth);
DS_BUILTIN(F_DsGridHeight);
DS_BUILTIN(F_DsGridClear);
// Single cells. The checked variants (debug mode) raise the handle error and
// log "Grid %d, index out of bounds writing|reading [%d,%d] - size is
// [%d,%d]\n" for a cell outside; the fast ones skip both. Outside the grid a
// store does nothing and a read gives undefined.
DS_BUILTIN(F_DsGridSet_debug);
DS_BUILTIN(F_DsGridSet_release);
DS_BUILTIN(F_DsGridGet_debug);
DS_BUILTIN(F_DsGridGet_release);
DS_BUILTIN(F_DsGridSetPre);  // checked; result the value stored
DS_BUILTIN(F_DsGridSetPost); // checked; result the value held before
DS_BUILTIN(F_DsGridAdd);
DS_BUILTIN(F_DsGridMultiply);
DS_BUILTIN(F_DsGridSetRegion); // (handle, x1, y1, x2, y2, value), clipped
DS_BUILTIN(F_DsGridAddRegion);
DS_BUILTIN(F_DsGridMultiplyRegion);
DS_BUILTIN(F_DsGridSetDisk); // (handle, xm, ym, r, value), clipped
DS_BUILTIN(F_DsGridAddDisk);
DS_BUILTIN(F_DsGridMultiplyDisk);
DS_BUILTIN(F_DsGridSetGridRegion); // (handle, source, x1, y1, x2, y2, xpos, ypos)
DS_BUILTIN(F_DsGridAddGridRegion);
DS_BUILTIN(F_DsGridMultiplyGridRegion);
DS_BUILTIN(F_DsGridGetSum);
DS_BUILTIN(F_DsGridGetMax);
DS_BUILTIN(F_DsGridGetMin);
DS_BUILTIN(F_DsGridGetMean);
DS_BUILTIN(F_DsGridGetDiskSum);
DS_BUILTIN(F_DsGridGetDiskMax);
DS_BUILTIN(F_DsGridGetDiskMin);
DS_BUILTIN(F_DsGridGetDiskMean);
DS_BUILTIN(F_DsGridValueExists);
DS_BUILTIN(F_DsGridValueX);
DS_BUILTIN(F_DsGridValueY);
DS_BUILTIN(F_DsGridValueDiskExists);
DS_BUILTIN(F_DsGridValueDiskX);
DS_BUILTIN(F_DsGridValueDiskY);
DS_BUILTIN(F_DsGridShuffle);
DS_BUILTIN(F_DsGridWrite);
DS_BUILTIN(F_DsGridRead);
DS_BUILTIN(F_DsGridSort); // (handle, column, ascending)

// --- fast paths for compiled game code ------------------------------------------------
// A new stack's handle (-1 when the table cannot grow).
int OvFRL_ds_stack_create();
// values[0] is the handle, values[1..count-1] are pushed in order. Fewer than
// two values raise the handle error.
void OvFRL_ds_stack_push(int count, const RValue* values);
// The popped value (valid until the next push onto that stack), a shared
// undefined value when the stack is empty, or null after the handle error.
RValue* OvFRL_ds_stack_pop(int handle);
// As "ds_map_add" under "DsMutex": 1 when added, 0 otherwise. An invalid handle
// raises "Data structure with index <handle>, does not exist" and gives 0.
int OvFRL_ds_map_add(int handle, const RValue& key, const RValue& value);
// As the checked variants in debug mode (g_DebugMode), else as the fast ones.
void OvFRL_ds_grid_set(int handle, int x, int y, const RValue& value);
RValue& OvFRL_ds_grid_get(RValue& result, int handle, int x, int y);

// --- allocation and lookups for other subsystems ---------------------------------------
// Under "DsMutex": the slot a new map takes (the caller stores it there,
// holding the lock across both when other threads may create maps). -1 when
// the table cannot grow.
int FindFreeDsMapIndex();
// The slot a new list takes (callers on other threads hold "DsMutex").
int FindFreeDsListIndex();
// The list of a handle, or null after the handle error.
CDS_List* F_DsListGetCDS(int handle);
// The list's length, or 0 after the handle error.
int F_DsListSize_Internal(int handle);

// Under "DsMutex": adds the entry to the map like "ds_map_add" (an existing
// key is kept) and answers whether it was added. Keys are strings unless
// given as doubles. An invalid handle (or a null key text) adds nothing and
// answers false. Any thread.
bool F_DsMapAdd_Internal(int map, const char* key, double value);
bool F_DsMapAdd_Internal(int map, const char* key, long long value, bool); // value as int64
bool F_DsMapAdd_Internal(int map, const char* key, RValue* value);         // value copied
bool F_DsMapAdd_Internal(int map, const char* key, const char* value);
bool F_DsMapAdd_Internal(int map, double key, double value);
bool F_DsMapAdd_Internal(int map, double key, char* value);

// --- table accessors (collector, debugger, FreeAllDataStructures) ----------------------
// The number of live structures of the kind; highest receives the highest
// live handle (-1 when none) and slots the slot count.
int CountDsStackEntries(int& highest, int& slots);
int CountDsQueueEntries(int& highest, int& slots);
int CountDsListEntries(int& highest, int& slots);
int CountDsMapEntries(int& highest, int& slots);
int CountDsPrioEntries(int& highest, int& slots);
int CountDsGridEntries(int& highest, int& slots);
// The slot array of a table; count receives its slot count.
CDS_Stack** GetTheStacks(int& count);
CDS_Queue** GetTheQueues(int& count);
CDS_Grid** GetTheGrids(int& count);
CDS_Priority** GetThePriorityQueues(int& count);
