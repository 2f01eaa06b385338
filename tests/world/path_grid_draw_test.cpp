// Drawing a path (a line strip sampled along its length) and a motion
// planning grid (a filled rectangle per cell), as the GPU receives them.
#include <gtest/gtest.h>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/world/motion_grid.h"
#include "engine/world/path.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace {

class PathGridDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
    }
};

TEST_F(PathGridDraw, PathStripSamplesTheLengthEveryFourPixels) {
    CPath* p = Path_Data(Path_Add());
    p->SetClosed(false);
    p->AddPoint(10, 10, 100);
    p->AddPoint(50, 10, 100); // length 40: n = 10 vertices, t = k / 10
    Draw_Color = 0xFF0000FFu;
    p->Draw(0, 0, true);
    std::vector<drawcap::Batch> batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].prim, kPrimLineStrip);
    ASSERT_EQ(batches[0].count, 10);
    const auto v3 = batches[0].At<gltest::Vertex24>(3);
    EXPECT_FLOAT_EQ(v3.x, 22.0f);
    EXPECT_FLOAT_EQ(v3.y, 10.0f);
    EXPECT_EQ(v3.colour, 0xFF0000FFu);
    // Relative: the first point lands on (x, y).
    p->Draw(0, 30, false);
    batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_FLOAT_EQ(batches[0].At<gltest::Vertex24>(0).x, 0.0f);
    EXPECT_FLOAT_EQ(batches[0].At<gltest::Vertex24>(0).y, 30.0f);
    // Closed: one more vertex; shorter than 2 pixels: nothing.
    p->SetClosed(true);
    p->Draw(0, 0, true);
    batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].count, 21);
    p->Clear();
    p->AddPoint(0, 0, 100);
    p->AddPoint(0.5f, 0, 100);
    p->Draw(0, 0, true);
    EXPECT_TRUE(drawcap::Take().empty());
}

TEST_F(PathGridDraw, GridCellsAreRedWhenBlockedAndGreenWhenFree) {
    const int g = Motion_Grid_Create(0, 0, 2, 1, 8, 8);
    Motion_Grid_AddCell(g, 1, 0);
    Draw_Alpha = 255;
    Motion_Grid_Draw(g);
    std::vector<gltest::Vertex24> v = drawcap::TakeVertices<gltest::Vertex24>();
    ASSERT_EQ(v.size() % 2, 0u);
    ASSERT_FALSE(v.empty());
    // The first cell's vertices come first, then the second's.
    EXPECT_EQ(v.front().colour & 0xFFFFFFu, 0x008000u);
    EXPECT_EQ(v.back().colour & 0xFFFFFFu, 0x0000FFu);
}

} // namespace
