// Motion planning grids: a rectangle of the room cut into equal cells, each
// free (0) or blocked (-1), and a breadth-first shortest path between two
// points that avoids the blocked cells, written into a path. The grids live
// in a table addressed by index; one search queue serves them all. Main
// thread only.
#pragma once

#include <cstdint>

class CInstance;

class CGrid {
public:
    CGrid(int left, int top, int hcells, int vcells, int cellwidth, int cellheight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    // Blocks the cells the instance covers (precise: cell by cell).
    void AddInstance(CInstance* instance, bool precise);
    // A shortest path over free cells into the path; false leaves it untouched.
    bool FindPath(int path, int xstart, int ystart, int xgoal, int ygoal, bool allowdiag);
    // Grows the shared search queue (first 4096 entries, then doubling).
    static void ReallocQueue();

    // Sets every cell of the cell range covering the room rectangle.
    void SetRectangle(int x1, int y1, int x2, int y2, int value);

    int32_t left, top, cellwidth, cellheight, hcells, vcells;
    int32_t* cells; // column-major: cell (i, j) is cells[i * vcells + j]
    int32_t cellcount;

private:
    void BuildPath(int path, int goal, int xstart, int ystart, int xgoal, int ygoal, bool allowdiag);
};

// The grid's index, or -1 (after a console message) for a cell size below 1,
// counts below 1 or more cells than fit in 32 bits.
int Motion_Grid_Create(int left, int top, int hcells, int vcells, int cellwidth, int cellheight);
void Motion_Grid_Destroy(int grid);
void Motion_Grid_ClearAll(int grid);
void Motion_Grid_ClearCell(int grid, int h, int v);
void Motion_Grid_ClearRectangle(int grid, int x1, int y1, int x2, int y2);
void Motion_Grid_AddCell(int grid, int h, int v);
// 0 or -1; -1 for an invalid grid or a cell outside it.
int Motion_Grid_GetCell(int grid, int h, int v);
void Motion_Grid_AddRectangle(int grid, int x1, int y1, int x2, int y2);
void Motion_Grid_AddInstance(int grid, CInstance* instance, bool precise);
bool Motion_Grid_Path(int grid, int path, int xstart, int ystart, int xgoal, int ygoal, bool allowdiag);
void Motion_Grid_Draw(int grid);
void Motion_Grid_to_dsGrid(int grid, int dsgrid);
// Grids in use; lastUsed gets the last used slot (-1 for none), length the table length.
int CountMpGridEntries(int* lastUsed, int* length);
// Destroys every grid and frees the table (shutdown).
void FINALIZE_Motion_Grid();
