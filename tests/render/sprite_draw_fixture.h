// A headless device with the graphics builtins registered, script errors
// thrown, and a 16 x 16 sprite of five frames on an 80 x 16 white page
// (frame f covers u = f / 5 .. (f + 1) / 5, so a quad's first vertex tells
// which frame drew; origin at the centre) in a 64 x 48 view. Calls builtins
// by name with a self instance and reads back what they drew.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/render/builtin_families.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"
#include "tests/builtins/call_by_name.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace drawtest {

using gltest::Vertex16;
using gltest::Vertex24;

class DrawBuiltins : public gltest::DeviceTest {
protected:
    static constexpr int kFrames = 5;

    void SetUp() override {
        DeviceTest::SetUp();
        FINALIZE_Code_Function();
        InitGraphicFunctions();
        drawcap::Install();
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
        g_fErrorsThrow = true;
        Stubs().clear();
        g_pStubCallListener = [](const char* function, const char*) { Stubs().emplace_back(function); };
        MakeSprite();
    }
    void TearDown() override {
        g_pStubCallListener = nullptr;
        g_fErrorsThrow = false;
        if (sprite_ != nullptr) sprite_->i_pSequence = nullptr;
        DeviceTest::TearDown();
        FINALIZE_Code_Function();
    }

    static std::vector<std::string>& Stubs() {
        static std::vector<std::string> calls;
        return calls;
    }

    // An instance of the id table (the table frees it) showing the sprite.
    CInstance* Instance(float index) {
        CInstance* inst = CInstance::Alloc(32, 24, nextId_, -1, false);
        Instance_IDTable()->Insert(nextId_++, inst);
        inst->i_spriteindex = sprite_->i_index;
        inst->i_imageindex = index;
        return inst;
    }

    // A sprite of another kind without frames of its own (the table owns it).
    static int SpriteOfKind(int kind) {
        CSprite* sprite = new CSprite();
        sprite->i_kind = kind;
        sprite->i_numFrames = kind == SPRITE_KIND_SKELETON ? INT32_MAX : 1;
        sprite->i_width = sprite->i_height = 16;
        return Sprite_Add(sprite);
    }

    // Calls a builtin by name with self as self and other.
    static OvRValue Call(const char* name, std::vector<OvRValue> args, CInstance* self = nullptr) {
        return CallBuiltinAs(self, self, name, std::move(args));
    }
    // The message of the script error the action raises, or "<no error>".
    static std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const OvFRLException& e) {
            return e.Message();
        }
        return "<no error>";
    }
    static std::vector<OvRValue> Nums(std::initializer_list<double> values) {
        std::vector<OvRValue> out;
        for (double v : values)
            out.push_back(NumArg(v));
        return out;
    }

    // The vertices drawn since the last call.
    template <typename V> static std::vector<V> Drawn() { return drawcap::TakeVertices<V>(); }
    // Position and colour of every vertex drawn since the last call,
    // whichever vertex format each batch used.
    static std::vector<Vertex16> DrawnPoints() {
        std::vector<Vertex16> out;
        for (const drawcap::Batch& b : drawcap::Take())
            for (int i = 0; i < b.count; ++i) {
                if (VertexFormat_Size(b.format) == (int)sizeof(Vertex24)) {
                    const Vertex24 v = b.At<Vertex24>(i);
                    out.push_back({v.x, v.y, v.z, v.colour});
                } else {
                    out.push_back(b.At<Vertex16>(i));
                }
            }
        return out;
    }
    // The frame of the one quad drawn since the last call, -1 for none.
    static int DrawnFrame() {
        const std::vector<Vertex24> v = Drawn<Vertex24>();
        if (v.empty()) return -1;
        EXPECT_EQ(v.size(), 6u);
        return (int)std::lround(std::floor(v[0].u * kFrames + 0.01f));
    }

    CSprite* sprite_ = nullptr; // owned by the sprite table
    int index_ = -1;
    int page_ = -1;
    OvTPageEntry frames_[kFrames]{};

private:
    void MakeSprite() {
        const std::vector<uint32_t> pixels(80 * 16, 0xFFFFFFFFu);
        page_ = GR_Texture_Create_And_Fill(80, 16, reinterpret_cast<const unsigned char*>(pixels.data()),
                                           80 * 16 * 4);
        ASSERT_GE(page_, 0);
        sprite_ = new CSprite();
        sprite_->i_numFrames = kFrames;
        sprite_->i_width = sprite_->i_height = 16;
        sprite_->i_xOrigin = sprite_->i_yOrigin = 8;
        sprite_->i_radius = 12;
        // The entry array is the sprite's (it frees it); the entries are not.
        sprite_->i_ppTPE = static_cast<OvTPageEntry**>(
            MemoryManager::Alloc(sizeof(OvTPageEntry*) * kFrames, __FILE__, __LINE__, true));
        for (int f = 0; f < kFrames; ++f) {
            frames_[f] = {(int16_t)(16 * f), 0, 16, 16, 0, 0, 16, 16, 16, 16, (int16_t)page_};
            sprite_->i_ppTPE[f] = &frames_[f];
        }
        index_ = Sprite_Add(sprite_);
    }

    int nextId_ = 100000;
};

} // namespace drawtest
