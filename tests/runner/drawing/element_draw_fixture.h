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
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace elemdraw {

using gltest::Vertex16;
using gltest::Vertex24;

inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

class ElementDrawTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
        const std::vector<uint32_t> pixels(64 * 16, 0xFFFFFFFFu);
        page_ = GR_Texture_Create_And_Fill(64, 16, reinterpret_cast<const unsigned char*>(pixels.data()),
                                           64 * 16 * 4);
        ASSERT_GE(page_, 0);
        for (int f = 0; f < 4; ++f) {
            frames_[f] = {(int16_t)(16 * f), 0, 16, 16, 0, 0, 16, 16, 16, 16, (int16_t)page_};
            entries_[f] = &frames_[f];
        }
        sprite_ = new CSprite();
        sprite_->i_numFrames = 4;
        sprite_->i_width = sprite_->i_height = 16;
        sprite_->i_xOrigin = sprite_->i_yOrigin = 8;
        sprite_->i_radius = 12;
        sprite_->i_ppTPE =
            static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof entries_, __FILE__, __LINE__, true));
        std::memcpy(sprite_->i_ppTPE, entries_, sizeof entries_);
        Sprite_Add(sprite_);
        Lines().clear();
        g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_fErrorsThrow = false;
        DeviceTest::TearDown();
    }

    // The 24-byte vertices drawn since the last call.
    static std::vector<Vertex24> Drawn() {
        std::vector<Vertex24> out;
        for (const drawcap::Batch& b : drawcap::Take())
            for (int i = 0; i < b.count; ++i)
                out.push_back(b.At<Vertex24>(i));
        return out;
    }
    static ovMatrix World() {
        ovMatrix m;
        Graphics::GetMatrix(eMatrixWorld, m.m);
        return m;
    }
    static bool SameMatrix(const ovMatrix& a, const ovMatrix& b) {
        return std::memcmp(a.m, b.m, sizeof a.m) == 0;
    }

    int page_ = -1;
    OvTPageEntry frames_[4]{};
    OvTPageEntry* entries_[4]{};
    CSprite* sprite_ = nullptr;
};

} // namespace elemdraw
