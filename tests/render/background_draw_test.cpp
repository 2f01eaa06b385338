// Drawing a background: whole, stretched (nothing for no size), turned by an
// angle in degrees, and a part with four corner colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/background.h"
#include "tests/render/sprite_draw_fixture.h"

namespace {

using gltest::Vertex24;

class BackgroundDraw : public drawtest::DrawBuiltins {
protected:
    void SetUp() override {
        DrawBuiltins::SetUp();
        background_.m_pTexture = &frames_[1];
        background_.m_width = background_.m_height = 16;
        Drawn<Vertex24>(); // whatever the set-up drew
    }
    void TearDown() override {
        background_.m_pTexture = nullptr;
        DrawBuiltins::TearDown();
    }
    // The extent of the vertices drawn since the last call.
    static std::vector<float> Extent(const std::vector<Vertex24>& v) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Vertex24& p : v) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1, y1};
    }
    CBackground background_;
};

TEST_F(BackgroundDraw, WholeStretchedAndTurnedImages) {
    background_.DrawSimple(4, 2);
    EXPECT_EQ(Extent(Drawn<Vertex24>()), (std::vector<float>{4, 2, 20, 18}));

    background_.DrawStretched(0, 0, 32, 8, 0xFFFFFF, 1);
    EXPECT_EQ(Extent(Drawn<Vertex24>()), (std::vector<float>{0, 0, 32, 8}));
    for (float w : {0.0f, -5.0f}) {
        background_.DrawStretched(0, 0, w, 8, 0xFFFFFF, 1);
        EXPECT_TRUE(Drawn<Vertex24>().empty()) << w;
    }

    // 90 degrees turns the image about its position, down the y axis.
    background_.Draw(10, 10, 1, 1, 90, 0xFFFFFF, 1);
    const std::vector<float> turned = Extent(Drawn<Vertex24>());
    ASSERT_EQ(turned.size(), 4u);
    EXPECT_NEAR(turned[2] - turned[0], 16, 0.01) << "a quarter turn keeps the extent square";
    EXPECT_NE(turned, (std::vector<float>{10, 10, 26, 26})) << "but moves it";
    EXPECT_TRUE(std::abs(turned[0] - 10) < 0.01 || std::abs(turned[2] - 10) < 0.01) << turned[0];
    EXPECT_NEAR(std::min(std::abs(turned[1] - 10), std::abs(turned[3] - 10)), 0, 0.01);

    background_.DrawGeneral(0, 0, 8, 8, 0, 0, 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1);
    const std::vector<Vertex24> part = Drawn<Vertex24>();
    ASSERT_EQ(part.size(), 6u);
    EXPECT_EQ(Extent(part), (std::vector<float>{0, 0, 8, 8}));
    EXPECT_EQ(part[0].colour & 0xFFFFFFu, 0x0000FFu) << "the top-left corner's colour";

    // An image without an entry draws nothing.
    CBackground empty;
    empty.DrawStretched(0, 0, 8, 8, 0xFFFFFF, 1);
    empty.Draw(0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn<Vertex24>().empty());
}

} // namespace
