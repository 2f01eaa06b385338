// Data-structure builtins: handles, tolerance, stacks and queues, the table
// accessors, and the one registration table of every data-structure row.
// Lists, maps, priority queues and grids live in ds_list_builtins.cpp,
// ds_map_builtins.cpp and ds_grid_builtins.cpp.
#include "engine/builtins/ds_builtins.h"

#include "engine/builtins/builtin_families.h"
#include "engine/builtins/ds_builtins_local.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/ds/ds_priority.h"
#include "engine/support/ds/ds_queue.h"
#include "engine/support/ds/ds_stack.h"

using namespace Function_Data_Structures;
using namespace dsbuiltins;

namespace {

CDS_Stack* StackArg(int argc, RValue* args, int n = 0) {
    return HandleArg(thestacks, stacknumb, argc, args, n);
}
CDS_Queue* QueueArg(int argc, RValue* args, int n = 0) {
    return HandleArg(thequeues, queuenumb, argc, args, n);
}

// The legacy flag of the stack, queue, list, map and grid readers.
bool LegacyArg(int argc, RValue* args) {
    return Int32ArgOr(argc, args, 2, 0) > 0;
}

} // namespace

// --- handles and tolerance ------------------------------------------------------------

DS_BUILTIN(F_DsSetPrecision) {
    Args a(argc, args, 1);
    DS_SetPrecision(OvGetReal(a.get(), 0));
}

DS_BUILTIN(F_DsExists) {
    DS_AutoMutex lock;
    Args a(argc, args, 2);
    int handle = OvGetInt32(a.get(), 0);
    int kind = OvGetInt32(a.get(), 1);
    bool live = false;
    switch (kind) {
    case 1:
        live = DsTableGet(themaps, mapnumb, handle) != nullptr;
        break;
    case 2:
        live = DsTableGet(thelists, listnumb, handle) != nullptr;
        break;
    case 3:
        live = DsTableGet(thestacks, stacknumb, handle) != nullptr;
        break;
    case 4:
        live = DsTableGet(thequeues, queuenumb, handle) != nullptr;
        break;
    case 5:
        live = DsTableGet(thegrids, gridnumb, handle) != nullptr;
        break;
    case 6:
        live = DsTableGet(theprio, prionumb, handle) != nullptr;
        break;
    default:
        break;
    }
    SetReal(result, live ? 1.0 : 0.0);
}

// --- stacks ---------------------------------------------------------------------------------

int OvFRL_ds_stack_create() {
    return CreateIn(thestacks, stacknumb);
}

void OvFRL_ds_stack_push(int count, const RValue* values) {
    CDS_Stack* stack = count >= 2 ? DsTableGet(thestacks, stacknumb, INT32_RValue(&values[0])) : nullptr;
    if (stack == nullptr) {
        OvErrorC(kNoSuchStructure);
        return;
    }
    for (int i = 1; i < count; ++i)
        stack->Push(&values[i]);
}

RValue* OvFRL_ds_stack_pop(int handle) {
    static RValue s_undefined = {};
    CDS_Stack* stack = DsTableGet(thestacks, stacknumb, handle);
    if (stack == nullptr) {
        OvErrorC(kNoSuchStructure);
        return nullptr;
    }
    RValue* top = stack->Pop();
    if (top != nullptr) return top;
    InitUndefined(s_undefined);
    return &s_undefined;
}

DS_BUILTIN(F_DsStackCreate) {
    SetReal(result, OvFRL_ds_stack_create());
}

DS_BUILTIN(F_DsStackDestroy) {
    DestroyArg(thestacks, stacknumb, argc, args);
}

DS_BUILTIN(F_DsStackClear) {
    if (CDS_Stack* stack = StackArg(argc, args)) stack->Clear();
}

DS_BUILTIN(F_DsStackCopy) {
    CDS_Stack* to = StackArg(argc, args);
    if (to == nullptr) return;
    if (CDS_Stack* from = StackArg(argc, args, 1)) to->Assign(from);
}

DS_BUILTIN(F_DsStackSize) {
    if (CDS_Stack* stack = StackArg(argc, args)) SetReal(result, stack->Size());
}

DS_BUILTIN(F_DsStackEmpty) {
    if (CDS_Stack* stack = StackArg(argc, args)) SetReal(result, stack->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsStackPush) {
    CDS_Stack* stack = argc >= 2 ? StackArg(argc, args) : nullptr;
    if (argc < 2) OvErrorC(kNoSuchStructure);
    if (stack == nullptr) return;
    for (int i = 1; i < argc; ++i)
        stack->Push(&args[i]);
}

DS_BUILTIN(F_DsStackPop) {
    if (CDS_Stack* stack = StackArg(argc, args)) CopyOut(result, stack->Pop());
}

DS_BUILTIN(F_DsStackTop) {
    if (CDS_Stack* stack = StackArg(argc, args)) CopyOut(result, stack->Top());
}

DS_BUILTIN(F_DsStackWrite) {
    if (CDS_Stack* stack = StackArg(argc, args)) WriteOut(result, stack);
}

DS_BUILTIN(F_DsStackRead) {
    CDS_Stack* stack = StackArg(argc, args);
    if (stack == nullptr) return;
    Args a(argc, args, 2);
    ReadIn(stack, "ds_stack_read", OvGetString(a.get(), 1), LegacyArg(argc, args));
}

// --- queues ---------------------------------------------------------------------------------

DS_BUILTIN(F_DsQueueCreate) {
    SetReal(result, CreateIn(thequeues, queuenumb));
}

DS_BUILTIN(F_DsQueueDestroy) {
    DestroyArg(thequeues, queuenumb, argc, args);
}

DS_BUILTIN(F_DsQueueClear) {
    if (CDS_Queue* queue = QueueArg(argc, args)) queue->Clear();
}

DS_BUILTIN(F_DsQueueCopy) {
    CDS_Queue* to = QueueArg(argc, args);
    if (to == nullptr) return;
    if (CDS_Queue* from = QueueArg(argc, args, 1)) to->Assign(from);
}

DS_BUILTIN(F_DsQueueSize) {
    if (CDS_Queue* queue = QueueArg(argc, args)) SetReal(result, queue->Size());
}

DS_BUILTIN(F_DsQueueEmpty) {
    if (CDS_Queue* queue = QueueArg(argc, args)) SetReal(result, queue->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsQueueEnqueue) {
    CDS_Queue* queue = QueueArg(argc, args);
    if (queue == nullptr) return;
    for (int i = 1; i < argc; ++i)
        queue->Enqueue(&args[i]);
}

DS_BUILTIN(F_DsQueueDequeue) {
    if (CDS_Queue* queue = QueueArg(argc, args)) CopyOut(result, queue->Dequeue());
}

DS_BUILTIN(F_DsQueueHead) {
    if (CDS_Queue* queue = QueueArg(argc, args)) CopyOut(result, queue->Head());
}

DS_BUILTIN(F_DsQueueTail) {
    if (CDS_Queue* queue = QueueArg(argc, args)) CopyOut(result, queue->Tail());
}

DS_BUILTIN(F_DsQueueWrite) {
    if (CDS_Queue* queue = QueueArg(argc, args)) WriteOut(result, queue);
}

DS_BUILTIN(F_DsQueueRead) {
    CDS_Queue* queue = QueueArg(argc, args);
    if (queue == nullptr) return;
    Args a(argc, args, 2);
    ReadIn(queue, "ds_queue_read", OvGetString(a.get(), 1), LegacyArg(argc, args));
}

// --- table accessors ------------------------------------------------------------------------

namespace {
template <typename T> int CountLive(const cARRAY_STRUCTURE<T*>& table, int count, int& highest, int& slots) {
    int live = 0;
    highest = -1;
    slots = count;
    for (int i = 0; i < count && i < table.Length; ++i) {
        if (table.pArray[i] == nullptr) continue;
        ++live;
        highest = i;
    }
    return live;
}
} // namespace

int CountDsStackEntries(int& highest, int& slots) {
    return CountLive(thestacks, stacknumb, highest, slots);
}
int CountDsQueueEntries(int& highest, int& slots) {
    return CountLive(thequeues, queuenumb, highest, slots);
}
int CountDsListEntries(int& highest, int& slots) {
    return CountLive(thelists, listnumb, highest, slots);
}
int CountDsMapEntries(int& highest, int& slots) {
    return CountLive(themaps, mapnumb, highest, slots);
}
int CountDsPrioEntries(int& highest, int& slots) {
    return CountLive(theprio, prionumb, highest, slots);
}
int CountDsGridEntries(int& highest, int& slots) {
    return CountLive(thegrids, gridnumb, highest, slots);
}

CDS_Stack** GetTheStacks(int& count) {
    count = stacknumb;
    return thestacks.pArray;
}

CDS_Queue** GetTheQueues(int& count) {
    count = queuenumb;
    return thequeues.pArray;
}

CDS_Grid** GetTheGrids(int& count) {
    count = gridnumb;
    return thegrids.pArray;
}

CDS_Priority** GetThePriorityQueues(int& count) {
    count = prionumb;
    return theprio.pArray;
}

// --- registration -------------------------------------------------------------------------------

namespace {

struct DsRow {
    const char* name;
    OvBuiltinFn function;
    int argc;
};

// Every data-structure row, in registration order.
const DsRow kDsRows[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},

    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},

    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},

    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_is_map", F_DsListIsMap, 2},
    {"ds_list_is_list", F_DsListIsList, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},

    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_keys_to_array", F_DsMapKeysToArray, -1},
    {"ds_map_values_to_array", F_DsMapValuesToArray, -1},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_is_map", F_DsMapIsMap, 2},
    {"ds_map_is_list", F_DsMapIsList, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},

    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},

    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet_debug, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet_debug, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};
static_assert(sizeof kDsRows / sizeof kDsRows[0] == 136, "every data-structure row is registered once");

} // namespace

void InitDataStructuresFunctions() {
    for (const DsRow& row : kDsRows)
        Function_Add(row.name, row.function, row.argc, true);
}

void Setup_SetupDataStructureFunctions(bool checked) {
    Function_Replace("ds_grid_set", checked ? F_DsGridSet_debug : F_DsGridSet_release);
    Function_Replace("ds_grid_get", checked ? F_DsGridGet_debug : F_DsGridGet_release);
}
