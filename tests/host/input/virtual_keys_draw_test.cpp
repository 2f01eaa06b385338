// The shown virtual keys as the frame's drawing hands them to the batcher on a
// headless context: one triangle list of opaque white quads, GUI edges mapped
// onto the window, and nothing at all while no key is shown.
#include "engine/host/input/virtual_keys.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/views.h"
#include "engine/host/app/host.h"
#include "engine/host/input/io_state.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace {

using gltest::Vertex24;

class VirtualKeysDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        IO_Init();
        drawcap::Install();
        ASSERT_TRUE(GR_D3D_Start_Frame());
    }
    static SVirtualKeyDef* Shown(int slot, int x, int y, int w, int h) {
        SVirtualKeyDef& k = g_pVirtualKeys[slot];
        k.left = x;
        k.top = y;
        k.width = w;
        k.height = h;
        k.right = x + w;
        k.bottom = y + h;
        k.key = 'A';
        k.flags = kVirtualKeyActive | kVirtualKeyShown;
        return &k;
    }
};

TEST_F(VirtualKeysDraw, ShownKeysBecomeWhiteQuadsInWindowPixels) {
    g_GUI_Width = kWidth / 2; // GUI half the window: edges double
    g_GUI_Height = kHeight / 2;
    Shown(0, 4, 3, 8, 6);
    g_pVirtualKeys[1].flags = kVirtualKeyActive; // active but hidden: not drawn
    Shown(40, 0, 0, 2, 2);                       // beyond the acting slots: still drawn
    IO_Render();
    const std::vector<drawcap::Batch> batches = drawcap::Take();
    ASSERT_EQ(batches.size(), 1u);
    const drawcap::Batch& b = batches[0];
    EXPECT_EQ(b.prim, 4);
    EXPECT_EQ(b.format, 24);
    ASSERT_EQ(b.count, 12);
    const std::vector<std::pair<float, float>> expected = {
        {8, 6}, {24, 6}, {24, 18}, {24, 18}, {8, 18}, {8, 6}, {0, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}, {0, 0}};
    for (int i = 0; i < b.count; ++i) {
        const Vertex24 v = b.At<Vertex24>(i);
        EXPECT_EQ(std::make_pair(v.x, v.y), expected[i]) << i;
        EXPECT_EQ(v.z, 0.5f);
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        EXPECT_EQ(v.u + v.v, 0.0f);
    }
}

TEST_F(VirtualKeysDraw, NoShownKeyReservesNothing) {
    g_pVirtualKeys[0].flags = kVirtualKeyActive;
    IO_Render();
    EXPECT_TRUE(drawcap::Take().empty());
}

} // namespace
