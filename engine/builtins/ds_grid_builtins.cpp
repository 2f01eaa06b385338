// The priority-queue and grid builtins and the grid fast paths. None takes a
// lock: priority queues and grids belong to the main thread.
#include "engine/builtins/ds_builtins.h"
#include "engine/builtins/ds_builtins_local.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_priority.h"
#include "engine/support/run_globals.h"

using namespace Function_Data_Structures;
using namespace dsbuiltins;

// --- priority queues ----------------------------------------------------------------------------

namespace {
CDS_Priority* PrioArg(int argc, RValue* args, int n = 0) {
    return HandleArg(theprio, prionumb, argc, args, n);
}
} // namespace

DS_BUILTIN(F_DsPriorityCreate) {
    SetReal(result, CreateIn(theprio, prionumb));
}

DS_BUILTIN(F_DsPriorityDestroy) {
    DestroyArg(theprio, prionumb, argc, args);
}

DS_BUILTIN(F_DsPriorityClear) {
    if (CDS_Priority* prio = PrioArg(argc, args)) prio->Clear();
}

DS_BUILTIN(F_DsPriorityCopy) {
    CDS_Priority* to = PrioArg(argc, args);
    if (to == nullptr) return;
    if (CDS_Priority* from = PrioArg(argc, args, 1)) to->Assign(from);
}

DS_BUILTIN(F_DsPrioritySize) {
    if (CDS_Priority* prio = PrioArg(argc, args)) SetReal(result, prio->Size());
}

DS_BUILTIN(F_DsPriorityEmpty) {
    if (CDS_Priority* prio = PrioArg(argc, args)) SetReal(result, prio->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsPriorityAdd) {
    CDS_Priority* prio = PrioArg(argc, args);
    if (prio == nullptr) return;
    Args a(argc, args, 3);
    prio->Add(&a[1], &a[2]);
}

DS_BUILTIN(F_DsPriorityChangePriority) {
    CDS_Priority* prio = PrioArg(argc, args);
    if (prio == nullptr) return;
    Args a(argc, args, 3);
    prio->Change(&a[1], &a[2]);
}

DS_BUILTIN(F_DsPriorityFindPriority) {
    CDS_Priority* prio = PrioArg(argc, args);
    if (prio == nullptr) return;
    Args a(argc, args, 2);
    CopyOut(result, prio->Find(&a[1]));
}

DS_BUILTIN(F_DsPriorityDeleteValue) {
    CDS_Priority* prio = PrioArg(argc, args);
    if (prio == nullptr) return;
    Args a(argc, args, 2);
    prio->Delete(&a[1]);
}

DS_BUILTIN(F_DsPriorityDeleteMin) {
    CDS_Priority* prio = PrioArg(argc, args);
    if (prio == nullptr) return;
    FREE_RValue(&result);
    prio->DeleteMin(&result);
}

DS_BUILTIN(F_DsPriorityFindMin) {
    if (CDS_Priority* prio = PrioArg(argc, args)) CopyOut(result, prio->FindMin());
}

DS_BUILTIN(F_DsPriorityDeleteMax) {
    CDS_Priority* prio = PrioArg(argc, args);
    if (prio == nullptr) return;
    FREE_RValue(&result);
    prio->DeleteMax(&result);
}

DS_BUILTIN(F_DsPriorityFindMax) {
    if (CDS_Priority* prio = PrioArg(argc, args)) CopyOut(result, prio->FindMax());
}

DS_BUILTIN(F_DsPriorityWrite) {
    if (CDS_Priority* prio = PrioArg(argc, args)) WriteOut(result, prio);
}

DS_BUILTIN(F_DsPriorityRead) {
    CDS_Priority* prio = PrioArg(argc, args);
    if (prio == nullptr) return;
    Args a(argc, args, 2);
    ReadIn(prio, "ds_priority_read", OvGetString(a.get(), 1), BoolArgOr(argc, args, 2, false));
}

// --- grids ----------------------------------------------------------------------------------------

namespace {

constexpr int kOpSet = 1;
constexpr int kOpAdd = 2;
constexpr int kOpMultiply = 3;

CDS_Grid* GridArg(int argc, RValue* args, int n = 0) {
    return HandleArg(thegrids, gridnumb, argc, args, n);
}

// Raises the size error of a grid builtin; false when the size is refused.
bool SizeAllowed(const char* builtin, int width, int height) {
    if (CDS_Grid::IsSizeAllowed(width, height)) return true;
    OvError("%s: grid of %d x %d cells is too large (at most %lld cells)", builtin, width, height,
            (long long)CDS_Grid::kMaxGridCells);
    return false;
}

void LogOutside(const char* what, int handle, int x, int y, const CDS_Grid* grid) {
    rel_csol.Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", handle, what, x, y,
                    grid->GetWidth(), grid->GetHeight());
}

// The cell a single-cell builtin addresses. Checked: the handle error for a
// bad handle and the log line (what: "writing" or "reading") for a cell
// outside; unchecked: neither. Null when there is no such cell.
RValue* CellAt(int handle, int x, int y, bool checked, const char* what) {
    CDS_Grid* grid = DsTableGet(thegrids, gridnumb, handle);
    if (grid == nullptr) {
        if (checked) OvErrorC(kNoSuchStructure);
        return nullptr;
    }
    RValue* cell = grid->Get(x, y);
    if (cell == nullptr && checked) LogOutside(what, handle, x, y, grid);
    return cell;
}

void GridSetAt(int handle, int x, int y, const RValue& value, bool checked) {
    if (CellAt(handle, x, y, checked, "writing") != nullptr) thegrids.pArray[handle]->Set(x, y, &value);
}

void GridGetAt(RValue& result, int handle, int x, int y, bool checked) {
    CopyOut(result, CellAt(handle, x, y, checked, "reading"));
}

void SetBuiltin(int argc, RValue* args, bool checked) {
    Args a(argc, args, 4);
    GridSetAt(OvGetInt32(a.get(), 0), OvGetInt32(a.get(), 1), OvGetInt32(a.get(), 2), a[3], checked);
}

void GetBuiltin(RValue& result, int argc, RValue* args, bool checked) {
    Args a(argc, args, 3);
    GridGetAt(result, OvGetInt32(a.get(), 0), OvGetInt32(a.get(), 1), OvGetInt32(a.get(), 2), checked);
}

// ds_grid_add / ds_grid_multiply on one cell.
void CellOperation(int op, int argc, RValue* args) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 4);
    grid->Cell_Operation(OvGetInt32(a.get(), 0), op, OvGetInt32(a.get(), 1), OvGetInt32(a.get(), 2), &a[3]);
}

void RegionOperation(int op, int argc, RValue* args) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 6);
    RValue* v = a.get();
    grid->Region_Operation(op, OvGetInt32(v, 1), OvGetInt32(v, 2), OvGetInt32(v, 3), OvGetInt32(v, 4), &a[5]);
}

void DiskOperation(int op, int argc, RValue* args) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 5);
    RValue* v = a.get();
    grid->Disk_Operation(op, OvGetReal(v, 1), OvGetReal(v, 2), OvGetReal(v, 3), &a[4]);
}

// The destination is checked before the source is read.
void GridOperation(int op, int argc, RValue* args) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    CDS_Grid* source = GridArg(argc, args, 1);
    if (source == nullptr) return;
    Args a(argc, args, 8);
    RValue* v = a.get();
    grid->Grid_Operation(op, source, OvGetInt32(v, 2), OvGetInt32(v, 3), OvGetInt32(v, 4), OvGetInt32(v, 5),
                         OvGetInt32(v, 6), OvGetInt32(v, 7));
}

using RegionQuery = void (CDS_Grid::*)(RValue*, int, int, int, int);
using DiskQuery = void (CDS_Grid::*)(RValue*, double, double, double);
using RegionSearch = void (CDS_Grid::*)(RValue*, int, int, int, int, const RValue*);
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*);

void Query(RValue& result, int argc, RValue* args, RegionQuery query) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 5);
    RValue* v = a.get();
    (grid->*query)(&result, OvGetInt32(v, 1), OvGetInt32(v, 2), OvGetInt32(v, 3), OvGetInt32(v, 4));
}

void Query(RValue& result, int argc, RValue* args, DiskQuery query) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 4);
    RValue* v = a.get();
    (grid->*query)(&result, OvGetReal(v, 1), OvGetReal(v, 2), OvGetReal(v, 3));
}

void Search(RValue& result, int argc, RValue* args, RegionSearch search) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 6);
    RValue* v = a.get();
    (grid->*search)(&result, OvGetInt32(v, 1), OvGetInt32(v, 2), OvGetInt32(v, 3), OvGetInt32(v, 4), &a[5]);
}

void Search(RValue& result, int argc, RValue* args, DiskSearch search) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 5);
    RValue* v = a.get();
    (grid->*search)(&result, OvGetReal(v, 1), OvGetReal(v, 2), OvGetReal(v, 3), &a[4]);
}

} // namespace

void OvFRL_ds_grid_set(int handle, int x, int y, const RValue& value) {
    GridSetAt(handle, x, y, value, g_DebugMode);
}

RValue& OvFRL_ds_grid_get(RValue& result, int handle, int x, int y) {
    GridGetAt(result, handle, x, y, g_DebugMode);
    return result;
}

DS_BUILTIN(F_DsGridCreate) {
    Args a(argc, args, 2);
    int width = OvGetInt32(a.get(), 0);
    int height = OvGetInt32(a.get(), 1);
    SetReal(result, -1.0);
    if (!SizeAllowed("ds_grid_create", width, height)) return;
    SetReal(result, OvFRL_ds_grid_create(width, height));
}

DS_BUILTIN(F_DsGridDestroy) {
    DestroyArg(thegrids, gridnumb, argc, args);
}

DS_BUILTIN(F_DsGridCopy) {
    CDS_Grid* to = GridArg(argc, args);
    if (to == nullptr) return;
    if (CDS_Grid* from = GridArg(argc, args, 1)) to->Assign(from);
}

DS_BUILTIN(F_DsGridResize) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 3);
    int width = OvGetInt32(a.get(), 1);
    int height = OvGetInt32(a.get(), 2);
    if (SizeAllowed("ds_grid_resize", width, height)) grid->Resize(width, height);
}

DS_BUILTIN(F_DsGridWidth) {
    SetReal(result, 0.0);
    if (CDS_Grid* grid = GridArg(argc, args)) SetReal(result, grid->GetWidth());
}

DS_BUILTIN(F_DsGridHeight) {
    SetReal(result, 0.0);
    if (CDS_Grid* grid = GridArg(argc, args)) SetReal(result, grid->GetHeight());
}

DS_BUILTIN(F_DsGridClear) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 2);
    grid->Clear(&a[1]);
}

DS_BUILTIN(F_DsGridSet_debug) {
    SetBuiltin(argc, args, true);
}

DS_BUILTIN(F_DsGridSet_release) {
    SetBuiltin(argc, args, false);
}

DS_BUILTIN(F_DsGridGet_debug) {
    GetBuiltin(result, argc, args, true);
}

DS_BUILTIN(F_DsGridGet_release) {
    GetBuiltin(result, argc, args, false);
}

DS_BUILTIN(F_DsGridSetPre) {
    Args a(argc, args, 4);
    int handle = OvGetInt32(a.get(), 0), x = OvGetInt32(a.get(), 1), y = OvGetInt32(a.get(), 2);
    if (CellAt(handle, x, y, true, "writing") == nullptr) return;
    thegrids.pArray[handle]->Set(x, y, &a[3]);
    CopyOut(result, thegrids.pArray[handle]->GetCell(x, y));
}

DS_BUILTIN(F_DsGridSetPost) {
    Args a(argc, args, 4);
    int handle = OvGetInt32(a.get(), 0), x = OvGetInt32(a.get(), 1), y = OvGetInt32(a.get(), 2);
    RValue* cell = CellAt(handle, x, y, true, "writing");
    if (cell == nullptr) return;
    CopyOut(result, cell);
    thegrids.pArray[handle]->Set(x, y, &a[3]);
}

DS_BUILTIN(F_DsGridAdd) {
    CellOperation(kOpAdd, argc, args);
}

DS_BUILTIN(F_DsGridMultiply) {
    CellOperation(kOpMultiply, argc, args);
}

DS_BUILTIN(F_DsGridSetRegion) {
    RegionOperation(kOpSet, argc, args);
}

DS_BUILTIN(F_DsGridAddRegion) {
    RegionOperation(kOpAdd, argc, args);
}

DS_BUILTIN(F_DsGridMultiplyRegion) {
    RegionOperation(kOpMultiply, argc, args);
}

DS_BUILTIN(F_DsGridSetDisk) {
    DiskOperation(kOpSet, argc, args);
}

DS_BUILTIN(F_DsGridAddDisk) {
    DiskOperation(kOpAdd, argc, args);
}

DS_BUILTIN(F_DsGridMultiplyDisk) {
    DiskOperation(kOpMultiply, argc, args);
}

DS_BUILTIN(F_DsGridSetGridRegion) {
    GridOperation(kOpSet, argc, args);
}

DS_BUILTIN(F_DsGridAddGridRegion) {
    GridOperation(kOpAdd, argc, args);
}

DS_BUILTIN(F_DsGridMultiplyGridRegion) {
    GridOperation(kOpMultiply, argc, args);
}

DS_BUILTIN(F_DsGridGetSum) {
    Query(result, argc, args, &CDS_Grid::Get_Sum);
}

DS_BUILTIN(F_DsGridGetMax) {
    Query(result, argc, args, &CDS_Grid::Get_Max);
}

DS_BUILTIN(F_DsGridGetMin) {
    Query(result, argc, args, &CDS_Grid::Get_Min);
}

DS_BUILTIN(F_DsGridGetMean) {
    Query(result, argc, args, &CDS_Grid::Get_Mean);
}

DS_BUILTIN(F_DsGridGetDiskSum) {
    Query(result, argc, args, &CDS_Grid::Get_Disk_Sum);
}

DS_BUILTIN(F_DsGridGetDiskMax) {
    Query(result, argc, args, &CDS_Grid::Get_Disk_Max);
}

DS_BUILTIN(F_DsGridGetDiskMin) {
    Query(result, argc, args, &CDS_Grid::Get_Disk_Min);
}

DS_BUILTIN(F_DsGridGetDiskMean) {
    Query(result, argc, args, &CDS_Grid::Get_Disk_Mean);
}

DS_BUILTIN(F_DsGridValueExists) {
    Search(result, argc, args, &CDS_Grid::Value_Exists);
}

DS_BUILTIN(F_DsGridValueX) {
    Search(result, argc, args, &CDS_Grid::Value_X);
}

DS_BUILTIN(F_DsGridValueY) {
    Search(result, argc, args, &CDS_Grid::Value_Y);
}

DS_BUILTIN(F_DsGridValueDiskExists) {
    Search(result, argc, args, &CDS_Grid::Value_Disk_Exists);
}

DS_BUILTIN(F_DsGridValueDiskX) {
    Search(result, argc, args, &CDS_Grid::Value_Disk_X);
}

DS_BUILTIN(F_DsGridValueDiskY) {
    Search(result, argc, args, &CDS_Grid::Value_Disk_Y);
}

DS_BUILTIN(F_DsGridShuffle) {
    if (CDS_Grid* grid = GridArg(argc, args)) grid->Shuffle();
}

DS_BUILTIN(F_DsGridWrite) {
    if (CDS_Grid* grid = GridArg(argc, args)) WriteOut(result, grid);
}

DS_BUILTIN(F_DsGridRead) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 2);
    ReadIn(grid, "ds_grid_read", OvGetString(a.get(), 1), Int32ArgOr(argc, args, 2, 0) > 0);
}

DS_BUILTIN(F_DsGridSort) {
    CDS_Grid* grid = GridArg(argc, args);
    if (grid == nullptr) return;
    Args a(argc, args, 3);
    grid->Sort(OvGetInt32(a.get(), 1), OvGetBool(a.get(), 2) ? 1 : -1);
}
