// The script grid. Cells are RValues in one block from the memory manager;
// every store goes through the proxy rule of ds_gc_proxy.h so that arrays and
// structs held in cells stay visible to the collector.
#include "engine/support/ds/ds_grid.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/support/console.h"
#include "engine/support/random.h"
#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_text_form.h"
#include "engine/support/bytes/stream.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// A block of n cells holding the number 0.
RValue* AllocZeroCells(int64_t n) {
    if (n <= 0) return nullptr;
    // Zero bytes are the number 0 (payload 0.0, flags 0, kind 0).
    return static_cast<RValue*>(OV_CALLOC(sizeof(RValue) * (size_t)n));
}

bool HasCells(int width, int height) {
    return width >= 1 && height >= 1;
}

void LogRefusedSize(const char* what, int64_t width, int64_t height) {
    rel_csol.Output("%s: grid size %lld x %lld refused (at most %lld cells)\n", what, (long long)width,
                    (long long)height, (long long)CDS_Grid::kMaxGridCells);
}

} // namespace

bool CDS_Grid::IsSizeAllowed(int64_t width, int64_t height) {
    if (width < 1 || height < 1) return true;
    // Each side is bounded first so that the product cannot overflow.
    return width <= kMaxGridCells && height <= kMaxGridCells && width * height <= kMaxGridCells;
}

CDS_Grid::CDS_Grid(int width, int height) : m_pCells(nullptr), m_width(0), m_height(0), m_pProxy(nullptr) {
    SetSize(width, height);
}

CDS_Grid::~CDS_Grid() {
    ReleaseCells();
    OV_FREE(m_pCells);
    m_pCells = nullptr;
    m_width = 0;
    m_height = 0;
    DS_DetachProxy(m_pProxy);
}

RValue* CDS_Grid::Get(int x, int y) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return nullptr;
    return GetCell(x, y);
}

void CDS_Grid::ReleaseCells() {
    if (!HasCells(m_width, m_height) || m_pCells == nullptr) return;
    int64_t n = (int64_t)m_width * m_height;
    for (int64_t i = 0; i < n; ++i)
        SetReal(m_pCells[i], 0.0);
}

void CDS_Grid::ProxyFor(const RValue* value) {
    DS_NeedProxy(m_pProxy, DS_KIND_GRID, this, value);
}

bool CDS_Grid::SetSize(int width, int height) {
    if (!IsSizeAllowed(width, height)) {
        LogRefusedSize("ds_grid", width, height);
        return false;
    }
    ReleaseCells();
    OV_FREE(m_pCells);
    m_pCells = nullptr;
    if (HasCells(width, height)) m_pCells = AllocZeroCells((int64_t)width * height);
    m_width = width;
    m_height = height;
    return true;
}

bool CDS_Grid::Resize(int width, int height) {
    if (!IsSizeAllowed(width, height)) {
        LogRefusedSize("ds_grid_resize", width, height);
        return false;
    }
    RValue* cells = HasCells(width, height) ? AllocZeroCells((int64_t)width * height) : nullptr;
    if (HasCells(m_width, m_height)) {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                RValue* old = GetCell(x, y);
                if (x < width && y < height) {
                    // The reference moves with the value: nothing to count.
                    cells[x + (int64_t)y * width] = *old;
                    old->kind = VALUE_REAL;
                    old->v64 = 0;
                } else {
                    SetReal(*old, 0.0);
                }
            }
        }
    }
    OV_FREE(m_pCells);
    m_pCells = cells;
    m_width = width;
    m_height = height;
    return true;
}

void CDS_Grid::Set(int x, int y, const RValue* value) {
    ProxyFor(value);
    RValue* cell = GetCell(x, y);
    if (cell == value) return;
    // Copy before releasing: value may be reachable only through the cell.
    // Only a collectable value needs the proxy on the context stack.
    RValue copy;
    DS_CopyValue(&copy, value, m_pProxy);
    FREE_RValue(cell);
    *cell = copy;
}

void CDS_Grid::Clear(const RValue* value) {
    if (!HasCells(m_width, m_height)) return;
    // value may be one of the cells: keep a counted copy while they change.
    RValue keep;
    COPY_RValue(&keep, value);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            Set(x, y, &keep);
    FREE_RValue(&keep);
}

void CDS_Grid::Assign(CDS_Grid* source) {
    if (source == nullptr || source == this) return;
    if (!SetSize(source->m_width, source->m_height)) return;
    if (source->m_pProxy != nullptr && m_pProxy == nullptr) m_pProxy = new DS_GCProxy(DS_KIND_GRID, this);
    if (!HasCells(m_width, m_height)) return;
    OvContextStackScope scope(m_pProxy);
    int64_t n = (int64_t)m_width * m_height;
    for (int64_t i = 0; i < n; ++i)
        COPY_RValue(&m_pCells[i], &source->m_pCells[i]);
}

CDS_Grid::Span CDS_Grid::RegionOf(int x1, int y1, int x2, int y2) const {
    Span s;
    s.x0 = std::max(0, std::min(x1, x2));
    s.x1 = std::min(m_width - 1, std::max(x1, x2));
    s.y0 = std::max(0, std::min(y1, y2));
    s.y1 = std::min(m_height - 1, std::max(y1, y2));
    return s;
}

bool CDS_Grid::Disk::Covers(int x, int y) const {
    double dx = x - xm;
    double dy = y - ym;
    return r2 >= dx * dx + dy * dy;
}

CDS_Grid::Disk CDS_Grid::DiskOf(double xm, double ym, double r) const {
    Disk d;
    d.xm = xm;
    d.ym = ym;
    d.r2 = r * r;
    d.box = {0, -1, 0, -1};
    if (std::isnan(xm) || std::isnan(ym) || std::isnan(r)) return d;
    // Bounds are clamped as doubles first so that no huge value is converted.
    double cx0 = std::max(0.0, std::floor(xm - r));
    double cx1 = std::min((double)m_width - 1, std::ceil(xm + r));
    double cy0 = std::max(0.0, std::floor(ym - r));
    double cy1 = std::min((double)m_height - 1, std::ceil(ym + r));
    if (cx0 > cx1 || cy0 > cy1) return d;
    d.box = {(int)cx0, (int)cx1, (int)cy0, (int)cy1};
    return d;
}

template <typename F> void CDS_Grid::ForRegion(const Span& s, F&& f) {
    if (!HasCells(m_width, m_height)) return;
    for (int x = s.x0; x <= s.x1; ++x)
        for (int y = s.y0; y <= s.y1; ++y)
            if (!f(x, y, GetCell(x, y))) return;
}

template <typename F> void CDS_Grid::ForDisk(const Disk& d, F&& f) {
    ForRegion(d.box, [&](int x, int y, RValue* cell) { return d.Covers(x, y) ? f(x, y, cell) : true; });
}

void CDS_Grid::Cell_Operation(int gridIndex, int op, int x, int y, const RValue* value) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        rel_csol.Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                        m_width, m_height);
        return;
    }
    ProxyFor(value);
    OvContextStackScope scope(m_pProxy);
    DoOperation(op, GetCell(x, y), value);
}

void CDS_Grid::Region_Operation(int op, int x1, int y1, int x2, int y2, const RValue* value) {
    ProxyFor(value);
    OvContextStackScope scope(m_pProxy);
    ForRegion(RegionOf(x1, y1, x2, y2), [&](int, int, RValue* cell) {
        DoOperation(op, cell, value);
        return true;
    });
}

void CDS_Grid::Disk_Operation(int op, double xm, double ym, double r, const RValue* value) {
    ProxyFor(value);
    OvContextStackScope scope(m_pProxy);
    ForDisk(DiskOf(xm, ym, r), [&](int, int, RValue* cell) {
        DoOperation(op, cell, value);
        return true;
    });
}

void CDS_Grid::Grid_Operation(int op, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos, int ypos) {
    if (source == nullptr || !HasCells(m_width, m_height) || !HasCells(source->m_width, source->m_height))
        return;
    Span s = source->RegionOf(x1, y1, x2, y2);
    if (s.x0 > s.x1 || s.y0 > s.y1) return;
    // Offsets in 64 bits: positions from scripts may be anywhere in int range.
    int64_t dx = (int64_t)xpos - s.x0;
    int64_t dy = (int64_t)ypos - s.y0;
    // Clip the source span to columns and rows that land inside this grid.
    int64_t xs = std::max<int64_t>(s.x0, -dx), xe = std::min<int64_t>(s.x1, m_width - 1 - dx);
    int64_t ys = std::max<int64_t>(s.y0, -dy), ye = std::min<int64_t>(s.y1, m_height - 1 - dy);
    if (xs > xe || ys > ye) return;

    if (m_pProxy == nullptr && source->m_pProxy != nullptr) m_pProxy = new DS_GCProxy(DS_KIND_GRID, this);
    OvContextStackScope scope(m_pProxy);

    // Walk away from the destination so that an overlapping source cell is
    // read before it is overwritten.
    int64_t xStep = dx > 0 ? -1 : 1, yStep = dy > 0 ? -1 : 1;
    int64_t xFirst = dx > 0 ? xe : xs, yFirst = dy > 0 ? ye : ys;
    int64_t cols = xe - xs + 1, rows = ye - ys + 1;
    for (int64_t i = 0, x = xFirst; i < cols; ++i, x += xStep) {
        for (int64_t j = 0, y = yFirst; j < rows; ++j, y += yStep) {
            RValue* from = source->GetCell((int)x, (int)y);
            RValue* to = GetCell((int)(x + dx), (int)(y + dy));
            DoOperation(op, to, from);
        }
    }
}

void CDS_Grid::Get_Sum(RValue* result, int x1, int y1, int x2, int y2) {
    SetReal(*result, 0.0);
    ForRegion(RegionOf(x1, y1, x2, y2), [&](int, int, RValue* cell) {
        result->val += OvGetReal(cell, 0);
        return true;
    });
}

namespace {
// The best cell by OvCompareVal (want 1: greatest, -1: least), the first in
// the walk's order among equals; result untouched when the walk is empty.
template <typename W> void BestOf(RValue* result, const char* warning, int want, W&& forCells) {
    RValue* best = nullptr;
    bool mixed = false;
    forCells([&](int, int, RValue* cell) {
        if (best == nullptr) {
            best = cell;
            return true;
        }
        if ((best->kind == VALUE_STRING) != (cell->kind == VALUE_STRING)) mixed = true;
        int c = OvCompareVal(*best, *cell, theprec, false);
        if ((want > 0 && c == -1) || (want < 0 && c == 1)) best = cell;
        return true;
    });
    if (mixed && g_DebugMode) rel_csol.Output("%s", warning);
    if (best != nullptr) ASSIGN_RValue(result, best);
}
} // namespace

void CDS_Grid::Get_Max(RValue* result, int x1, int y1, int x2, int y2) {
    Span s = RegionOf(x1, y1, x2, y2);
    BestOf(result, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n", 1,
           [&](auto&& f) { ForRegion(s, f); });
}

void CDS_Grid::Get_Min(RValue* result, int x1, int y1, int x2, int y2) {
    Span s = RegionOf(x1, y1, x2, y2);
    BestOf(result, "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n", -1,
           [&](auto&& f) { ForRegion(s, f); });
}

void CDS_Grid::Get_Disk_Max(RValue* result, double xm, double ym, double r) {
    Disk d = DiskOf(xm, ym, r);
    BestOf(result, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n", 1,
           [&](auto&& f) { ForDisk(d, f); });
}

void CDS_Grid::Get_Disk_Min(RValue* result, double xm, double ym, double r) {
    Disk d = DiskOf(xm, ym, r);
    BestOf(result, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n",
           -1, [&](auto&& f) { ForDisk(d, f); });
}

void CDS_Grid::Get_Mean(RValue* result, int x1, int y1, int x2, int y2) {
    double sum = 0.0;
    int64_t count = 0;
    ForRegion(RegionOf(x1, y1, x2, y2), [&](int, int, RValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->val;
            ++count;
        }
        return true;
    });
    SetReal(*result, count > 0 ? sum / (double)count : 0.0);
}

void CDS_Grid::Get_Disk_Sum(RValue* result, double xm, double ym, double r) {
    double sum = 0.0;
    ForDisk(DiskOf(xm, ym, r), [&](int, int, RValue* cell) {
        if (cell->kind == VALUE_REAL) sum += cell->val;
        return true;
    });
    SetReal(*result, sum);
}

void CDS_Grid::Get_Disk_Mean(RValue* result, double xm, double ym, double r) {
    double sum = 0.0;
    int64_t count = 0;
    ForDisk(DiskOf(xm, ym, r), [&](int, int, RValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->val;
            ++count;
        }
        return true;
    });
    SetReal(*result, count > 0 ? sum / (double)count : 0.0);
}

namespace {
// Answer of a search: 0 exists (1 / 0), 1 the x, 2 the y (-1 when none).
void SearchResult(RValue* result, int what, bool found, int x, int y) {
    double answer = what == 0 ? (found ? 1.0 : 0.0) : !found ? -1.0 : what == 1 ? x : y;
    SetReal(*result, answer);
}
} // namespace

namespace {
// First cell that compares equal to value, in the walk's order.
template <typename W> void FindIn(RValue* result, int what, const RValue* value, W&& walk) {
    bool found = false;
    int fx = -1, fy = -1;
    walk([&](int x, int y, RValue* cell) {
        if (OvCompareVal(*cell, *value, theprec, false) != 0) return true;
        found = true;
        fx = x;
        fy = y;
        return false;
    });
    SearchResult(result, what, found, fx, fy);
}
} // namespace

void CDS_Grid::Value_Exists(RValue* result, int x1, int y1, int x2, int y2, const RValue* value) {
    FindIn(result, 0, value, [&](auto&& f) { ForRegion(RegionOf(x1, y1, x2, y2), f); });
}
void CDS_Grid::Value_X(RValue* result, int x1, int y1, int x2, int y2, const RValue* value) {
    FindIn(result, 1, value, [&](auto&& f) { ForRegion(RegionOf(x1, y1, x2, y2), f); });
}
void CDS_Grid::Value_Y(RValue* result, int x1, int y1, int x2, int y2, const RValue* value) {
    FindIn(result, 2, value, [&](auto&& f) { ForRegion(RegionOf(x1, y1, x2, y2), f); });
}
void CDS_Grid::Value_Disk_Exists(RValue* result, double xm, double ym, double r, const RValue* value) {
    FindIn(result, 0, value, [&](auto&& f) { ForDisk(DiskOf(xm, ym, r), f); });
}
void CDS_Grid::Value_Disk_X(RValue* result, double xm, double ym, double r, const RValue* value) {
    FindIn(result, 1, value, [&](auto&& f) { ForDisk(DiskOf(xm, ym, r), f); });
}
void CDS_Grid::Value_Disk_Y(RValue* result, double xm, double ym, double r, const RValue* value) {
    FindIn(result, 2, value, [&](auto&& f) { ForDisk(DiskOf(xm, ym, r), f); });
}

void CDS_Grid::Shuffle() {
    if (!HasCells(m_width, m_height)) return;
    int64_t steps = 8 * (int64_t)m_width * m_height;
    for (int64_t i = 0; i < steps; ++i) {
        int x1 = (int)OvRandom(m_width);
        int x2 = (int)OvRandom(m_width);
        int y1 = (int)OvRandom(m_height);
        int y2 = (int)OvRandom(m_height);
        if (x1 == x2 && y1 == y2) continue;
        std::swap(*GetCell(x1, y1), *GetCell(x2, y2));
    }
}

void CDS_Grid::Sort(int column, int direction) {
    if (column < 0 || column >= m_width || !HasCells(m_width, m_height)) return;
    std::vector<int> order((size_t)m_height);
    for (int y = 0; y < m_height; ++y)
        order[(size_t)y] = y;
    // "Not comparable" (-2) counts as equal. A merge sort stays inside the
    // array even when the comparison is not a strict order (mixed kinds).
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        int c = OvCompareVal(*GetCell(column, a), *GetCell(column, b), theprec, false);
        if (c == -2) c = 0;
        return c * direction < 0;
    });
    // Rows move whole; the values move with their references.
    RValue* cells = AllocZeroCells((int64_t)m_width * m_height);
    for (int y = 0; y < m_height; ++y)
        std::memcpy(static_cast<void*>(&cells[(int64_t)y * m_width]), GetCell(0, order[(size_t)y]),
                    sizeof(RValue) * (size_t)m_width);
    OV_FREE(m_pCells);
    m_pCells = cells;
}

void CDS_Grid::Mark4GC(uint32_t*, int) {
    ForRegion(RegionOf(0, 0, m_width - 1, m_height - 1), [&](int, int, RValue* cell) {
        AddGCRefRValue(cell, m_pProxy);
        return true;
    });
}

void CDS_Grid::Add4GC(CGCGeneration* gen) {
    ForRegion(RegionOf(0, 0, m_width - 1, m_height - 1), [&](int, int, RValue* cell) {
        RVALUE_GC_ADDROOT(cell, gen);
        return true;
    });
}

void CDS_Grid::MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount) {
    ForRegion(RegionOf(0, 0, m_width - 1, m_height - 1), [&](int, int, RValue* cell) {
        RVALUE_GC_THISONLY(cell, bitmap, bitCount);
        return true;
    });
}

void AddStringToGrid(CDS_Grid* grid, int x, int y, const char* text) {
    if (grid == nullptr || text == nullptr || grid->Get(x, y) == nullptr) return;
    RValue v = {};
    v.kind = VALUE_UNDEFINED;
    OvCreateString(&v, text);
    grid->Set(x, y, &v);
    FREE_RValue(&v);
}

int OvFRL_ds_grid_create(int width, int height) {
    if (!CDS_Grid::IsSizeAllowed(width, height)) {
        LogRefusedSize("ds_grid_create", width, height);
        return -1;
    }
    auto* grid = new CDS_Grid(width, height);
    int index = DsTableAdd(Function_Data_Structures::thegrids, Function_Data_Structures::gridnumb, grid);
    if (index < 0) delete grid;
    return index;
}

void CDS_Grid::WriteToString(char** out) {
    CStream stream(0);
    DsBeginWrite(&stream, 600);
    stream.WriteInteger(m_width);
    stream.WriteInteger(m_height);
    // Column by column: the form predates the row-major block.
    for (int x = 0; x < m_width; ++x)
        for (int y = 0; y < m_height; ++y)
            WriteValue(&stream, GetCell(x, y));
    DsEndWrite(&stream, out);
}

namespace {
// True when text is nothing but whole pairs of hex digits.
bool IsHexPairs(const char* text) {
    size_t n = 0;
    for (; text[n] != '\0'; ++n)
        if (!std::isxdigit((unsigned char)text[n])) return false;
    return n % 2 == 0;
}
} // namespace

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    // A damaged text is refused whole rather than read up to the damage.
    if (text == nullptr || !IsHexPairs(text)) return false;
    CStream stream(0);
    int version = DsBeginRead(&stream, text, 600, legacy);
    if (version < 0) return false;
    if (stream.GetSize() - stream.GetPosition() < 8) return false;
    int32_t width = stream.ReadInteger();
    int32_t height = stream.ReadInteger();
    if (!IsSizeAllowed(width, height)) {
        LogRefusedSize("ds_grid_read", width, height);
        return false;
    }
    int64_t n = HasCells(width, height) ? (int64_t)width * height : 0;
    // Every value takes at least its 4-byte kind word.
    if (n > (stream.GetSize() - stream.GetPosition()) / 4) return false;
    RValue* read = nullptr;
    if (!DsReadValues(&stream, (int32_t)n, version, &read)) return false;

    // Everything is read: only now does the grid change.
    SetSize(width, height);
    if (n > 0) {
        // Column-major text order into the row-major block, moving the values.
        RValue* rows = static_cast<RValue*>(OV_ALLOC(sizeof(RValue) * (size_t)n));
        for (int64_t i = 0; i < n; ++i)
            rows[(i / height) + (i % height) * width] = read[i];
        OV_FREE(read);
        DsTakeValues(m_pCells, rows, (int32_t)n, m_pProxy, DS_KIND_GRID, this);
        OV_FREE(rows);
    }
    return true;
}
