// The list builtins and the list lookups other subsystems use.
#include "engine/builtins/ds_builtins.h"
#include "engine/builtins/ds_builtins_local.h"
#include "engine/support/ds/ds_list.h"

using namespace dsbuiltins;

namespace {

CDS_List* ListArg(int argc, RValue* args, int n = 0) {
    return HandleArg(thelists, listnumb, argc, args, n);
}

// Bool result: whether the value at the position carries mark; undefined
// outside the list.
void IsMarked(RValue& result, int argc, RValue* args, uint32_t mark) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 2);
    const RValue* value = list->GetValue(OvGetInt32(a.get(), 1));
    if (value == nullptr) {
        SetUndefined(result);
        return;
    }
    SetBool(result, (value->kind & mark) != 0);
}

// Sets mark on the value at the position; result the unmarked value, or -1
// outside the list.
void Mark(RValue& result, int argc, RValue* args, uint32_t mark) {
    SetReal(result, -1.0);
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 2);
    RValue* value = list->GetValue(OvGetInt32(a.get(), 1));
    if (value == nullptr) return;
    value->kind |= mark;
    CopyOut(result, value);
}

} // namespace

int FindFreeDsListIndex() {
    return DsTableFreeSlot(thelists, listnumb);
}

CDS_List* F_DsListGetCDS(int handle) {
    CDS_List* list = DsTableGet(thelists, listnumb, handle);
    if (list == nullptr) OvErrorC(kNoSuchStructure);
    return list;
}

int F_DsListSize_Internal(int handle) {
    CDS_List* list = F_DsListGetCDS(handle);
    return list != nullptr ? list->Size() : 0;
}

DS_BUILTIN(F_DsListCreate) {
    DS_AutoMutex lock;
    int index = FindFreeDsListIndex();
    if (index >= 0) thelists.pArray[index] = new CDS_List();
    SetReal(result, index);
}

DS_BUILTIN(F_DsListDestroy) {
    int index = Int32ArgOr(argc, args, 0, -1);
    if (index < 0 || index >= listnumb) {
        OvErrorC(kNoSuchStructure);
        return;
    }
    DsDestroyListAt(index);
}

DS_BUILTIN(F_DsListClear) {
    DS_AutoMutex lock;
    if (CDS_List* list = ListArg(argc, args)) list->Clear();
}

DS_BUILTIN(F_DsListCopy) {
    CDS_List* to = ListArg(argc, args);
    if (to == nullptr) return;
    if (CDS_List* from = ListArg(argc, args, 1)) to->Assign(from);
}

DS_BUILTIN(F_DsListSize) {
    if (CDS_List* list = ListArg(argc, args)) SetReal(result, list->Size());
}

DS_BUILTIN(F_DsListEmpty) {
    if (CDS_List* list = ListArg(argc, args)) SetReal(result, list->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsListAdd) {
    CDS_List* list = argc >= 2 ? ListArg(argc, args) : nullptr;
    if (argc < 2) OvErrorC(kNoSuchStructure);
    if (list == nullptr) return;
    for (int i = 1; i < argc; ++i)
        list->Add(&args[i]);
}

DS_BUILTIN(F_DsListInsert) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 3);
    list->Insert(OvGetInt32(a.get(), 1), &a[2]);
}

DS_BUILTIN(F_DsListReplace) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 3);
    list->Replace(OvGetInt32(a.get(), 1), &a[2]);
}

DS_BUILTIN(F_DsListDelete) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 2);
    list->Delete(OvGetInt32(a.get(), 1));
}

DS_BUILTIN(F_DsListFindIndex) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 2);
    SetReal(result, list->Find(&a[1]));
}

DS_BUILTIN(F_DsListFindValue) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 2);
    CopyOut(result, list->GetValue(OvGetInt32(a.get(), 1)));
}

DS_BUILTIN(F_DsListIsMap) {
    IsMarked(result, argc, args, KIND_FLAG_NESTED_MAP);
}

DS_BUILTIN(F_DsListIsList) {
    IsMarked(result, argc, args, KIND_FLAG_NESTED_LIST);
}

DS_BUILTIN(F_DsListMarkAsList) {
    Mark(result, argc, args, KIND_FLAG_NESTED_LIST);
}

DS_BUILTIN(F_DsListMarkAsMap) {
    Mark(result, argc, args, KIND_FLAG_NESTED_MAP);
}

DS_BUILTIN(F_DsListSort) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 2);
    list->Sort(OvGetBool(a.get(), 1));
}

DS_BUILTIN(F_DsListShuffle) {
    if (CDS_List* list = ListArg(argc, args)) list->Shuffle();
}

DS_BUILTIN(F_DsListWrite) {
    if (CDS_List* list = ListArg(argc, args)) WriteOut(result, list);
}

DS_BUILTIN(F_DsListRead) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr || argc < 2 || KindOf(args[1]) != VALUE_STRING) return;
    ReadIn(list, "ds_list_read", OvGetString(args, 1), Int32ArgOr(argc, args, 2, 0) > 0);
}

DS_BUILTIN(F_DsListSet) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 3);
    int position = OvGetInt32(a.get(), 1);
    if (position < 0) {
        rel_csol.Output("LIST %d index is negative (%d)\n", OvGetInt32(a.get(), 0), position);
        return;
    }
    list->Set(position, &a[2], nullptr);
}

DS_BUILTIN(F_DsListSetPost) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 3);
    if (list->Set(OvGetInt32(a.get(), 1), &a[2], &result) != nullptr) result.kind &= MASK_KIND_RVALUE;
}

DS_BUILTIN(F_DsListSetPre) {
    CDS_List* list = ListArg(argc, args);
    if (list == nullptr) return;
    Args a(argc, args, 3);
    int position = OvGetInt32(a.get(), 1);
    // The container reports a position it refuses; only a stored value is returned.
    list->Set(position, &a[2], nullptr);
    if (const RValue* stored = list->GetValue(position)) CopyOut(result, stored);
}
