// Motion planning grids through their builtins: creation and its refusals,
// cell and rectangle edits, paths (orthogonal and diagonal), instance
// blocking, the copy into a script grid, and the shared queue's growth.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/support/console.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/world/motion_grid.h"
#include "engine/world/path.h"
#include "engine/world/world_builtins.h"
#include "tests/builtins/call_by_name.h"
#include "tests/script/instance_fixture.h"

extern int g_path_currsize;

namespace {

using Points = std::vector<std::pair<float, float>>;

class MotionGrid : public instfixture::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        int id = -1;
        if (!Code_Function_Find("mp_grid_create", &id)) RegisterMotionGridBuiltins();
        g_fErrorsThrow = true;
        g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
        Lines().clear();
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_fErrorsThrow = false;
        InstanceTest::TearDown();
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }

    static double Call(const char* name, std::initializer_list<double> args) {
        std::vector<OvRValue> v;
        for (double a : args)
            v.push_back(NumArg(a));
        return CallBuiltinNumber(name, std::move(v));
    }
    static void Do(const char* name, std::initializer_list<double> args) {
        std::vector<OvRValue> v;
        for (double a : args)
            v.push_back(NumArg(a));
        CallBuiltinByName(name, std::move(v));
    }
    static int Create(int left, int top, int h, int v, int cw, int ch) {
        return (int)Call("mp_grid_create",
                         {(double)left, (double)top, (double)h, (double)v, (double)cw, (double)ch});
    }
    static int Cell(int g, int h, int v) {
        return (int)Call("mp_grid_get_cell", {(double)g, (double)h, (double)v});
    }
    static Points PointsOf(int path) {
        Points out;
        const CPath* p = Path_Data(path);
        for (int k = 0; k < p->GetCount(); ++k)
            out.emplace_back(p->GetPoint(k).x, p->GetPoint(k).y);
        return out;
    }
    // Every cell of the grid, row by row, as '#' blocked and '.' free.
    static std::string Picture(int g, int h, int v) {
        std::string s;
        for (int j = 0; j < v; ++j) {
            for (int i = 0; i < h; ++i)
                s += Cell(g, i, j) == -1 ? '#' : Cell(g, i, j) == 0 ? '.' : '?';
            s += '\n';
        }
        return s;
    }
};

TEST_F(MotionGrid, PathThroughCellCentresAndItsRefusals) {
    const int g = Create(0, 0, 3, 1, 16, 16);
    const int path = Path_Add();
    EXPECT_EQ(Call("mp_grid_path", {(double)g, (double)path, 2, 2, 40, 2, 0}), 1.0);
    EXPECT_EQ(PointsOf(path), (Points{{2, 2}, {24, 8}, {40, 2}}));
    EXPECT_FALSE(Path_Data(path)->GetClosed());
    EXPECT_EQ(Path_Data(path)->GetKind(), 0);

    // A blocked goal, a start outside, a wall between: 0, the path as it was.
    const struct {
        const char* what;
        double xs, ys, xg, yg;
        bool wall;
    } refused[] = {{"blocked goal", 2, 2, 40, 2, false},
                   {"start left of the grid", -1, 2, 40, 2, false},
                   {"goal below the grid", 2, 2, 40, 16, false},
                   {"wall between", 2, 2, 40, 2, true}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Do("mp_grid_clear_all", {(double)g});
        if (c.wall)
            Do("mp_grid_add_cell", {(double)g, 1, 0});
        else
            Do("mp_grid_add_cell", {(double)g, 2, 0});
        EXPECT_EQ(Call("mp_grid_path", {(double)g, (double)path, c.xs, c.ys, c.xg, c.yg, 1}), 0.0);
        EXPECT_EQ(PointsOf(path), (Points{{2, 2}, {24, 8}, {40, 2}}));
        EXPECT_EQ(Picture(g, 3, 1), c.wall ? ".#.\n" : "..#\n") << "no wave value stays behind";
    }

    // Start and goal in one cell: just the two points.
    EXPECT_EQ(Call("mp_grid_path", {(double)g, (double)path, 1, 1, 14, 9, 0}), 1.0);
    EXPECT_EQ(PointsOf(path), (Points{{1, 1}, {14, 9}}));

    EXPECT_EQ(CallBuiltinError("mp_grid_path", {NumArg(g), NumArg(99), NumArg(1), NumArg(1), NumArg(2),
                                                NumArg(2), NumArg(0)}),
              "Trying to assign to a non-existing path.");
}

TEST_F(MotionGrid, DiagonalsOnlyPastTwoFreeSides) {
    // 3 x 3 cells of 15 pixels: centres lie 7 pixels into a cell.
    const int g = Create(0, 0, 3, 3, 15, 15);
    const int path = Path_Add();
    ASSERT_EQ(Call("mp_grid_path", {(double)g, (double)path, 1, 1, 44, 44, 1}), 1.0);
    EXPECT_EQ(PointsOf(path), (Points{{1, 1}, {22, 22}, {44, 44}}));
    ASSERT_EQ(Call("mp_grid_path", {(double)g, (double)path, 1, 1, 44, 44, 0}), 1.0);
    EXPECT_EQ(PointsOf(path).size(), 5u) << "four orthogonal steps";
    for (const auto& [x, y] : PointsOf(path))
        if (x != 1 && x != 44) {
            EXPECT_EQ((int)x % 15, 7);
        }
    // With the right neighbour of the start blocked, the first diagonal is barred.
    Do("mp_grid_add_cell", {(double)g, 1, 0});
    ASSERT_EQ(Call("mp_grid_path", {(double)g, (double)path, 1, 1, 44, 44, 1}), 1.0);
    const Points p = PointsOf(path);
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[1], (std::pair<float, float>{7, 22})) << "down first, never past the blocked side";
    EXPECT_EQ(Picture(g, 3, 3), ".#.\n...\n...\n");
}

TEST_F(MotionGrid, RectanglesCoverTheirCellRange) {
    const int g = Create(0, 0, 4, 3, 16, 16);
    // Truncation towards zero: x -5..-1 still lands in column 0.
    Do("mp_grid_add_rectangle", {(double)g, -5, 0, -1, 0});
    EXPECT_EQ(Picture(g, 4, 3), "#...\n....\n....\n");
    Do("mp_grid_clear_all", {(double)g});
    // Swapped corners block the same cells; far corners are clipped.
    Do("mp_grid_add_rectangle", {(double)g, 40, 20, 17, 1000});
    const std::string swapped = Picture(g, 4, 3);
    Do("mp_grid_clear_all", {(double)g});
    Do("mp_grid_add_rectangle", {(double)g, 17, 1000, 40, 20});
    EXPECT_EQ(Picture(g, 4, 3), swapped);
    EXPECT_EQ(swapped, "....\n.##.\n.##.\n");
    Do("mp_grid_clear_rectangle", {(double)g, 40, 40, 32, 32});
    EXPECT_EQ(Picture(g, 4, 3), "....\n.##.\n.#..\n");
    // Entirely right of the grid: nothing.
    Do("mp_grid_add_rectangle", {(double)g, 200, 0, 300, 40});
    EXPECT_EQ(Picture(g, 4, 3), "....\n.##.\n.#..\n");
    // The whole 32-bit range clips to the grid.
    Do("mp_grid_add_rectangle", {(double)g, -2147483648.0, 47, 2147483647.0, 2147483647.0});
    EXPECT_EQ(Picture(g, 4, 3), "....\n.##.\n####\n");
    Do("mp_grid_clear_rectangle", {(double)g, 0, 32, 63, 47});
    // Cells outside the grid and invalid grids are ignored; reads answer -1.
    Do("mp_grid_add_cell", {(double)g, 4, 0});
    Do("mp_grid_clear_cell", {(double)g, 1, 1});
    EXPECT_EQ(Cell(g, 1, 1), 0);
    EXPECT_EQ(Cell(g, -1, 0), -1);
    EXPECT_EQ(Cell(g + 1, 0, 0), -1);
}

TEST_F(MotionGrid, CreationRefusesBadSizesAndReusesFreedSlots) {
    const struct {
        int h, v, cw, ch;
    } bad[] = {{3, 3, 0, 16}, {3, 3, 16, -1}, {-2, 3, 16, 16}, {3, 0, 16, 16}, {65536, 65536, 1, 1}};
    for (const auto& b : bad) {
        Lines().clear();
        EXPECT_EQ(Create(0, 0, b.h, b.v, b.cw, b.ch), -1);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_NE(Lines()[0].find("mp_grid_create"), std::string::npos);
    }
    const int a = Create(0, 0, 2, 2, 8, 8), b = Create(0, 0, 2, 2, 8, 8), c = Create(0, 0, 2, 2, 8, 8);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
    Do("mp_grid_destroy", {(double)b});
    int last = 0, length = 0;
    EXPECT_EQ(CountMpGridEntries(&last, &length), 2);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(Create(0, 0, 1, 1, 8, 8), 1);
    Do("mp_grid_destroy", {(double)c});
    EXPECT_EQ(CountMpGridEntries(&last, &length), 2);
    EXPECT_EQ(last, 1);
    FINALIZE_Motion_Grid();
    EXPECT_EQ(CountMpGridEntries(&last, &length), 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(length, 0);
}

TEST_F(MotionGrid, CopyIntoAScriptGridOfTheSameSizeOnly) {
    const int g = Create(0, 0, 3, 2, 8, 8);
    Do("mp_grid_add_cell", {(double)g, 2, 1});
    const int same = OvFRL_ds_grid_create(3, 2);
    const int other = OvFRL_ds_grid_create(2, 3);
    CDS_Grid* ds = DsTableGet(Function_Data_Structures::thegrids, Function_Data_Structures::gridnumb, same);
    CDS_Grid* wrong =
        DsTableGet(Function_Data_Structures::thegrids, Function_Data_Structures::gridnumb, other);
    RValue seven;
    InitReal(seven, 7);
    wrong->Clear(&seven);
    EXPECT_EQ(CallBuiltinError("mp_grid_to_ds_grid", {NumArg(g), NumArg(other)}),
              "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    EXPECT_EQ(wrong->GetCell(0, 0)->val, 7.0) << "nothing copied";
    EXPECT_EQ(CallBuiltinError("mp_grid_to_ds_grid", {NumArg(g), NumArg(99)}),
              "Invalid source or destination grid");
    EXPECT_EQ(CallBuiltinError("mp_grid_to_ds_grid", {NumArg(g + 5), NumArg(same)}),
              "Invalid source or destination grid");
    Do("mp_grid_to_ds_grid", {(double)g, (double)same});
    EXPECT_EQ(ds->GetCell(2, 1)->val, -1.0);
    EXPECT_EQ(ds->GetCell(1, 1)->val, 0.0);
}

TEST_F(MotionGrid, InstancesBlockTheCellsTheirBoxesCover) {
    const int sprite = Sprite(0, 0, 15, 15);
    const int obj = Object(OBJ_FLAG_DEFAULT | OBJ_FLAG_VISIBLE, sprite);
    CInstance* a = Make(20, 20, obj);
    CInstance* gone = Make(52, 4, obj);
    gone->m_Instflags |= 0x1; // marked for removal: skipped
    a->Compute_BoundingBox(false);
    gone->Compute_BoundingBox(false);
    const int g = Create(0, 0, 4, 4, 16, 16);
    Do("mp_grid_add_instances", {(double)g, (double)obj, 0});
    EXPECT_EQ(Picture(g, 4, 4), "....\n.##.\n.##.\n....\n");
    // Precise: cell by cell against the instance (same box here).
    Do("mp_grid_clear_all", {(double)g});
    Do("mp_grid_add_instances", {(double)g, (double)a->i_id, 1});
    EXPECT_EQ(Picture(g, 4, 4), "....\n.##.\n.##.\n....\n");
    // An instance's box exactly on cell edges covers only its own cells.
    a->SetPosition(16, 16);
    Do("mp_grid_clear_all", {(double)g});
    Do("mp_grid_add_instances", {(double)g, (double)obj, 0});
    EXPECT_EQ(Picture(g, 4, 4), "....\n.#..\n....\n....\n");
}

TEST_F(MotionGrid, LongSearchGrowsTheSharedQueue) {
    // A wide open grid: the wave's front outgrows the first 4096 entries.
    const int g = Create(0, 0, 1300, 1300, 1, 1);
    const int path = Path_Add();
    ASSERT_EQ(Call("mp_grid_path", {(double)g, (double)path, 650, 650, 0, 0, 1}), 1.0);
    EXPECT_GT(g_path_currsize, 4096);
    const Points p = PointsOf(path);
    EXPECT_EQ(p.front(), (std::pair<float, float>{650, 650}));
    EXPECT_EQ(p.back(), (std::pair<float, float>{0, 0}));
    for (size_t k = 1; k + 1 < p.size(); ++k) {
        EXPECT_LE(std::abs(p[k].first - p[k - 1].first), 1.0f);
        EXPECT_LE(std::abs(p[k].second - p[k - 1].second), 1.0f);
    }
    EXPECT_EQ(Cell(g, 100, 100), 0);
}

} // namespace
