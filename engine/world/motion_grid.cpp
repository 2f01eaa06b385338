// Motion planning grids: the grid table, cell edits, instance blocking, the
// breadth-first path search over one shared ring-buffer queue, drawing, the
// copy into a script grid, and the mp_grid_* builtins.
#include "engine/world/motion_grid.h"

#include <algorithm>
#include <climits>
#include <new>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/world/path.h"
#include "engine/world/world_builtins.h"
#include "engine/world/world_lifecycle.h"

// The grid table; a free slot holds null.
CGrid** gridstruct = nullptr;
int gridcount = 0;

// The search queue shared by every grid: cells are added at the head and
// taken at the tail; one slot stays empty.
int32_t* g_pPathBuff = nullptr;
int g_path_currsize = -1;
int g_path_head = 0;
int g_path_tail = 0;
int g_path_queue_count = 0;

namespace {

constexpr int kBlocked = -1;
constexpr int kFirstQueueSize = 4096;

CGrid* GridData(int grid) {
    if (grid < 0 || grid >= gridcount) return nullptr;
    return gridstruct[grid];
}

void QueueAdd(int32_t cell) {
    if (g_path_currsize < 0 || ((g_path_head + 1) & (g_path_currsize - 1)) == g_path_tail)
        CGrid::ReallocQueue();
    g_pPathBuff[g_path_head] = cell;
    g_path_head = (g_path_head + 1) & (g_path_currsize - 1);
    ++g_path_queue_count;
}

int32_t QueueTake() {
    const int32_t cell = g_pPathBuff[g_path_tail];
    g_path_tail = (g_path_tail + 1) & (g_path_currsize - 1);
    --g_path_queue_count;
    return cell;
}

void QueueEmpty() {
    g_path_head = g_path_tail = g_path_queue_count = 0;
}

// First and last cell along one axis covering a..b (either order); the
// divisions truncate towards zero, the range is clipped to 0..count-1.
void CellRange(int a, int b, int origin, int size, int count, int& first, int& last) {
    const int64_t lo = ((int64_t)std::min(a, b) - origin) / size;
    const int64_t hi = ((int64_t)std::max(a, b) - origin) / size;
    first = (int)std::clamp<int64_t>(lo, 0, count);
    last = (int)std::clamp<int64_t>(hi, -1, count - 1);
}

} // namespace

// --- CGrid ----------------------------------------------------------------------------------------

CGrid::CGrid(int l, int t, int h, int v, int cw, int ch)
    : left(l), top(t), cellwidth(cw), cellheight(ch), hcells(h), vcells(v), cells(nullptr), cellcount(h * v) {
    cells = new (std::nothrow) int32_t[(size_t)cellcount]();
}

CGrid::~CGrid() {
    delete[] cells;
}

void CGrid::ReallocQueue() {
    const int size = g_path_currsize < 0 ? kFirstQueueSize : g_path_currsize * 2;
    auto* buffer = new int32_t[(size_t)size];
    int n = 0;
    if (g_path_currsize > 0)
        for (int k = g_path_tail; k != g_path_head; k = (k + 1) & (g_path_currsize - 1))
            buffer[n++] = g_pPathBuff[k];
    delete[] g_pPathBuff;
    g_pPathBuff = buffer;
    g_path_currsize = size;
    g_path_tail = 0;
    g_path_head = n;
}

void CGrid::SetRectangle(int x1, int y1, int x2, int y2, int value) {
    int i1, i2, j1, j2;
    CellRange(x1, x2, left, cellwidth, hcells, i1, i2);
    CellRange(y1, y2, top, cellheight, vcells, j1, j2);
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j)
            cells[(int64_t)i * vcells + j] = value;
}

void CGrid::AddInstance(CInstance* instance, bool precise) {
    const float margin = g_Collision_Compatibility_Mode ? 0.0f : 0.0001f;
    if (instance->m_Instflags & INSTFLAG_BBOX_DIRTY) instance->Compute_BoundingBox(true);
    const OvBBox& box = instance->i_bbox;
    const float cw = (float)cellwidth, ch = (float)cellheight;
    // Clamped in floating point first: a box far outside must not overflow the int.
    const auto cell = [](float f, float lo, float hi) {
        if (!(f >= lo)) return (int)lo; // NaN too
        return f > hi ? (int)hi : (int)f;
    };
    const int i1 = cell((box.left + margin - (float)left) / cw, 0.0f, (float)hcells);
    const int i2 = cell((box.right - margin - (float)left) / cw, -1.0f, (float)(hcells - 1));
    const int j1 = cell((box.top + margin - (float)top) / ch, 0.0f, (float)vcells);
    const int j2 = cell((box.bottom - margin - (float)top) / ch, -1.0f, (float)(vcells - 1));
    if (i2 < i1) return;

    bool testEach = precise;
    if (!precise) {
        const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
        testEach = instance->i_maskindex < 0 && sprite != nullptr && sprite->i_rotatedRect;
    }
    for (int i = i1; i <= i2; ++i) {
        for (int j = j1; j <= j2; ++j) {
            int32_t& c = cells[(int64_t)i * vcells + j];
            if (c == kBlocked) continue;
            if (testEach) {
                const float x = (float)left + (float)i * cw, y = (float)top + (float)j * ch;
                if (!instance->Collision_Rectangle(x, y, x + cw - 1.0f, y + ch - 1.0f, precise)) continue;
            }
            c = kBlocked;
        }
    }
}

bool CGrid::FindPath(int path, int xstart, int ystart, int xgoal, int ygoal, bool allowdiag) {
    QueueEmpty();
    const auto inside = [&](int x, int y) {
        return x >= left && (int64_t)x < (int64_t)left + (int64_t)cellwidth * hcells && y >= top &&
               (int64_t)y < (int64_t)top + (int64_t)cellheight * vcells;
    };
    if (!inside(xstart, ystart) || !inside(xgoal, ygoal)) return false;
    const auto cellAt = [&](int x, int y) {
        return (int)(((int64_t)x - left) / cellwidth * vcells + ((int64_t)y - top) / cellheight);
    };
    const int start = cellAt(xstart, ystart), goal = cellAt(xgoal, ygoal);
    if (cells[start] == kBlocked || cells[goal] == kBlocked) return false;

    cells[start] = 1;
    QueueAdd(start);
    bool found = false;
    while (g_path_queue_count > 0) {
        const int idx = QueueTake();
        if (idx == goal) {
            BuildPath(path, goal, xstart, ystart, xgoal, ygoal, allowdiag);
            found = true;
            break;
        }
        const int i = idx / vcells, j = idx % vcells;
        const int32_t next = cells[idx] + 1;
        const bool hasL = (i > 0), hasR = (i < hcells - 1), hasU = (j > 0), hasD = (j < vcells - 1);
        const bool l = hasL && cells[idx - vcells] == 0;
        const bool r = hasR && cells[idx + vcells] == 0;
        const bool u = hasU && cells[idx - 1] == 0;
        const bool d = hasD && cells[idx + 1] == 0;
        const auto reach = [&](bool open, int cell) {
            if (!open) return;
            cells[cell] = next;
            QueueAdd(cell);
        };
        // Every neighbour is read before any is marked.
        bool dl = false, ul = false, dr = false, ur = false;
        if (allowdiag) {
            dl = hasL && hasD && cells[idx - vcells + 1] == 0;
            ul = hasL && hasU && cells[idx - vcells - 1] == 0;
            dr = hasR && hasD && cells[idx + vcells + 1] == 0;
            ur = hasR && hasU && cells[idx + vcells - 1] == 0;
        }
        reach(l, idx - vcells);
        reach(r, idx + vcells);
        reach(u, idx - 1);
        reach(d, idx + 1);
        if (allowdiag) {
            reach(dl && d && l, idx - vcells + 1);
            reach(ul && u && l, idx - vcells - 1);
            reach(dr && d && r, idx + vcells + 1);
            reach(ur && u && r, idx + vcells - 1);
        }
    }
    for (int k = 0; k < cellcount; ++k)
        if (cells[k] > 0) cells[k] = 0;
    return found;
}

void CGrid::BuildPath(int path, int goal, int xstart, int ystart, int xgoal, int ygoal, bool allowdiag) {
    CPath* p = Path_Data(path);
    if (p == nullptr) return;
    p->Clear();
    p->SetKind(0);
    p->SetClosed(false);
    p->AddPoint((float)xgoal, (float)ygoal, 100.0f);
    int cur = goal;
    while (cells[cur] > 1) {
        const int i = cur / vcells, j = cur % vcells;
        const int32_t want = cells[cur] - 1;
        const bool hasL = (i > 0), hasR = (i < hcells - 1), hasU = (j > 0), hasD = (j < vcells - 1);
        const struct {
            bool in;
            int cell;
        } steps[] = {{hasL, cur - vcells},
                     {hasR, cur + vcells},
                     {hasU, cur - 1},
                     {hasD, cur + 1},
                     {hasL && hasD, cur - vcells + 1},
                     {hasR && hasD, cur + vcells + 1},
                     {hasL && hasU, cur - vcells - 1},
                     {hasR && hasU, cur + vcells - 1}};
        const int tried = allowdiag ? 8 : 4;
        int prev = -1;
        for (int k = 0; k < tried && prev < 0; ++k)
            if (steps[k].in && cells[steps[k].cell] == want) prev = steps[k].cell;
        if (prev < 0) break; // cannot happen for a finished wave
        cur = prev;
        if (cells[cur] == 1) break; // the start cell
        const int ci = cur / vcells, cj = cur % vcells;
        p->AddPoint((float)(left + ci * cellwidth + cellwidth / 2),
                    (float)(top + cj * cellheight + cellheight / 2), 100.0f);
    }
    p->AddPoint((float)xstart, (float)ystart, 100.0f);
    p->Reverse();
}

// --- the grid table -------------------------------------------------------------------------------

int Motion_Grid_Create(int left, int top, int hcells, int vcells, int cellwidth, int cellheight) {
    const int64_t count = (int64_t)hcells * (int64_t)vcells;
    if (cellwidth < 1 || cellheight < 1 || hcells < 1 || vcells < 1 || count > INT_MAX) {
        rel_csol.Output(
            "mp_grid_create: cells must be at least 1 pixel and the grid at least 1 by 1, with at "
            "most %d cells\n",
            INT_MAX);
        return -1;
    }
    auto* grid = new CGrid(left, top, hcells, vcells, cellwidth, cellheight);
    if (grid->cells == nullptr) {
        delete grid;
        rel_csol.Output("mp_grid_create: out of memory for %lld cells\n", (long long)count);
        return -1;
    }
    int slot = 0;
    while (slot < gridcount && gridstruct[slot] != nullptr)
        ++slot;
    if (slot == gridcount) {
        auto** grown = new CGrid*[(size_t)gridcount + 1];
        std::copy(gridstruct, gridstruct + gridcount, grown);
        delete[] gridstruct;
        gridstruct = grown;
        ++gridcount;
    }
    gridstruct[slot] = grid;
    return slot;
}

void Motion_Grid_Destroy(int grid) {
    if (GridData(grid) == nullptr) return;
    delete gridstruct[grid];
    gridstruct[grid] = nullptr;
}

void Motion_Grid_ClearAll(int grid) {
    if (CGrid* g = GridData(grid)) std::fill(g->cells, g->cells + g->cellcount, 0);
}

namespace {
int32_t* CellOf(int grid, int h, int v) {
    CGrid* g = GridData(grid);
    if (g == nullptr || h < 0 || h >= g->hcells || v < 0 || v >= g->vcells) return nullptr;
    return &g->cells[(int64_t)h * g->vcells + v];
}
} // namespace

void Motion_Grid_ClearCell(int grid, int h, int v) {
    if (int32_t* c = CellOf(grid, h, v)) *c = 0;
}

void Motion_Grid_AddCell(int grid, int h, int v) {
    if (int32_t* c = CellOf(grid, h, v)) *c = kBlocked;
}

int Motion_Grid_GetCell(int grid, int h, int v) {
    const int32_t* c = CellOf(grid, h, v);
    return c != nullptr ? *c : -1;
}

void Motion_Grid_ClearRectangle(int grid, int x1, int y1, int x2, int y2) {
    if (CGrid* g = GridData(grid)) g->SetRectangle(x1, y1, x2, y2, 0);
}

void Motion_Grid_AddRectangle(int grid, int x1, int y1, int x2, int y2) {
    if (CGrid* g = GridData(grid)) g->SetRectangle(x1, y1, x2, y2, kBlocked);
}

void Motion_Grid_AddInstance(int grid, CInstance* instance, bool precise) {
    if (CGrid* g = GridData(grid); g != nullptr && instance != nullptr) g->AddInstance(instance, precise);
}

bool Motion_Grid_Path(int grid, int path, int xstart, int ystart, int xgoal, int ygoal, bool allowdiag) {
    CGrid* g = GridData(grid);
    return g != nullptr && g->FindPath(path, xstart, ystart, xgoal, ygoal, allowdiag);
}

void Motion_Grid_Draw(int grid) {
    const CGrid* g = GridData(grid);
    if (g == nullptr) return;
    for (int i = 0; i < g->hcells; ++i) {
        for (int j = 0; j < g->vcells; ++j) {
            const uint32_t colour = g->cells[(int64_t)i * g->vcells + j] == kBlocked ? 255u : 32768u;
            const float x = (float)g->left + (float)i * (float)g->cellwidth;
            const float y = (float)g->top + (float)j * (float)g->cellheight;
            GR_Draw_Rectangle_Ext(x, y, x + (float)g->cellwidth, y + (float)g->cellheight, colour, colour,
                                  colour, colour, false);
        }
    }
}

void Motion_Grid_to_dsGrid(int grid, int dsgrid) {
    const CGrid* g = GridData(grid);
    CDS_Grid* ds = DsTableGet(Function_Data_Structures::thegrids, Function_Data_Structures::gridnumb, dsgrid);
    if (g == nullptr || ds == nullptr) {
        OvError("Invalid source or destination grid");
        return;
    }
    if (ds->GetWidth() != g->hcells || ds->GetHeight() != g->vcells) {
        OvError("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int i = 0; i < g->hcells; ++i) {
        for (int j = 0; j < g->vcells; ++j) {
            RValue v;
            InitReal(v, g->cells[(int64_t)i * g->vcells + j]);
            ds->Set(i, j, &v);
        }
    }
}

int CountMpGridEntries(int* lastUsed, int* length) {
    int used = 0, last = -1;
    for (int k = 0; k < gridcount; ++k) {
        if (gridstruct[k] == nullptr) continue;
        ++used;
        last = k;
    }
    if (lastUsed != nullptr) *lastUsed = last;
    if (length != nullptr) *length = gridcount;
    return used;
}

void FINALIZE_Motion_Grid() {
    for (int k = 0; k < gridcount; ++k)
        delete gridstruct[k];
    delete[] gridstruct;
    gridstruct = nullptr;
    gridcount = 0;
}

// --- builtins -------------------------------------------------------------------------------------

namespace {

// Reads n 32-bit integer arguments (missing ones read as the conversion's error value).
template <int N> struct IntArgs {
    IntArgs(int argc, RValue* args) : a(argc, args, N) {
        for (int k = 0; k < N; ++k)
            v[k] = OvGetInt32(a.get(), k);
    }
    BuiltinArgs<N> a;
    int v[N];
    int operator[](int k) const { return v[k]; }
};

void F_MpGridCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<6> a(argc, args);
    InitReal(result, Motion_Grid_Create(a[0], a[1], a[2], a[3], a[4], a[5]));
}

void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<1> a(argc, args);
    Motion_Grid_Destroy(a[0]);
}

void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<1> a(argc, args);
    Motion_Grid_ClearAll(a[0]);
}

void F_MpGridClearCell(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<3> a(argc, args);
    Motion_Grid_ClearCell(a[0], a[1], a[2]);
}

void F_MpGridClearRectangle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<5> a(argc, args);
    Motion_Grid_ClearRectangle(a[0], a[1], a[2], a[3], a[4]);
}

void F_MpGridAddCell(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<3> a(argc, args);
    Motion_Grid_AddCell(a[0], a[1], a[2]);
}

void F_MpGridGetCell(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<3> a(argc, args);
    InitReal(result, Motion_Grid_GetCell(a[0], a[1], a[2]));
}

void F_MpGridAddRectangle(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<5> a(argc, args);
    Motion_Grid_AddRectangle(a[0], a[1], a[2], a[3], a[4]);
}

void F_MpGridAddInstances(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    const int grid = OvGetInt32(a.get(), 0);
    const int target = OvGetInt32(a.get(), 1);
    const bool precise = OvGetBool(a.get(), 2);
    if (GridData(grid) == nullptr) return;
    for (WithObjIterator it(target, self, other, false); OvObjectBase* obj = *it; it.Next()) {
        if (obj->m_kind != OBJECT_KIND_INSTANCE) continue;
        auto* inst = static_cast<CInstance*>(obj);
        if (inst->m_Instflags & INSTFLAG_NO_EVENTS) continue;
        Motion_Grid_AddInstance(grid, inst, precise);
    }
}

void F_MpGridPath(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    BuiltinArgs<7> a(argc, args, 7);
    int v[6];
    for (int k = 0; k < 6; ++k)
        v[k] = OvGetInt32(a.get(), k);
    const bool allowdiag = OvGetBool(a.get(), 6);
    if (!Path_Exists(v[1])) {
        OvError("Trying to assign to a non-existing path.");
        return;
    }
    InitReal(result, Motion_Grid_Path(v[0], v[1], v[2], v[3], v[4], v[5], allowdiag) ? 1.0 : 0.0);
}

void F_MpGridDraw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<1> a(argc, args);
    Motion_Grid_Draw(a[0]);
}

void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    IntArgs<2> a(argc, args);
    Motion_Grid_to_dsGrid(a[0], a[1]);
}

} // namespace

void RegisterMotionGridBuiltins() {
    Function_Add("mp_grid_create", F_MpGridCreate, 6, true);
    Function_Add("mp_grid_destroy", F_MpGridDestroy, 1, true);
    Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1, true);
    Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3, true);
    Function_Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, true);
    Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3, true);
    Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3, true);
    Function_Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5, true);
    Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3, true);
    Function_Add("mp_grid_path", F_MpGridPath, 7, true);
    Function_Add("mp_grid_draw", F_MpGridDraw, 1, true);
    Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 2, true);
}
