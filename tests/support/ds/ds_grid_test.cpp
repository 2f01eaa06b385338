// The script grid: layout, regions and disks, grid-to-grid copies, statistics,
// searches, sorting, resizing, size limits and the hex text form.
#include <gtest/gtest.h>

#include "tests/script/value_builders.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/support/console.h"
#include "engine/support/random.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/value/value_compare.h"
#include "engine/support/ds/ds_gc_proxy.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"

namespace {

using namespace testvalues;

std::vector<std::string>* g_lines = nullptr;
void Capture(bool, const char* text) {
    if (g_lines) g_lines->push_back(text);
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines = &m_lines;
        g_pConsoleListener = Capture;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_lines = nullptr;
        for (RValue& v : m_owned)
            FREE_RValue(&v);
        g_fErrorsThrow = false;
        g_DebugMode = false;
        theprec = 1e-8;
    }
    RValue Str(const char* text) {
        RValue v = Make(VALUE_UNDEFINED);
        OvCreateString(&v, text);
        m_owned.push_back(v);
        return v;
    }
    // Fills a grid row by row from a list of numbers.
    static void Fill(CDS_Grid& g, std::initializer_list<double> values) {
        int i = 0;
        for (double x : values) {
            RValue v = Num(x);
            g.Set(i % g.GetWidth(), i / g.GetWidth(), &v);
            ++i;
        }
    }
    // Rows separated by " | ", cells by blanks; numbers in %g, strings quoted.
    static std::string Show(CDS_Grid& g) {
        std::string out;
        for (int y = 0; y < g.GetHeight(); ++y) {
            if (y > 0) out += " | ";
            for (int x = 0; x < g.GetWidth(); ++x) {
                if (x > 0) out += " ";
                RValue* c = g.GetCell(x, y);
                char buf[64];
                if (c->kind == VALUE_STRING)
                    snprintf(buf, sizeof buf, "'%s'", c->pRefString->get());
                else if (c->kind == VALUE_REAL)
                    snprintf(buf, sizeof buf, "%g", c->val);
                else
                    snprintf(buf, sizeof buf, "<%s>", KindName(c));
                out += buf;
            }
        }
        return out;
    }
    std::vector<RValue> m_owned;
    std::vector<std::string> m_lines;
};

TEST_F(GridTest, CellsAreRowMajorAndStartAsZero) {
    CDS_Grid g(3, 2);
    EXPECT_EQ(Show(g), "0 0 0 | 0 0 0");
    RValue seven = Num(7);
    g.Set(2, 1, &seven);
    EXPECT_EQ(g.GetCell(2, 1), g.GetCell(0, 0) + 5);
    EXPECT_EQ(g.GetCell(0, 0)[5].val, 7.0);
    EXPECT_EQ(g.Get(3, 0), nullptr);
    EXPECT_EQ(g.Get(0, -1), nullptr);
}

TEST_F(GridTest, RegionCornersAreOrderedAndClamped) {
    CDS_Grid g(4, 4);
    RValue one = Num(1);
    g.Region_Operation(2, 5, 5, -3, 1, &one);
    EXPECT_EQ(Show(g), "0 0 0 0 | 1 1 1 1 | 1 1 1 1 | 1 1 1 1");
    RValue three = Num(3);
    g.Region_Operation(3, 2, 2, 3, 2, &three);
    EXPECT_EQ(Show(g), "0 0 0 0 | 1 1 1 1 | 1 1 3 3 | 1 1 1 1");
    // A region wholly outside touches nothing.
    g.Region_Operation(1, 10, 10, 20, 20, &three);
    EXPECT_EQ(Show(g), "0 0 0 0 | 1 1 1 1 | 1 1 3 3 | 1 1 1 1");
}

TEST_F(GridTest, DisksCoverCellsWithinTheRadius) {
    struct Case {
        double xm, ym, r;
        std::set<std::pair<int, int>> cells;
    };
    const Case cases[] = {
        {1.5, 1.5, 1.0, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {1, 1, 0, {{1, 1}}},
        {0, 0, 1, {{0, 0}, {1, 0}, {0, 1}}},
        {-5, -5, 1, {}},
        {1, 1, -1, {}},    // the bounds use the radius as given
        {0, 0, 1e300, {}}, // every cell; checked by count below
    };
    for (const Case& c : cases) {
        CDS_Grid g(4, 4);
        RValue one = Num(1);
        g.Disk_Operation(1, c.xm, c.ym, c.r, &one);
        std::set<std::pair<int, int>> got;
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                if (g.GetCell(x, y)->val == 1) got.insert({x, y});
        if (c.r == 1e300)
            EXPECT_EQ(got.size(), 16u);
        else
            EXPECT_EQ(got, c.cells) << c.xm << "," << c.ym << " r " << c.r;
    }
    CDS_Grid g(2, 2);
    RValue one = Num(1);
    g.Disk_Operation(1, std::nan(""), 0, 1, &one);
    EXPECT_EQ(Show(g), "0 0 | 0 0");
}

TEST_F(GridTest, GridOperationReadsOverlappingCellsBeforeWriting) {
    struct Case {
        const char* label;
        int x1, y1, x2, y2, xpos, ypos;
        const char* expected;
    };
    // Starting grid 4 x 3: 1 2 3 4 | 5 6 7 8 | 9 10 11 12
    const Case cases[] = {
        {"shift right", 0, 0, 2, 0, 1, 0, "1 1 2 3 | 5 6 7 8 | 9 10 11 12"},
        {"shift left", 1, 0, 3, 0, 0, 0, "2 3 4 4 | 5 6 7 8 | 9 10 11 12"},
        {"shift down-right", 0, 0, 1, 1, 1, 1, "1 2 3 4 | 5 1 2 8 | 9 5 6 12"},
        {"shift up", 0, 1, 3, 2, 0, 0, "5 6 7 8 | 9 10 11 12 | 9 10 11 12"},
        {"clipped at the far edge", 0, 0, 3, 0, 2, 2, "1 2 3 4 | 5 6 7 8 | 9 10 1 2"},
        {"clipped at the near edge", 2, 2, 3, 2, -1, 0, "12 2 3 4 | 5 6 7 8 | 9 10 11 12"},
        {"source corners clamped", -9, -9, 0, 0, 3, 2, "1 2 3 4 | 5 6 7 8 | 9 10 11 1"},
        {"lands wholly outside", 0, 0, 1, 1, 4, 0, "1 2 3 4 | 5 6 7 8 | 9 10 11 12"},
        {"far outside in int range", 0, 0, 1, 1, INT_MIN, INT_MAX, "1 2 3 4 | 5 6 7 8 | 9 10 11 12"},
    };
    for (const Case& c : cases) {
        CDS_Grid g(4, 3);
        Fill(g, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        g.Grid_Operation(1, &g, c.x1, c.y1, c.x2, c.y2, c.xpos, c.ypos);
        EXPECT_EQ(Show(g), c.expected) << c.label;
    }
    // Between two grids, with an add.
    CDS_Grid a(2, 2), b(3, 3);
    Fill(a, {1, 2, 3, 4});
    Fill(b, {10, 10, 10, 10, 10, 10, 10, 10, 10});
    b.Grid_Operation(2, &a, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(Show(b), "10 10 10 | 10 11 12 | 10 13 14");
}

TEST_F(GridTest, SumMeanAndDiskStatistics) {
    CDS_Grid g(3, 1);
    RValue one = Num(1), two = Num(2), x = Str("x");
    g.Set(0, 0, &one);
    g.Set(1, 0, &two);
    g.Set(2, 0, &x);
    RValue r = Num(-1);
    g.Get_Mean(&r, 0, 0, 2, 0);
    EXPECT_EQ(r.val, 1.5);
    g.Get_Mean(&r, 2, 0, 2, 0);
    EXPECT_EQ(r.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(r.val, 0.0);
    g.Get_Sum(&r, 0, 0, 1, 0);
    EXPECT_EQ(r.val, 3.0);
    // The sum reads every cell as a number and reports a string cell.
    g_fErrorsThrow = true;
    EXPECT_NE(ErrorOf([&] { g.Get_Sum(&r, 0, 0, 2, 0); }), "<no error>");
    g_fErrorsThrow = false;

    // Disk sum and mean count plain numbers only: int32, bool and strings are skipped.
    CDS_Grid d(2, 2);
    RValue i32 = Int32(100), b = Bool(true), four = Num(4);
    d.Set(0, 0, &i32);
    d.Set(1, 0, &b);
    d.Set(0, 1, &four);
    d.Set(1, 1, &x);
    d.Get_Disk_Sum(&r, 0.5, 0.5, 2);
    EXPECT_EQ(r.val, 4.0);
    d.Get_Disk_Mean(&r, 0.5, 0.5, 2);
    EXPECT_EQ(r.val, 4.0);
    d.Get_Disk_Mean(&r, 1, 0, 0);
    EXPECT_EQ(r.val, 0.0);
    FREE_RValue(&r);
}

TEST_F(GridTest, MaxAndMinKeepTheFirstOfEqualCellsInScanOrder) {
    CDS_Grid g(2, 2);
    // (0, 1) comes before (1, 0) in column-first order; both equal within theprec.
    RValue a = Num(1 + 1e-9), b = Num(1), lo = Num(-3);
    g.Set(0, 1, &a);
    g.Set(1, 0, &b);
    g.Set(1, 1, &lo);
    g.Set(0, 0, &lo);
    RValue r = Num(99);
    g.Get_Max(&r, 0, 0, 1, 1);
    EXPECT_EQ(r.val, 1 + 1e-9);
    g.Get_Min(&r, 0, 0, 1, 1);
    EXPECT_EQ(r.val, -3);
    g.Get_Disk_Max(&r, 1, 0, 0);
    EXPECT_EQ(r.val, 1);
    // An empty region leaves the result alone.
    r = Num(99);
    g.Get_Max(&r, 5, 5, 6, 6);
    EXPECT_EQ(r.val, 99);
    g.Get_Disk_Min(&r, -10, -10, 1);
    EXPECT_EQ(r.val, 99);
}

TEST_F(GridTest, MaxAndMinWarnOnceAboutMixedKindsInDebugMode) {
    CDS_Grid g(3, 1);
    RValue s = Str("b"), one = Num(1), two = Num(2);
    g.Set(0, 0, &one);
    g.Set(1, 0, &s);
    g.Set(2, 0, &two);
    RValue r = Num(0);
    g_DebugMode = false;
    g.Get_Max(&r, 0, 0, 2, 0);
    EXPECT_TRUE(m_lines.empty());
    g_DebugMode = true;
    g.Get_Max(&r, 0, 0, 2, 0);
    g.Get_Min(&r, 0, 0, 2, 0);
    g.Get_Disk_Max(&r, 1, 0, 1);
    g.Get_Disk_Min(&r, 1, 0, 1);
    std::vector<std::string> expected = {
        "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
        "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n",
        "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
        "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n",
    };
    EXPECT_EQ(m_lines, expected);
    FREE_RValue(&r);
}

TEST_F(GridTest, SearchesFindTheFirstMatchColumnByColumn) {
    CDS_Grid g(4, 3);
    RValue v = Str("key"), other = Str("kez");
    g.Set(3, 0, &v);
    g.Set(0, 2, &v);
    g.Set(1, 1, &other);
    RValue r = Num(0);
    g.Value_X(&r, 0, 0, 3, 2, &v);
    EXPECT_EQ(r.val, 0);
    g.Value_Y(&r, 0, 0, 3, 2, &v);
    EXPECT_EQ(r.val, 2);
    g.Value_Exists(&r, 0, 0, 3, 2, &v);
    EXPECT_EQ(r.val, 1);
    g.Value_Exists(&r, 1, 0, 2, 2, &v);
    EXPECT_EQ(r.val, 0);
    g.Value_X(&r, 1, 0, 2, 2, &v);
    EXPECT_EQ(r.val, -1);
    g.Value_Disk_X(&r, 3, 0, 0.5, &v);
    EXPECT_EQ(r.val, 3);
    g.Value_Disk_Y(&r, 3, 0, 0.5, &v);
    EXPECT_EQ(r.val, 0);
    g.Value_Disk_Exists(&r, 2, 2, 1, &v);
    EXPECT_EQ(r.val, 0);
    g.Value_Disk_Y(&r, 2, 2, 1, &v);
    EXPECT_EQ(r.val, -1);
}

TEST_F(GridTest, SortMovesWholeRowsByOneColumn) {
    CDS_Grid g(2, 4);
    Fill(g, {3, 30, 1, 10, 2, 20, 1, 11});
    CDS_Grid untouched(2, 4);
    for (int column : {-1, 2}) {
        g.Sort(column, 1);
        EXPECT_EQ(Show(g), "3 30 | 1 10 | 2 20 | 1 11");
    }
    g.Sort(0, 1);
    EXPECT_EQ(Show(g), "1 10 | 1 11 | 2 20 | 3 30");
    g.Sort(1, -1);
    EXPECT_EQ(Show(g), "3 30 | 2 20 | 1 11 | 1 10");

    // Mixed kinds (strings, numbers, undefined) sort without leaving the grid.
    CDS_Grid m(1, 40);
    for (int y = 0; y < 40; ++y) {
        RValue v = y % 3 == 0 ? Str("s") : y % 3 == 1 ? Num(y) : Make(VALUE_UNDEFINED);
        m.Set(0, y, &v);
    }
    m.Sort(0, 1);
    m.Sort(0, -1);
    int strings = 0;
    for (int y = 0; y < 40; ++y)
        strings += m.GetCell(0, y)->kind == VALUE_STRING;
    EXPECT_EQ(strings, 14);
}

TEST_F(GridTest, ShuffleKeepsTheValues) {
    InitRandom(42);
    CDS_Grid g(5, 4);
    std::multiset<double> before;
    for (int i = 0; i < 20; ++i) {
        RValue v = Num(i);
        g.Set(i % 5, i / 5, &v);
        before.insert(i);
    }
    g.Shuffle();
    std::multiset<double> after;
    int moved = 0;
    for (int i = 0; i < 20; ++i) {
        after.insert(g.GetCell(i % 5, i / 5)->val);
        moved += g.GetCell(i % 5, i / 5)->val != i;
    }
    EXPECT_EQ(before, after);
    EXPECT_GT(moved, 0);
}

TEST_F(GridTest, ResizeKeepsOverlapAndReleasesDroppedCells) {
    CDS_Grid g(3, 3);
    Fill(g, {1, 2, 0, 4, 5, 0, 7, 8, 0});
    RValue s = Str("dropped");
    g.Set(2, 1, &s);
    int32_t countBefore = s.pRefString->m_refCount;
    ASSERT_TRUE(g.Resize(2, 4));
    EXPECT_EQ(Show(g), "1 2 | 4 5 | 7 8 | 0 0");
    EXPECT_EQ(s.pRefString->m_refCount, countBefore - 1);
    ASSERT_TRUE(g.Resize(0, 5));
    EXPECT_EQ(g.GetWidth(), 0);
    EXPECT_EQ(g.GetHeight(), 5);
    ASSERT_TRUE(g.Resize(1, 1));
    EXPECT_EQ(Show(g), "0");
}

TEST_F(GridTest, SizesAreCheckedBeforeAllocating) {
    struct Case {
        int w, h;
        bool allowed;
    };
    const Case cases[] = {
        {0, 5, true},
        {-3, -2, true},
        {5, -1, true},
        {INT_MAX, INT_MAX, false},
        {1 << 20, 1 << 20, false},
        {1 << 13, (1 << 14) + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(CDS_Grid::IsSizeAllowed(c.w, c.h), c.allowed);
        CDS_Grid g(2, 2);
        Fill(g, {1, 2, 3, 4});
        m_lines.clear();
        EXPECT_EQ(g.SetSize(c.w, c.h), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(Show(g), "1 2 | 3 4");
            EXPECT_EQ(g.Resize(c.w, c.h), false);
            EXPECT_EQ(Show(g), "1 2 | 3 4");
            ASSERT_EQ(m_lines.size(), 2u);
            EXPECT_NE(m_lines[0].find("refused"), std::string::npos) << m_lines[0];
        } else if (c.w < 1 || c.h < 1) {
            // No cells: every operation is a no-op.
            RValue one = Num(1), r = Num(7);
            g.Region_Operation(1, 0, 0, 10, 10, &one);
            g.Disk_Operation(1, 0, 0, 10, &one);
            g.Clear(&one);
            g.Shuffle();
            g.Sort(0, 1);
            g.Get_Max(&r, 0, 0, 10, 10);
            EXPECT_EQ(r.val, 7);
            char* text = nullptr;
            g.WriteToString(&text);
            CDS_Grid back(1, 1);
            EXPECT_TRUE(back.ReadFromString(text, false));
            EXPECT_EQ(back.GetWidth(), c.w);
            EXPECT_EQ(back.GetHeight(), c.h);
            MemoryManager::Free(text);
        }
    }
    // The limit itself is allowed (not allocated here: 2 GiB).
    EXPECT_TRUE(CDS_Grid::IsSizeAllowed(1 << 13, 1 << 14));
    CDS_Grid refused(INT_MAX, 3);
    EXPECT_EQ(refused.GetWidth(), 0);
    EXPECT_EQ(refused.GetHeight(), 0);

    int before = Function_Data_Structures::gridnumb;
    EXPECT_EQ(OvFRL_ds_grid_create(1 << 20, 1 << 20), -1);
    EXPECT_EQ(Function_Data_Structures::gridnumb, before);
}

TEST_F(GridTest, CellOperationOutsideIsLoggedAndSkipped) {
    CDS_Grid g(2, 2);
    RValue five = Num(5);
    g.Cell_Operation(7, 2, 2, 0, &five);
    g.Cell_Operation(7, 2, 0, -1, &five);
    std::vector<std::string> expected = {
        "Grid 7, index out of bounds writing [2,0] - size is [2,2]\n",
        "Grid 7, index out of bounds writing [0,-1] - size is [2,2]\n",
    };
    EXPECT_EQ(m_lines, expected);
    g.Cell_Operation(7, 2, 1, 1, &five);
    g.Cell_Operation(7, 3, 1, 1, &five);
    EXPECT_EQ(Show(g), "0 0 | 0 25");
}

TEST_F(GridTest, ClearAndAssign) {
    CDS_Grid a(2, 1), b(5, 5);
    RValue s = Str("v");
    a.Clear(&s);
    EXPECT_EQ(Show(a), "'v' 'v'");
    // Clearing with one of its own cells keeps the value alive throughout.
    a.Clear(a.GetCell(0, 0));
    EXPECT_EQ(Show(a), "'v' 'v'");
    b.Assign(&a);
    EXPECT_EQ(Show(b), "'v' 'v'");
    a.Assign(&a);
    EXPECT_EQ(Show(a), "'v' 'v'");
    AddStringToGrid(&a, 1, 0, "w");
    AddStringToGrid(&a, 2, 0, "outside");
    AddStringToGrid(&a, 0, 0, nullptr);
    AddStringToGrid(nullptr, 0, 0, "x");
    EXPECT_EQ(Show(a), "'v' 'w'");
}

// --- text form -------------------------------------------------------------

std::string Hex(CDS_Grid& g) {
    char* text = nullptr;
    g.WriteToString(&text);
    std::string out = text ? text : "";
    MemoryManager::Free(text);
    return out;
}

TEST_F(GridTest, TextFormIsExactHexColumnByColumn) {
    CDS_Grid g(2, 2);
    RValue a = Str("a");
    RValue one = Num(1), i32 = Int32(-2), b = Bool(true);
    g.Set(0, 0, &one); // (0,0)
    g.Set(1, 0, &a);   // (1,0)
    g.Set(0, 1, &i32); // (0,1)
    g.Set(1, 1, &b);   // (1,1)
    // 603, width 2, height 2, then (0,0) (0,1) (1,0) (1,1).
    EXPECT_EQ(Hex(g), "5B020000"
                      "02000000"
                      "02000000"
                      "00000000000000000000F03F"
                      "07000000FEFFFFFF"
                      "010000000100000061"
                      "0D000000000000000000F03F");
}

TEST_F(GridTest, TextFormRoundTripsAndReadsOlderMarkers) {
    CDS_Grid g(3, 2);
    RValue arr = Make(VALUE_ARRAY);
    arr.pRefArray = ARRAY_RefAlloc();
    RValue inner = Num(9), s = Str("he said \"hi\"");
    SET_RValue(&arr, &inner, nullptr, 2);
    g.Set(2, 1, &arr);
    g.Set(0, 1, &s);
    RValue big = Make(VALUE_INT64, 0x123456789ALL);
    g.Set(1, 0, &big);
    FREE_RValue(&arr);
    std::string text = Hex(g);

    CDS_Grid back(1, 1);
    ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
    EXPECT_EQ(back.GetWidth(), 3);
    EXPECT_EQ(back.GetHeight(), 2);
    EXPECT_EQ(Hex(back), text);
    RValue* a = back.GetCell(2, 1);
    ASSERT_EQ(a->kind, (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(a->pRefArray->length, 3);
    EXPECT_EQ(a->pRefArray->m_Array[2].val, 9);
    EXPECT_NE(back.GetProxy(), nullptr);
    EXPECT_EQ(back.GetCell(1, 0)->v64, 0x123456789ALL);
    // Lower-case hex reads too.
    std::string lower = text;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    CDS_Grid fromLower(1, 1);
    ASSERT_TRUE(fromLower.ReadFromString(lower.c_str(), false));
    EXPECT_EQ(Hex(fromLower), text);

    // Marker 602: an array of length 1 is the flat array that follows.
    // 602, 1 x 1, kind 2, n = 1, m = 2, number 4, number 5.
    const char* flat = "5A020000"
                       "01000000"
                       "01000000"
                       "02000000"
                       "01000000"
                       "02000000"
                       "000000000000000000001040"
                       "000000000000000000001440";
    CDS_Grid old(1, 1);
    ASSERT_TRUE(old.ReadFromString(flat, false));
    ASSERT_EQ(old.GetCell(0, 0)->kind, (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(old.GetCell(0, 0)->pRefArray->length, 2);
    EXPECT_EQ(old.GetCell(0, 0)->pRefArray->m_Array[1].val, 5);

    // Legacy reading: every cell is a kind word, a real and a string.
    const char* legacy = "5B020000"
                         "02000000"
                         "01000000"
                         "01000000"
                         "0000000000000000"
                         "020000006162"
                         "00000000"
                         "0000000000000440"
                         "00000000";
    CDS_Grid fromLegacy(1, 1);
    ASSERT_TRUE(fromLegacy.ReadFromString(legacy, true));
    EXPECT_EQ(Show(fromLegacy), "'ab' 2.5");
}

TEST_F(GridTest, BadTextsAreRefusedAndLeaveTheGridAlone) {
    CDS_Grid src(2, 1);
    Fill(src, {1, 2});
    std::string good = Hex(src);
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"another structure's marker", "F7010000" + good.substr(8)},
        {"unknown grid marker", "58020000" + good.substr(8)},
        {"empty", ""},
        {"odd digit count", good + "0"},
        {"not hex", good.substr(0, 20) + "ZZ" + good.substr(22)},
        {"trailing junk", good + "G1"},
        {"truncated in the header", good.substr(0, 14)},
        {"truncated in a cell", good.substr(0, good.size() - 4)},
        {"one cell missing", good.substr(0, good.size() - 24)},
        {"absurd size", "5B020000FFFFFF7FFFFFFF7F"},
        {"size larger than the data", "5B02000000100000001000000000000000"},
    };
    for (const Case& c : cases) {
        CDS_Grid g(1, 2);
        RValue s = Str("keep");
        g.Set(0, 1, &s);
        EXPECT_FALSE(g.ReadFromString(c.text.c_str(), false)) << c.label;
        EXPECT_EQ(Show(g), "0 | 'keep'") << c.label;
    }
    CDS_Grid g(1, 1);
    EXPECT_FALSE(g.ReadFromString(nullptr, false));
    EXPECT_TRUE(g.ReadFromString(good.c_str(), false));
    EXPECT_EQ(Show(g), "1 2");
}

} // namespace
