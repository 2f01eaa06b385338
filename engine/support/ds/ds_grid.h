// CDS_Grid: the script grid, a width x height table of script values behind
// the grid builtins, with whole-table, region, disk and grid-to-grid
// operations, statistics, searches, shuffling, row sorting and a hex text form.
//
// Cell (x, y), 0 <= x < width, 0 <= y < height, is element x + y * width of
// the block (rows of width cells). The grid owns a reference of every cell.
// A width or height below 1 means no cells; every loop then does nothing.
//
// Regions are two corners in either order, clamped to the grid. Disks are a
// centre and a radius (doubles) covering the cells whose distance from the
// centre is at most the radius. Region and disk operations scan column by
// column from the lowest x, each column from the lowest y; "the first cell"
// means the first in that order.
//
// Sizes: a grid holds at most kMaxGridCells cells. SetSize, Resize and the
// text reader refuse a larger product (logging why) instead of allocating.
//
// Main thread only (the collector's walks run on the main thread too).
#pragma once

#include <cstdint>

#include "engine/support/run_globals.h"
#include "engine/script/value/rvalue.h"

class CGCGeneration;
class DS_GCProxy;

// g_DebugMode (run_globals.h) enables the mixed-kind warnings of max and min.

class CDS_Grid {
public:
    // Largest number of cells a grid may hold (2 GiB of cells).
    static constexpr int64_t kMaxGridCells = int64_t(1) << 27;
    // True when a width x height grid may be made: either side below 1 (no
    // cells) or a product of at most kMaxGridCells.
    static bool IsSizeAllowed(int64_t width, int64_t height);

    // No cells, then SetSize(width, height); no proxy. A refused size leaves
    // a grid of 0 x 0.
    CDS_Grid(int width, int height);
    // Releases every cell, frees the block, detaches the proxy.
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Cell (x, y); the caller guarantees it lies inside. Valid until the grid changes.
    RValue* GetCell(int x, int y) { return &m_pCells[x + (int64_t)y * m_width]; }
    // Cell (x, y), or null outside the grid.
    RValue* Get(int x, int y);
    DS_GCProxy* GetProxy() const { return m_pProxy; }

    // Releases every cell; a side below 1 frees the block and records the two
    // numbers; otherwise width * height cells of the number 0. A refused size
    // (see IsSizeAllowed) logs an error on the release console and changes
    // nothing: the result is false.
    bool SetSize(int width, int height);
    // A new block of the new size (cells 0); cells inside both sizes keep
    // their place, the others are released. False (grid unchanged, error
    // logged) for a refused size.
    bool Resize(int width, int height);
    // Cell (x, y) takes a copy of value (old content released). The caller
    // checks that (x, y) lies inside.
    void Set(int x, int y, const RValue* value);
    // Every cell becomes a copy of value.
    void Clear(const RValue* value);
    // Becomes a copy of source (size and cells). Assigning a grid to itself
    // changes nothing.
    void Assign(CDS_Grid* source);

    // DoOperation(op, cell, value) on one cell (op 1 set, 2 add, 3 multiply).
    // Outside the grid: logs "Grid <index>, index out of bounds writing ..."
    // on the release console and changes nothing.
    void Cell_Operation(int gridIndex, int op, int x, int y, const RValue* value);
    void Region_Operation(int op, int x1, int y1, int x2, int y2, const RValue* value);
    void Disk_Operation(int op, double xm, double ym, double r, const RValue* value);
    // DoOperation(op, this cell, source cell) from a region of source onto
    // this grid, the region's lowest corner landing at (xpos, ypos); cells
    // falling outside this grid are left out. Source may be this grid: the
    // copy runs in the order that reads every cell before overwriting it.
    void Grid_Operation(int op, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos, int ypos);

    // Statistics; the result is overwritten (max and min leave it alone for an
    // empty region or disk). Sum reads every cell with OvGetReal, which reports
    // a non-number; means and the disk sum count plain numbers only (kind word 0).
    void Get_Sum(RValue* result, int x1, int y1, int x2, int y2);
    void Get_Max(RValue* result, int x1, int y1, int x2, int y2);
    void Get_Min(RValue* result, int x1, int y1, int x2, int y2);
    void Get_Mean(RValue* result, int x1, int y1, int x2, int y2);
    void Get_Disk_Sum(RValue* result, double xm, double ym, double r);
    void Get_Disk_Mean(RValue* result, double xm, double ym, double r);
    void Get_Disk_Max(RValue* result, double xm, double ym, double r);
    void Get_Disk_Min(RValue* result, double xm, double ym, double r);

    // Searches by OvCompareVal(cell, value, theprec) == 0: exists gives the
    // number 1 or 0, X and Y the position of the first match or -1.
    void Value_Exists(RValue* result, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_X(RValue* result, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_Y(RValue* result, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_Disk_Exists(RValue* result, double xm, double ym, double r, const RValue* value);
    void Value_Disk_X(RValue* result, double xm, double ym, double r, const RValue* value);
    void Value_Disk_Y(RValue* result, double xm, double ym, double r, const RValue* value);

    // 8 * width * height random swaps of two cells (OvRandom draws x1, x2, y1, y2).
    void Shuffle();
    // Reorders whole rows by the cells of column (direction 1 ascending, -1
    // descending). Nothing unless 0 <= column < width. Rows that compare equal
    // keep their order.
    void Sort(int column, int direction);

    // Text form: marker 603, width, height, then the cells column by column,
    // as upper-case hex. *out receives a new text (caller frees with the
    // memory manager).
    void WriteToString(char** out);
    // Reads a text of marker 601, 602 or 603 (legacy: old reading whatever the
    // marker). False, with the grid unchanged, for another marker, a text that
    // is not whole hex pairs, a refused size, or data that ends early.
    bool ReadFromString(const char* text, bool legacy);

    // Collector walks over every cell.
    void Mark4GC(uint32_t* bitmap, int bitCount);
    void Add4GC(CGCGeneration* gen);
    void MarkOnlyChildren4GC(uint32_t* bitmap, int bitCount);

private:
    struct Span {
        int x0, x1, y0, y1; // inclusive; empty when x0 > x1 or y0 > y1
    };
    struct Disk {
        Span box;
        double xm, ym, r2;
        bool Covers(int x, int y) const;
    };
    Span RegionOf(int x1, int y1, int x2, int y2) const;
    Disk DiskOf(double xm, double ym, double r) const;
    void ReleaseCells();
    void ProxyFor(const RValue* value);
    template <typename F> void ForRegion(const Span& s, F&& f);
    template <typename F> void ForDisk(const Disk& d, F&& f);

    RValue* m_pCells;
    int32_t m_width;
    int32_t m_height;
    DS_GCProxy* m_pProxy;
};

// Stores a new string holding a copy of text at (x, y) when grid and text are
// given and (x, y) lies inside.
void AddStringToGrid(CDS_Grid* grid, int x, int y, const char* text);

// Puts a new width x height grid (cells the number 0) in the first free slot
// of the grid table and returns its index; -1, with nothing stored, for a
// refused size (logged) or a table that cannot grow.
int OvFRL_ds_grid_create(int width, int height);
