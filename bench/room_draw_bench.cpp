// Room drawing: Draw_Room of a room of 2,000 sprite instances (32 x 32, all
// in view, 20 depths) per frame, against the GL table that only counts
// (counting_gl.h): a room without layers, where the room drawing draws each
// instance by its sprite, and a layered room (the newer runner mode), where
// the layer walk hands each instance element to the element drawer. The
// reference draws the same 2,000 sprites straight through CSprite::Draw and
// the batcher: what remains is the frame's fixed work (events, clears,
// views, GUI) and the walks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/counting_gl.h"
#include "bench/room_mode.h"
#include "engine/graphics/camera_setup.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/graphics_start.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/views.h"
#include "engine/host/engine_services.h"
#include "engine/runner/drawing/room_draw.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_load.h"
#include "engine/script/instance/instance.h"

namespace {

constexpr int kInstances = 2000;

// A 1280 x 720 window without an application surface, a one-frame 32 x 32
// sprite and the room of instances; undone by the destructor.
class DrawScene {
public:
    explicit DrawScene(bool layers) : mode_(layers) {
        Engine_ResetForTests();
        g_isTarsel = layers;
        benchgl::StartBatcher();
        g_GraphicsInitialised = true;
        g_DeviceWidth = g_ClientWidth = 1280;
        g_DeviceHeight = g_ClientHeight = 720;
        g_AppSurfaceEnabled = false;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Graphics::SetMatrix(eMatrixWorld, identity);
        GR_D3D_Set_View_Area(0, 0, 1280, 720, 0);
        if (layers) CreateDefaultCamera();
        const std::vector<uint32_t> pixels(32 * 32, 0xFFFFFFFFu);
        page_ = GR_Texture_Create_And_Fill(32, 32, reinterpret_cast<const unsigned char*>(pixels.data()),
                                           32 * 32 * 4);
        entry_ = {0, 0, 32, 32, 0, 0, 32, 32, 32, 32, (int16_t)page_};
        entries_[0] = &entry_;
        sprite_ = new CSprite();
        sprite_->i_numFrames = 1;
        sprite_->i_width = sprite_->i_height = 32;
        sprite_->i_xOrigin = sprite_->i_yOrigin = 16;
        sprite_->i_radius = 23;
        sprite_->i_ppTPE = entries_;
        spriteIndex_ = Sprite_Add(sprite_);
        Room_Set_maxid(100000);
        room_ = new CRoom();
        room_->m_width = 1280;
        room_->m_height = 720;
        Run_Room = room_;
        for (int i = 0; i < kInstances; ++i) {
            CInstance* inst = room_->AddInstance(20.0f + (float)(i % 40) * 30, 20.0f + (float)(i / 40) * 13,
                                                 (i % 20) * 10, -1);
            inst->i_spriteindex = spriteIndex_;
            inst->m_Instflags |= 0x10;
        }
    }
    ~DrawScene() {
        Run_Room = nullptr;
        delete room_;
        sprite_->i_ppTPE = nullptr;
        Engine_ResetForTests();
        g_GraphicsInitialised = false;
        benchgl::EndBatcher();
    }
    DrawScene(const DrawScene&) = delete;
    DrawScene& operator=(const DrawScene&) = delete;

    CSprite* sprite_ = nullptr;

private:
    benchscene::RoomMode mode_;
    CRoom* room_ = nullptr;
    int page_ = -1;
    int spriteIndex_ = -1;
    OvTPageEntry entry_{};
    OvTPageEntry* entries_[1]{};
};

void PerInstance(benchmark::State& state) {
    state.counters["per_instance"] = benchmark::Counter(
        kInstances, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DrawRoomLegacy2000(benchmark::State& state) {
    DrawScene scene(false);
    for (auto _ : state)
        Draw_Room();
    PerInstance(state);
}
BENCHMARK(BM_DrawRoomLegacy2000)->Unit(benchmark::kMicrosecond);

void BM_DrawRoomLayered2000(benchmark::State& state) {
    DrawScene scene(true);
    for (auto _ : state)
        Draw_Room();
    PerInstance(state);
}
BENCHMARK(BM_DrawRoomLayered2000)->Unit(benchmark::kMicrosecond);

void BM_SpriteBatch2000(benchmark::State& state) {
    DrawScene scene(false);
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i)
            scene.sprite_->Draw(0, 20.0f + (float)(i % 40) * 30, 20.0f + (float)(i / 40) * 13, 1, 1, 0,
                                0xFFFFFF, 1);
        Graphics::Flush();
    }
    PerInstance(state);
}
BENCHMARK(BM_SpriteBatch2000)->Unit(benchmark::kMicrosecond);

} // namespace
