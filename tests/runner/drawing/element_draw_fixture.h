// A headless device with one 16 x 16 sprite of four frames on a 64 x 16
// page (frame f covers u = f / 4 .. (f + 1) / 4), origin (8, 8), a 64 x 48
// view of the room area, and the batches drawn captured.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/graphics/sprite/sprite_page.h"

namespace elemdraw {

using gltest::Vertex16;
using gltest::Vertex24;

class ElementDrawTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
        ASSERT_TRUE(sheet_.Make());
    }
    void TearDown() override {
        g_fErrorsThrow = false; // tests that expect a script error set it
        DeviceTest::TearDown();
    }

    // The 24-byte vertices drawn since the last call.
    static std::vector<Vertex24> Drawn() { return drawcap::TakeVertices<Vertex24>(); }
    static ovMatrix World() {
        ovMatrix m;
        Graphics::GetMatrix(eMatrixWorld, m.m);
        return m;
    }
    static bool SameMatrix(const ovMatrix& a, const ovMatrix& b) {
        return std::memcmp(a.m, b.m, sizeof a.m) == 0;
    }

    spritepage::SpritePage sheet_;
    int& page_ = sheet_.page;
    CSprite*& sprite_ = sheet_.sprite;
};

} // namespace elemdraw
