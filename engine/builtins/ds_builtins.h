// Data-structure builtins: the destroy builtins of maps and lists, the queue
// builtins the engine's C calls go through, the free-slot search of the map
// table, the map adds handed to native extensions, and the table accessors.
//
// Builtins raise "Data structure with index does not exist." for an index
// outside the table (or, for queues, an empty slot). Main thread, except the
// map-table functions, which take "DsMutex" and may run on any thread.
#pragma once

#include "engine/script/value/rvalue.h"
#include "engine/support/ds/ds_handles.h"

class CInstance;

// ds_map_destroy(index): deletes the map (its nested maps and lists too) and
// empties the slot. Under "DsMutex".
void F_DsMapDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_list_destroy(index): deletes the list (nested structures too), empties the slot.
void F_DsListDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_queue_create(): a new queue in the first free slot; result its index.
void F_DsQueueCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_queue_enqueue(index, values...): appends arguments 1..argc-1.
void F_DsQueueEnqueue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_queue_dequeue(index): result (released first) the head value, undefined when empty.
void F_DsQueueDequeue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_queue_size(index): the number of queued values.
void F_DsQueueSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_queue_clear(index): empties the queue.
void F_DsQueueClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Under "DsMutex": the first empty map slot below mapnumb, else mapnumb (which
// increments; the table grows by 16). -1 when the table cannot grow. The
// caller stores its map there (holding the lock across both, when other
// threads may create maps).
int FindFreeDsMapIndex();

// Under "DsMutex": adds a string key with a number or string value to the map
// of that index (an existing key keeps its value). Nothing for a bad index or
// a null key. For native extensions' callbacks; any thread.
void F_DsMapAdd_Internal(int map, const char* key, double value);
void F_DsMapAdd_Internal(int map, const char* key, const char* value);

// The slot array of a table; count receives its number of used slots.
CDS_Stack** GetTheStacks(int& count);
CDS_Queue** GetTheQueues(int& count);
CDS_Grid** GetTheGrids(int& count);
CDS_Priority** GetThePriorityQueues(int& count);
