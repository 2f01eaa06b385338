// Data-structure builtins used by the engine's own calls.
#include "engine/builtins/ds_builtins.h"

#include "engine/script/code/builtin_args.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/ds/ds_queue.h"

using namespace Function_Data_Structures;

namespace {

constexpr const char* kNoSuchStructure = "Data structure with index does not exist.";

CDS_Queue* QueueArg(int argc, RValue* args) {
    CDS_Queue* queue = argc >= 1 ? DsTableGet(thequeues, queuenumb, OvGetInt32(args, 0)) : nullptr;
    if (queue == nullptr) OvErrorC(kNoSuchStructure);
    return queue;
}

} // namespace

void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DS_AutoMutex lock;
    int index = Int32ArgOr(argc, args, 0, -1);
    if (index < 0 || index >= mapnumb) {
        OvErrorC(kNoSuchStructure);
        return;
    }
    DsDestroyMapAt(index);
}

void F_DsListDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    int index = Int32ArgOr(argc, args, 0, -1);
    if (index < 0 || index >= listnumb) {
        OvErrorC(kNoSuchStructure);
        return;
    }
    DsDestroyListAt(index);
}

void F_DsQueueCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    CDS_Queue* queue = new CDS_Queue();
    int index = DsTableAdd(thequeues, queuenumb, queue);
    if (index < 0) delete queue;
    SetReal(result, index);
}

void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Queue* queue = QueueArg(argc, args);
    if (queue == nullptr) return;
    for (int i = 1; i < argc; ++i)
        queue->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Queue* queue = QueueArg(argc, args);
    if (queue == nullptr) return;
    RValue* head = queue->Dequeue();
    FREE_RValue(&result);
    if (head != nullptr) {
        COPY_RValue(&result, head);
    } else {
        InitUndefined(result);
    }
}

void F_DsQueueSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Queue* queue = QueueArg(argc, args);
    if (queue == nullptr) return;
    SetReal(result, queue->Size());
}

void F_DsQueueClear(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Queue* queue = QueueArg(argc, args);
    if (queue != nullptr) queue->Clear();
}

int FindFreeDsMapIndex() {
    DS_AutoMutex lock;
    return DsTableFreeSlot(themaps, mapnumb);
}

void F_DsMapAdd_Internal(int map, const char* key, double value) {
    AddToDsMap(map, key, value);
}

void F_DsMapAdd_Internal(int map, const char* key, const char* value) {
    AddToDsMap(map, key, value);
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
