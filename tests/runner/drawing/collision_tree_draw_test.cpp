// The collision tree's debug drawing read back from the window: leaf entries
// in white, internal nodes' child boxes widened by their level in the level's
// colour, and branches outside the device rectangle left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/runner/collision/collision_bookkeeping.h"
#include "engine/runner/drawing/collision_tree_draw.h"
#include "tests/runner/drawing/draw_fixture.h"

namespace {

using namespace drawfixture;
using Rect = CollisionTree::Rect;

class CollisionTreeDraw : public DrawTest {
protected:
    void SetUp() override {
        Start(64, 48, 64, 48, 64, 48);
        GR_D3D_Set_View_Port(0, 0, 64, 48);
        GR_D3D_Set_View_Area(0.0f, 0.0f, 64.0f, 48.0f, 0.0f);
        GR_Draw_Clear(0);
        CleanCollisions();
    }
    void Insert(const std::vector<Rect>& boxes) {
        for (size_t i = 0; i < boxes.size(); ++i)
            g_tree->InsertRect(boxes[i], reinterpret_cast<CInstance*>(i + 1));
    }
    // The vertices one drawing of the tree adds to the batch (the store is
    // first grown so that the drawing stays one batch).
    static int DrawnVertices() {
        Graphics::Flush();
        Graphics::AllocVerts(kPrimLineList, g_SolidWhiteTexturePtr, 24, 256);
        Graphics::FreeVerts(256);
        const int before = g_CurrentVertexCount;
        DrawCollisionTree();
        return g_CurrentVertexCount - before;
    }
};

TEST_F(CollisionTreeDraw, LeafEntriesDrawAsWhiteOutlinesAndOutsideOnesAreSkipped) {
    Insert({{10, 10, 30, 20}, {40, 30, 50, 40}, {100, 100, 120, 120}});
    ASSERT_TRUE(g_tree->Root()->IsLeaf());
    EXPECT_EQ(DrawnVertices(), 2 * 8);
    EXPECT_EQ(Pixel(20, 10), kWhite); // top edge
    EXPECT_EQ(Pixel(10, 15), kWhite); // left edge
    EXPECT_EQ(Pixel(30, 15), kWhite); // right edge
    EXPECT_EQ(Pixel(45, 40), kWhite); // second box, bottom edge
    EXPECT_EQ(Pixel(20, 15), 0u);     // inside
    EXPECT_EQ(Pixel(9, 15), 0u);
}

TEST_F(CollisionTreeDraw, ChildBoxesWidenedByTheLevelInItsColourAndOutsideChildrenNotEntered) {
    // Four entries on screen and three far off it: the split keeps the two
    // clusters apart, so the root (level 1) has one child outside.
    Insert({{10, 10, 14, 14},
            {20, 10, 24, 14},
            {10, 20, 14, 24},
            {20, 20, 24, 24},
            {1000, 1000, 1004, 1004},
            {1010, 1000, 1014, 1004},
            {1000, 1010, 1004, 1014}});
    const auto* root = g_tree->Root();
    ASSERT_EQ(root->m_level, 1);
    ASSERT_EQ(root->m_count, 2);
    // Both child boxes, then the four entries of the child on screen.
    EXPECT_EQ(DrawnVertices(), (2 + 4) * 8);
    // The on-screen child covers (10, 10)-(24, 24); its box is drawn at
    // (9, 9)-(25, 25) in level 1's colour, the entries inside it in white.
    EXPECT_EQ(Pixel(9, 17), kGreen);
    EXPECT_EQ(Pixel(25, 17), kGreen);
    EXPECT_EQ(Pixel(17, 9), kGreen);
    EXPECT_EQ(Pixel(10, 12), kWhite);
    EXPECT_EQ(Pixel(17, 17), 0u);
}

TEST_F(CollisionTreeDraw, NoTreeDrawsNothing) {
    delete g_tree;
    g_tree = nullptr;
    EXPECT_EQ(DrawnVertices(), 0);
}

} // namespace
