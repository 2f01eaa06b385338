// Paths: polylines (straight and smooth, open and closed), positions along
// them, edits, the table, and the PATH chunk written by the data-file writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/world/path.h"
#include "engine/world/path_load.h"
#include "tools/datafile/writer.h"

namespace {

struct Pt {
    float x, y;
};

class PathTest : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }

    static CPath* Make(std::initializer_list<Pt> points, int kind, bool closed, int precision = 4) {
        CPath* p = Path_Data(Path_Add());
        p->SetKind(kind);
        p->SetClosed(closed);
        p->SetPrecision(precision);
        for (const Pt& pt : points)
            p->AddPoint(pt.x, pt.y, 100.0f);
        return p;
    }
};

TEST_F(PathTest, NewPathIsClosedStraightPrecisionFourAndEmpty) {
    const int index = Path_Add();
    const CPath* p = Path_Data(index);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->GetClosed());
    EXPECT_EQ(p->GetKind(), 0);
    EXPECT_EQ(p->GetPrecision(), 4);
    EXPECT_EQ(p->GetPathLength(), 0.0f);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        float x, y, speed;
        p->GetPosition(t, x, y, speed);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(speed, 100.0f);
    }
    EXPECT_EQ(std::string(Path_Name(index)), "__newpath" + std::to_string(index));
}

// Length and the point at a fraction, straight and smooth, open and closed.
TEST_F(PathTest, LengthsAndPositionsAtFractions) {
    struct Case {
        const char* what;
        std::vector<Pt> points;
        int kind;
        bool closed;
        int precision;
        float length;
        float t, x, y;
    };
    const Case cases[] = {
        {"open straight", {{0, 0}, {100, 0}}, 0, false, 4, 100, 0.25f, 25, 0},
        {"closed straight", {{0, 0}, {100, 0}}, 0, true, 4, 200, 0.5f, 100, 0},
        {"closed straight, back leg", {{0, 0}, {100, 0}}, 0, true, 4, 200, 0.75f, 50, 0},
        {"fraction above 1 is the end", {{0, 0}, {100, 0}}, 0, false, 4, 100, 7.0f, 100, 0},
        {"fraction below 0 is the start", {{0, 0}, {100, 0}}, 0, false, 4, 100, -1.0f, 0, 0},
        {"smooth open of two points is the segment", {{0, 0}, {100, 0}}, 1, false, 8, 100, 0.5f, 50, 0},
        {"smooth open, precision 0, is first to last",
         {{0, 0}, {50, 90}, {100, 0}},
         1,
         false,
         0,
         100,
         0.5f,
         50,
         0},
        {"smooth closed, precision 0, is empty", {{0, 0}, {100, 0}, {100, 100}}, 1, true, 0, 0, 0.5f, 0, 0},
        {"one point: that point", {{7, 9}}, 0, false, 4, 0, 0.5f, 7, 9},
        {"zero length: the first point", {{3, 4}, {3, 4}}, 0, false, 4, 0, 0.5f, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPath* p = Path_Data(Path_Add());
        p->SetKind(c.kind);
        p->SetClosed(c.closed);
        p->SetPrecision(c.precision);
        for (const Pt& pt : c.points)
            p->AddPoint(pt.x, pt.y, 100.0f);
        EXPECT_FLOAT_EQ(p->GetPathLength(), c.length);
        EXPECT_FLOAT_EQ(p->XPosition(c.t), c.x);
        EXPECT_FLOAT_EQ(p->YPosition(c.t), c.y);
    }
}

TEST_F(PathTest, SmoothPiecesSubdivideToThePrecision) {
    // One corner: piece from (50,0) over (100,0) to (100,50).
    CPath* one = Make({{0, 0}, {100, 0}, {100, 100}}, 1, false, 1);
    ASSERT_EQ(one->GetInternalCount(), 3);
    EXPECT_FLOAT_EQ(one->XPosition(0.0f), 0.0f);
    CPath* two = Make({{0, 0}, {100, 0}, {100, 100}}, 1, false, 2);
    EXPECT_EQ(two->GetInternalCount(), 5);
    // The second internal point of precision 2 is the first half's midpoint.
    const float d1 = std::hypot(71.875f, 3.125f);
    EXPECT_NEAR(two->XPosition(d1 / two->GetPathLength()), 71.875f, 1e-3f);
    EXPECT_NEAR(two->YPosition(d1 / two->GetPathLength()), 3.125f, 1e-3f);
    // Closed: it ends where it starts.
    CPath* loop = Make({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1, true, 4);
    EXPECT_FLOAT_EQ(loop->XPosition(0.0f), loop->XPosition(1.0f));
    EXPECT_FLOAT_EQ(loop->YPosition(0.0f), loop->YPosition(1.0f));
    EXPECT_LT(loop->GetPathLength(), 400.0f);
    // Speeds are smoothed like coordinates.
    CPath* fast = Path_Data(Path_Add());
    fast->SetClosed(false);
    fast->AddPoint(0, 0, 100);
    fast->AddPoint(100, 0, 300);
    EXPECT_FLOAT_EQ(fast->Speed(0.5f), 200.0f);
}

TEST_F(PathTest, EditsKeepTheirRangesAndRecompute) {
    CPath* p = Make({{0, 0}, {10, 0}}, 0, false);
    p->SetPrecision(12);
    EXPECT_EQ(p->GetPrecision(), 8);
    p->SetPrecision(-3);
    EXPECT_EQ(p->GetPrecision(), 0);
    p->SetKind(5);
    EXPECT_EQ(p->GetKind(), 0);

    p->InsertPoint(p->GetCount(), 10, 10, 50); // appends
    EXPECT_EQ(p->GetCount(), 3);
    EXPECT_FLOAT_EQ(p->GetPathLength(), 20.0f);
    p->InsertPoint(p->GetCount() + 1, 99, 99, 100); // ignored
    p->InsertPoint(-1, 99, 99, 100);
    p->ChangePoint(3, 99, 99, 100);
    p->DeletePoint(3);
    EXPECT_EQ(p->GetCount(), 3);
    p->InsertPoint(0, -10, 0, 100);
    EXPECT_FLOAT_EQ(p->GetPathLength(), 30.0f);
    p->DeletePoint(0);
    EXPECT_FLOAT_EQ(p->GetPathLength(), 20.0f);

    // GetPoint answers copies; outside the range the shared (0, 0, speed 1).
    CPathPoint third = p->GetPoint(2);
    EXPECT_EQ(third.speed, 50.0f);
    third.x = 500;
    EXPECT_EQ(p->GetPoint(2).x, 10.0f);
    const CPathPoint outside = p->GetPoint(3);
    EXPECT_EQ(outside.x, 0.0f);
    EXPECT_EQ(outside.y, 0.0f);
    EXPECT_EQ(outside.speed, 1.0f);

    p->Reverse();
    EXPECT_EQ(p->GetPoint(0).x, 10.0f);
    EXPECT_EQ(p->GetPoint(0).y, 10.0f);
    p->Shift(5, -5);
    EXPECT_EQ(p->GetPoint(2).x, 5.0f);
    EXPECT_EQ(p->GetPoint(2).y, -5.0f);
    p->Clear();
    EXPECT_EQ(p->GetCount(), 0);
    EXPECT_EQ(p->GetPathLength(), 0.0f);
}

TEST_F(PathTest, TransformsTurnAboutTheBoxCentre) {
    // Centre (10, 10): the point right of it goes above it on screen.
    CPath* p = Make({{0, 10}, {20, 10}, {10, 0}, {10, 20}}, 0, false);
    p->Rotate(90);
    EXPECT_NEAR(p->GetPoint(1).x, 10.0f, 1e-4f);
    EXPECT_NEAR(p->GetPoint(1).y, 0.0f, 1e-4f);
    EXPECT_NEAR(p->GetPoint(2).x, 0.0f, 1e-4f); // the point above goes left
    EXPECT_NEAR(p->GetPoint(2).y, 10.0f, 1e-4f);
    p->Mirror();
    EXPECT_NEAR(p->GetPoint(2).x, 20.0f, 1e-4f);
    p->Flip();
    EXPECT_NEAR(p->GetPoint(1).y, 20.0f, 1e-4f);
    CPath* s = Make({{0, 0}, {10, 20}}, 0, false);
    s->Scale(2, 0.5f);
    EXPECT_FLOAT_EQ(s->GetPoint(0).x, -5.0f);
    EXPECT_FLOAT_EQ(s->GetPoint(0).y, 5.0f);
    EXPECT_FLOAT_EQ(s->GetPoint(1).x, 15.0f);
    EXPECT_FLOAT_EQ(s->GetPoint(1).y, 15.0f);
}

TEST_F(PathTest, AppendAndAssignCopyPointsAndSettings) {
    CPath* a = Make({{0, 0}, {10, 0}}, 0, false, 3);
    CPath* b = Make({{10, 10}}, 1, true, 6);
    a->Append(b);
    EXPECT_EQ(a->GetCount(), 3);
    EXPECT_EQ(a->GetKind(), 0);
    EXPECT_FALSE(a->GetClosed());
    a->Append(a); // doubles itself
    EXPECT_EQ(a->GetCount(), 6);
    a->Append(nullptr);
    EXPECT_EQ(a->GetCount(), 6);
    b->Assign(a);
    EXPECT_EQ(b->GetCount(), 6);
    EXPECT_EQ(b->GetKind(), 0);
    EXPECT_FALSE(b->GetClosed());
    EXPECT_EQ(b->GetPrecision(), 3);
    EXPECT_FLOAT_EQ(b->GetPathLength(), a->GetPathLength());
}

TEST_F(PathTest, TableSlotsNamesAndCopies) {
    for (int i = 0; i < 5; ++i)
        Path_Add();
    EXPECT_TRUE(Path_Delete(3));
    EXPECT_FALSE(Path_Delete(3));
    EXPECT_FALSE(Path_Exists(3));
    EXPECT_EQ(std::string(Path_Name(3)), "<undefined>");
    EXPECT_EQ(Path_Find("__newpath3"), -1);
    EXPECT_EQ(Path_Find("__newpath4"), 4);
    EXPECT_EQ(Path_Add(), 5); // freed slots are not reused
    EXPECT_EQ(std::string(Path_Name(5)), "__newpath5");
    EXPECT_EQ(Path_Number(), 6);
    EXPECT_EQ(CountPaths(), 5);

    Path_Data(0)->AddPoint(1, 2, 100);
    const int copy = Path_Duplicate(0);
    EXPECT_EQ(copy, 6);
    EXPECT_EQ(Path_Data(copy)->GetCount(), 1);
    EXPECT_EQ(Path_Duplicate(3), -1);

    // Assign fills an empty slot; out-of-range or missing sources do nothing.
    EXPECT_TRUE(Path_Assign(3, 0));
    EXPECT_EQ(Path_Data(3)->GetPoint(0).y, 2.0f);
    EXPECT_EQ(std::string(Path_Name(3)), "__newpath3");
    EXPECT_FALSE(Path_Assign(99, 0));
    Path_Delete(1);
    EXPECT_FALSE(Path_Assign(0, 1));

    g_fErrorsThrow = true;
    EXPECT_THROW(Path_Assign(2, 2), OvFRLException);
    g_fErrorsThrow = false;
}

// --- the PATH chunk ---------------------------------------------------------------------------

class PathChunk : public PathTest {
protected:
    bool Load(const datafile::Chunk& chunk) {
        datafile::GameDataFile f;
        f.Add(chunk);
        image_ = f.Build();
        return LoadImage();
    }
    bool LoadImage() {
        size_t at = 8;
        while (memcmp(image_.data() + at, "PATH", 4) != 0)
            at += 8 + Len(at);
        return Path_Load(image_.data() + at + 8, Len(at), image_.data(), (uint32_t)image_.size());
    }
    uint32_t Len(size_t at) const {
        return image_[at + 4] | image_[at + 5] << 8 | image_[at + 6] << 16 | (uint32_t)image_[at + 7] << 24;
    }
    // File position of the chunk's first offset entry, and the record it names.
    size_t FirstEntry() const {
        size_t at = 8;
        while (memcmp(image_.data() + at, "PATH", 4) != 0)
            at += 8 + Len(at);
        return at + 12;
    }
    uint32_t FirstRecord() const {
        const uint8_t* e = image_.data() + FirstEntry();
        return e[0] | e[1] << 8 | e[2] << 16 | (uint32_t)e[3] << 24;
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    std::vector<uint8_t> image_;
};

TEST_F(PathChunk, WrittenPathsReadBackWithEmptySlots) {
    std::vector<std::optional<datafile::Path>> slots(3);
    slots[0] = datafile::Path{"pLine", 0, false, 2, {{0, 0, 100}, {30, 40, 50}}};
    slots[2] =
        datafile::Path{"pRound", 1, true, 12, {{0, 0, 100}, {64, 0, 100}, {64, 64, 100}, {0, 64, 100}}};
    ASSERT_TRUE(Load(datafile::PathsChunk(slots)));
    EXPECT_EQ(Path_Number(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(std::string(Path_Name(1)), "<undefined>");
    EXPECT_EQ(Path_Find("pRound"), 2);
    const CPath* line = Path_Data(0);
    EXPECT_EQ(std::string(Path_Name(0)), "pLine");
    EXPECT_FALSE(line->GetClosed());
    EXPECT_EQ(line->GetPrecision(), 2);
    EXPECT_FLOAT_EQ(line->GetPathLength(), 50.0f);
    EXPECT_FLOAT_EQ(line->Speed(1.0f), 50.0f);
    const CPath* round = Path_Data(2);
    EXPECT_EQ(round->GetKind(), 1);
    EXPECT_TRUE(round->GetClosed());
    EXPECT_EQ(round->GetPrecision(), 12); // taken as stored
    EXPECT_EQ(round->GetCount(), 4);
    EXPECT_GT(round->GetInternalCount(), 4);
    // Loaded paths take run-time edits like any other, and the table grows on.
    EXPECT_EQ(Path_Add(), 3);
}

TEST_F(PathChunk, BrokenChunksFailWithAMessageAndKeepTheTable) {
    g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
    Lines().clear();
    Path_Add(); // already in the table; a failed load keeps it
    std::vector<std::optional<datafile::Path>> slots(1);
    slots[0] = datafile::Path{"p", 0, false, 4, {{1, 2, 100}}};

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, uint32_t record)> spoil;
    };
    const auto put = [](std::vector<uint8_t>& image, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            image[at + (size_t)k] = (uint8_t)(v >> (8 * k));
    };
    const Case cases[] = {
        {"record offset past the end", [&](auto& im, uint32_t) { put(im, FirstEntry(), 0xFFFFFFF0u); }},
        {"name outside the file", [&](auto& im, uint32_t r) { put(im, r, 0x7FFFFFFFu); }},
        {"point count runs past the end", [&](auto& im, uint32_t r) { put(im, r + 16, 0x40000000u); }},
        {"point count wraps 32 bits", [&](auto& im, uint32_t r) { put(im, r + 16, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datafile::GameDataFile f;
        f.Add(datafile::PathsChunk(slots));
        image_ = f.Build();
        c.spoil(image_, FirstRecord());
        EXPECT_FALSE(LoadImage());
        EXPECT_EQ(Path_Number(), 1);
        EXPECT_TRUE(Path_Exists(0));
    }
    // A count larger than the chunk holds.
    EXPECT_FALSE(Load(datafile::RawChunk("PATH", {0xFF, 0xFF, 0, 0})));
    EXPECT_FALSE(Load(datafile::RawChunk("PATH", {1, 0})));
    EXPECT_EQ(Path_Number(), 1);
    g_pConsoleListener = nullptr;
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0].rfind("Corrupt game data: chunk PATH", 0), 0u) << Lines()[0];
}

} // namespace
